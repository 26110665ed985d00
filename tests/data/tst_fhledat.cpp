/*
 * Drives the variety search dialog TFhledat through real key and mouse events over a VarietyList.
 * initTestCase loads the schema and five lines, four of them for centre 12 and one for centre 77,
 * and opens the one connection that all tests share. init builds a fresh list for centre 12 and a
 * dialog with tag 1, and attaches a QAbstractItemModelTester to the grid's model; cleanup tears
 * these down in reverse order. Typing in Edit1 only starts Timer1, and the grid narrows when the
 * timer fires, which is why the tests wait with QTRY. Each test then reads the outcome from the
 * grid rows, the dialog's result and vyhl(), and the list's filter state and current row.
 */
#include "data/VarietyList.h"
#include "data/ui/Fhledat.h"
#include "support/Parts.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using namespace trasovka;
using trasovka::test::TestDatabase;
using trasovka::test::part;

class TestFhledat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void showingClearsThePhraseAndShowsTheWholeList();

    void phraseNarrowsTheListAfterAPause_data();
    void phraseNarrowsTheListAfterAPause();
    void clearingThePhraseShowsEverythingAgain();

    void enterTakesTheCurrentRow_data();
    void enterTakesTheCurrentRow();
    void doubleClickTakesThatRow();
    void rowIsTakenIntoVyhlOnlyForTagOne();
    void stornoCancels();
    void escapeDoesNothing();
    void takingFromAnEmptyListIsNoChoice_data();
    void takingFromAnEmptyListIsNoChoice();
    void markupInANameIsShownAsCharacters();

private:
    // Display text of every row the grid's model holds right now, in order.
    QStringList shownRows() const;
    // The list's current row; empty without one.
    Variety chosen() const;
    // Opens the dialog and waits until it is exposed, so that focus and key events reach its
    // widgets.
    void showDialog();

    std::unique_ptr<TestDatabase> m_db;
    // The one connection shared by every list in the tests.
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<VarietyList> m_list;
    // Built on m_list, so m_list has to outlive it; cleanup resets it first.
    std::unique_ptr<TFhledat> m_dialog;
    // The list shown, narrowed and shown whole again keeps Qt's rules of a model.
    std::unique_ptr<QAbstractItemModelTester> m_modelRules;
};

namespace {

const char *kLines = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, druh, naz_dru, odruda, naz_odru, gener) VALUES
(1, '12', 5, 1, 'Pšenice ozimá', 101, 'Bohemia', 'E'),
(2, '12', 5, 1, 'Pšenice ozimá', 104, 'Genius', 'C2'),
(3, '12', 5, 2, 'Ječmen jarní', 201, 'Bojos', 'C1'),
(4, '12', 5, 9, 'Mák setý', 901, 'Opál', 'C1'),
(5, '77', 5, 9, 'Mák setý', 902, '<img src=x width=3000>', 'C1');
)";

// Centre 12's rows as the grid shows them (variety, crop, generation), in the order the grid lists
// them.
const QStringList kAll = {"Bohemia, Pšenice ozimá, E", "Bojos, Ječmen jarní, C1", "Genius, Pšenice ozimá, C2",
                          "Opál, Mák setý, C1"};

// Types like a keyboard: one press and release per character, Czech letters included.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // ASCII characters go through keyClick; any other character is sent as a key event that
        // carries only its text.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

void TestFhledat::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_db->run(QString::fromUtf8(kLines));
    m_connection = m_db->connect();
}

