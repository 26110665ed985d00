// "náhled, tisk, uložení" with the real program windows: the temporary list
// with its barcodes, the questions, the report shown, and the saved list that
// leaves the map. The preview is answered through the modal-dialog seam.

#include "app/Clock.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportFixtures.h"
#include "output/ui/ListPrintout.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <thread>

using namespace trasovka;
using namespace trasovka::test;

namespace {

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
    QString identrad, typ, cislodokla, vlozil, carkod;
};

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

int savedCount(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select count(*) as n from mapa_vyber"));
    q.open();
    return q.text(QStringLiteral("n")).toInt();
}

} // namespace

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
    void choose(const QStringList &ids);
    void press();
    TRuzaZeduzovFrm *window() { return m_windows->RuzaZeduzovFrm(); }

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ProgramWindows> m_windows;
};

void TestListPrintout::init()
{
    m_prompts = std::make_unique<Prompts>();
    m_app = std::make_unique<AppFixture>();
    m_app->db.run(QString::fromUtf8(kDocuments));
    Clock::setFixed(QDateTime(QDate(2023, 11, 5), QTime(10, 30, 15)));
}

void TestListPrintout::cleanup()
{
    Clock::setFixed(QDateTime());
    if (m_windows)
        QVERIFY(closeFully(*m_windows->RuzaZeduzovFrm()));
    m_windows.reset();
    m_app.reset();
    m_prompts.reset();
}

void TestListPrintout::start()
{
    m_app->writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiRadioButton1_Checked=True\n");
    m_windows = m_app->makeWindows(m_engine->profile());
    window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<QWidget *>(QStringLiteral("NavControlPnl"))->isEnabled(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_app->path(QStringLiteral("map.html"))), 20000);
}

void TestListPrintout::choose(const QStringList &ids)
{
    for (const QString &id : ids)
        window()->ukaz(QStringLiteral("A") + id);
    QCOMPARE(window()->overview().count(), ids.size());
}

void TestListPrintout::press()
{
    m_windows->prehld()->findChild<QPushButton *>(QStringLiteral("suiButton2"))->click();
}

void TestListPrintout::documentBarcodesAnsweredNoNo()
{
    start();
    choose({QStringLiteral("1201"), QStringLiteral("1202")});
    const int before = savedCount(m_app->db);
    QList<ListRow> shown;
    int rowsInReport = -1;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
        shown = temporaryList(window()->connection());
        rowsInReport = static_cast<ReportPreview *>(d)->pageCount();
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::No);
    press();
    QCOMPARE(m_prompts->texts(),
             (QStringList{QStringLiteral("Tisk caroveho kodu jako davku (ano), nebo jednotlive (ne)"),
                          QStringLiteral("Vytisknout také trasový list?"), QStringLiteral("Uložit seznam?")}));
    QCOMPARE(m_prompts->captions(),
             (QStringList{QStringLiteral("Trasovka"), QStringLiteral("Trasovka"), QStringLiteral("Trasovka")}));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).identrad, QStringLiteral("1201"));
    QCOMPARE(shown.at(0).typ, QStringLiteral("OBJ"));
    QCOMPARE(shown.at(0).cislodokla, QStringLiteral("12345/D01"));
    QCOMPARE(shown.at(0).carkod, QStringLiteral("020012345"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("0200777"));
    QCOMPARE(shown.at(0).vlozil, QStringLiteral("2023-11-05 10:30:15"));
    QCOMPARE(shown.at(1).vlozil, shown.at(0).vlozil);
    QVERIFY(rowsInReport >= 1);
    QCOMPARE(savedCount(m_app->db), before);
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(window()->overview().count(), 2);
}

void TestListPrintout::batchAnsweredYesYesSavesAndLeavesTheMap()
{
    start();
    choose({QStringLiteral("1201"), QStringLiteral("1203")});
    QList<ListRow> shown;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
        shown = temporaryList(window()->connection());
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::Yes);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    QSignalSpy written(window(), &TRuzaZeduzovFrm::mapPageWritten);
    press();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).carkod, QStringLiteral("550023110537815"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("550023110537815"));
    QCOMPARE(shown.at(1).cislodokla, QStringLiteral("4711?/D03"));

    auto c = m_app->db.connect();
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
    QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 20000);
    QFile page(m_app->path(QStringLiteral("map.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(!html.contains("\"1201\""));
    QVERIFY(!html.contains("\"1203\""));
    QVERIFY(html.contains("\"1202\""));
}

