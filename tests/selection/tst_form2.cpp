// The document choice dialog, worked like a user works it: clicks on the
// grid's cells and buttons while the dialog is up (answered through the modal
// dialog seam), with the choice table read through a second connection while
// the dialog is still open.

#include "app/Database.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/WindowPlacement.h"
#include "selection/ui/Form2.h"
#include "support/Parts.h"
#include "support/Prompts.h"
#include "support/TestDatabase.h"

#include <QCursor>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace trasovka;
using trasovka::test::part;
using trasovka::test::Prompts;
using trasovka::test::TestDatabase;

namespace {

// Columns 0 to 8 are the shown document columns that columns_data checks. Clicks outside column 9
// must leave the ticks alone.
constexpr int kTick = 9; // the tick column of the grid

// A document line of the document set.
struct Line {
    QString identrad, cislodokla, dealer, odbPodnik, odbPosta, odbPsc;
    QString mnozstvi, stavskladu; // empty for NULL
    QString nazevosiva, mj, gps;
};

// The first three lines share one place and gps. 1202's stavskladu is empty and so is stored as
// NULL. The fourth line only goes into the table made by hostileTextsAreShownAsTheyAre.
const QList<Line> kLines = {
    {"1201", "D2401", "D01", "Zemědělské družstvo Žďár", "Žďár nad Sázavou", "59101", "12.5", "130.25",
     "Pšenice ozimá Bohemia E", "T", "49.5626,15.9391"},
    {"1202", "D2402", "D02", "Agro Říčany s.r.o.", "Žďár nad Sázavou", "59101", "1500", "",
     "Ječmen jarní Bojos C1", "KG", "49.5626,15.9391"},
    {"1203", "D2403", "D01", "Statek Ústí", "Žďár nad Sázavou", "59101", "0.125", "-3", "Mák setý Opál C1", "VJ",
     "49.5626,15.9391"},
    // Texts that would break a statement or a format if they were put into one.
    {"1301", "D\"24'01", "a\\b", "Sýr \"U Kočky\" \\\" '' ; --", "Ústí nad Orlicí", "56201", "7", "7",
     "%1 %s \\n ${x} <b>", "L", "49.97,16.39"},
};

// What a tick cell shows.
enum class Shown { Ticked, Empty, SomethingElse };

// Lets QCOMPARE print a Shown value on failure. QTest frees the returned text itself, so it is
// made with qstrdup.
char *toString(Shown s)
{
    return qstrdup(s == Shown::Ticked ? "ticked box" : s == Shown::Empty ? "empty box" : "no check box");
}

// Gives every test its own choice table named _map_vyb plus five of 62 characters. One test's
// ticks then never reach another's. makeChoiceTable also drops any table that happens to share the
// name.
QString randomChoiceTableName()
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
    QString name = QStringLiteral("_map_vyb");
    for (int i = 0; i < 5; ++i)
        name += alphabet.at(int(QRandomGenerator::global()->bounded(alphabet.size())));
    return name;
}

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT

private slots:
    // Runs once: loads the schema, opens both connections and builds the shared document set.
    void initTestCase();
    // Runs before each test: a fresh three-row choice table, all ticked.
    void init();
    void cleanup();

    void window();
    void columns_data();
    void columns();
    void gridColours();

    void everyRowIsTickedOnOpening();
    void clicksOnATickTurnItOver_data();
    void clicksOnATickTurnItOver();
    void onlyTheClickedRowIsWritten();
    void aRowWithAnotherValueShowsAnEmptyBox_data();
    void aRowWithAnotherValueShowsAnEmptyBox();
    void clicksInTheOtherColumnsLeaveTheTicks_data();
    void clicksInTheOtherColumnsLeaveTheTicks();

    void result_data();
    void result();
    void keyboard_data();
    void keyboard();
    void placedBesideThePoint_data();
    void placedBesideThePoint();
    void aFailedWriteIsShownAndTheDialogStaysOpen();

    void hostileTextsAreShownAsTheyAre();
    void refusedTableNames_data();
    void refusedTableNames();
    void aMissingTableIsADatabaseError();
    void theNextChoiceShowsAndWritesItsOwnTable();

private:
    // Makes a choice table of these document lines the way the marker
    // selection does, on the dialog's connection.
    QString makeChoiceTable(const QStringList &ids);
    // vybral of every row, in ident order, read through the second connection.
    QStringList ticksInTable(const QString &table);
    // Writes vybral through the second connection, before the dialog opens, so the dialog reads
    // the value as someone else left it. ident counts from 1, so ident 2 is grid row 1.
    void setTick(const QString &table, int ident, const QString &value);

    // Shows the opened dialog through the seam, lets `act` work it and
    // returns what the caller would get.
    int runDialog(TForm2 &form, const std::function<int(TForm2 &)> &act);

    static QModelIndex cell(TForm2 &form, int row, int column);
    static void clickCell(TForm2 &form, int row, int column);
    static void doubleClickCell(TForm2 &form, int row, int column);
    static Shown tickShown(TForm2 &form, int row);
    static QList<Shown> ticksShown(TForm2 &form);
    static QString shownText(TForm2 &form, int row, int column);

    // Owns the server the connections below reach. It is made first, in initTestCase.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DbConnection> m_connection; // the program's
    // Reads through this second connection show what has reached the table, not what the dialog's
    // own model holds.
    std::unique_ptr<DbConnection> m_other; // someone looking at the table meanwhile
    // The current test's choice table, remade by init.
    QString m_table;
};

