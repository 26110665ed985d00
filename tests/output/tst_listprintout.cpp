// "náhled, tisk, uložení" with the real program windows: the temporary list
// with its barcodes, the questions, the report shown, and the saved list that
// leaves the map. The questions are answered by name at the desk.

#include "app/Clock.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportFixtures.h"
#include "output/ui/ListPrintout.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "support/WindowDesk.h"

#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <thread>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Four documents, all with stavobj 5. 1201 and 1202 carry a note number in dispozice and no
// dokladd. 1203 and 1204 have dispozice 0 and a dokladd instead, and the tests expect those two
// labelled as dokladd, "?/" and the dealer. 1203 and 1204 share postal code 67401, and psc_gps
// gives coordinates for each of the three codes used.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES
(1201, '12', 5, 12345, '', 'D01', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava', 'Sklad Jihlava'),
(1202, '12', 5, 777, '', 'D02', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice', 'Sklad Pardubice'),
(1203, '12', 5, 0, '4711', 'D03', 'Hrách Eso', 2, 'T', 3, 'Farma Třebíč', '67401', 'Třebíč', ''),
(1204, '12', 5, 0, '240137', 'D09', 'Hrách Eso', 4, 'T', 3, 'Farma Okříšky', '67401', 'Třebíč', '');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'), ('67401', '49.2149,15.8817');
)SQL";

// What the temporary list held while the report was shown.
struct ListRow {
    // Every column is kept as the text DbQuery returns, so the comparisons below are against exact
    // strings.
    QString identrad, typ, cislodokla, vlozil, carkod;
};

// Reads the temporary list through the window's own connection, the one that built it, in id
// order. It only finds rows while the preview is shown, since the list is gone afterwards.
QList<ListRow> temporaryList(DbConnection &connection)
{
    DbQuery q(connection);
    q.setSql(QStringLiteral("select identrad, typ, cislodokla, vlozil, carkod from _mapa_vyber order by id"));
    q.open();
    QList<ListRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.text(QStringLiteral("identrad")), q.text(QStringLiteral("typ")), q.text(QStringLiteral("cislodokla")),
                     q.text(QStringLiteral("vlozil")), q.text(QStringLiteral("carkod"))});
    return rows;
}

// Any DbError from selecting the table counts as the table being absent, so a failure of another
// kind would also read as "no list".
bool temporaryListExists(DbConnection &connection)
{
    try {
        DbQuery q(connection);
        q.setSql(QStringLiteral("select count(*) from _mapa_vyber"));
        q.open();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Opens a connection of its own rather than the window's, so it counts what the saved table holds
// for any other user.
int savedCount(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select count(*) as n from mapa_vyber"));
    q.open();
    return q.text(QStringLiteral("n")).toInt();
}

} // namespace

// Each test gets a fresh WindowDesk from init(), while the BrowserEngine is made once and shared
// by every test through its profile.
class TestListPrintout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_engine = std::make_unique<BrowserEngine>(); }
    void init();
    void cleanup();
    void cleanupTestCase() { m_engine.reset(); }

    void documentBarcodesAnsweredNoNo();
    void batchAnsweredYesYesSavesAndLeavesTheMap();
    void deliveryNotesGetTheirPrefix();
    void cancelAtTheFirstQuestionShowsNothing();
    void batchBarcodeJustAfterMidnight();
    void aBrokenTemplateIsReportedAndTheListStillShown();
    void documentsSavedMeanwhileAreNotSavedTwice();
    void aSaveThatFailsHalfwayLeavesNoPartialList();
    void aLabelWithoutANoteNumberIsSavedWhole();
    void aLabelTheTableCannotTakeIsRefusedFirst();
    void aBarcodeTheTableCannotTakeIsRefusedFirst();
    void aDocumentChosenTwiceIsSavedOnce();
    void theListShowsWhatToLoadAndItsTotals();
    void whoeverHoldsTheSaveIsNamed();

private:
    void start();
    // Shorthands for the desk's main window, its recorded questions and its test database.
    TRuzaZeduzovFrm *window() { return m_desk->main(); }
    Prompts &prompts() { return m_desk->prompts; }
    TestDatabase &db() { return m_desk->app.db; }

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<WindowDesk> m_desk;
};

// The first question's text. answer() keys on it to set the reply before printing or saving
// starts.
const QString kBatch = QStringLiteral("Tisk caroveho kodu jako davku (ano), nebo jednotlive (ne)");

