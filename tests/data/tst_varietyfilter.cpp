/*
 * Checks how VarietyFilter turns a document filter into the crop, variety and generation list and
 * into a per-variety SQL condition, against rows loaded once into a test database. buildList
 * drops, recreates and fills the temporary work table _map_nab on the given connection, opens the
 * grouped list in the query it is handed, and passes each statement to an optional callback so the
 * exact SQL can be compared. conditionFor builds a condition from crop, variety and generation, or
 * gives none when a number is not plain digits.
 */
#include "data/DocumentSetBuilder.h"
#include "data/VarietyFilter.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace trasovka;
using trasovka::test::TestDatabase;

// Needed so that QTest::addColumn and QFETCH can carry a DocumentFilter as test data.
Q_DECLARE_METATYPE(trasovka::DocumentFilter)

class TestVarietyFilter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void noCentresRunsNothing();
    void orderListStatements();
    void deliveryNoteListStatements();

    void list_data();
    void list();

    void condition_data();
    void condition();
    void conditionKeepsAQuotedGenerationOneValue();

private:
    std::unique_ptr<DbConnection> connect() const;
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// Orders (line state 5) and delivery-note lines (state 6, matched to their
// notes through dispozice). Varieties are named so that their order is plain.
const char *kLines = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, druh, naz_dru, odruda, naz_odru, gener) VALUES
(1, '12', 5, 100, 1, 'Pšenice ozimá', 101, 'Bohemia', 'E'),
(2, '12', 5, 101, 1, 'Pšenice ozimá', 101, 'Bohemia', 'E'),
(3, '15', 5, 102, 2, 'Ječmen jarní', 201, 'Bojos', 'C2'),
(4, '12', 5, 103, 1, 'Pšenice ozimá', 101, 'Bohemia', 'C1'),
(5, '20', 5, 104, 9, 'Mák setý', 901, 'Opál', 'C1'),
(6, '1"2', 5, 105, 9, 'Mák setý', 902, 'Gerlach', 'E'),
(11, '12', 6, 500, 3, 'Kukuřice', 301, 'Amaroc', 'F1'),
(12, '12', 6, 503, 4, 'Řepka ozimá', 401, 'Arabella', 'F1'),
(13, '12', 6, 504, 5, 'Žito ozimé', 501, 'Dukato', 'C1'),
(14, '12', 6, 505, 6, 'Oves', 601, 'Atego', 'C1'),
(15, '15', 6, 506, 7, 'Hrách', 701, 'Astronaute', 'C1'),
(16, '15', 6, 509, 8, 'Sója', 801, 'Abelina', 'C1');

INSERT INTO dl (cislodokla, dispozice, stav) VALUES
('DL1', 500, 1), ('DL3', 503, 3), ('DL4', 504, 4), ('DL5', 505, 5), ('DL6', 506, 6);
)";

// Builds a filter with only the fields these tests vary; states 3 and 4 default to unticked.
DocumentFilter header(bool deliveryNotes, const QString &centres, bool state3 = false, bool state4 = false)
{
    DocumentFilter f;
    f.deliveryNotes = deliveryNotes;
    f.centres = centres;
    f.state3 = state3;
    f.state4 = state4;
    return f;
}

// Walks the opened list from its first record to eof, so it leaves the query positioned at eof.
QStringList displayTexts(DbQuery &list)
{
    QStringList texts;
    for (list.first(); !list.eof(); list.next())
        texts << list.text(QStringLiteral("nodruda"));
    return texts;
}

} // namespace

// Runs once: the schema and the rows of kLines are shared by every case, and no case writes to obj
// or dl.
void TestVarietyFilter::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_db->run(QString::fromUtf8(kLines));
}

// Each case opens its own connection, and with it its own copy of the temporary table.
std::unique_ptr<DbConnection> TestVarietyFilter::connect() const
{
    return m_db->connect();
}

// The query is opened first so that the case can show buildList closes it even when it returns
// false for an empty centre list.
void TestVarietyFilter::noCentresRunsNothing()
{
    auto db = connect();
    DbQuery zQuery3(*db);
    zQuery3.setSql(QStringLiteral("select 1 as nodruda"));
    zQuery3.open();
    QStringList run;
    QVERIFY(!VarietyFilter::buildList(header(false, QString()), zQuery3, [&run](const QString &s) { run << s; }));
    QVERIFY(run.isEmpty());
    QVERIFY(!zQuery3.isOpen());
}

