/*
 * Checks DocumentSetBuilder, which fills the temporary table _map_obj with the typed centres'
 * order lines (stavobj 5, through the mapa_prikazy procedure) or delivery-note lines (stavobj 6,
 * through statements of its own). It then labels those lines, gives them cached or hand-placed
 * coordinates, and returns the postal codes that are still without any. initTestCase loads one
 * shared database with the schema, the saved-lists and hand-placed tables and the fixture rows;
 * most tests build on a connection from connect() and read _map_obj through that same connection.
 * A statement observer records each SQL text the builder runs, in order, so tests can compare or
 * EXPLAIN it. Tests that need a replaced procedure or missing tables make their own TestDatabase.
 */
#include "app/DocumentSet.h"
#include "app/Error.h"
#include "data/DocumentSetBuilder.h"
#include "data/VarietyFilter.h"
#include "map/ManualPlaces.h"
#include "support/TestDatabase.h"

#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace trasovka;
using trasovka::test::TestDatabase;

// Lets DocumentFilter serve as a QTest data column and a QFETCH type in the data-driven tests.
Q_DECLARE_METATYPE(trasovka::DocumentFilter)

class TestDocumentSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void orderStatementsAreTheSystemsOwn();
    void deliveryNoteStatementsAreTheSystemsOwn();
    void returnsThePlacesToLocate();
    void placesByHandCountFirstAndAreNotAsked();

    void selection_data();
    void selection();

    void postalCodesAgainstTheCache_data();
    void postalCodesAgainstTheCache();

    void labels_data();
    void labels();
    void mapQueryJoinsPlaceRowsAndSkipsNullLabels();

    void varietyCondition_data();
    void varietyCondition();

    void orderProcedureReceivesExactArguments_data();
    void orderProcedureReceivesExactArguments();
    void quotedCentresStayOneValue_data();
    void quotedCentresStayOneValue();

    void failingStatementStopsTheRun();
    void declaredColumnsAreTheSetsOwn_data();
    void declaredColumnsAreTheSetsOwn();

    void joinedColumnsCanUseKeys_data();
    void joinedColumnsCanUseKeys();

private:
    // A test that reads _map_obj must query through the connection it built on, because temporary
    // tables are seen only there.
    std::unique_ptr<DbConnection> connect() const;

    // Filled once in initTestCase. Besides that, placesByHandCountFirstAndAreNotAsked is the only
    // test that writes rows to it through m_db, and its scope guard deletes them again.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// The program's table of saved lists, with the two columns that saving writes.
const char *kSavedListsTable = R"(
CREATE TABLE mapa_vyber (
  id int(6) NOT NULL AUTO_INCREMENT,
  identrad char(10) DEFAULT NULL,
  typ varchar(3) DEFAULT NULL,
  cislodokla char(10) DEFAULT NULL,
  vlozil char(19) DEFAULT NULL,
  carkod char(15) DEFAULT NULL,
  PRIMARY KEY (id),
  KEY identrad (identrad)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;
)";

// Orders (line state 5) and delivery-note lines (state 6) of centres 12 and 15,
// and some of centre 20 that no test asks for.
//   101 crop 5 variety 120 E, "530 02" (cache has 53002)    102 no stock, "500 03" (not cached)
//   103 stock NULL, "530 02"                                  105 "120 00" (cache: chyba)
//   106 saved as an order                                     107 crop 5 variety 121 E, "53002"
//   110 saved as a delivery note, "500 03"                    303 centre 1"2
//   201 note DL0001 (state 1) delivered in two parts          202 note in state 3 (centre 15)
//   203 note in state 4     204 state 5     205 state 6       206 no delivery note yet
//   207 note in state 2, saved as a delivery note             208 note in state 1, saved as an order, "12000"
//   301 centre 1"2   302 centre 3\4
const char *kDocuments = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, druh, naz_dru, odruda, naz_odru, gener, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 25, 'T', 12, '530 02', 'Pardubice'),
(102, '15', 5, 1002, 'D07', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 10, 'T', 0, '500 03', 'Hradec Králové'),
(103, '12', 5, 1003, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 5, 'T', NULL, '530 02', 'Pardubice'),
(104, '20', 5, 1004, 'D09', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 1, 'T', 9, '11000', 'Praha'),
(105, '12', 5, 1005, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 2, 'T', 3, '120 00', 'Praha 2'),
(106, '12', 5, 1006, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 2, 'T', 3, '53002', 'Pardubice'),
(107, '12', 5, 1007, 'D06', 5, 'Pšenice', 121, 'Genius', 'E', 'Pšenice Genius', 4, 'VJ', 4, '53002', 'Pardubice'),
(110, '15', 5, 1010, 'D07', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 8, 'T', 1, '500 03', 'Hradec Králové'),
(201, '12', 6, 2001, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 9, 'T', 1, '530 02', 'Pardubice'),
(202, '15', 6, 2002, 'D07', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '530 02', 'Pardubice'),
(203, '12', 6, 2003, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '530 02', 'Pardubice'),
(204, '12', 6, 2004, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '530 02', 'Pardubice'),
(205, '12', 6, 2005, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '530 02', 'Pardubice'),
(206, '12', 6, 2006, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 7, 'T', 1, '530 02', 'Pardubice'),
(207, '12', 6, 2007, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '530 02', 'Pardubice'),
(208, '12', 6, 2008, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '12000', 'Praha 2'),
(209, '20', 6, 2009, 'D09', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 9, 'T', 1, '11000', 'Praha'),
(301, '1"2', 6, 3001, 'D01', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 1, 'T', 1, '11000', 'Praha'),
(302, '3\\4', 6, 3002, 'D01', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 1, 'T', 1, '11000', 'Praha'),
(303, '1"2', 5, 3003, 'D01', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 1, 'T', 1, '11000', 'Praha');

