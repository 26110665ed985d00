// The saved lists' table as the session makes it: a table made before, with
// labels narrower than the enterprise system's columns can make, is widened
// once and keeps its rows.

#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "output/ListReport.h"
#include "output/SavedLists.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {

QString single(DbConnection &c, const QString &sql)
{
    return test::singleValue(c, sql);
}

} // namespace

class TestSavedLists : public QObject {
    Q_OBJECT

private slots:
    void narrowSavedLabelsAreWidenedOnce_data();
    void narrowSavedLabelsAreWidenedOnce();
    void theReportReadsTheTablesColumns();
};

void TestSavedLists::narrowSavedLabelsAreWidenedOnce_data()
{
    QTest::addColumn<QString>("obj");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("barcodeWidth"); // "0200" and the label's number part
    QTest::newRow("the enterprise system's obj") << "dokladd varchar(10), dealer varchar(5)" << 20 << 20;
    QTest::newRow("long dealer codes") << "dokladd varchar(10), dealer varchar(12)" << 24 << 20;
    QTest::newRow("long document numbers") << "dokladd varchar(16), dealer varchar(5)" << 23 << 21;
    QTest::newRow("no obj to look at") << "" << 20 << 20;
}

void TestSavedLists::narrowSavedLabelsAreWidenedOnce()
{
    QFETCH(QString, obj);
    QFETCH(int, width);
    QFETCH(int, barcodeWidth);
    TestDatabase db;
    {
        DbConnection admin(db.params());
        if (!obj.isEmpty())
            admin.execute("create table obj (identrad char(10) not null primary key, " + obj + ") default charset cp1250");
        // A table of saved lists as the program made it before.
        admin.execute("CREATE TABLE mapa_vyber (id int(6) NOT NULL AUTO_INCREMENT, identrad char(10) DEFAULT NULL, "
                      "typ varchar(3) DEFAULT NULL, cislodokla char(10) DEFAULT NULL, vlozil char(19) DEFAULT NULL, "
                      "carkod varchar(20) DEFAULT NULL, PRIMARY KEY (id), KEY identrad (identrad)) "
                      "ENGINE=InnoDB DEFAULT CHARSET=cp1250");
        admin.execute("insert into mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) values "
                      "('1201', 'OBJ', '12345/D01', '2026-12-01 08:00:00', '020012345'), "
                      "('1202', 'DL', '4711?/D03', '2026-12-01 08:00:00', '04004711?')");
    }
    DbConnection c(db.params());
    c.setSessionSetup(DatabaseSession::setup({SavedLists::table()}));
    QCOMPARE(SavedLists::savedLabelWidth(c), width);
    QCOMPARE(SavedLists::neededLabelWidth(c), width);
    QCOMPARE(SavedLists::savedBarcodeWidth(c), barcodeWidth);
    QCOMPARE(SavedLists::neededBarcodeWidth(c), barcodeWidth);
    QCOMPARE(single(c, "select group_concat(concat(id, ':', identrad, ':', typ, ':', cislodokla, ':', carkod) "
                       "order by id separator ' ') from mapa_vyber"),
             QStringLiteral("1:1201:OBJ:12345/D01:020012345 2:1202:DL:4711?/D03:04004711?"));
    // The widest label and its barcode fit whole, and the next opening
    // leaves the table alone.
    const QString widest = QString(width - 4, u'9') + QStringLiteral("?/D9");
    const QString widestBarcode = QStringLiteral("0400") + QString(barcodeWidth - 5, u'9') + QStringLiteral("?");
    c.execute("insert into mapa_vyber set identrad = \"1203\", typ = \"DL\", cislodokla = \"" + widest
              + "\", carkod = \"" + widestBarcode + "\"");
    QCOMPARE(single(c, "select concat(cislodokla, ' ', carkod) from mapa_vyber where identrad = '1203'"),
             widest + u' ' + widestBarcode);
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(SavedLists::savedLabelWidth(c), width);
    QCOMPARE(SavedLists::savedBarcodeWidth(c), barcodeWidth);
}

void TestSavedLists::theReportReadsTheTablesColumns()
{
    // The list's report reads "select *" of a list made like the table: its
    // columns, in their order, are those the declaration names.
    TestDatabase db;
    DbConnection c(db.params());
    c.setSessionSetup(DatabaseSession::setup({SavedLists::table()}));
    QCOMPARE(single(c, "select group_concat(column_name order by ordinal_position) from information_schema.columns "
                       "where table_schema = database() and table_name = 'mapa_vyber'"),
             SavedLists::columns().join(u','));
    QCOMPARE(SavedLists::columns(), (QStringList{"id", "identrad", "typ", "cislodokla", "vlozil", "carkod"}));
    QCOMPARE(ListReport::fields().mid(0, SavedLists::columns().size()), SavedLists::columns());
}

QTEST_GUILESS_MAIN(TestSavedLists)
#include "tst_savedlists.moc"