void TestFhledat::init()
{
    // A new list for every test, so a filter or current row left by one test cannot reach the
    // next.
    m_list = std::make_unique<VarietyList>(*m_connection);
    DocumentFilter header;
    header.centres = QStringLiteral("12");
    QVERIFY(m_list->build(header));
    m_dialog = std::make_unique<TFhledat>(*m_list);
    // Tag 1 is the case in which taking a row also fills vyhl (see
    // rowIsTakenIntoVyhlOnlyForTagOne).
    m_dialog->setTag(1);
    // Watches the grid's model through every narrowing and widening, and reports a broken model
    // rule as a failure of the running test.
    m_modelRules = std::make_unique<QAbstractItemModelTester>(part<QTableView>(m_dialog.get(), "DBGrid1")->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestFhledat::cleanup()
{
    // The tester refers to the grid's model, so it goes first, before the dialog and the list
    // behind that model.
    m_modelRules.reset();
    m_dialog.reset();
    m_list.reset();
}

// A name that looks like markup is shown as its characters: in the list and
// in the list's tip (which Qt would otherwise draw as markup).
void TestFhledat::markupInANameIsShownAsCharacters()
{
    VarietyList list(*m_connection);
    DocumentFilter header;
    header.centres = QStringLiteral("77");
    QVERIFY(list.build(header));
    TFhledat dialog(list);
    const QModelIndex index = part<QTableView>(&dialog, "DBGrid1")->model()->index(0, 0);
    const QString shown = index.data(Qt::DisplayRole).toString();
    QCOMPARE(shown, QStringLiteral("<img src=x width=3000>, Mák setý, C1"));
    const QString tip = index.data(Qt::ToolTipRole).toString();
    QTextDocument drawn;
    // The tip is parsed as HTML; its plain text equals the shown text only if the markup
    // characters in the name were escaped.
    drawn.setHtml(tip);
    QCOMPARE(drawn.toPlainText(), shown);
}

QStringList TestFhledat::shownRows() const
{
    QStringList rows;
    const QAbstractItemModel *model = part<QTableView>(m_dialog.get(), "DBGrid1")->model();
    // Reads column 0 only, because the grid's model has one column (checked in window).
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString();
    return rows;
}

Variety TestFhledat::chosen() const
{
    // Gives an empty Variety when the list has no current row.
    return m_list->current().value_or(Variety{});
}

void TestFhledat::showDialog()
{
    m_dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestFhledat::window()
{
    TFhledat &d = *m_dialog;
    QCOMPARE(d.objectName(), QStringLiteral("Fhledat"));
    QCOMPARE(d.windowTitle(), QStringLiteral(" Trasovka - vyhledat odrůdu"));
    QCOMPARE(d.size(), QSize(564, 340));
    // The frame offers no close button, no system menu and no minimize or maximize buttons.
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(part<QLabel>(&d, "Label1")->text(), QStringLiteral("Vyhledat frázi v odrůdě"));
    QCOMPARE(part<QPushButton>(&d, "Button1")->text(), QStringLiteral("převzít"));
    QCOMPARE(part<QPushButton>(&d, "Button2")->text(), QStringLiteral("storno"));
    // The pause is 500 ms, and the timer stays idle until the phrase is typed.
    QCOMPARE(part<QTimer>(&d, "Timer1")->interval(), 500);
    QVERIFY(!part<QTimer>(&d, "Timer1")->isActive());
    QVERIFY(part<QTableView>(&d, "DBGrid1")->horizontalHeader()->isHidden());
    QVERIFY(part<QTableView>(&d, "DBGrid1")->verticalHeader()->isHidden());
    QVERIFY(!part<QTableView>(&d, "DBGrid1")->showGrid());
    QCOMPARE(part<QTableView>(&d, "DBGrid1")->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(part<QTableView>(&d, "DBGrid1")->model()->columnCount(), 1);
}

void TestFhledat::showingClearsThePhraseAndShowsTheWholeList()
{
    part<QLineEdit>(m_dialog.get(), "Edit1")->setText(QStringLiteral("zbytek"));
    showDialog();
    // Opening clears the phrase that was set beforehand and shows all four rows, yet the list
    // counts as filtered while the dialog is shown.
    QVERIFY(part<QLineEdit>(m_dialog.get(), "Edit1")->text().isEmpty());
    QCOMPARE(shownRows(), kAll);
    QVERIFY(m_list->isFiltered());
    // Focus arrives only through the event loop, so the check retries.
    QTRY_VERIFY(part<QLineEdit>(m_dialog.get(), "Edit1")->hasFocus());
}

void TestFhledat::phraseNarrowsTheListAfterAPause_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("rows");

    // Matching ignores case, Czech letters included, and looks at variety, crop and generation.
    // "ÁK" finds Mák, and "c1" finds Bojos and Opál but not Bohemia (E) or Genius (C2). Matching
    // rows keep their order.
    QTest::newRow("crop, lower case with a Czech letter") << "pšen"
                                                          << QStringList{kAll[0], kAll[2]};
    QTest::newRow("upper case") << "PŠENICE OZ" << QStringList{kAll[0], kAll[2]};
    QTest::newRow("accented capital") << "ÁK" << QStringList{kAll[3]};
    QTest::newRow("generation") << "c1" << QStringList{kAll[1], kAll[3]};
    QTest::newRow("variety") << "bojos" << QStringList{kAll[1]};
    QTest::newRow("nothing") << "žádná" << QStringList{};
}

void TestFhledat::phraseNarrowsTheListAfterAPause()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, rows);
    showDialog();
    type(part<QLineEdit>(m_dialog.get(), "Edit1"), phrase);
    // Typing alone does not narrow the list; the pause does.
    QCOMPARE(shownRows(), kAll);
    QVERIFY(part<QTimer>(m_dialog.get(), "Timer1")->isActive());
    // Retries until the timer has fired and the grid shows the narrowed rows.
    QTRY_COMPARE(shownRows(), rows);
    QCOMPARE(m_list->rowCount(), int(rows.size()));
    // Once the list has narrowed the timer is idle again; it does not keep firing.
    QVERIFY(!part<QTimer>(m_dialog.get(), "Timer1")->isActive());
}

void TestFhledat::clearingThePhraseShowsEverythingAgain()
{
    showDialog();
    type(part<QLineEdit>(m_dialog.get(), "Edit1"), QStringLiteral("pšen"));
    QTRY_COMPARE(shownRows().size(), 2);
    // Four Backspaces remove the four letters of "pšen".
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(part<QLineEdit>(m_dialog.get(), "Edit1"), Qt::Key_Backspace);
    QVERIFY(part<QLineEdit>(m_dialog.get(), "Edit1")->text().isEmpty());
    QTRY_COMPARE(shownRows(), kAll);
}

void TestFhledat::enterTakesTheCurrentRow_data()
{
    QTest::addColumn<QString>("focus"); // where Enter is pressed
    QTest::addColumn<int>("key");
    QTest::newRow("phrase box, Return") << "Edit1" << int(Qt::Key_Return);
    QTest::newRow("phrase box, keypad Enter") << "Edit1" << int(Qt::Key_Enter);
    QTest::newRow("grid") << "DBGrid1" << int(Qt::Key_Return);
    // Even with the storno button focused, Return takes the row instead of cancelling.
    QTest::newRow("storno button") << "Button2" << int(Qt::Key_Return);
}

void TestFhledat::enterTakesTheCurrentRow()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    showDialog();
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    type(part<QLineEdit>(m_dialog.get(), "Edit1"), QStringLiteral("pšen"));
    QTRY_COMPARE(shownRows().size(), 2);
    // Second row of the narrowed list: Genius.
    QTest::keyClick(part<QTableView>(m_dialog.get(), "DBGrid1"), Qt::Key_Down);
    QCOMPARE(chosen().nodruda, kAll[2]);

    QWidget *target = m_dialog->findChild<QWidget *>(focus);
    QVERIFY(target);
    // Sends the key to the widget named in the row's focus column.
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->vyhl(), kAll[2]);
    // The caller reads the chosen row of the whole list.
    QVERIFY(!m_list->isFiltered());
    QCOMPARE(m_list->rowCount(), 4);
    QCOMPARE(chosen().nodruda, kAll[2]);
    QCOMPARE(chosen().odruda, QStringLiteral("104"));
}