void TestForm2::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_connection = m_db->connect();
    m_other = m_db->connect();
    DbConnection &c = *m_connection;
    // The document set as the builder makes it, as an ordinary table here so
    // that every connection of the test sees it.
    c.execute(QStringLiteral("create table _map_obj like obj"));
    // Adds gps and cislodokla, which the insert below and the choice tables read.
    c.execute(QStringLiteral("alter table _map_obj add gps varchar(40), add ozn varchar(1000), add cislodokla char(10)"));
    // An empty text becomes SQL null, so 1202's unknown stock is shown as an empty cell. Any other
    // text is escaped and put in double quotes.
    auto quoted = [&c](const QString &v) { return v.isEmpty() ? QStringLiteral("null") : "\"" + c.escape(v) + "\""; };
    // Joined piece by piece: the texts carry "%1" of their own.
    for (const Line &l : kLines) {
        const QStringList values = {quoted(l.identrad),   quoted(l.cislodokla), quoted(l.dealer),
                                    quoted(l.odbPodnik),  quoted(l.odbPosta),   quoted(l.odbPsc),
                                    quoted(l.mnozstvi),   quoted(l.stavskladu), quoted(l.nazevosiva),
                                    quoted(l.mj),         quoted(l.gps)};
        // The column list follows the order of values above. String concatenation, not arg(),
        // keeps the fourth line's own "%1" from being replaced.
        c.execute("insert into _map_obj (identrad, cislodokla, dealer, odb_podnik, odb_posta, odb_psc, mnozstvi, "
                  "stavskladu, nazevosiva, mj, gps) values ("
                  + values.join(QStringLiteral(", ")) + ")");
    }
}

void TestForm2::init()
{
    m_table = makeChoiceTable({"1201", "1202", "1203"});
}

void TestForm2::cleanup()
{
    // Clears the seam after every test, so the next runDialog's check of answered() sees only its
    // own Form2.
    ModalDialogs::resetSeam();
}

QString TestForm2::makeChoiceTable(const QStringList &ids)
{
    const QString name = randomChoiceTableName();
    DbConnection &c = *m_connection;
    c.execute("drop    table if exists " + name);
    // Every row starts with vybral "A", so each box is ticked on opening. ident, identrad and gps
    // go into the table but are not shown in the grid.
    c.execute("create      table " + name
              + " select cislodokla, dealer, odb_podnik,\nodb_posta, odb_psc, mnozstvi, stavskladu, nazevosiva, mj, "
                "identrad, \"A\" as vybral, gps from _map_obj where identrad in (\""
              + ids.join(QStringLiteral("\",\"")) + "\")");
    // The auto-increment ident numbers the rows 1, 2, 3. ticksInTable orders by it and setTick
    // addresses rows by it.
    c.execute("ALTER TABLE " + name + "   ADD COLUMN `ident` INT AUTO_INCREMENT UNIQUE FIRST;");
    return name;
}

QStringList TestForm2::ticksInTable(const QString &table)
{
    DbQuery q(*m_other);
    q.add("select vybral from " + table + " order by ident");
    q.open();
    QStringList ticks;
    // The result is one text per row. For the default table it reads e.g. {"A", "A", "A"}.
    for (q.first(); !q.eof(); q.next())
        ticks << q.text(QStringLiteral("vybral"));
    return ticks;
}

void TestForm2::setTick(const QString &table, int ident, const QString &value)
{
    m_other->execute(QStringLiteral("update %1 set vybral = \"%2\" where ident = %3")
                         .arg(table, m_other->escape(value))
                         .arg(ident));
}

int TestForm2::runDialog(TForm2 &form, const std::function<int(TForm2 &)> &act)
{
    // Every tick turned over, one row or all, keeps Qt's rules of a model.
    QAbstractItemModelTester rules(part<QTableView>(&form, "suiDBGrid1")->model(),
                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The answer runs once the seam shows the Form2 dialog. The dialog is cast back to TForm2, so
    // act works the real form.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *dialog) {
        // QVERIFY returns from the function it is in, so it is wrapped in a void lambda. The
        // int-returning answer then checks currentTestFailed itself and gives up with 0.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        if (QTest::currentTestFailed())
            return 0;
        return act(*static_cast<TForm2 *>(dialog));
    });
    const int result = ModalDialogs::exec(&form);
    // The same wrapping lets the checks after the run report failure while still returning the
    // result.
    [&] {
        QCOMPARE(ModalDialogs::answered(), QStringList{"Form2"});
        // Whatever act did, the dialog is closed once exec returns.
        QVERIFY(!form.isVisible());
    }();
    return result;
}

QModelIndex TestForm2::cell(TForm2 &form, int row, int column)
{
    return part<QTableView>(&form, "suiDBGrid1")->model()->index(row, column);
}

void TestForm2::clickCell(TForm2 &form, int row, int column)
{
    QTableView *grid = part<QTableView>(&form, "suiDBGrid1");
    // Clicks the centre of the cell as the view lays it out now, so moved or resized columns are
    // followed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(form, row, column)).center());
}

