#include "selection/ui/MarkerSelection.h"

#include "app/Database.h"
#include "app/DocumentSet.h"
#include "app/TextHelpers.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "selection/Overview.h"
#include "selection/ui/Form2.h"
#include "selection/ui/Prehld.h"

#include <QRegularExpression>

namespace trasovka {

namespace {

const QString kTableAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

void execute(DbQuery &query, const QString &sql)
{
    query.close();
    query.clear();
    query.add(sql);
    query.execSql();
}

// The choice table goes with the choice, however the choice ends.
class ChoiceTable {
public:
    explicit ChoiceTable(DbConnection &connection)
        : m_connection(connection), m_name(QStringLiteral("_map_vyb") + RandomText(5, kTableAlphabet))
    {
    }
    ~ChoiceTable()
    {
        try {
            DbQuery query(m_connection);
            execute(query, QStringLiteral("drop table if exists ") + m_name);
        } catch (...) {
            // A connection lost on the way loses the table's owner too; there
            // is nothing more to do here.
        }
    }
    ChoiceTable(const ChoiceTable &) = delete;
    ChoiceTable &operator=(const ChoiceTable &) = delete;
    const QString &name() const { return m_name; }

private:
    DbConnection &m_connection;
    QString m_name;
};

} // namespace

MarkerSelection::MarkerSelection(DbConnection &connection, Overview &overview, QObject *parent)
    : QObject(parent), m_connection(connection), m_overview(overview)
{
    setObjectName(QStringLiteral("markerSelection"));
}

void MarkerSelection::setWindows(TForm2 *form2, Tprehld *prehld)
{
    m_form2 = form2;
    m_prehld = prehld;
}

QStringList MarkerSelection::validIds(const QString &idList)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QStringList ids;
    for (const QString &id : idList.split(QLatin1Char('|'))) {
        if (digits.match(id).hasMatch())
            ids.append(id);
        else if (!id.isEmpty())
            qWarning("Trasovka: the map reported a document id that is not a number; it is left out: %s",
                     qPrintable(id.left(40)));
    }
    return ids;
}

QString MarkerSelection::markerScript(const QString &gps, const QString &postOffice, const QString &lines,
                                      const QString &ids)
{
    // Escaped first, so that the "\n" put in for each "@" stays a line break of
    // the script string.
    QString shownLines = JsString(lines);
    shownLines.replace(QLatin1Char('@'), QStringLiteral("\\n"));
    shownLines.replace(QLatin1Char('|'), QLatin1Char(' '));
    const QString place = JsString(postOffice);
    return QStringLiteral("codeAddress2(\"") + JsString(TokenAt(gps, u',', 0)) + QStringLiteral("\", \"")
           + JsString(TokenAt(gps, u',', 1)) + QStringLiteral("\", \"") + place + QStringLiteral("\\n") + shownLines
           + QStringLiteral("\", \"") + place + QStringLiteral("\", \"") + JsString(ids) + QStringLiteral("\");");
}

void MarkerSelection::ukaz(const QString &text)
{
    if (m_prehld)
        m_prehld->bringUp();
    if (LeftText(text, 1) == QLatin1String("A"))
        add(ReplaceAllText(text, QStringLiteral("A"), QString()));
    else
        remove(ReplaceAllText(text, QStringLiteral("Z"), QString()));
}

void MarkerSelection::add(const QString &idList)
{
    // A cancelled choice leaves the lists as they stand; after a database
    // error they show what was appended at the next call that completes.
    bool cancelled = false;
    const bool completed = RunGuarded([&] {
        // The markers stay drawn after a lost connection, but their documents
        // are read from the set, which went with it.
        m_connection.requireSessionTables();
        QStringList chosen = validIds(idList);
        if (chosen.size() >= 2) {
            bool confirmed = false;
            chosen = choose(chosen, &confirmed);
            if (!confirmed) {
                cancelled = true;
                return;
            }
        }
        for (const QString &id : std::as_const(chosen))
            appendRow(id);
    });
    if (completed && !cancelled && m_prehld)
        m_prehld->showLists();
}