// The clock is fixed so that vlozil and the batch barcodes are predictable; vlozil then reads
// "2023-11-05 10:30:15".
void TestListPrintout::init()
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    db().run(QString::fromUtf8(kDocuments));
    Clock::setFixed(QDateTime(QDate(2023, 11, 5), QTime(10, 30, 15)));
}

void TestListPrintout::cleanup()
{
    // The clock is released before the close check, because a failing QVERIFY returns at once. The
    // next init() replaces m_desk anyway.
    Clock::setFixed(QDateTime());
    if (m_desk)
        QVERIFY(m_desk->close());
    m_desk.reset();
}

void TestListPrintout::start()
{
    // Waits up to 20 s for map.html to be written, as the sign that the map is ready for choosing
    // places. Files and clock settings a test needs must be in place before this call.
    m_desk->open();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_desk->app.path(QStringLiteral("map.html"))), 20000);
}

void TestListPrintout::documentBarcodesAnsweredNoNo()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1202")});
    const int before = savedCount(db());
    QList<ListRow> shown;
    int rowsInReport = -1;
    // The callback runs while the report is shown, the only time the temporary list can be read.
    m_desk->printList([&](ReportPreview &preview) {
        shown = temporaryList(window()->connection());
        rowsInReport = preview.pageCount();
    });
    // The three questions come in this order: batch or single barcodes, route sheet, save.
    QCOMPARE(prompts().texts(),
             (QStringList{QStringLiteral("Tisk caroveho kodu jako davku (ano), nebo jednotlive (ne)"),
                          QStringLiteral("Vytisknout také trasový list?"), QStringLiteral("Uložit seznam?")}));
    QCOMPARE(prompts().captions(),
             (QStringList{QStringLiteral("Trasovka"), QStringLiteral("Trasovka"), QStringLiteral("Trasovka")}));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).identrad, QStringLiteral("1201"));
    QCOMPARE(shown.at(0).typ, QStringLiteral("OBJ"));
    QCOMPARE(shown.at(0).cislodokla, QStringLiteral("12345/D01"));
    // Single barcodes are "0200" followed by the note number with no padding: 12345 gives
    // 020012345, and 777 gives 0200777.
    QCOMPARE(shown.at(0).carkod, QStringLiteral("020012345"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("0200777"));
    // Every row of one list gets the same vlozil, taken from the fixed clock.
    QCOMPARE(shown.at(0).vlozil, QStringLiteral("2023-11-05 10:30:15"));
    QCOMPARE(shown.at(1).vlozil, shown.at(0).vlozil);
    QVERIFY(rowsInReport >= 1);
    // Save declined: nothing is added to the saved table, the temporary list is dropped after the
    // preview, and both documents stay in the overview.
    QCOMPARE(savedCount(db()), before);
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(window()->overview().count(), 2);
}

void TestListPrintout::batchAnsweredYesYesSavesAndLeavesTheMap()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1203")});
    QList<ListRow> shown;
    m_desk->answer(kBatch, MessageBox::Yes);
    // The spy is attached before saving, so the redraw signal that follows the save cannot be
    // missed.
    QSignalSpy written(window(), &TRuzaZeduzovFrm::mapPageWritten);
    m_desk->saveList([&](ReportPreview &) { shown = temporaryList(window()->connection()); });
    QCOMPARE(shown.size(), 2);
    // In batch mode every row shares one barcode, made from the clock rather than from a document.
    QCOMPARE(shown.at(0).carkod, QStringLiteral("550023110537815"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("550023110537815"));
    // 1203 has no note number, so its label is dokladd 4711, "?/" and dealer D03.
    QCOMPARE(shown.at(1).cislodokla, QStringLiteral("4711?/D03"));

    auto c = db().connect();
    DbQuery saved(*c);
    saved.setSql(QStringLiteral("select id, identrad, typ, cislodokla, vlozil, carkod from mapa_vyber order by id"));
    saved.open();
    QCOMPARE(saved.recordCount(), 2);
    QVERIFY(saved.text(QStringLiteral("id")).toInt() > 0);
    QCOMPARE(saved.text(QStringLiteral("identrad")), QStringLiteral("1201"));
    QCOMPARE(saved.text(QStringLiteral("carkod")), QStringLiteral("550023110537815"));
    saved.next();
    QCOMPARE(saved.text(QStringLiteral("cislodokla")), QStringLiteral("4711?/D03"));

    // The overview is emptied and the map drawn again without the saved documents.
    QVERIFY(window()->overview().isEmpty());
    // The page must be rewritten before it is read; reading it earlier would still show the saved
    // documents.
    QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 20000);
    QFile page(m_desk->app.path(QStringLiteral("map.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    // Document ids appear in the page as quoted strings. The two saved ones are gone and 1202,
    // which was not saved, is still drawn.
    QVERIFY(!html.contains("\"1201\""));
    QVERIFY(!html.contains("\"1203\""));
    QVERIFY(html.contains("\"1202\""));
}

void TestListPrintout::deliveryNotesGetTheirPrefix()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1203")});
    // The kind is read at the press.
    window()->findChild<QRadioButton *>(QStringLiteral("suiRadioButton2"))->setChecked(true);
    QList<ListRow> shown;
    m_desk->printList([&](ReportPreview &) { shown = temporaryList(window()->connection()); });
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).typ, QStringLiteral("DL"));
    // Delivery notes use the prefix "0400" in place of "0200". A label's number part keeps its
    // "?", as in 04004711?.
    QCOMPARE(shown.at(0).carkod, QStringLiteral("040012345"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("04004711?"));
}