void TestForm2::doubleClickCell(TForm2 &form, int row, int column)
{
    // What the window system delivers for a double click.
    QTableView *grid = part<QTableView>(&form, "suiDBGrid1");
    const QPoint at = grid->visualRect(cell(form, row, column)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    // A single mouseDClick would skip the press and release that come first, and the tests count a
    // double click as two clicks.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

Shown TestForm2::tickShown(TForm2 &form, int row)
{
    // The cell as it is on the screen, against the style's own check box of the
    // cell's size, ticked and empty. The box's edge pixels may blend with what
    // lies under it; its inside may not.
    QTableView *grid = part<QTableView>(&form, "suiDBGrid1");
    // The tick column's cell as laid out now. Its size sets both the screenshot and the reference
    // boxes.
    const QRect rect = grid->visualRect(cell(form, row, kTick));
    const QImage shot = grid->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    // Two pixels are cut from each side. A 20 by 30 cell is compared over its inner 16 by 26.
    const QRect inside = QRect(QPoint(0, 0), rect.size()).adjusted(2, 2, -2, -2);
    for (const Shown state : {Shown::Ticked, Shown::Empty}) {
        QImage box(rect.size(), QImage::Format_RGB32);
        // White under the reference box, like the grid's cell background.
        box.fill(Qt::white);
        {
            QPainter p(&box);
            QStyleOptionButton option;
            option.rect = QRect(QPoint(0, 0), rect.size());
            option.palette = grid->palette();
            option.state = QStyle::State_Enabled | (state == Shown::Ticked ? QStyle::State_On : QStyle::State_Off);
            // Draws the current style's own check box, ticked or empty, at the cell's size with
            // the grid's palette.
            grid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, grid);
        }
        // An exact pixel match of the inner area picks the state. Anything else, such as raw text,
        // falls through to SomethingElse.
        if (shot.copy(inside) == box.copy(inside))
            return state;
    }
    return Shown::SomethingElse;
}

QList<Shown> TestForm2::ticksShown(TForm2 &form)
{
    QList<Shown> shown;
    // The row count is read from the model each time round, so the loop follows the rows the
    // dialog has loaded.
    for (int r = 0; r < part<QTableView>(&form, "suiDBGrid1")->model()->rowCount(); ++r)
        shown << tickShown(form, r);
    return shown;
}

QString TestForm2::shownText(TForm2 &form, int row, int column)
{
    return cell(form, row, column).data(Qt::DisplayRole).toString();
}

void TestForm2::window()
{
    Prompts prompts;
    TForm2 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Trasovka - vyber dokladů"));
    QCOMPARE(form.minimumSize(), QSize(960, 380));
    QCOMPARE(form.maximumSize(), QSize(960, 380));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 16);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);

    // The grid's 325 and the panel's 55 make the fixed 380 height.
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->geometry(), QRect(0, 0, 960, 325));
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->frameShape(), QFrame::NoFrame);
    QCOMPARE(part<QWidget>(&form, "Panel1")->geometry(), QRect(0, 325, 960, 55));
    QCOMPARE(part<QPushButton>(&form, "suiButton2")->parentWidget(), part<QWidget>(&form, "Panel1"));
    QCOMPARE(part<QPushButton>(&form, "suiButton2")->geometry(), QRect(717, 12, 104, 31));
    QCOMPARE(part<QPushButton>(&form, "suiButton2")->text(), QStringLiteral("storno"));
    QCOMPARE(part<QPushButton>(&form, "suiButton1")->parentWidget(), part<QWidget>(&form, "Panel1"));
    QCOMPARE(part<QPushButton>(&form, "suiButton1")->geometry(), QRect(834, 12, 104, 31));
    QCOMPARE(part<QPushButton>(&form, "suiButton1")->text(), QStringLiteral("potvrdit"));

    QHeaderView *titles = part<QTableView>(&form, "suiDBGrid1")->horizontalHeader();
    QVERIFY(!titles->isHidden());
    QVERIFY(!part<QTableView>(&form, "suiDBGrid1")->verticalHeader()->isHidden()); // the row indicator
    QVERIFY(part<QTableView>(&form, "suiDBGrid1")->showGrid());
    QVERIFY(titles->sectionsClickable()); // the tick column's heading ticks every row
    QVERIFY(!titles->sectionsMovable());
    for (int c = 0; c < titles->count(); ++c)
        QCOMPARE(titles->sectionResizeMode(c), QHeaderView::Fixed);
    QVERIFY(part<QTableView>(&form, "suiDBGrid1")->tabKeyNavigation());

    // Shown beside the pointer (where the place was clicked), the grid taking
    // the keys.
    const QRect screen = form.screen()->availableGeometry();
    // The pointer is set off the screen's centre, so a dialog that is merely centred would not
    // pass the placement check.
    const QPoint pointer = screen.center() + QPoint(40, -30);
    QCursor::setPos(pointer);
    form.open(*m_connection, m_table);
    const int result = runDialog(form, [&](TForm2 &d) {
        [&] {
            // Within the few pixels that a window frame may shift it.
            const QPoint off = d.frameGeometry().topLeft() - besidePoint(d.frameGeometry().size(), pointer, screen);
            QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
            QCOMPARE(QApplication::focusWidget(), part<QTableView>(&d, "suiDBGrid1"));
        }();
        // 2 stands for a cancelled dialog. runDialog passes it back as exec's result.
        return 2;
    });
    QCOMPARE(result, 2);
}