INSERT INTO dl (cislodokla, dispozice, stav) VALUES
('DL0001', 2001, 1), ('DL0002', 2002, 3), ('DL0003', 2003, 4), ('DL0004', 2004, 5),
('DL0005', 2005, 6), ('DL0007', 2007, 2), ('DL0008', 2008, 1);

INSERT INTO dlrad (cislodokla, ident, hmotnostvn) VALUES
('DL0001', 201, 3.5), ('DL0001', 201, 1.5), ('DL0001', 0, 0.25),
('DL0002', 202, 1), ('DL0003', 203, 1), ('DL0004', 204, 1), ('DL0005', 205, 1),
('DL0007', 207, 1), ('DL0008', 208, 2), ('DL0008', 0, 0.5);

INSERT INTO psc_gps (psc, gps) VALUES ('53002', '50.0343,15.7812'), ('12000', 'chyba');

INSERT INTO mapa_vyber (identrad, typ, cislodokla) VALUES
('106', 'OBJ', '1006'), ('110', 'DL', 'DL0010'), ('207', 'DL', 'DL0007'), ('208', 'OBJ', '2008');
)";

// The map page's place query (one row per postal code), which reads the set
// the builder leaves.
const char *kPlaceQuery = "select GROUP_CONCAT(identrad separator \"|\") as identrad, odb_psc, odb_posta, gps, "
                          "GROUP_CONCAT(ozn SEPARATOR \"@\") as ozn from _map_obj group by odb_psc order by odb_psc";

// Stands in for the enterprise procedure where a test needs to see exactly
// what it was called with.
const char *kRecordingProcedure = R"(
CREATE TABLE prikazy_volani (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, strediska varchar(1000), stav varchar(10));
DROP PROCEDURE IF EXISTS mapa_prikazy;
DELIMITER $$
CREATE PROCEDURE mapa_prikazy(IN p_strediska varchar(1000), IN p_stav varchar(10))
BEGIN
  INSERT INTO prikazy_volani (strediska, stav) VALUES (p_strediska, p_stav);
  DROP TEMPORARY TABLE IF EXISTS _map_obj;
  CREATE TEMPORARY TABLE _map_obj LIKE obj;
  ALTER TABLE _map_obj ADD gps varchar(40), ADD ozn varchar(1000), ADD cislodokla char(10);
END$$
DELIMITER ;
)";

// Sets only the centre text and the stock tick; deliveryNotes keeps its default, and the tests use
// this filter for order builds.
DocumentFilter orders(const QString &centres, bool stockOnly = false)
{
    DocumentFilter f;
    f.centres = centres;
    f.stockOnly = stockOnly;
    return f;
}

// state3 and state4 are the ticks that keep notes in states 3 and 4, which are otherwise deleted;
// notes in states 5 and 6 are deleted in every build.
DocumentFilter notes(const QString &centres, bool state3 = false, bool state4 = false)
{
    DocumentFilter f;
    f.deliveryNotes = true;
    f.centres = centres;
    f.state3 = state3;
    f.state4 = state4;
    return f;
}

// Reads the first column of every row as text, in the query's order. A NULL becomes <NULL> so that
// it stays distinct from an empty string, and an empty result gives an empty list.
QStringList column(DbConnection &db, const QString &sql)
{
    DbQuery q(db);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << (q.isNull(q.fieldNames().first()) ? QStringLiteral("<NULL>") : q.text(q.fieldNames().first()));
    return values;
}

// identrad of every line in the current set, in ascending order, which is the order the expected
// lists are written in.
QStringList ids(DbConnection &db)
{
    return column(db, QStringLiteral("select identrad from _map_obj order by identrad"));
}

// GROUP_CONCAT gives its parts in no fixed order, so joined values are split and sorted before
// they are compared.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace


// The order of these steps matters. The fixture rows insert into schema tables and into
// mapa_vyber, and the builder's hand-placement join needs mapa_psc_rucne, so every table must
// exist before kDocuments runs.
void TestDocumentSet::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_db->run(QString::fromUtf8(kSavedListsTable));
    m_db->run(ManualPlaces::table().createStatement());
    m_db->run(QString::fromUtf8(kDocuments));
}

std::unique_ptr<DbConnection> TestDocumentSet::connect() const
{
    return m_db->connect();
}

// Both paths are checked, because orders get the set that the procedure makes and notes get the
// one the builder creates.
void TestDocumentSet::declaredColumnsAreTheSetsOwn_data()
{
    QTest::addColumn<bool>("deliveryNotes");
    QTest::newRow("orders") << false;
    QTest::newRow("delivery notes") << true;
}

