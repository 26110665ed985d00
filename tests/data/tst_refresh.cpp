// The refresh command and the variety filter as the dispatcher uses them in the
// main window: the patience text while the document set is rebuilt, the
// filter's dialog ending in a pick, a cancel or an empty list, and the pick
// taking effect at the next refresh.

#include "app/Database.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/Fhledat.h"
#include "data/ui/FilterHeader.h"
#include "data/ui/RadioGroup.h"
#include "support/AppFixture.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QTableView>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

class TestRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void patienceTextCoversTheRebuild_data();
    void patienceTextCoversTheRebuild();

    void varietyFilter_data();
    void varietyFilter();

    void pickTakesEffectAtTheNextRefreshOnly();

    void storedFilterAsksBeforeTheFirstSet_data();
    void storedFilterAsksBeforeTheFirstSet();

    void mapTypeWaitsForTheNextPage();

private:
    std::unique_ptr<BrowserEngine> m_engine;
};

namespace {

// Centre 12: wheat Bohemia (101, 103), wheat Genius (107), barley Bojos (105);
// centre 15: barley Bojos (102). All in the cache, so no geocoding runs.
const char *kDocuments = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, druh, naz_dru, odruda, naz_odru, gener, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 25, 'T', 12, '530 02', 'Pardubice'),
(103, '12', 5, 1003, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 5, 'T', 2, '530 02', 'Pardubice'),
(105, '12', 5, 1005, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 2, 'T', 3, '50002', 'Hradec Králové'),
(107, '12', 5, 1007, 'D06', 5, 'Pšenice', 121, 'Genius', 'E', 'Pšenice Genius', 4, 'VJ', 4, '53002', 'Pardubice'),
(102, '15', 5, 1002, 'D07', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 10, 'T', 0, '50002', 'Hradec Králové');
INSERT INTO psc_gps (psc, gps) VALUES ('53002', '50.0343,15.7812'), ('50002', '50.2092,15.8328');
)";

// The rows of the document set, read through the window's own connection
// (the set is a temporary table of that connection).
QStringList documentSet(TRuzaZeduzovFrm &w)
{
    DbQuery q(w.ZConnection1);
    q.setSql(QStringLiteral("select identrad from _map_obj order by identrad"));
    q.open();
    QStringList ids;
    for (q.first(); !q.eof(); q.next())
        ids.append(q.text(QStringLiteral("identrad")));
    return ids;
}

// What to do once the variety dialog is up.
enum class DialogAction { TypeAndTake, Cancel, TakeFromEmpty };

// Acts on the modal dialog from inside its own event loop.
void whenDialogShows(TFhledat *dialog, DialogAction action, const QString &phrase, bool *seen)
{
    auto *poll = new QTimer(dialog);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, dialog, [=] {
        if (!dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        switch (action) {
        case DialogAction::Cancel:
            dialog->Button2->click();
            break;
        case DialogAction::TakeFromEmpty:
            QTest::keyClick(dialog->Edit1, Qt::Key_Return);
            break;
        case DialogAction::TypeAndTake:
            // Typed key by key; Czech letters have no key code of their own.
            for (const QChar ch : phrase)
                QTest::sendKeyEvent(QTest::Click, dialog->Edit1, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            // The list narrows after the typing pause; then Enter takes the row.
            auto *wait = new QTimer(dialog);
            wait->setInterval(50);
            QObject::connect(wait, &QTimer::timeout, dialog, [=] {
                if (dialog->DBGrid1->model() && dialog->DBGrid1->model()->rowCount() == 1) {
                    wait->stop();
                    wait->deleteLater();
                    QTest::keyClick(dialog->Edit1, Qt::Key_Return);
                }
            });
            wait->start();
            break;
        }
    });
    poll->start();
}

// The main window on the documents above, with its variety dialog, shown and
// ready for input (the browser exists).
struct MainWindowWithDialog {
    explicit MainWindowWithDialog(QWebEngineProfile *profile)
    {
        app.db.run(kDocuments);
        w = app.makeWindow(profile);
        dialog = std::make_unique<TFhledat>(w->ZQuery3);
        w->setVarietyDialog(dialog.get());
    }
    bool shown()
    {
        w->show();
        return QTest::qWaitFor([this] { return w->NavControlPnl->isEnabled(); }, 20000);
    }
    AppFixture app;
    std::unique_ptr<TRuzaZeduzovFrm> w;
    std::unique_ptr<TFhledat> dialog;
};

QString memoText(const FilterHeader &header)
{
    return header.suiMemo1->toPlainText();
}

} // namespace