void TestForm2::columns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    // For the 0 case, the test checks below that the section fits ten digits.
    QTest::addColumn<int>("width"); // 0: the grid's own for the field
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QStringList>("texts"); // of the three rows

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    QTest::newRow("doklad") << 0 << "doklad" << 100 << left << QStringList{"D2401", "D2402", "D2403"};
    QTest::newRow("dlr") << 1 << "dlr" << 28 << left << QStringList{"D01", "D02", "D01"};
    QTest::newRow("odběratel") << 2 << "odběratel" << 183 << left
                               << QStringList{"Zemědělské družstvo Žďár", "Agro Říčany s.r.o.", "Statek Ústí"};
    // psč is the one column with width 0. Its section must hold "0000000000" in the grid's font.
    QTest::newRow("psč") << 3 << "psč" << 0 << left << QStringList{"59101", "59101", "59101"};
    QTest::newRow("pošta") << 4 << "pošta" << 133 << left
                           << QStringList{"Žďár nad Sázavou", "Žďár nad Sázavou", "Žďár nad Sázavou"};
    QTest::newRow("osivo") << 5 << "osivo" << 213 << left
                           << QStringList{"Pšenice ozimá Bohemia E", "Ječmen jarní Bojos C1", "Mák setý Opál C1"};
    // Numbers as the Czech settings write them; an unknown stock is empty.
    QTest::newRow("mnozstvi") << 6 << "mnozstvi" << 68 << right << QStringList{"12,5", "1500", "0,125"};
    // 1202's NULL stock shows as an empty cell, not as 0.
    QTest::newRow("stav") << 7 << "stav" << 70 << right << QStringList{"130,25", "", "-3"};
    QTest::newRow("mj") << 8 << "mj" << 27 << left << QStringList{"T", "KG", "VJ"};
    // The tick column's heading is a single blank, and its raw text is vybral, "A" on every row.
    QTest::newRow("tick") << 9 << " " << 20 << left << QStringList{"A", "A", "A"};
}

void TestForm2::columns()
{
    QFETCH(int, column);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(int, alignment);
    QFETCH(QStringList, texts);

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QAbstractItemModel *model = part<QTableView>(&form, "suiDBGrid1")->model();
    // ident, identrad and gps are not shown.
    QCOMPARE(model->columnCount(), 10);
    QCOMPARE(model->rowCount(), 3);

    QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), title);
    QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), alignment);
    QHeaderView *titles = part<QTableView>(&form, "suiDBGrid1")->horizontalHeader();
    if (width > 0) {
        QCOMPARE(titles->sectionSize(column), width);
    } else {
        // Room for the field's ten characters.
        const QFontMetrics metrics = part<QTableView>(&form, "suiDBGrid1")->fontMetrics();
        QVERIFY2(titles->sectionSize(column) >= metrics.horizontalAdvance(QStringLiteral("0000000000")),
                 qPrintable(QString::number(titles->sectionSize(column))));
    }
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(shownText(form, r, column), texts.at(r));
        QCOMPARE(model->index(r, column).data(Qt::TextAlignmentRole).toInt(), alignment);
    }
    // Only the tick can change, and only by a click, not by typing.
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestForm2::gridColours()
{
    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    runDialog(form, [](TForm2 &d) {
        [&] {
            QTableView *grid = part<QTableView>(&d, "suiDBGrid1");
            // Titles: white text on the fixed-cell colour.
            QHeaderView *titles = grid->horizontalHeader();
            const QImage header = titles->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Column 2's heading, kept one pixel inside its section so the scan does not hit the
            // section edge.
            const QRect title(titles->sectionViewportPosition(2), 0, titles->sectionSize(2) - 1, header.height() - 1);
            bool fixedColour = false;
            bool whiteText = false;
            for (int y = title.top(); y < title.bottom(); ++y)
                for (int x = title.left(); x < title.right(); ++x) {
                    fixedColour |= header.pixelColor(x, y) == QColor(11, 200, 175);
                    whiteText |= header.pixelColor(x, y) == QColor(Qt::white);
                }
            QVERIFY(fixedColour);
            QVERIFY(whiteText);
            // A pixel near the heading's top right corner must be the fill colour itself, not text
            // or a gradient.
            QCOMPARE(header.pixelColor(title.right() - 3, 2), QColor(11, 200, 175));

            // Cells: grey text on white, in a row that is not the current one.
            const QRect text = grid->visualRect(grid->model()->index(1, 2));
            const QImage cells = grid->viewport()->grab(text).toImage().convertToFormat(QImage::Format_RGB32);
            // Three pixels in from the cell's right edge is past the text, so it shows the
            // background.
            QCOMPARE(cells.pixelColor(cells.width() - 3, cells.height() / 2), QColor(Qt::white));
            QColor darkest = Qt::white;
            for (int y = 0; y < cells.height(); ++y)
                for (int x = 0; x < cells.width(); ++x)
                    if (cells.pixelColor(x, y).lightness() < darkest.lightness())
                        darkest = cells.pixelColor(x, y);
            // The darkest pixel of the cell is its text colour, grey 101.
            QCOMPARE(darkest, QColor(101, 101, 101));
        }();
        return 2;
    });
}

void TestForm2::everyRowIsTickedOnOpening()
{
    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QList<Shown> shown;
    runDialog(form, [&](TForm2 &d) {
        shown = ticksShown(d);
        return 2;
    });
    QCOMPARE(shown, (QList<Shown>{Shown::Ticked, Shown::Ticked, Shown::Ticked}));
    QCOMPARE(ticksInTable(m_table), (QStringList{"A", "A", "A"}));
    // Opening and showing the ticks never prompts the user.
    QCOMPARE(prompts.count(), 0);
}

