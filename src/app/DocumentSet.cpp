/*
 * Declares the document set's columns once, in kColumns, and builds everything else from that
 * array: the list of names, each name's type, the clauses for creating or altering a table, and
 * the placeholder expansion that every statement over the set goes through. A name that is not in
 * the array throws Error instead of reaching the server.
 */
#include "app/DocumentSet.h"

#include "app/Error.h"

namespace trasovka::MapObj {

QString table()
{
    return QStringLiteral("_map_obj");
}

namespace {

struct Column {
    const char16_t *name;
    const char16_t *type;
};

// Of obj, with the types the enterprise system gives them: the line, its
// centre and state, the document and dealer, the goods and quantity, the
// customer and place, the variety. Then the three the builder adds.
constexpr Column kColumns[] = {
    {u"identrad", u"char(10)"},         {u"ode_ico", u"varchar(10)"},     {u"stavobj", u"tinyint(3) unsigned"},
    {u"dispozice", u"int(10) unsigned"}, {u"dokladd", u"varchar(10)"},    {u"dealer", u"varchar(5)"},
    {u"nazevosiva", u"varchar(60)"},    {u"naz_dru", u"varchar(40)"},     {u"naz_odru", u"varchar(40)"},
    {u"druh", u"smallint(5) unsigned"}, {u"odruda", u"int(10) unsigned"}, {u"gener", u"varchar(3)"},
    {u"mnozstvi", u"decimal(12,3)"},    {u"mj", u"varchar(3)"},           {u"stavskladu", u"decimal(12,3)"},
    {u"odb_podnik", u"varchar(60)"},    {u"odb_sklad", u"varchar(60)"},   {u"odb_psc", u"varchar(10)"},
    {u"odb_posta", u"varchar(40)"},
    // Added by the builder.
    {u"gps", u"varchar(40)"},           {u"ozn", u"varchar(1000)"},       {u"cislodokla", u"char(10)"},
};
// The builder's columns must stay the last kAdded entries of kColumns. addedColumns() takes the
// tail by this count.
constexpr qsizetype kAdded = 3;

} // namespace

const QStringList &columns()
{
    // Built on the first call from kColumns, in declaration order, and reused after that.
    static const QStringList names = [] {
        QStringList list;
        for (const Column &c : kColumns)
            list.append(QString::fromUtf16(c.name));
        return list;
    }();
    return names;
}

QString type(QStringView name)
{
    // Linear and case-sensitive: "GPS" finds nothing and throws.
    for (const Column &c : kColumns) {
        if (name == QStringView(c.name))
            return QString::fromUtf16(c.type);
    }
    throw Error(QStringLiteral("Sada dokladů nemá sloupec %1.").arg(name.toString()));
}

QString columnDefinitions()
{
    QStringList definitions;
    for (const QString &name : columns())
        definitions.append(name + QLatin1Char(' ') + type(name));
    return definitions.join(QStringLiteral(", "));
}

QString addedColumns()
{
    // "add gps varchar(40), add ozn varchar(1000), add cislodokla char(10)"
    QStringList added;
    // There are 22 columns, so the slice starts at index 19 and holds gps, ozn and cislodokla.
    for (const QString &name : columns().sliced(columns().size() - kAdded))
        added.append(QStringLiteral("add ") + name + QLatin1Char(' ') + type(name));
    return added.join(QStringLiteral(", "));
}

QString column(QStringView name)
{
    // The braces send the name through sql()'s check, so column(u"gps") gives "gps" and an unknown
    // name throws.
    return sql(QLatin1Char('{') + name.toString() + QLatin1Char('}'));
}

QString sql(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    // Example: "select {gps} from {table}" becomes "select gps from _map_obj". Text outside braces
    // is copied unchanged, including a lone '}'.
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        if (open < 0) {
            result += text.mid(at);
            break;
        }
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0)
            throw Error(QStringLiteral("Příkaz nad sadou dokladů je neúplný: %1").arg(text.toString()));
        result += text.mid(at, open - at);
        // The name is taken exactly as written: "{ gps }", with blanks, names no column and
        // throws.
        const QString name = text.mid(open + 1, close - open - 1).toString();
        if (name == QLatin1String("table"))
            result += table();
        else if (columns().contains(name))
            result += name;
        else
            throw Error(QStringLiteral("Sada dokladů nemá sloupec %1.").arg(name));
        at = close + 1;
    }
    return result;
}

} // namespace trasovka::MapObj