void TestRefresh::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
}

void TestRefresh::cleanupTestCase()
{
    m_engine.reset();
}

void TestRefresh::patienceTextCoversTheRebuild_data()
{
    QTest::addColumn<bool>("failing");
    QTest::newRow("rebuild succeeds") << false;
    QTest::newRow("rebuild fails in the database") << true;
}

void TestRefresh::patienceTextCoversTheRebuild()
{
    QFETCH(bool, failing);
    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);

    w->header->suiEdit1->setText(QStringLiteral("12"));
    if (failing)
        m.app.db.run("DROP TABLE obj");

    MessageBoxCatcher boxes;
    // A zero timer runs in the first pass of the event loop, which the command
    // makes before it starts the rebuild, so it sees what is drawn meanwhile.
    QString duringRebuild;
    QTimer::singleShot(0, w.get(), [&] { duringRebuild = w->StatusBar1->panelText(3); });
    w->header->suiButton1->click();

    QCOMPARE(duringRebuild, QStringLiteral("STRPENÍ - GENERACE"));
    QCOMPARE(w->StatusBar1->panelText(3), QString());
    if (failing) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 5000);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("obj")), qPrintable(boxes.texts.first()));
    } else {
        QCOMPARE(documentSet(*w), (QStringList{"101", "103", "105", "107"}));
        QVERIFY(boxes.texts.isEmpty());
    }
    QVERIFY(closeFully(*w));
}

void TestRefresh::varietyFilter_data()
{
    QTest::addColumn<QString>("centres");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("condition");

    QTest::newRow("pick a variety") << "12" << int(DialogAction::TypeAndTake) << "geni" << QStringList{} << true
                                    << "Genius, Pšenice, E" << " druh = 5 and odruda = 121 and gener = \"E\" ";
    QTest::newRow("Czech letters fold in the phrase")
        << "12" << int(DialogAction::TypeAndTake) << "JEČM" << QStringList{} << true << "Bojos, Ječmen, C1"
        << " druh = 7 and odruda = 300 and gener = \"C1\" ";
    QTest::newRow("cancel") << "12" << int(DialogAction::Cancel) << "" << QStringList{} << false << "" << "";
    QTest::newRow("no centres: error, then an empty list")
        << "" << int(DialogAction::TakeFromEmpty) << "" << QStringList{"Nejsou vyplněná střediska!"} << false << ""
        << "";
    QTest::newRow("centres without documents") << "99" << int(DialogAction::TakeFromEmpty) << "" << QStringList{}
                                               << false << "" << "";
}

void TestRefresh::varietyFilter()
{
    QFETCH(QString, centres);
    QFETCH(int, action);
    QFETCH(QString, phrase);
    QFETCH(QStringList, errors);
    QFETCH(bool, ticked);
    QFETCH(QString, memo);
    QFETCH(QString, condition);

    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    auto &dialog = *m.dialog;

    w->header->suiEdit1->setText(centres);
    MessageBoxCatcher boxes;
    bool dialogSeen = false;
    whenDialogShows(&dialog, DialogAction(action), phrase, &dialogSeen);
    w->header->suiCheckBox1->click();

    QVERIFY(dialogSeen); // the dialog opens even after the error box
    QCOMPARE(boxes.texts, errors);
    for (const QString &caption : boxes.captions)
        QCOMPARE(caption, QStringLiteral("Trasovka"));
    QCOMPARE(w->header->suiCheckBox1->isChecked(), ticked);
    QCOMPARE(memoText(*w->header), memo);
    QCOMPARE(w->varietyCondition, condition);
    QVERIFY(!w->ZQuery3.isOpen());

    // Whatever the dialog ended with, the next refresh works.
    w->header->suiEdit1->setText(QStringLiteral("12"));
    w->header->suiButton1->click();
    QCOMPARE(boxes.texts, errors);
    QVERIFY(!documentSet(*w).isEmpty());
    QVERIFY(closeFully(*w));
}