// Every statement names the set's columns through one declaration: each of
// them is a column of the set the builder makes (the procedure's for
// orders, the program's own for delivery notes), of the declared type, and
// no other name passes.
void TestDocumentSet::declaredColumnsAreTheSetsOwn()
{
    QFETCH(bool, deliveryNotes);
    auto db = connect();
    DocumentSetBuilder builder(*db);
    builder.build(deliveryNotes ? notes(QStringLiteral("12")) : orders(QStringLiteral("12"), false));
    DbQuery q(*db);
    // Naming every declared column fails if any of them is absent, and the field names must come
    // back in the declared order.
    q.setSql(QStringLiteral("select ") + MapObj::columns().join(QStringLiteral(", ")) + MapObj::sql(u" from {table}"));
    q.open();
    QCOMPARE(q.fieldNames(), MapObj::columns());
    // Centre 12 has lines on both paths, so the columns are read from real rows.
    QVERIFY(q.recordCount() > 0);
    // Each with the type it is declared with, which the tests' sets are made of.
    DbQuery types(*db);
    types.setSql(MapObj::sql(u"show columns from {table}"));
    types.open();
    QStringList made;
    // The set has columns beyond the declared ones, so only those named in MapObj::columns() are
    // paired with their shown type.
    for (types.first(); !types.eof(); types.next()) {
        if (MapObj::columns().contains(types.text(QStringLiteral("Field"))))
            made.append(types.text(QStringLiteral("Field")) + u' ' + types.text(QStringLiteral("Type")));
    }
    QStringList declared;
    for (const QString &name : MapObj::columns())
        declared.append(name + u' ' + MapObj::type(name));
    made.sort();
    declared.sort();
    QCOMPARE(made, declared);

    // {table} and each {column} placeholder expand to the real names. A misspelled name throws
    // Error, from sql() as well as from column().
    QCOMPARE(MapObj::sql(u"update {table} set {gps} = null where {odb_psc} = \"1\""),
             QStringLiteral("update _map_obj set gps = null where odb_psc = \"1\""));
    QVERIFY_THROWS_EXCEPTION(Error, MapObj::sql(u"select {odb_pcs} from {table}"));
    QVERIFY_THROWS_EXCEPTION(Error, MapObj::column(u"gsp"));
}

void TestDocumentSet::orderStatementsAreTheSystemsOwn()
{
    auto db = connect();
    DocumentSetBuilder builder(*db);
    QStringList run;
    builder.setStatementObserver([&run](const QString &sql) { run << sql; });
    // The blank in "12, 15" is gone from the call, and the stock tick becomes "A"; without the
    // tick it becomes "N", as the procedure-arguments rows show.
    builder.build(orders(QStringLiteral("12, 15"), true));

    // Saved orders leave before labels and coordinates are set. Postal codes lose their blanks and
    // gps is cleared before the cache join. The hand-placed join runs after the cache join, so a
    // hand-placed code overwrites the cached value. The final select gives one row per code that
    // is still without gps.
    const QStringList expected = {
        QStringLiteral("call mapa_prikazy(\"12,15\",\"A\");"),
        QStringLiteral("select identrad from mapa_vyber where typ = \"OBJ\""),
        QStringLiteral("delete from _map_obj where identrad in (select identrad from mapa_vyber where typ = \"OBJ\")"),
        QStringLiteral("update _map_obj set odb_psc = replace(odb_psc, \" \", \"\"), gps = null"),
        QStringLiteral("update _map_obj set ozn = concat(dispozice, \"/\", dealer, \"|\", nazevosiva, \" \", mnozstvi, "
                       "\" \", mj, \" (\", stavskladu, \")\")"),
        QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps where _map_obj.odb_psc = psc_gps.psc"),
        QStringLiteral("update _map_obj, mapa_psc_rucne set _map_obj.gps = mapa_psc_rucne.gps "
                       "where _map_obj.odb_psc = mapa_psc_rucne.psc"),
        QStringLiteral("select * from _map_obj where isnull(gps) group by odb_psc"),
    };
    QCOMPARE(run, expected);
}