QStringList MarkerSelection::choose(const QStringList &ids, bool *confirmed)
{
    ChoiceTable table(m_connection);
    const QString quotedIds = QLatin1Char('"') + ids.join(QStringLiteral("\",\"")) + QLatin1Char('"');
    DbQuery query(m_connection);
    execute(query, QStringLiteral("drop    table if exists ") + table.name());
    execute(query, QStringLiteral("create      table ") + table.name() + MapObj::sql(u" select {cislodokla}, {dealer}, {odb_podnik},\n")
                       + MapObj::sql(u"{odb_posta}, {odb_psc}, {mnozstvi}, {stavskladu}, {nazevosiva}, {mj}, {identrad}, \"A\" as vybral, "
                                     u"{gps} from {table} where {identrad} in (")
                       + quotedIds + QLatin1Char(')'));
    execute(query, QStringLiteral("ALTER TABLE ") + table.name()
                       + QStringLiteral("   ADD COLUMN `ident` INT AUTO_INCREMENT UNIQUE FIRST;"));

    int result = 2;
    if (m_form2) {
        m_form2->open(m_connection, table.name());
        result = ModalDialogs::exec(m_form2);
    }
    if (result != 1) {
        redrawPlaces(table.name());
        return {};
    }
    *confirmed = true;
    query.close();
    query.clear();
    query.add(QStringLiteral("select * from ") + table.name() + QStringLiteral(" where vybral = \"A\""));
    query.open();
    QStringList chosen;
    for (query.first(); !query.eof(); query.next())
        chosen.append(query.text(QStringLiteral("identrad")));
    query.close();
    return chosen;
}

void MarkerSelection::redrawPlaces(const QString &choiceTable)
{
    // The choice may hold the documents of several places (a box drawn on the
    // map): each of them gets its unchosen marker again.
    DbQuery query(m_connection);
    query.add(QStringLiteral("select distinct gps from ") + choiceTable);
    query.open();
    QStringList places;
    for (query.first(); !query.eof(); query.next()) {
        const QString gps = query.text(QStringLiteral("gps"));
        if (!gps.isEmpty()) // a place without coordinates has no marker to redraw
            places.append(gps);
    }
    query.close();

    for (const QString &gps : std::as_const(places)) {
        query.clear();
        query.add(MapObj::sql(u"select GROUP_CONCAT({identrad} separator \"|\") as identrad, {odb_psc}, {odb_posta}, {gps}, "
                              u"GROUP_CONCAT({ozn} SEPARATOR \"@\") as ozn from {table}"));
        query.add(MapObj::sql(u"where {gps} = \"") + m_connection.escape(gps)
                  + MapObj::sql(u"\" group by {odb_psc} order by {odb_psc}"));
        query.open();
        // A place for each postal code at the point, as the page was drawn:
        // the page puts them on its one marker there again.
        QStringList scripts;
        for (query.first(); !query.eof(); query.next())
            scripts.append(markerScript(query.text(QStringLiteral("gps")), query.text(QStringLiteral("odb_posta")),
                                        query.text(QStringLiteral("ozn")), query.text(QStringLiteral("identrad"))));
        query.close();
        if (m_runScript) {
            for (const QString &script : std::as_const(scripts))
                m_runScript(script);
        }
    }
}

void MarkerSelection::appendRow(const QString &id)
{
    DbQuery query(m_connection);
    query.add(MapObj::sql(u"select {cislodokla}, {dealer}, {mnozstvi}, {naz_dru}, {mj}, {identrad}, {gps}, {odb_posta}, {dokladd} "
                          u"from {table} where {identrad} = \"")
              + m_connection.escape(id) + QLatin1Char('"'));
    query.open();
    if (query.isEmpty())
        return; // not in the document set (any more)
    const auto field = [&query](QStringView name) { return query.text(MapObj::column(name)); };
    OverviewRow row;
    row.mnozstvi = field(u"mnozstvi");
    row.mj = field(u"mj");
    row.identrad = field(u"identrad");
    row.cislodokla = field(u"cislodokla");
    row.dealer = field(u"dealer");
    row.dokladd = field(u"dokladd");
    row.odbPosta = field(u"odb_posta");
    row.gps = field(u"gps");
    query.close();
    m_overview.append(row);
}

void MarkerSelection::remove(const QString &idList)
{
    for (const QString &id : validIds(idList))
        m_overview.removeFirst(id);
    if (m_prehld)
        m_prehld->showLists();
}

} // namespace trasovka