void TestListPrintout::deliveryNotesGetTheirPrefix()
{
    start();
    choose({QStringLiteral("1201"), QStringLiteral("1203")});
    // The kind is read at the press.
    window()->findChild<QRadioButton *>(QStringLiteral("suiRadioButton2"))->setChecked(true);
    QList<ListRow> shown;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
        shown = temporaryList(window()->connection());
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::No);
    press();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).typ, QStringLiteral("DL"));
    QCOMPARE(shown.at(0).carkod, QStringLiteral("040012345"));
    QCOMPARE(shown.at(1).carkod, QStringLiteral("04004711?"));
}

void TestListPrintout::cancelAtTheFirstQuestionShowsNothing()
{
    start();
    choose({QStringLiteral("1201")});
    MessageBox::setNextAnswer(MessageBox::Cancel);
    press();
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(window()->overview().count(), 1);
}

void TestListPrintout::batchBarcodeJustAfterMidnight()
{
    Clock::setFixed(QDateTime(QDate(2023, 11, 5), QTime(0, 0, 7)));
    start();
    choose({QStringLiteral("1202")});
    QList<ListRow> shown;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
        shown = temporaryList(window()->connection());
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::Yes);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::No);
    press();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().carkod, QStringLiteral("550023110500007"));
    QCOMPARE(shown.first().vlozil, QStringLiteral("2023-11-05 00:00:07"));
}

void TestListPrintout::aBrokenTemplateIsReportedAndTheListStillShown()
{
    {
        QFile broken(m_app->path(QStringLiteral("seznam.fr3")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<report version=\"1\">\n<page size=\"A4\"/>\n<band kind=\"detail\" height=\"10\">\n<text id=\"1\"");
    }
    start();
    choose({QStringLiteral("1201")});
    bool shown = false;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
        shown = static_cast<ReportPreview *>(d)->pageCount() >= 1;
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::No);
    press();
    QVERIFY(shown);
    QCOMPARE(m_prompts->count(), 4);
    const QString message = m_prompts->texts().first();
    QVERIFY2(message.contains(QStringLiteral("seznam.fr3")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("4")), qPrintable(message)); // the line
}

void TestListPrintout::documentsSavedMeanwhileAreNotSavedTwice()
{
    start();
    choose({QStringLiteral("1201"), QStringLiteral("1202")});
    // Another dispatcher saves a list with 1202 while this one is looking at
    // the preview, and still holds the lock when this one answers "save".
    const DbParams params = m_app->db.params();
    std::thread other;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
        std::atomic<bool> locked{false};
        other = std::thread([&params, &locked] {
            DbConnection c(params);
            DbQuery q(c);
            q.setSql(QStringLiteral("select GET_LOCK('trasovka.mapa_vyber', 5)"));
            q.open();
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            c.execute(QStringLiteral("insert into mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) "
                                     "values ('1202', 'OBJ', '777/D02', '2023-11-05 10:29:00', '0200777')"));
            c.execute(QStringLiteral("select RELEASE_LOCK('trasovka.mapa_vyber')"));
        });
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    other.join();
    QCOMPARE(m_prompts->count(), 4);
    QVERIFY2(m_prompts->texts().last().startsWith(QStringLiteral("Tyto doklady už uložil někdo jiný: 777/D02")),
             qPrintable(m_prompts->texts().last()));
    // Only the other dispatcher's row is there; this list stays to be mended.
    QCOMPARE(savedCount(m_app->db), 1);
    QCOMPARE(window()->overview().count(), 2);

    // Without the document saved elsewhere, the list goes through.
    window()->ukaz(QStringLiteral("Z1202"));
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    QCOMPARE(savedCount(m_app->db), 2);
    QVERIFY(window()->overview().isEmpty());
}

// The server refuses the second row of the list: nothing of the list is saved,
// and the overview stays for another try.
void TestListPrintout::aSaveThatFailsHalfwayLeavesNoPartialList()
{
    start();
    // The program has made mapa_vyber by now.
    m_app->db.connect()->execute(QStringLiteral(
        "CREATE TRIGGER odmitnout BEFORE INSERT ON mapa_vyber FOR EACH ROW "
        "BEGIN IF NEW.identrad = '1203' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'odmitnuto'; END IF; END"));
    choose({QStringLiteral("1201"), QStringLiteral("1203")});
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    QCOMPARE(m_prompts->count(), 4);
    QVERIFY2(m_prompts->texts().last().contains(QStringLiteral("odmitnuto")), qPrintable(m_prompts->texts().last()));
    QCOMPARE(savedCount(m_app->db), 0);
    QCOMPARE(window()->overview().count(), 2);
}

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
    choose({QStringLiteral("1204"), QStringLiteral("1201")});
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    QCOMPARE(m_prompts->count(), 3);
    QCOMPARE(savedLabels(m_app->db), (QStringList{"1204 240137?/D09", "1201 12345/D01"}));
    QVERIFY(window()->overview().isEmpty());
}