void TestDocumentSet::deliveryNoteStatementsAreTheSystemsOwn()
{
    auto db = connect();
    DocumentSetBuilder builder(*db);
    QStringList run;
    builder.setStatementObserver([&run](const QString &sql) { run << sql; });
    DocumentFilter f = notes(QStringLiteral("12,15"));
    // The variety condition is put in as given. Its delete comes after the coordinate joins, just
    // before the final select.
    f.varietyCondition = QStringLiteral(" druh = 7 and odruda = 300 and gener = \"C1\" ");
    builder.build(f);

    // _kum_dl sums delivered weights per order line and drops ident 0, the lines without an order;
    // its idt index serves the weight join. Each centre is quoted on its own, the summed weights
    // replace mnozstvi, and, unlike orders, postal codes keep their blanks. With no state ticked,
    // states 3 and 4 are deleted, and then states 5 and 6.
    const QStringList expected = {
        QStringLiteral("drop temporary table if exists _kum_dl"),
        QStringLiteral("create temporary table _kum_dl select ident, sum(hmotnostvn) as hmotnostvn, cislodokla from dlrad "
                       "group by ident "),
        QStringLiteral("delete from _kum_dl where ident = 0"),
        QStringLiteral("Alter Table _kum_dl ADD Index idt (ident);"),
        QStringLiteral("drop  temporary table if exists _map_obj"),
        QStringLiteral("create temporary table _map_obj like obj"),
        QStringLiteral("alter table _map_obj add gps varchar(40), add ozn varchar(1000), add cislodokla char(10)"),
        QStringLiteral("insert into _map_obj select *, null, null, null from obj where ode_ico in (\"12\",\"15\") and "
                       "stavobj = 6"),
        QStringLiteral("update _map_obj, _kum_dl set _map_obj.mnozstvi = _kum_dl.hmotnostvn, _map_obj.cislodokla = "
                       "_kum_dl.cislodokla where _map_obj.identrad = _kum_dl.ident"),
        QStringLiteral("select identrad from mapa_vyber where typ = \"DL\""),
        QStringLiteral("delete from _map_obj where identrad in (select identrad from mapa_vyber where typ = \"DL\")"),
        QStringLiteral("delete from _map_obj where cislodokla in (select cislodokla from dl where (stav = 3))"),
        QStringLiteral("delete from _map_obj where cislodokla in (select cislodokla from dl where (stav = 4))"),
        QStringLiteral("delete from _map_obj where cislodokla in (select cislodokla from dl where (stav = 5 or stav = 6))"),
        QStringLiteral("update _map_obj set ozn = concat(cislodokla, \"/\", dealer, \"|\", nazevosiva, \" \", mnozstvi, "
                       "\" \", mj)"),
        QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps where _map_obj.odb_psc = psc_gps.psc"),
        QStringLiteral("update _map_obj, mapa_psc_rucne set _map_obj.gps = mapa_psc_rucne.gps "
                       "where _map_obj.odb_psc = mapa_psc_rucne.psc"),
        QStringLiteral("delete from _map_obj where not ( druh = 7 and odruda = 300 and gener = \"C1\" )"),
        QStringLiteral("select * from _map_obj where isnull(gps) group by odb_psc"),
    };
    QCOMPARE(run, expected);

    // Ticked states are not deleted; the index the weights join relies on is there.
    run.clear();
    // The same builder builds again; with both ticks set, the deletes for states 3 and 4 are left
    // out.
    builder.build(notes(QStringLiteral("12,15"), true, true));
    QVERIFY(!run.join(u'\n').contains(QStringLiteral("stav = 3")));
    QVERIFY(!run.join(u'\n').contains(QStringLiteral("stav = 4")));
    DbQuery keys(*db);
    keys.setSql(QStringLiteral("show index from _kum_dl"));
    keys.open();
    // _kum_dl is made anew in each build and ends with exactly one index, idt on ident.
    QCOMPARE(keys.recordCount(), 1);
    QCOMPARE(keys.text(QStringLiteral("Key_name")), QStringLiteral("idt"));
    QCOMPARE(keys.text(QStringLiteral("Column_name")), QStringLiteral("ident"));
}

void TestDocumentSet::returnsThePlacesToLocate()
{
    auto db = connect();
    const PlacesToLocate places = DocumentSetBuilder(*db).build(orders(QStringLiteral("12,15")));

    // 50003 of lines 102 and 110 has no coordinates; 53002 is cached, 12000
    // is known not to be locatable.
    QCOMPARE(places.size(), 1);
    QCOMPARE(places.at(0).psc, QStringLiteral("50003"));
    QCOMPARE(places.at(0).postOffice, QStringLiteral("Hradec Králové"));
    // Two lines sit at 50003, and grouping by postal code may keep the dispozice of either one, so
    // both values are accepted.
    QVERIFY2(QStringList({"1002", "1010"}).contains(places.at(0).document), qPrintable(places.at(0).document));

    // Building again on the same connection replaces the set and its places.
    QCOMPARE(DocumentSetBuilder(*db).build(orders(QStringLiteral("15"))).size(), 1);
    // Centre 15 alone leaves 102 and 110, both at 50003, which gives one place. Centre 99 matches
    // nothing, and the set is emptied rather than left over from the earlier build.
    QCOMPARE(ids(*db), QStringList({"102", "110"}));
    QVERIFY(DocumentSetBuilder(*db).build(orders(QStringLiteral("99"))).isEmpty());
    QVERIFY(ids(*db).isEmpty());
}