void TestListPrintout::cancelAtTheFirstQuestionShowsNothing()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201")});
    // Cancel at the first question ends everything: one prompt, no modal dialog answered, no
    // temporary list, and the overview is kept.
    m_desk->answer(kBatch, MessageBox::Cancel);
    m_desk->printList();
    QCOMPARE(prompts().count(), 1);
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(window()->overview().count(), 1);
}

void TestListPrintout::batchBarcodeJustAfterMidnight()
{
    // Set before start(), overriding the time fixed in init().
    Clock::setFixed(QDateTime(QDate(2023, 11, 5), QTime(0, 0, 7)));
    start();
    m_desk->choosePlaces({QStringLiteral("1202")});
    QList<ListRow> shown;
    m_desk->answer(kBatch, MessageBox::Yes);
    m_desk->printList([&](ReportPreview &) { shown = temporaryList(window()->connection()); });
    QCOMPARE(shown.size(), 1);
    // At 00:00:07 the barcode ends in 00007, where 10:30:15 gave 37815, so the time part keeps its
    // leading zeros.
    QCOMPARE(shown.first().carkod, QStringLiteral("550023110500007"));
    QCOMPARE(shown.first().vlozil, QStringLiteral("2023-11-05 00:00:07"));
}

void TestListPrintout::aBrokenTemplateIsReportedAndTheListStillShown()
{
    {
        // The template is cut off inside a text element on its fourth line. The enclosing block
        // closes the file, so its contents are written before the program reads them.
        QFile broken(m_desk->app.path(QStringLiteral("seznam.fr3")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<report version=\"1\">\n<page size=\"A4\"/>\n<band kind=\"detail\" height=\"10\">\n<text id=\"1\"");
    }
    start();
    m_desk->choosePlaces({QStringLiteral("1201")});
    bool shown = false;
    m_desk->printList([&](ReportPreview &preview) { shown = preview.pageCount() >= 1; });
    QVERIFY(shown);
    // Four prompts: the template error first, then the three usual questions.
    QCOMPARE(prompts().count(), 4);
    const QString message = prompts().texts().first();
    QVERIFY2(message.contains(QStringLiteral("seznam.fr3")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("4")), qPrintable(message)); // the line
}

void TestListPrintout::documentsSavedMeanwhileAreNotSavedTwice()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1202")});
    // Another dispatcher saves a list with 1202 while this one is looking at
    // the preview, and still holds the lock when this one answers "save".
    const DbParams params = db().params();
    // Declared outside the callback so it can be joined after saveList() returns.
    std::thread other;
    m_desk->saveList([&](ReportPreview &) {
        // The callback waits until the other thread holds the lock, so this save starts while the
        // lock is taken.
        std::atomic<bool> locked{false};
        other = std::thread([&params, &locked] {
            DbConnection c(params);
            DbQuery q(c);
            // A MySQL named lock under the name the program's save also takes, with a 5 s wait.
            q.setSql(QStringLiteral("select GET_LOCK('trasovka.mapa_vyber', 5)"));
            q.open();
            locked = true;
            // The lock is held for 800 ms before 1202 is inserted and the lock released. The
            // waiting save then finds 1202 already saved.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            c.execute(QStringLiteral("insert into mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) "
                                     "values ('1202', 'OBJ', '777/D02', '2023-11-05 10:29:00', '0200777')"));
            c.execute(QStringLiteral("select RELEASE_LOCK('trasovka.mapa_vyber')"));
        });
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Joined before the checks, so the other insert is finished.
    other.join();
    QCOMPARE(prompts().count(), 4);
    // The message names the label already saved, 777/D02.
    QVERIFY2(prompts().texts().last().startsWith(QStringLiteral("Tyto doklady už uložil někdo jiný: 777/D02")),
             qPrintable(prompts().texts().last()));
    // Only the other dispatcher's row is there; this list stays to be mended.
    QCOMPARE(savedCount(db()), 1);
    QCOMPARE(window()->overview().count(), 2);

    // Without the document saved elsewhere, the list goes through.
    window()->ukaz(QStringLiteral("Z1202"));
    m_desk->saveList();
    QCOMPARE(savedCount(db()), 2);
    QVERIFY(window()->overview().isEmpty());
}