// Centres are split on commas and each one is double-quoted. Orders take line state 5 and are
// grouped by crop, variety and generation.
void TestVarietyFilter::orderListStatements()
{
    auto db = connect();
    DbQuery zQuery3(*db);
    QStringList run;
    QVERIFY(VarietyFilter::buildList(header(false, QStringLiteral("12,15")), zQuery3,
                                     [&run](const QString &s) { run << s; }));
    // These texts are compared exactly, blanks included, with the statements given to the callback
    // in the order they ran.
    const QStringList expected = {
        QStringLiteral("drop temporary table if exists _map_nab"),
        QStringLiteral("create temporary table _map_nab like obj"),
        QStringLiteral("insert into _map_nab select * from obj where ode_ico in (\"12\",\"15\") and stavobj = 5 "),
        QStringLiteral("select druh, odruda, gener, concat(naz_odru, \", \", naz_dru, \", \", gener) as nodruda from "
                       "_map_nab group by druh, odruda, gener order by naz_odru, naz_dru, gener"),
    };
    QCOMPARE(run, expected);
    QVERIFY(zQuery3.isOpen());
    QCOMPARE(zQuery3.fieldNames(), QStringList({"druh", "odruda", "gener", "nodruda"}));
}

// With states 3 and 4 unticked, the notes in those states are deleted after the notes in states 5
// and 6. The last statement must equal listQuery().
void TestVarietyFilter::deliveryNoteListStatements()
{
    auto db = connect();
    DbQuery zQuery3(*db);
    QStringList run;
    QVERIFY(VarietyFilter::buildList(header(true, QStringLiteral("12")), zQuery3,
                                     [&run](const QString &s) { run << s; }));
    const QStringList expected = {
        QStringLiteral("drop temporary  table if exists _map_nab"),
        QStringLiteral("create  temporary table _map_nab like obj"),
        QStringLiteral("insert into _map_nab select * from obj where ode_ico in (\"12\") and stavobj = 6"),
        QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 5))"),
        QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 6))"),
        QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 3))"),
        QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 4))"),
        VarietyFilter::listQuery(),
    };
    QCOMPARE(run, expected);
}

// Each row gives a filter and the display texts expected, in the list's own order.
void TestVarietyFilter::list_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    // Each crop, variety and generation once, by variety name, crop name, generation.
    QTest::newRow("orders") << header(false, QStringLiteral("12,15"))
                            << QStringList{"Bohemia, Pšenice ozimá, C1", "Bohemia, Pšenice ozimá, E",
                                           "Bojos, Ječmen jarní, C2"};
    // The blank is kept as part of the centre, so " 15" matches nothing and only centre 12's
    // varieties remain.
    QTest::newRow("orders, blank after comma") << header(false, QStringLiteral("12, 15"))
                                               << QStringList{"Bohemia, Pšenice ozimá, C1", "Bohemia, Pšenice ozimá, E"};
    QTest::newRow("orders, centre with a quote") << header(false, QStringLiteral("1\"2"))
                                                 << QStringList{"Gerlach, Mák setý, E"};
    // The quotes stay inside one value, so the list does not widen to every line.
    QTest::newRow("orders, quote trying to widen the list") << header(false, QStringLiteral("x\") or (\"1\"=\"1"))
                                                            << QStringList{};
    QTest::newRow("orders, no such centre") << header(false, QStringLiteral("99")) << QStringList{};

    // Notes in states 5 and 6 never; 3 and 4 only when ticked, as in the document set.
    QTest::newRow("notes") << header(true, QStringLiteral("12,15")) << QStringList{"Abelina, Sója, C1", "Amaroc, Kukuřice, F1"};
    QTest::newRow("notes, stav 3") << header(true, QStringLiteral("12,15"), true, false)
                                   << QStringList{"Abelina, Sója, C1", "Amaroc, Kukuřice, F1", "Arabella, Řepka ozimá, F1"};
    QTest::newRow("notes, stav 4") << header(true, QStringLiteral("12,15"), false, true)
                                   << QStringList{"Abelina, Sója, C1", "Amaroc, Kukuřice, F1", "Dukato, Žito ozimé, C1"};
    QTest::newRow("notes, stav 3 and 4") << header(true, QStringLiteral("12,15"), true, true)
                                         << QStringList{"Abelina, Sója, C1", "Amaroc, Kukuřice, F1",
                                                        "Arabella, Řepka ozimá, F1", "Dukato, Žito ozimé, C1"};
}