// A postal code placed by hand is where the dispatcher put it, whatever the
// enterprise's cache says of it ("chyba" included); it is not asked for, and
// the cache stays as it was.
void TestDocumentSet::placesByHandCountFirstAndAreNotAsked()
{
    auto db = connect();
    // Hand places for 50003, which is not cached, and for 53002, whose cached value is different.
    m_db->run(QStringLiteral("INSERT INTO mapa_psc_rucne (psc, gps, umistil, umisteno) VALUES "
                             "('50003', '50.2104,15.8252', 'novak', '2026-12-14 07:00:00'), "
                             "('53002', '50.0400,15.7700', 'novak', '2026-12-14 07:00:00');"));
    // The rows go into the shared database, so the guard deletes them whenever the test returns,
    // including after a failed check.
    const auto cleanUp = qScopeGuard([this] { m_db->run(QStringLiteral("DELETE FROM mapa_psc_rucne;")); });
    // The cache is read before the builds so it can be shown unchanged after them.
    const QString cacheBefore = column(*db, QStringLiteral("select concat(psc, ' ', gps) from psc_gps order by psc")).join(u'|');

    QStringList seen;
    // Orders strip the blank and so meet both hand-placed codes. Delivery notes keep "530 02" and
    // match neither, so their located list is empty and both distinct rows come from the order
    // build.
    for (const DocumentFilter &filter : {orders(QStringLiteral("12,15")), notes(QStringLiteral("12,15"))}) {
        const PlacesToLocate places = DocumentSetBuilder(*db).build(filter);
        for (const PlaceToLocate &place : places)
            QVERIFY2(place.psc != QLatin1String("50003") && place.psc != QLatin1String("53002"), qPrintable(place.psc));
        const QStringList located = column(*db, QStringLiteral("select distinct concat(odb_psc, ' ', gps) from _map_obj "
                                                               "where odb_psc in ('50003', '53002') order by odb_psc"));
        for (const QString &row : located)
            QVERIFY2(row == QLatin1String("50003 50.2104,15.8252") || row == QLatin1String("53002 50.0400,15.7700"),
                     qPrintable(row));
        seen << located;
    }
    // Two distinct rows means each hand-placed code was found with its hand-placed coordinates,
    // 53002 included despite its cached value.
    seen.removeDuplicates();
    QCOMPARE(seen.size(), 2);
    // The cache is unchanged: hand-placed coordinates are never written into psc_gps.
    QCOMPARE(column(*db, QStringLiteral("select concat(psc, ' ', gps) from psc_gps order by psc")).join(u'|'), cacheBefore);
}

void TestDocumentSet::selection_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    // Orders: saved orders (106) leave, a line saved as a delivery note (110) stays.
    QTest::newRow("orders") << orders(QStringLiteral("12,15"))
                            << QStringList{"101", "102", "103", "105", "107", "110"};
    QTest::newRow("orders, blanks in centres") << orders(QStringLiteral(" 12 , 15 "))
                                               << QStringList{"101", "102", "103", "105", "107", "110"};
    // Stock only drops 102, whose stock is 0, and 103, whose stock is NULL.
    QTest::newRow("orders with stock") << orders(QStringLiteral("12, 15"), true)
                                       << QStringList{"101", "105", "107", "110"};
    QTest::newRow("orders, one centre") << orders(QStringLiteral("15")) << QStringList{"102", "110"};

    // Delivery notes: saved notes (207) leave, a line saved as an order (208)
    // stays; states 5 and 6 always leave, 3 and 4 unless ticked; lines without
    // a note (206) stay.
    QTest::newRow("notes, no state ticked") << notes(QStringLiteral("12,15"), false, false)
                                            << QStringList{"201", "206", "208"};
    // 206 has no note, so its cislodokla is NULL and no state delete reaches it. 204 (state 5) and
    // 205 (state 6) leave in every row.
    QTest::newRow("notes, stav 3") << notes(QStringLiteral("12,15"), true, false)
                                   << QStringList{"201", "202", "206", "208"};
    QTest::newRow("notes, stav 4") << notes(QStringLiteral("12,15"), false, true)
                                   << QStringList{"201", "203", "206", "208"};
    QTest::newRow("notes, stav 3 and 4") << notes(QStringLiteral("12,15"), true, true)
                                         << QStringList{"201", "202", "203", "206", "208"};
    // Blanks stay in the note centres: " 15" is no centre.
    QTest::newRow("notes, blank after comma") << notes(QStringLiteral("12, 15"), true, true)
                                              << QStringList{"201", "203", "206", "208"};
    // An empty centre text selects no line.
    QTest::newRow("notes, no centres") << notes(QString()) << QStringList{};
}

void TestDocumentSet::selection()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QStringList, expected);
    auto db = connect();
    DocumentSetBuilder(*db).build(filter);
    QCOMPARE(ids(*db), expected);
}

void TestDocumentSet::postalCodesAgainstTheCache_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QStringList>("pscAndGps");  // of every line, "identrad psc gps"
    QTest::addColumn<QStringList>("toGeocode"); // "psc, post office" of each place to locate

    // Orders lose the blanks of their postal codes and so meet the cache entry
    // 53002; "chyba" is copied and keeps the code out of the geocoding query.
    QTest::newRow("orders") << orders(QStringLiteral("12,15"))
                            << QStringList{"101 53002 50.0343,15.7812", "102 50003 <NULL>",
                                           "103 53002 50.0343,15.7812", "105 12000 chyba",
                                           "107 53002 50.0343,15.7812", "110 50003 <NULL>"}
                            << QStringList{"50003, Hradec Králové"};
    // Delivery notes keep the blank, so "530 02" is not the cached 53002.
    QTest::newRow("notes") << notes(QStringLiteral("12,15"))
                           << QStringList{"201 530 02 <NULL>", "206 530 02 <NULL>", "208 12000 chyba"}
                           << QStringList{"530 02, Pardubice"};
}