// The server refuses the second row of the list: nothing of the list is saved,
// and the overview stays for another try.
void TestListPrintout::aSaveThatFailsHalfwayLeavesNoPartialList()
{
    start();
    // The program has made mapa_vyber by now.
    db().connect()->execute(QStringLiteral(
        "CREATE TRIGGER odmitnout BEFORE INSERT ON mapa_vyber FOR EACH ROW "
        "BEGIN IF NEW.identrad = '1203' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'odmitnuto'; END IF; END"));
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1203")});
    m_desk->saveList();
    // The fourth prompt is the save error, and it carries the server's message text.
    QCOMPARE(prompts().count(), 4);
    QVERIFY2(prompts().texts().last().contains(QStringLiteral("odmitnuto")), qPrintable(prompts().texts().last()));
    QCOMPARE(savedCount(db()), 0);
    QCOMPARE(window()->overview().count(), 2);
}

// Each saved row as its identrad and label, in id order.
QStringList savedLabels(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select identrad, cislodokla from mapa_vyber order by id"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows.append(q.text(QStringLiteral("identrad")) + u' ' + q.text(QStringLiteral("cislodokla")));
    return rows;
}

// A line without a note number is labelled by its document, "?/" and the
// dealer: eleven characters here, more than the saved lists once took.
void TestListPrintout::aLabelWithoutANoteNumberIsSavedWhole()
{
    start();
    // 1204's label "240137?/D09" is eleven characters. Rows are saved in the order chosen, so 1204
    // comes first.
    m_desk->choosePlaces({QStringLiteral("1204"), QStringLiteral("1201")});
    m_desk->saveList();
    // Only the three questions appear; no error follows.
    QCOMPARE(prompts().count(), 3);
    QCOMPARE(savedLabels(db()), (QStringList{"1204 240137?/D09", "1201 12345/D01"}));
    QVERIFY(window()->overview().isEmpty());
}

// A table of saved lists the program could not widen (no right to alter it):
// the labels that do not fit are named before anything is written, and the
// overview stays.
void TestListPrintout::aLabelTheTableCannotTakeIsRefusedFirst()
{
    start();
    // Narrowed to 10 characters: 1201's nine-character label fits, and 1204's eleven-character one
    // does not.
    db().connect()->execute(QStringLiteral("ALTER TABLE mapa_vyber MODIFY cislodokla char(10) DEFAULT NULL"));
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1204")});
    m_desk->printList();
    // The width check runs before the first question, so its refusal is the only prompt.
    QCOMPARE(prompts().count(), 1);
    const QString message = prompts().texts().first();
    QVERIFY2(message.contains(QStringLiteral("240137?/D09")) && message.contains(QStringLiteral("10 znaků"))
                 && !message.contains(QStringLiteral("12345/D01")),
             qPrintable(message));
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(savedCount(db()), 0);
    QCOMPARE(window()->overview().count(), 2);
}

// A table of saved lists whose barcode column could not be widened: the
// documents whose barcode ("0200" and the label's number part) does not fit
// are named before anything is written, rather than the save failing at the
// end or the barcode being cut.
void TestListPrintout::aBarcodeTheTableCannotTakeIsRefusedFirst()
{
    start();
    // 1204's barcode would be "0200" plus "240137?", eleven characters, against a limit of 10.
    // 1201's 020012345 is nine characters and fits.
    db().connect()->execute(QStringLiteral("ALTER TABLE mapa_vyber MODIFY carkod varchar(10) DEFAULT NULL"));
    m_desk->choosePlaces({QStringLiteral("1201"), QStringLiteral("1204")});
    m_desk->printList();
    QCOMPARE(prompts().count(), 1);
    const QString message = prompts().texts().first();
    QVERIFY2(message.contains(QStringLiteral("240137?/D09")) && message.contains(QStringLiteral("10 znaků"))
                 && message.contains(QStringLiteral("carkod")) && !message.contains(QStringLiteral("12345/D01")),
             qPrintable(message));
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(savedCount(db()), 0);
    QCOMPARE(window()->overview().count(), 2);
}