void TestForm2::clicksOnATickTurnItOver_data()
{
    // Each click's result is read once that click, or whole double click, is done.
    QTest::addColumn<QString>("clicks"); // "c" a click, "d" a double click
    QTest::addColumn<QStringList>("ticks"); // in the table after each
    // Row 1 starts at "A". One click gives "N"; a double click is two clicks, so "A" again. "cd"
    // gives "N" then "N", since the double click turns it over twice.
    QTest::newRow("one click") << "c" << QStringList{"N"};
    QTest::newRow("two clicks") << "cc" << QStringList{"N", "A"};
    QTest::newRow("three clicks") << "ccc" << QStringList{"N", "A", "N"};
    QTest::newRow("a double click is two clicks") << "d" << QStringList{"A"};
    QTest::newRow("click and double click") << "cd" << QStringList{"N", "N"};
}

void TestForm2::clicksOnATickTurnItOver()
{
    QFETCH(QString, clicks);
    QFETCH(QStringList, ticks);

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QStringList inTable;
    QList<Shown> shown;
    QList<QModelIndex> current;
    runDialog(form, [&](TForm2 &d) {
        for (const QChar c : clicks) {
            if (c == QLatin1Char('c'))
                clickCell(d, 1, kTick);
            else
                doubleClickCell(d, 1, kTick);
            // In the table at once, while the dialog is still up.
            inTable << ticksInTable(m_table).at(1);
            shown << tickShown(d, 1);
            current << part<QTableView>(&d, "suiDBGrid1")->currentIndex();
        }
        // 1 is returned straight from the answer. No button is pressed, and only the writes made
        // by the clicks are checked.
        return 1;
    });
    QCOMPARE(inTable, ticks);
    QList<Shown> expected;
    for (const QString &t : ticks)
        expected << (t == "A" ? Shown::Ticked : Shown::Empty);
    QCOMPARE(shown, expected);
    // The grid goes back to the row's first column after every tick.
    for (const QModelIndex &index : current)
        QCOMPARE(index, cell(form, 1, 0));
    // Rows 0 and 2 were never clicked. Row 1 holds the last value written.
    QCOMPARE(ticksInTable(m_table), (QStringList{"A", ticks.last(), "A"}));
    QCOMPARE(prompts.count(), 0);
}

void TestForm2::onlyTheClickedRowIsWritten()
{
    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QList<QStringList> inTable;
    QList<QList<Shown>> shown;
    const int result = runDialog(form, [&](TForm2 &d) {
        // Rows 0, 2, 0, 1 from all "A": NAA, then NAN, then AAN, then ANN. Each click writes only
        // its own row, read at once through the second connection.
        for (const int row : {0, 2, 0, 1}) {
            clickCell(d, row, kTick);
            inTable << ticksInTable(m_table);
            shown << ticksShown(d);
        }
        // potvrdit ends the dialog with result 1, read back through d.result().
        QTest::mouseClick(part<QPushButton>(&d, "suiButton1"), Qt::LeftButton);
        return d.result();
    });
    QCOMPARE(result, 1);
    const QList<QStringList> expected = {{"N", "A", "A"}, {"N", "A", "N"}, {"A", "A", "N"}, {"A", "N", "N"}};
    QCOMPARE(inTable, expected);
    QCOMPARE(shown.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        for (qsizetype r = 0; r < 3; ++r)
            QCOMPARE(shown[i][r], expected[i][r] == "A" ? Shown::Ticked : Shown::Empty);
}

void TestForm2::aRowWithAnotherValueShowsAnEmptyBox_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("X") << "X";
    QTest::newRow("N") << "N";
    QTest::newRow("lower-case a") << "a";
    QTest::newRow("empty") << "";
    QTest::newRow("quote") << "\"";
}

void TestForm2::aRowWithAnotherValueShowsAnEmptyBox()
{
    QFETCH(QString, value);
    // ident 2 is grid row 1, so the middle row starts with the tested value.
    setTick(m_table, 2, value);

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QList<Shown> before, after;
    QStringList inTable;
    runDialog(form, [&](TForm2 &d) {
        before = ticksShown(d);
        clickCell(d, 1, kTick);
        after = ticksShown(d);
        inTable = ticksInTable(m_table);
        return 1;
    });
    QCOMPARE(before, (QList<Shown>{Shown::Ticked, Shown::Empty, Shown::Ticked}));
    QCOMPARE(after, (QList<Shown>{Shown::Ticked, Shown::Ticked, Shown::Ticked}));
    // A click on a box shown empty writes "A", whatever value the row held before.
    QCOMPARE(inTable, (QStringList{"A", "A", "A"}));
}

void TestForm2::clicksInTheOtherColumnsLeaveTheTicks_data()
{
    QTest::addColumn<int>("column");
    // One data row per non-tick column, 0 to 8.
    for (int c = 0; c < kTick; ++c)
        QTest::addRow("column %d", c) << c;
}