void TestRefresh::pickTakesEffectAtTheNextRefreshOnly()
{
    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    auto &dialog = *m.dialog;
    w->header->suiEdit1->setText(QStringLiteral("12"));
    w->header->suiButton1->click();
    QCOMPARE(documentSet(*w), (QStringList{"101", "103", "105", "107"}));

    bool dialogSeen = false;
    whenDialogShows(&dialog, DialogAction::TypeAndTake, QStringLiteral("bohem"), &dialogSeen);
    w->header->suiCheckBox1->click();
    QVERIFY(dialogSeen);
    QVERIFY(w->header->suiCheckBox1->isChecked());
    // Choosing does not refresh by itself.
    QCOMPARE(documentSet(*w), (QStringList{"101", "103", "105", "107"}));

    w->header->suiButton1->click();
    QCOMPARE(documentSet(*w), (QStringList{"101", "103"}));

    // The condition outlives a change of centres: centre 15 has no Bohemia.
    w->header->suiEdit1->setText(QStringLiteral("15"));
    w->header->suiButton1->click();
    QCOMPARE(documentSet(*w), QStringList{});

    // Unticking drops it; the next refresh shows everything again.
    w->header->suiCheckBox1->click();
    QVERIFY(w->varietyCondition.isEmpty());
    QCOMPARE(memoText(*w->header), QString());
    w->header->suiButton1->click();
    QCOMPARE(documentSet(*w), QStringList{"102"});
    QVERIFY(closeFully(*w));
}

void TestRefresh::storedFilterAsksBeforeTheFirstSet_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("firstSet");

    QTest::newRow("variety taken") << int(DialogAction::TypeAndTake) << "geni" << true << "Genius, Pšenice, E"
                                   << QStringList{"107"};
    QTest::newRow("dialog cancelled") << int(DialogAction::Cancel) << "" << false << ""
                                      << QStringList{"101", "103", "105", "107"};
}

void TestRefresh::storedFilterAsksBeforeTheFirstSet()
{
    QFETCH(int, action);
    QFETCH(QString, phrase);
    QFETCH(bool, ticked);
    QFETCH(QString, memo);
    QFETCH(QStringList, firstSet);

    MainWindowWithDialog m(m_engine->profile());
    // The condition itself is not stored, only the tick: the start asks again.
    m.app.writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiCheckBox1_Checked=True\n");
    MessageBoxCatcher boxes;
    bool dialogSeen = false;
    whenDialogShows(m.dialog.get(), DialogAction(action), phrase, &dialogSeen);
    QVERIFY(m.shown());
    auto &w = m.w;

    QVERIFY(dialogSeen);
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(w->header->suiCheckBox1->isChecked(), ticked);
    QCOMPARE(memoText(*w->header), memo);
    // No refresh ran since the start: this is the set the first show built.
    QCOMPARE(documentSet(*w), firstSet);
    QVERIFY(closeFully(*w));
}

void TestRefresh::mapTypeWaitsForTheNextPage()
{
    MainWindowWithDialog m(m_engine->profile());
    QSignalSpy written(m.w.get(), &TRuzaZeduzovFrm::mapPageWritten);
    QVERIFY(m.shown());
    auto &w = m.w;
    QTRY_VERIFY_WITH_TIMEOUT(written.count() > 0, 20000);
    const auto page = [&w] {
        QFile file(w->paths().programFolder + QStringLiteral("map.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QVERIFY(page().contains(QStringLiteral("\"roadmap\"")));
    written.clear();

    // "terénní" alone neither writes the page nor queues it.
    QTest::mouseClick(w->header->RadioGroup1->button(1), Qt::LeftButton, {},
                      QPoint(8, w->header->RadioGroup1->button(1)->height() / 2));
    QCOMPARE(w->header->RadioGroup1->itemIndex(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!w->Timer2->isActive());
    QCOMPARE(written.count(), 0);
    QVERIFY(page().contains(QStringLiteral("\"roadmap\"")));

    // The next refresh draws the terrain map.
    w->header->suiEdit1->setText(QStringLiteral("12"));
    w->header->suiButton1->click();
    QVERIFY(written.count() > 0 || written.wait(5000));
    QVERIFY(page().contains(QStringLiteral("\"terrain\"")));
    QVERIFY(closeFully(*w));
}

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