void TestDocumentSet::postalCodesAgainstTheCache()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QStringList, pscAndGps);
    QFETCH(QStringList, toGeocode);
    auto db = connect();
    const PlacesToLocate places = DocumentSetBuilder(*db).build(filter);

    // ifnull keeps lines without coordinates visible as "<NULL>" in the "identrad psc gps" text.
    QCOMPARE(column(*db, QStringLiteral("select concat_ws(' ', identrad, odb_psc, ifnull(gps, '<NULL>')) "
                                        "from _map_obj order by identrad")),
             pscAndGps);
    QStringList geocode;
    for (const PlaceToLocate &place : places) {
        geocode << place.psc + QStringLiteral(", ") + place.postOffice;
        // The document named in the failure log is one of the place's lines.
        QVERIFY2(column(*db, QStringLiteral("select dispozice from _map_obj where isnull(gps) and odb_psc = '%1'")
                                 .arg(place.psc))
                     .contains(place.document),
                 qPrintable(place.document));
    }
    // Orders give one place, 50003. Notes give one place, "530 02" with its blank. 12000 holds
    // chyba on both paths, so it is never asked for.
    QCOMPARE(geocode, toGeocode);
}

void TestDocumentSet::labels_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QString>("identrad");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("quantity");

    QTest::newRow("order") << orders(QStringLiteral("12")) << "101" << "1001/D05|Pšenice Bohemia 25.000 T (12.000)"
                           << "25.000";
    // stavskladu is NULL for 103, and concat with a NULL gives NULL, so the line has no label.
    QTest::newRow("order without stock level") << orders(QStringLiteral("12")) << "103" << "<NULL>" << "5.000";
    // Delivered in two parts: the weights are summed; the line without an order
    // (ident 0) is no part of it.
    QTest::newRow("delivery note") << notes(QStringLiteral("12")) << "201" << "DL0001/D05|Pšenice Bohemia 5.000 T"
                                   << "5.000";
    // 201's two parts add up to 3.5 + 1.5 = 5, and the 0.25 under ident 0 is dropped. 206 has no
    // summed weight and no note number, so mnozstvi keeps 7 from obj and its label, built from a
    // NULL cislodokla, is NULL.
    QTest::newRow("line without a note") << notes(QStringLiteral("12")) << "206" << "<NULL>" << "7.000";
}

void TestDocumentSet::labels()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QString, identrad);
    QFETCH(QString, label);
    QFETCH(QString, quantity);
    auto db = connect();
    DocumentSetBuilder(*db).build(filter);
    const QString where = QStringLiteral(" from _map_obj where identrad = %1").arg(identrad);
    QCOMPARE(column(*db, QStringLiteral("select ozn") + where), QStringList{label});
    QCOMPARE(column(*db, QStringLiteral("select mnozstvi") + where), QStringList{quantity});
}

void TestDocumentSet::mapQueryJoinsPlaceRowsAndSkipsNullLabels()
{
    auto db = connect();
    // Centre 12's orders are 101, 103, 105 and 107, since 106 is saved. They fall at 12000 (105)
    // and at 53002 (the others), ordered by code.
    DocumentSetBuilder(*db).build(orders(QStringLiteral("12")));
    DbQuery q2(*db);
    q2.setSql(QString::fromUtf8(kPlaceQuery));
    q2.open();

    QStringList places;
    for (q2.first(); !q2.eof(); q2.next())
        places << q2.text(QStringLiteral("odb_psc"));
    QCOMPARE(places, QStringList({"12000", "53002"}));

    // moveTo(2) lands on the 53002 row, the second of two, so positions count from 1.
    q2.moveTo(2);
    QCOMPARE(sorted(q2.text(QStringLiteral("identrad")).split(u'|')), QStringList({"101", "103", "107"}));
    QCOMPARE(q2.text(QStringLiteral("gps")), QStringLiteral("50.0343,15.7812"));
    // 103's label is NULL and GROUP_CONCAT skips NULLs, so three lines are joined but only two
    // labels come back.
    QCOMPARE(sorted(q2.text(QStringLiteral("ozn")).split(u'@')),
             QStringList({"1001/D05|Pšenice Bohemia 25.000 T (12.000)", "1007/D06|Pšenice Genius 4.000 VJ (4.000)"}));
}

void TestDocumentSet::varietyCondition_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    // Added after expected, so each row supplies filter, expected and kept in that order.
    QTest::addColumn<QStringList>("kept"); // rows chosen already
    // Crop 5, variety 120, generation E: among the orders only 101 and 103 match (107 is variety
    // 121), and among the ticked notes only 201.
    QTest::newRow("orders") << orders(QStringLiteral("12,15")) << QStringList{"101", "103"} << QStringList{};
    QTest::newRow("notes") << notes(QStringLiteral("12,15"), true, true) << QStringList{"201"} << QStringList{};
    // Rows chosen stay whatever their variety; those the set has not (saved,
    // another centre) do not come in, and a hostile id stays one value.
    QTest::newRow("orders, chosen rows of other varieties stay")
        << orders(QStringLiteral("12,15")) << QStringList{"101", "102", "103", "107"}
        << QStringList{"107", "102", "106", "104", "1\") or (1=1"};
    // 203 is in the set only because both states are ticked; because it is kept, it survives the
    // variety delete.
    QTest::newRow("notes, a chosen row of another variety stays")
        << notes(QStringLiteral("12,15"), true, true) << QStringList{"201", "203"} << QStringList{"203"};
}