void TestForm2::clicksInTheOtherColumnsLeaveTheTicks()
{
    QFETCH(int, column);
    // ident 3 is grid row 2. Its "N" must outlive the clicks and the double click on that row.
    setTick(m_table, 3, QStringLiteral("N"));

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QList<Shown> shown;
    QStringList inTable;
    QModelIndex current;
    runDialog(form, [&](TForm2 &d) {
        // Row 1, then row 2 twice, and a double click on row 2, all outside the tick column.
        for (const int row : {1, 2, 2})
            clickCell(d, row, column);
        doubleClickCell(d, 2, column);
        shown = ticksShown(d);
        inTable = ticksInTable(m_table);
        current = part<QTableView>(&d, "suiDBGrid1")->currentIndex();
        return 1;
    });
    QCOMPARE(shown, (QList<Shown>{Shown::Ticked, Shown::Ticked, Shown::Empty}));
    QCOMPARE(inTable, (QStringList{"A", "A", "N"}));
    // The grid's usual move to the clicked cell.
    QCOMPARE(current, cell(form, 2, column));
}

void TestForm2::result_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("potvrdit") << "potvrdit" << 1;
    QTest::newRow("storno") << "storno" << 2;
    QTest::newRow("close box") << "close box" << 2;
    QTest::newRow("potvrdit with every box cleared") << "clear all, potvrdit" << 1;
    QTest::newRow("storno after a change") << "clear all, storno" << 2;
}

void TestForm2::result()
{
    QFETCH(QString, how);
    QFETCH(int, expected);

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    const int result = runDialog(form, [&](TForm2 &d) {
        if (how.startsWith(QLatin1String("clear all")))
            for (int r = 0; r < 3; ++r)
                clickCell(d, r, kTick);
        if (how.endsWith(QLatin1String("potvrdit")))
            QTest::mouseClick(part<QPushButton>(&d, "suiButton1"), Qt::LeftButton);
        else if (how.endsWith(QLatin1String("storno")))
            QTest::mouseClick(part<QPushButton>(&d, "suiButton2"), Qt::LeftButton);
        else
            d.windowHandle()->close(); // as the window system's close box does
        // Each ending must hide the dialog before its result is read.
        [&] { QVERIFY(!d.isVisible()); }();
        return d.result();
    });
    QCOMPARE(result, expected);
    QCOMPARE(form.result(), expected);
    // The ticks stay as the user left them, whatever the ending.
    const QString tick = how.startsWith(QLatin1String("clear all")) ? "N" : "A";
    QCOMPARE(ticksInTable(m_table), (QStringList{tick, tick, tick}));
}

void TestForm2::keyboard_data()
{
    // Steps: a key to the widget with the focus ("Space", "Down", "Enter",
    // "Return", "Escape", "Ctrl+A"), "heading N" (a click on column N's
    // heading), "focus storno" / "focus potvrdit".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("ticks"); // in the table and on the screen at the end
    QTest::addColumn<int>("expected");      // the dialog's result; 0 still open

    const QStringList all{"A", "A", "A"};
    const QStringList none{"N", "N", "N"};
    QTest::newRow("Enter confirms") << QStringList{"Enter"} << all << 1;
    QTest::newRow("Return confirms") << QStringList{"Return"} << all << 1;
    QTest::newRow("Escape cancels") << QStringList{"Escape"} << all << 2;
    // The current row on opening is row 0, so Space turns over D2401's tick.
    QTest::newRow("Space turns the current row over") << QStringList{"Space"} << QStringList{"N", "A", "A"} << 0;
    QTest::newRow("Space twice") << QStringList{"Space", "Space"} << all << 0;
    QTest::newRow("Space on the rows moved to, confirmed")
        << QStringList{"Down", "Space", "Down", "Space", "Enter"} << QStringList{"A", "N", "N"} << 1;
    QTest::newRow("Space, then Escape keeps the tick") << QStringList{"Space", "Escape"} << QStringList{"N", "A", "A"}
                                                      << 2;
    // Ctrl+A clears every box when all are ticked. Otherwise it ticks all, as the next two rows
    // show.
    QTest::newRow("Ctrl+A with all ticked clears all") << QStringList{"Ctrl+A"} << none << 0;
    QTest::newRow("Ctrl+A twice ticks all again") << QStringList{"Ctrl+A", "Ctrl+A", "Enter"} << all << 1;
    QTest::newRow("Ctrl+A with one cleared ticks all") << QStringList{"Down", "Space", "Ctrl+A"} << all << 0;
    // The same Ctrl+A works while a button has the focus.
    QTest::newRow("Ctrl+A with the focus on a button") << QStringList{"focus potvrdit", "Ctrl+A"} << none << 0;
    // Heading 9 is the tick column. A click on it acts like Ctrl+A.
    QTest::newRow("tick heading with all ticked clears all") << QStringList{"heading 9", "Enter"} << none << 1;
    QTest::newRow("tick heading with one cleared ticks all")
        << QStringList{"Space", "heading 9"} << all << 0;
    QTest::newRow("another heading leaves the ticks") << QStringList{"heading 2"} << all << 0;
    // Enter on a focused storno gives storno's 2, not potvrdit's 1. Row 0's "N" stays, as it was
    // written at once.
    QTest::newRow("Enter on storno is storno") << QStringList{"Space", "focus storno", "Enter"}
                                              << QStringList{"N", "A", "A"} << 2;
}