// A table of saved lists the program could not widen (no right to alter it):
// the labels that do not fit are named before anything is written, and the
// overview stays.
void TestListPrintout::aLabelTheTableCannotTakeIsRefusedFirst()
{
    start();
    m_app->db.connect()->execute(QStringLiteral("ALTER TABLE mapa_vyber MODIFY cislodokla char(10) DEFAULT NULL"));
    choose({QStringLiteral("1201"), QStringLiteral("1204")});
    press();
    QCOMPARE(m_prompts->count(), 1);
    const QString message = m_prompts->texts().first();
    QVERIFY2(message.contains(QStringLiteral("240137?/D09")) && message.contains(QStringLiteral("10 znaků"))
                 && !message.contains(QStringLiteral("12345/D01")),
             qPrintable(message));
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(savedCount(m_app->db), 0);
    QCOMPARE(window()->overview().count(), 2);
}

// A table of saved lists whose barcode column could not be widened: the
// documents whose barcode ("0200" and the label's number part) does not fit
// are named before anything is written, rather than the save failing at the
// end or the barcode being cut.
void TestListPrintout::aBarcodeTheTableCannotTakeIsRefusedFirst()
{
    start();
    m_app->db.connect()->execute(QStringLiteral("ALTER TABLE mapa_vyber MODIFY carkod varchar(10) DEFAULT NULL"));
    choose({QStringLiteral("1201"), QStringLiteral("1204")});
    press();
    QCOMPARE(m_prompts->count(), 1);
    const QString message = m_prompts->texts().first();
    QVERIFY2(message.contains(QStringLiteral("240137?/D09")) && message.contains(QStringLiteral("10 znaků"))
                 && message.contains(QStringLiteral("carkod")) && !message.contains(QStringLiteral("12345/D01")),
             qPrintable(message));
    QVERIFY(ModalDialogs::answered().isEmpty());
    QVERIFY(!temporaryListExists(window()->connection()));
    QCOMPARE(savedCount(m_app->db), 0);
    QCOMPARE(window()->overview().count(), 2);
}

// A press on the map's background reports the last marker again: the
// document is twice in the overview, once on the list and once saved.
void TestListPrintout::aDocumentChosenTwiceIsSavedOnce()
{
    start();
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1202"));
    window()->ukaz(QStringLiteral("A1201"));
    QCOMPARE(window()->overview().count(), 3);
    QList<ListRow> shown;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
        shown = temporaryList(window()->connection());
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(savedLabels(m_app->db), (QStringList{"1201 12345/D01", "1202 777/D02"}));
}

void TestListPrintout::theListShowsWhatToLoadAndItsTotals()
{
    m_app->db.run(QStringLiteral("UPDATE obj SET mnozstvi = 1500.5, mj = 'vj' WHERE identrad = 1204;"));
    // A second line of 1201's order: four lines of three documents.
    m_app->db.run(QStringLiteral(
        "INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, "
        "odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES (1205, '12', 5, 12345, '', 'D01', 'Oves Zorro', 5, 'T', 9, "
        "'Agro Jihlava', '58601', 'Jihlava', 'Sklad Jihlava');"));
    QVERIFY(QFile::copy(shippedTemplatePath(), m_app->path(QStringLiteral("seznam.fr3"))));
    start();
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1204"));
    window()->ukaz(QStringLiteral("A1202"));
    window()->ukaz(QStringLiteral("A1201"));
    window()->ukaz(QStringLiteral("A1205"));
    QStringList texts;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
        for (const RenderedPage &page : static_cast<ReportPreview *>(d)->rendered().pages)
            for (const Primitive &p : page.primitives)
                if (p.kind == Primitive::Text)
                    texts.append(p.text);
        return 0;
    });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No);
    press();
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
    choose({QStringLiteral("1201")});
    window()->findChild<ListPrintout *>(QStringLiteral("listPrintout"))->setLockWait(1);
    auto other = m_app->db.connect();
    DbQuery lock(*other);
    lock.setSql(QStringLiteral("select GET_LOCK('trasovka.mapa_vyber', 0)"));
    lock.open();
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    press();
    QCOMPARE(m_prompts->count(), 4);
    const QString message = m_prompts->texts().last();
    QVERIFY2(message.contains(QStringLiteral("uživatel trasovka z počítače 127.0.0.1"))
                 && message.contains(QStringLiteral("déle než 1 s")),
             qPrintable(message));
    QCOMPARE(savedCount(m_app->db), 0);
    QCOMPARE(window()->overview().count(), 1);
}

QTEST_MAIN(TestListPrintout)
#include "tst_listprintout.moc"