// Builds the list twice on one connection. The second build also has to succeed, which shows that
// the drop and create steps cope with a work table left from the first build.
void TestVarietyFilter::list()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QStringList, expected);
    auto db = connect();
    DbQuery zQuery3(*db);
    QVERIFY(VarietyFilter::buildList(filter, zQuery3));
    QCOMPARE(displayTexts(zQuery3), expected);
    // Built again on the same connection (the work table already exists).
    QVERIFY(VarietyFilter::buildList(filter, zQuery3));
    // The cursor is at eof after displayTexts, so the count is read from the record total rather
    // than by walking again.
    QCOMPARE(zQuery3.recordCount(), int(expected.size()));
}

void TestVarietyFilter::condition_data()
{
    QTest::addColumn<QString>("druh");
    QTest::addColumn<QString>("odruda");
    QTest::addColumn<QString>("gener");
    QTest::addColumn<QString>("expected"); // "<none>": no condition

    // Crop and variety are written bare, and the generation is written in double quotes.
    QTest::newRow("plain") << "5" << "120" << "E" << " druh = 5 and odruda = 120 and gener = \"E\" ";
    QTest::newRow("empty generation") << "21" << "2101" << "" << " druh = 21 and odruda = 2101 and gener = \"\" ";
    // The quote inside the generation is escaped with a backslash.
    QTest::newRow("quote in generation") << "5" << "120" << "E\"" << " druh = 5 and odruda = 120 and gener = \"E\\\"\" ";
    QTest::newRow("empty crop (picked from nothing)") << "" << "" << "" << "<none>";
    // A number with anything but digits gives no condition. This includes a leading blank and a
    // decimal point.
    QTest::newRow("crop not a number") << "5 or 1=1" << "120" << "E" << "<none>";
    QTest::newRow("variety not a number") << "5" << "120)" << "E" << "<none>";
    QTest::newRow("decimal") << "5.0" << "120" << "E" << "<none>";
    QTest::newRow("blank") << " 5" << "120" << "E" << "<none>";
}

void TestVarietyFilter::condition()
{
    QFETCH(QString, druh);
    QFETCH(QString, odruda);
    QFETCH(QString, gener);
    QFETCH(QString, expected);
    auto db = connect();
    const std::optional<QString> condition = VarietyFilter::conditionFor(druh, odruda, gener, *db);
    QCOMPARE(condition.value_or(QStringLiteral("<none>")), expected);
}

// Counts the obj rows outside the condition for crop 1, variety 101. The count shows whether the
// generation stayed a single quoted value.
void TestVarietyFilter::conditionKeepsAQuotedGenerationOneValue()
{
    auto db = connect();
    const auto count = [&db](const QString &gener) {
        const auto condition = VarietyFilter::conditionFor(QStringLiteral("1"), QStringLiteral("101"), gener, *db);
        DbQuery q(*db);
        q.setSql(QStringLiteral("select count(*) as n from obj where not (") + *condition + QLatin1Char(')'));
        q.open();
        return q.text(QStringLiteral("n")).toInt();
    };
    QCOMPARE(count(QStringLiteral("E")), 10);
    // The whole text is one generation that no row has, so all 12 rows remain.
    QCOMPARE(count(QStringLiteral("E\" or \"1\"=\"1")), 12);
    // The trailing backslash is escaped too, so it cannot swallow the closing quote; no row
    // matches.
    QCOMPARE(count(QStringLiteral("E\\")), 12);
}

// A main function without a GUI is enough because only database code is tested.
QTEST_GUILESS_MAIN(TestVarietyFilter)
#include "tst_varietyfilter.moc"