void TestForm2::keyboard()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, ticks);
    QFETCH(int, expected);

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QList<Shown> shown;
    bool open = false;
    const int result = runDialog(form, [&](TForm2 &d) {
        // Keys go to the focus widget, so the window must be active first.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&d)); }();
        QTableView *grid = part<QTableView>(&d, "suiDBGrid1");
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("heading "))) {
                QHeaderView *titles = grid->horizontalHeader();
                // The column number after "heading " (8 characters).
                const int section = step.mid(8).toInt();
                QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                                  QPoint(titles->sectionViewportPosition(section) + titles->sectionSize(section) / 2,
                                         titles->height() / 2));
            } else if (step.startsWith(QLatin1String("focus "))) {
                part<QPushButton>(&d, step == QLatin1String("focus storno") ? "suiButton2" : "suiButton1")->setFocus();
            } else {
                // QKeySequence parses names such as "Ctrl+A" and "Return". Only its first key and
                // modifiers are sent.
                const QKeySequence key(step);
                QWidget *target = QApplication::focusWidget();
                [&] { QVERIFY2(target, qPrintable(step)); }();
                // Gives up on the run once no widget has the focus; the QVERIFY above records the
                // failure.
                if (!target)
                    return 0;
                QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
            }
        }
        open = d.isVisible();
        if (open)
            shown = ticksShown(d);
        // 0 marks a dialog still open. The checks below then expect the shown ticks to match the
        // table.
        return open ? 0 : d.result();
    });
    QCOMPARE(result, expected);
    QCOMPARE(open, expected == 0);
    QCOMPARE(ticksInTable(m_table), ticks);
    if (open) {
        QList<Shown> shownTicks;
        for (const QString &t : ticks)
            shownTicks << (t == "A" ? Shown::Ticked : Shown::Empty);
        QCOMPARE(shown, shownTicks);
    }
    QCOMPARE(prompts.count(), 0);
}

void TestForm2::placedBesideThePoint_data()
{
    // The dialog's frame is 960 x 410 (380 and a title bar).
    QTest::addColumn<QRect>("available"); // the screen less its panels
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("corner");   // the frame's; where nothing fits, centred on the screen

    const QRect fullHd(0, 0, 1920, 1040);
    const QRect laptop(0, 0, 1366, 728);
    // Below: x is 960 - 960 / 2 = 480 and y is 500 + 17 = 517. Above: the frame ends at 900 - 16,
    // so y is 884 - 410 = 474. At the right edge, x is held at 1920 - 960 = 960.
    QTest::newRow("middle: below, centred on it") << fullHd << QPoint(960, 500) << QPoint(480, 517);
    QTest::newRow("near the bottom: above") << fullHd << QPoint(960, 900) << QPoint(480, 474);
    QTest::newRow("near the left edge: below, at the edge") << fullHd << QPoint(10, 300) << QPoint(0, 317);
    QTest::newRow("near the right edge: above, at the edge") << fullHd << QPoint(1910, 800) << QPoint(960, 374);
    QTest::newRow("second screen on the right") << fullHd.translated(1920, 0) << QPoint(2880, 500)
                                                << QPoint(2400, 517);
    // On a 728-high screen neither 381 + 410 nor 348 - 410 fits, so the frame goes to the side.
    // Its height is centred on the point: 364 - 205 = 159. x is 100 + 17 = 117 on the right, or
    // 1250 - 16 - 960 = 274 on the left.
    QTest::newRow("low screen, left: right of it") << laptop << QPoint(100, 364) << QPoint(117, 159);
    QTest::newRow("low screen, right: left of it") << laptop << QPoint(1250, 364) << QPoint(274, 159);
    // Nothing fits, so the frame is centred: (800 - 960) / 2 = -80 and (600 - 410) / 2 = 95.
    QTest::newRow("screen smaller than the dialog") << QRect(0, 0, 800, 600) << QPoint(400, 300) << QPoint(-80, 95);
}

void TestForm2::placedBesideThePoint()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, point);
    QFETCH(QPoint, corner);
    const QSize frame(960, 410);
    const QPoint placed = besidePoint(frame, point, available);
    QCOMPARE(placed, corner);
    const QRect dialog(placed, frame);
    // Containment and the clear square are only checked where the frame fits the screen.
    if (frame.width() <= available.width() && frame.height() <= available.height()) {
        QVERIFY(available.contains(dialog));
        // The place under the pointer and its marker stay in sight.
        QVERIFY(!dialog.intersects(QRect(point - QPoint(16, 16), QSize(33, 33))));
    }
}

void TestForm2::aFailedWriteIsShownAndTheDialogStaysOpen()
{
    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    bool visible = false;
    QList<Shown> shown;
    const int result = runDialog(form, [&](TForm2 &d) {
        clickCell(d, 0, kTick);
        // The table is dropped through the other connection between two clicks. The first click's
        // "N" has already been written.
        m_other->execute("drop table " + m_table);
        clickCell(d, 1, kTick);
        visible = d.isVisible();
        shown = ticksShown(d);
        QTest::mouseClick(part<QPushButton>(&d, "suiButton2"), Qt::LeftButton);
        return d.result();
    });
    QCOMPARE(prompts.count(), 1);
    // The database's own message, naming the table, is shown once, captioned Trasovka.
    QVERIFY2(prompts.texts().at(0).contains(m_table) && prompts.texts().at(0).contains("doesn't exist"),
             qPrintable(prompts.texts().at(0)));
    QCOMPARE(prompts.captions().at(0), QStringLiteral("Trasovka"));
    QVERIFY(visible);
    // The refused tick shows what the table last held.
    QCOMPARE(shown, (QList<Shown>{Shown::Empty, Shown::Ticked, Shown::Ticked}));
    // After the prompt the dialog is still usable, and storno ends it with 2.
    QCOMPARE(result, 2);
}