void TestDocumentSet::varietyCondition()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, kept);
    // 107 and 102 are in the set and stay. 106 (saved) and 104 (centre 20) were never in it and
    // are not brought in. The quoted string matches no line.
    filter.keptIds = kept;
    auto db = connect();
    // A result that tests false would mean no condition was made for this variety, and the test
    // stops there.
    const auto condition = VarietyFilter::conditionFor(QStringLiteral("5"), QStringLiteral("120"), QStringLiteral("E"), *db);
    QVERIFY(condition);
    filter.varietyCondition = *condition;
    DocumentSetBuilder(*db).build(filter);
    QCOMPARE(ids(*db), expected);
}

void TestDocumentSet::orderProcedureReceivesExactArguments_data()
{
    QTest::addColumn<QString>("centres");
    QTest::addColumn<bool>("stockOnly");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("stock");

    // Blanks are removed anywhere in the centre text, inside a centre too, as the fourth row
    // shows. Quotes, backslashes and Czech letters reach the procedure unchanged.
    QTest::newRow("blanks removed, stock") << "12, 15" << true << "12,15" << "A";
    QTest::newRow("no stock") << "7" << false << "7" << "N";
    QTest::newRow("quote") << "1\"2" << false << "1\"2" << "N";
    QTest::newRow("quote ending the literal") << "12\",\"A\");drop table obj;--" << true
                                              << "12\",\"A\");droptableobj;--" << "A";
    QTest::newRow("backslash") << "3\\4" << false << "3\\4" << "N";
    QTest::newRow("trailing backslash") << "12\\" << false << "12\\" << "N";
    QTest::newRow("Czech letters") << "Žďár" << false << "Žďár" << "N";
}

void TestDocumentSet::orderProcedureReceivesExactArguments()
{
    QFETCH(QString, centres);
    QFETCH(bool, stockOnly);
    QFETCH(QString, received);
    QFETCH(QString, stock);

    // Uses a database of its own, because the recording procedure replaces mapa_prikazy and the
    // shared fixture keeps the schema's procedure.
    TestDatabase scratch;
    scratch.load(QStringLiteral("db/schema.sql"));
    scratch.run(QString::fromUtf8(kSavedListsTable));
    scratch.run(ManualPlaces::table().createStatement());
    // Loaded after the schema, so its DROP PROCEDURE removes the schema's mapa_prikazy and this
    // one is called instead. It also makes an empty _map_obj, so the rest of the build has a set
    // to work on.
    scratch.run(QString::fromUtf8(kRecordingProcedure));
    auto connection = scratch.connect();
    DbConnection &db = *connection;
    DocumentSetBuilder(db).build(orders(centres, stockOnly));

    QCOMPARE(column(db, QStringLiteral("select strediska from prikazy_volani")), QStringList{received});
    QCOMPARE(column(db, QStringLiteral("select stav from prikazy_volani")), QStringList{stock});
    // No rows were ever loaded here, and obj still exists and answers 0, so no part of the centre
    // text ran as a statement of its own.
    QCOMPARE(column(db, QStringLiteral("select count(*) from obj")), QStringList{"0"});
}

void TestDocumentSet::quotedCentresStayOneValue_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("notes, centre with a quote") << notes(QStringLiteral("1\"2")) << QStringList{"301"};
    QTest::newRow("notes, centre with a backslash") << notes(QStringLiteral("3\\4")) << QStringList{"302"};
    QTest::newRow("notes, both and a plain one") << notes(QStringLiteral("1\"2,3\\4,12"))
                                                 << QStringList{"201", "206", "208", "301", "302"};
    QTest::newRow("notes, quote trying to widen the list") << notes(QStringLiteral("x\") or (\"1\"=\"1"))
                                                           << QStringList{};
    QTest::newRow("notes, trailing backslash") << notes(QStringLiteral("12\\")) << QStringList{};
    QTest::newRow("orders, centre with a quote") << orders(QStringLiteral("1\"2")) << QStringList{"303"};
    // The procedure also receives the whole text as one centre, so it matches no order line.
    QTest::newRow("orders, quote trying to widen the list") << orders(QStringLiteral("x\",\"N\") or (\"1"))
                                                            << QStringList{};
}

void TestDocumentSet::quotedCentresStayOneValue()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QStringList, expected);
    auto db = connect();
    DocumentSetBuilder(*db).build(filter);
    QCOMPARE(ids(*db), expected);
    // kDocuments puts 20 lines into obj, and the count shows that the build changed none of them.
    QCOMPARE(column(*db, QStringLiteral("select count(*) from obj")), QStringList{"20"});
}

