#include "app/DocumentSet.h"

#include "app/Error.h"

namespace trasovka::MapObj {

QString table()
{
    return QStringLiteral("_map_obj");
}

const QStringList &columns()
{
    static const QStringList names{
        // Of obj: the line, its centre and state, the document and dealer,
        // the goods and quantity, the customer and place, the variety.
        QStringLiteral("identrad"),   QStringLiteral("ode_ico"),    QStringLiteral("stavobj"),
        QStringLiteral("dispozice"),  QStringLiteral("dokladd"),    QStringLiteral("dealer"),
        QStringLiteral("nazevosiva"), QStringLiteral("naz_dru"),    QStringLiteral("naz_odru"),
        QStringLiteral("druh"),       QStringLiteral("odruda"),     QStringLiteral("gener"),
        QStringLiteral("mnozstvi"),   QStringLiteral("mj"),         QStringLiteral("stavskladu"),
        QStringLiteral("odb_podnik"), QStringLiteral("odb_sklad"),  QStringLiteral("odb_psc"),
        QStringLiteral("odb_posta"),
        // Added by the builder.
        QStringLiteral("gps"),        QStringLiteral("ozn"),        QStringLiteral("cislodokla"),
    };
    return names;
}

QString addedColumns()
{
    return sql(u"add {gps} varchar(40), add {ozn} varchar(1000), add {cislodokla} char(10)");
}

QString column(QStringView name)
{
    return sql(QLatin1Char('{') + name.toString() + QLatin1Char('}'));
}

QString sql(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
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