void TestForm2::hostileTextsAreShownAsTheyAre()
{
    const QString table = makeChoiceTable({"1201", "1301"});
    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, table);
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->model()->rowCount(), 2);
    const Line &l = kLines.at(3);
    // The grid order puts psč before pošta, the reverse of the choice table's select. The texts
    // must come out unchanged, with no escaping, formatting or markup.
    const QStringList expected = {l.cislodokla, l.dealer, l.odbPodnik, l.odbPsc, l.odbPosta,
                                  l.nazevosiva, "7", "7", l.mj, "A"};
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(shownText(form, 1, c), expected.at(c));

    QStringList inTable;
    runDialog(form, [&](TForm2 &d) {
        clickCell(d, 1, kTick);
        inTable = ticksInTable(table);
        return 1;
    });
    // Clicking row 1 writes "N" even though that row's keys hold quotes.
    QCOMPARE(inTable, (QStringList{"A", "N"}));
    QCOMPARE(prompts.count(), 0);
}

void TestForm2::refusedTableNames_data()
{
    // Each name is a real choice table's name with text added. A prefix of "<empty>" stands for a
    // null name.
    QTest::addColumn<QString>("suffix"); // after a real choice table's name
    QTest::addColumn<QString>("prefix");
    QTest::newRow("statement after it") << "; drop table _map_obj" << "";
    QTest::newRow("condition after it") << " where 0" << "";
    QTest::newRow("backquoted") << "`" << "`";
    QTest::newRow("blank") << " " << "";
    QTest::newRow("dash") << "-1" << "";
    QTest::newRow("comment") << "/**/" << "";
    QTest::newRow("Czech letter") << "ž" << "";
    QTest::newRow("nothing at all") << "" << "<empty>";
}

void TestForm2::refusedTableNames()
{
    QFETCH(QString, suffix);
    QFETCH(QString, prefix);
    const QString name = prefix == "<empty>" ? QString() : prefix + m_table + suffix;

    Prompts prompts;
    TForm2 form;
    form.open(*m_connection, m_table);
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->model()->rowCount(), 3);
    // open throws DbError for every such name, after a good table has been loaded.
    QVERIFY_THROWS_EXCEPTION(DbError, form.open(*m_connection, name));
    // Nothing of the earlier choice is left to be ticked into its table.
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->model()->rowCount(), 0);
    DbQuery q(*m_other);
    // Still four rows: the "drop table" after the name never ran.
    q.add(QStringLiteral("select count(*) as n from _map_obj"));
    q.open();
    QCOMPARE(q.text("n"), QString::number(kLines.size()));
    // The table named before the suffix is untouched.
    QCOMPARE(ticksInTable(m_table), (QStringList{"A", "A", "A"}));
}

void TestForm2::aMissingTableIsADatabaseError()
{
    Prompts prompts;
    TForm2 form;
    try {
        form.open(*m_connection, QStringLiteral("_map_vybNoNe1"));
        QFAIL("opened a table that is not there");
    } catch (const DbError &e) {
        // The error reaches the caller naming the table, and no prompt is shown for it.
        QVERIFY2(e.message().contains("_map_vybNoNe1"), qPrintable(e.message()));
    }
    QCOMPARE(part<QTableView>(&form, "suiDBGrid1")->model()->rowCount(), 0);
    QCOMPARE(prompts.count(), 0);
}

void TestForm2::theNextChoiceShowsAndWritesItsOwnTable()
{
    Prompts prompts;
    TForm2 form;
    // The rows read, and read anew for the next place, keep Qt's rules of a model.
    QAbstractItemModelTester rules(part<QTableView>(&form, "suiDBGrid1")->model(),
                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
    form.open(*m_connection, m_table);
    runDialog(form, [&](TForm2 &d) {
        clickCell(d, 0, kTick);
        QTest::mouseClick(part<QPushButton>(&d, "suiButton2"), Qt::LeftButton);
        return d.result();
    });
    QCOMPARE(ticksInTable(m_table), (QStringList{"N", "A", "A"}));
    // Clears the first run's answer record, so the second runDialog sees one Form2 again.
    ModalDialogs::resetSeam();

    // The dialog lives on, hidden, for the next place.
    const QString next = makeChoiceTable({"1203", "1301"});
    // The same hidden form is opened on a new table. Its rows, ticks and current cell must come
    // from that table alone.
    form.open(*m_connection, next);
    QList<Shown> shown;
    QString firstDocument;
    QModelIndex current;
    const int result = runDialog(form, [&](TForm2 &d) {
        shown = ticksShown(d);
        firstDocument = shownText(d, 0, 0);
        current = part<QTableView>(&d, "suiDBGrid1")->currentIndex();
        clickCell(d, 1, kTick);
        QTest::mouseClick(part<QPushButton>(&d, "suiButton1"), Qt::LeftButton);
        return d.result();
    });
    QCOMPARE(result, 1);
    QCOMPARE(shown, (QList<Shown>{Shown::Ticked, Shown::Ticked}));
    QCOMPARE(firstDocument, QStringLiteral("D2403"));
    QCOMPARE(current, cell(form, 0, 0));
    QCOMPARE(ticksInTable(next), (QStringList{"A", "N"}));
    // The second run's click went to the new table. The first table still holds what the first run
    // left.
    QCOMPARE(ticksInTable(m_table), (QStringList{"N", "A", "A"}));
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