void TestDocumentSet::failingStatementStopsTheRun()
{
    TestDatabase scratch;
    scratch.run(QString::fromUtf8(kSavedListsTable)); // no enterprise tables, no procedure
    auto connection = scratch.connect();
    DbConnection &db = *connection;
    QStringList run;
    DocumentSetBuilder builder(db);
    builder.setStatementObserver([&run](const QString &sql) { run << sql; });
    // Without the schema, mapa_prikazy does not exist, so the first statement fails and build
    // throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, builder.build(orders(QStringLiteral("12"))));
    // The observer saw the failing call itself and nothing after it.
    QCOMPARE(run.size(), 1);
    // Nothing after the failing call ran: there is no set at all.
    try {
        column(db, QStringLiteral("select count(*) from _map_obj"));
        QFAIL("a document set exists");
    } catch (const DbError &e) {
        // 1146 is MySQL's error code for a table that does not exist.
        QCOMPARE(e.code(), 1146u);
    }
}

void TestDocumentSet::joinedColumnsCanUseKeys_data()
{
    QTest::addColumn<DocumentFilter>("filter");
    QTest::addColumn<QString>("statement"); // as the builder runs it
    QTest::addColumn<QString>("setColumn"); // the column of _map_obj it compares
    QTest::addColumn<QString>("table");     // with a column of this table
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("key"); // which the server must be able to use for it

    // Compared columns must be of one kind (both numbers, or texts of one
    // collation), or the server can use the key of neither side: a line number
    // compared with a text makes every line of the set read the whole of the
    // saved lists, which on an enterprise database takes minutes.
    const QString savedOrders = QStringLiteral("delete from _map_obj where identrad in "
                                               "(select identrad from mapa_vyber where typ = \"OBJ\")");
    const QString savedNotes = QStringLiteral("delete from _map_obj where identrad in "
                                              "(select identrad from mapa_vyber where typ = \"DL\")");
    const QString weights = QStringLiteral("update _map_obj, _kum_dl set _map_obj.mnozstvi = _kum_dl.hmotnostvn, "
                                           "_map_obj.cislodokla = _kum_dl.cislodokla where _map_obj.identrad = _kum_dl.ident");
    const QString noteStates = QStringLiteral("delete from _map_obj where cislodokla in "
                                              "(select cislodokla from dl where (stav = 5 or stav = 6))");
    const QString cache = QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps "
                                         "where _map_obj.odb_psc = psc_gps.psc");
    const DocumentFilter o = orders(QStringLiteral("12,15"));
    const DocumentFilter n = notes(QStringLiteral("12,15"));

    // mapa_vyber's key identrad comes from kSavedListsTable; idt is the index the builder adds to
    // _kum_dl.
    QTest::newRow("orders saved in a list") << o << savedOrders << "identrad" << "mapa_vyber" << "identrad" << "identrad";
    QTest::newRow("orders against the cache") << o << cache << "odb_psc" << "psc_gps" << "psc" << "psc";
    QTest::newRow("notes saved in a list") << n << savedNotes << "identrad" << "mapa_vyber" << "identrad" << "identrad";
    QTest::newRow("delivered weights") << n << weights << "identrad" << "_kum_dl" << "ident" << "idt";
    QTest::newRow("note states") << n << noteStates << "cislodokla" << "dl" << "cislodokla" << "PRIMARY";
    QTest::newRow("notes against the cache") << n << cache << "odb_psc" << "psc_gps" << "psc" << "psc";
}

void TestDocumentSet::joinedColumnsCanUseKeys()
{
    QFETCH(DocumentFilter, filter);
    QFETCH(QString, statement);
    QFETCH(QString, setColumn);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, key);
    auto db = connect();
    DocumentSetBuilder builder(*db);
    QStringList run;
    builder.setStatementObserver([&run](const QString &sql) { run << sql; });
    builder.build(filter);
    // The statement texts above must match the builder's exactly, or the checks below would be
    // made on a statement it never runs.
    QVERIFY2(run.contains(statement), "the builder no longer runs this statement");

    // Collation of a column, empty for numbers; the temporary tables are
    // seen only through this connection.
    const auto kind = [&db](const QString &t, const QString &c) {
        DbQuery q(*db);
        q.setSql(QStringLiteral("show full columns from %1 like '%2'").arg(t, c));
        q.open();
        return q.isEmpty() ? QStringLiteral("<no column>") : q.text(QStringLiteral("Collation"));
    };
    // Both sides must have the same collation, or neither may have one.
    QCOMPARE(kind(QStringLiteral("_map_obj"), setColumn), kind(table, column));

    DbQuery plan(*db);
    plan.setSql(QStringLiteral("explain ") + statement);
    plan.open();
    QStringList tables;
    // EXPLAIN gives one row per table read. The joined table's possible_keys, a comma-separated
    // list, must name the expected key.
    for (plan.first(); !plan.eof(); plan.next()) {
        tables << plan.text(QStringLiteral("table"));
        if (plan.text(QStringLiteral("table")) == table)
            QVERIFY2(plan.text(QStringLiteral("possible_keys")).split(u',').contains(key),
                     qPrintable(QStringLiteral("%1: possible keys \"%2\"")
                                    .arg(table, plan.text(QStringLiteral("possible_keys")))));
    }
    // Without this check, the loop could pass by never meeting the table at all.
    QVERIFY2(tables.contains(table), qPrintable(tables.join(u' ')));
}

// Needs a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TestDocumentSet)
#include "tst_documentset.moc"