void TestFhledat::doubleClickTakesThatRow()
{
    showDialog();
    QTableView *grid = part<QTableView>(m_dialog.get(), "DBGrid1");
    // Row 3 of the whole list is Opál.
    const QRect cell = grid->visualRect(grid->model()->index(3, 0));
    // A real double click: a click, then a second press that the system reports as double.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->vyhl(), kAll[3]);
    // Opál's crop, Mák setý, has druh 9.
    QCOMPARE(chosen().druh, QStringLiteral("9"));
}

void TestFhledat::rowIsTakenIntoVyhlOnlyForTagOne()
{
    // With tag 0 taking still accepts, but vyhl stays empty; the list's current row is the first
    // one, Bohemia.
    m_dialog->setTag(0);
    showDialog();
    QTest::mouseClick(part<QPushButton>(m_dialog.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(m_dialog->vyhl().isEmpty());
    QCOMPARE(chosen().nodruda, kAll[0]);
}

void TestFhledat::stornoCancels()
{
    // A row taken before: storno leaves no pick behind.
    showDialog();
    // The first take fills vyhl, and the later storno has to clear it.
    QTest::mouseClick(part<QPushButton>(m_dialog.get(), "Button1"), Qt::LeftButton);
    QVERIFY(!m_dialog->vyhl().isEmpty());
    showDialog();
    type(part<QLineEdit>(m_dialog.get(), "Edit1"), QStringLiteral("c1"));
    QTRY_COMPARE(shownRows().size(), 2);
    // Storno after narrowing rejects the dialog, clears vyhl and leaves the list whole again.
    QTest::mouseClick(part<QPushButton>(m_dialog.get(), "Button2"), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_dialog->vyhl().isEmpty());
    QVERIFY(!m_list->isFiltered());
    QCOMPARE(m_list->rowCount(), 4);
}

void TestFhledat::escapeDoesNothing()
{
    showDialog();
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    QTest::keyClick(part<QLineEdit>(m_dialog.get(), "Edit1"), Qt::Key_Escape);
    QTest::keyClick(part<QTableView>(m_dialog.get(), "DBGrid1"), Qt::Key_Escape);
    // Escape is tried on the phrase box, the grid and the dialog itself.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    // Gives any queued event a chance to close the dialog before the checks below.
    QTest::qWait(50);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(finished.size(), 0);
    // Still shown, so the list stays filtered.
    QVERIFY(m_list->isFiltered());
}

void TestFhledat::takingFromAnEmptyListIsNoChoice_data()
{
    QTest::addColumn<bool>("listClosed"); // no centres: the dialog opens on a closed list
    QTest::newRow("nothing matches the phrase") << false;
    QTest::newRow("no list") << true;
}

void TestFhledat::takingFromAnEmptyListIsNoChoice()
{
    QFETCH(bool, listClosed);
    // Closing the list before opening leaves the grid with no rows at all.
    if (listClosed)
        m_list->close();
    showDialog();
    if (!listClosed) {
        type(part<QLineEdit>(m_dialog.get(), "Edit1"), QStringLiteral("xyz"));
        QTRY_COMPARE(shownRows().size(), 0);
    }
    QCOMPARE(shownRows().size(), 0);
    // Return with no row to take rejects the dialog instead of accepting an empty choice.
    QTest::keyClick(part<QLineEdit>(m_dialog.get(), "Edit1"), Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_dialog->vyhl().isEmpty());
    // Taking from an empty grid does not change whether the list is open: a closed list stays
    // closed and an open one stays open.
    QCOMPARE(m_list->isOpen(), !listClosed);
    QVERIFY(!m_list->isFiltered());
}

// Starts a full application, because the tests show widgets and wait for windows to be exposed.
QTEST_MAIN(TestFhledat)
#include "tst_fhledat.moc"