// A press on the map's background reports the last marker again: the
// document is twice in the overview, once on the list and once saved.
void TestListPrintout::aDocumentChosenTwiceIsSavedOnce()
{
    start();
    // An "A" id adds to the overview, so choosing 1201 twice makes three entries.
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1202"));
    window()->ukaz(QStringLiteral("A1201"));
    QCOMPARE(window()->overview().count(), 3);
    QList<ListRow> shown;
    m_desk->saveList([&](ReportPreview &) { shown = temporaryList(window()->connection()); });
    // The temporary list and the saved rows drop the repeat and keep the order of first choice.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(savedLabels(db()), (QStringList{"1201 12345/D01", "1202 777/D02"}));
}

void TestListPrintout::theListShowsWhatToLoadAndItsTotals()
{
    // 1204 gets 1500.5 in lower-case vj, which the total prints as VJ.
    db().run(QStringLiteral("UPDATE obj SET mnozstvi = 1500.5, mj = 'vj' WHERE identrad = 1204;"));
    // A second line of 1201's order: four lines of three documents.
    db().run(QStringLiteral(
        "INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, "
        "odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES (1205, '12', 5, 12345, '', 'D01', 'Oves Zorro', 5, 'T', 9, "
        "'Agro Jihlava', '58601', 'Jihlava', 'Sklad Jihlava');"));
    // The shipped template is copied in before start() so this report uses it.
    QVERIFY(QFile::copy(shippedTemplatePath(), m_desk->app.path(QStringLiteral("seznam.fr3"))));
    start();
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1204"));
    window()->ukaz(QStringLiteral("A1202"));
    // The repeated 1201 is not a new line. The four lines are 1201, 1204, 1202 and 1205, and they
    // belong to three documents, because 1201 and 1205 share 12345/D01.
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1205"));
    QStringList texts;
    m_desk->printList([&](ReportPreview &preview) {
        // Collects the text of every text primitive on every rendered page.
        for (const RenderedPage &page : preview.rendered().pages)
            for (const Primitive &p : page.primitives)
                if (p.kind == Primitive::Text)
                    texts.append(p.text);
    });
    for (const QString &cell : {QStringLiteral("Pšenice Bohemia"), QStringLiteral("25,000"), QStringLiteral("Hrách Eso"),
                                QStringLiteral("1 500,500"), QStringLiteral("vj"),
                                QStringLiteral("Počet dokladů: 3   Počet řádků: 4")})
        QVERIFY2(texts.contains(cell), qPrintable(cell + QStringLiteral(" | ") + texts.join(u'|')));
    // The rows printed: the document chosen twice counts once.
    QVERIFY2(texts.contains(QStringLiteral("Celkem: 38,000 T   1 500,500 VJ")), qPrintable(texts.join(u'|')));
}

void TestListPrintout::whoeverHoldsTheSaveIsNamed()
{
    start();
    m_desk->choosePlaces({QStringLiteral("1201")});
    // The lock wait is cut to 1 s through the child named listPrintout.
    window()->findChild<ListPrintout *>(QStringLiteral("listPrintout"))->setLockWait(1);
    // This connection takes the lock at once, with a 0 s wait, and keeps it while saveList() runs,
    // because the connection stays open.
    auto other = db().connect();
    DbQuery lock(*other);
    lock.setSql(QStringLiteral("select GET_LOCK('trasovka.mapa_vyber', 0)"));
    lock.open();
    m_desk->saveList();
    QCOMPARE(prompts().count(), 4);
    const QString message = prompts().texts().last();
    // The message names who holds the lock, by user and host, and how long this save waited.
    QVERIFY2(message.contains(QStringLiteral("uživatel trasovka z počítače 127.0.0.1"))
                 && message.contains(QStringLiteral("déle než 1 s")),
             qPrintable(message));
    QCOMPARE(savedCount(db()), 0);
    QCOMPARE(window()->overview().count(), 1);
}

QTEST_MAIN(TestListPrintout)
#include "tst_listprintout.moc"
