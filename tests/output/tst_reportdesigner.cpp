// The report designer worked as a user works it: the mouse on the canvas
// (dragging items and handles, a band's lower edge), the arrow and Delete
// keys, the toolbar, the property panel and the list of fields; saving, and
// closing with changes unsaved answered through the message box seam.

#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportDesignModel.h"
#include "output/ReportFile.h"
#include "output/ReportLayout.h"
#include "output/ui/ReportDesigner.h"
#include "support/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace trasovka;
using trasovka::test::Prompts;

using Act = std::function<void(QWidget *designer)>;
using Check = std::function<bool(const ReportItem &)>;
// QFETCH and QTest::addColumn hold only types known to the meta-type system, so the callback types
// and the two enums are declared here for the data-driven tests below.
Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(ItemKind)
Q_DECLARE_METATYPE(MessageBox::Button)

namespace {

constexpr int kText = 3;    // the document number in the detail band
constexpr int kBarcode = 4; // its barcode

// Builds a text item with only id, kind, geometry and expression set; every other member keeps the
// default that ReportItem gives it.
ReportItem text(int id, const QRectF &geometry, const QString &expression)
{
    ReportItem item;
    item.id = id;
    item.kind = ItemKind::Text;
    item.geometry = geometry;
    item.expression = expression;
    return item;
}

// The template that nearly every test starts from and compares back to after undo: a 20 mm page
// header, a 10 mm detail band and an 8 mm page footer, holding items with ids 1, 3, 4 and 5.
// Because the ids stop at 5, a newly added item is expected to get id 6.
ReportTemplate fixture()
{
    ReportTemplate report;
    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.height = 20;
    header.items = {text(1, QRectF(0, 0, 120, 8), QStringLiteral("Seznam [typ]"))};

    ReportBand detail;
    detail.kind = BandKind::Detail;
    detail.height = 10;
    ReportItem code;
    code.id = kBarcode;
    code.kind = ItemKind::Barcode;
    code.geometry = QRectF(80, 0, 50, 10);
    code.expression = QStringLiteral("[carkod]");
    // The detail band holds the text first and the barcode second, so items.first() is the text
    // and items.at(1) is the barcode.
    detail.items = {text(kText, QRectF(20, 2, 40, 6), QStringLiteral("[cislodokla]")), code};

    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 8;
    footer.items = {text(5, QRectF(150, 0, 40, 8), QStringLiteral("[Page]"))};
    report.bands = {header, detail, footer};
    return report;
}

// Sample data for the designer: three fields, 60 rows, four variables and a fixed print time.
ReportData sample()
{
    ReportData data;
    data.fields = {QStringLiteral("cislodokla"), QStringLiteral("carkod"), QStringLiteral("dealer")};
    // The row number is zero-padded to three and two digits, so row 7 gives "D24007" and
    // "0200240007". The detail band repeats once per row, which is what makes the live preview run
    // to more than one page.
    for (int i = 1; i <= 60; ++i)
        data.rows.append({QStringLiteral("D24%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("02002400%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("D01")});
    // Each variable's value is stored with its single quotes; the tests only read these names back
    // from the list of fields.
    data.variables = {{QStringLiteral("typ"), QStringLiteral("'příkazy'")},
                      {QStringLiteral("skupina"), QStringLiteral("'A'")},
                      {QStringLiteral("Stred"), QStringLiteral("'Žďár'")},
                      {QStringLiteral("datumcas"), QStringLiteral("'05.11.2023 08:00:07'")}};
    data.printed = QDateTime(QDate(2023, 11, 5), QTime(8, 0, 7));
    return data;
}

// Looks up an action by its object name. A missing action only produces a warning and a null
// return, so callers that need the action check it with QVERIFY.
QAction *action(QWidget *designer, const char *name)
{
    auto *a = designer->findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qWarning("no action %s", name);
    return a;
}

QGraphicsView *canvas(QWidget *designer)
{
    return designer->findChild<QGraphicsView *>(QStringLiteral("canvas"));
}

// The canvas item showing a report item, or a band.
QGraphicsItem *shown(QWidget *designer, const QString &role, int id)
{
    // Canvas items carry a role string in data(0) and an id in data(1). Report items use their
    // item id, bands use int(BandKind), and the first match in the scene's list is returned.
    for (QGraphicsItem *item : canvas(designer)->scene()->items()) {
        if (item->data(0).toString() == role && item->data(1).toInt() == id)
            return item;
    }
    return nullptr;
}

QGraphicsItem *shownItem(QWidget *designer, int id)
{
    return shown(designer, QStringLiteral("item"), id);
}

// A point of the canvas, given in millimetres of a band or an item.
QPoint onScreen(QGraphicsView *view, const QGraphicsItem *item, const QPointF &local)
{
    // A band's or item's local coordinates are millimetres, so mapping through the scene gives the
    // point that the mouse must hit.
    const QPointF scenePoint = item->mapToScene(local);
    // Scrolls the view with a 20 px margin around the point first, because mapFromScene also
    // returns points outside the viewport and a click there would miss.
    view->ensureVisible(QRectF(scenePoint, QSizeF(1, 1)), 20, 20);
    return view->mapFromScene(scenePoint);
}

void drag(QGraphicsView *view, const QPoint &from, const QPoint &to)
{
    QWidget *viewport = view->viewport();
    // Press, four intermediate moves and release, so the view sees motion between press and
    // release. For a 40 px drag the moves land at 10, 20, 30 and 40 px.
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

void click(QGraphicsView *view, const QPoint &at)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Selects a report item by a click in its middle.
void select(QWidget *designer, int id)
{
    QGraphicsView *view = canvas(designer);
    QGraphicsItem *item = shownItem(designer, id);
    QVERIFY2(item, qPrintable(QStringLiteral("item %1 not on the canvas").arg(id)));
    // Clicks the centre of the bounding rectangle, which lies inside the item for any size; a
    // click near an edge could hit a handle instead.
    click(view, onScreen(view, item, item->boundingRect().center()));
}

// The events of a real double click: QTest's double click on a widget is the
// second press alone.
void doubleClick(QWidget *widget, const QPoint &at)
{
    // A plain press and release come first so the widget registers the first click before the
    // double-click event.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

bool whole(double mm)
{
    // Checks that a coordinate is a whole millimetre, allowing 1e-9 for floating-point error in
    // the snapped value.
    return std::abs(mm - std::round(mm)) < 1e-9;
}

} // namespace

// Each test function gets a fresh designer in init() and loses it in cleanup(), so no edits, undo
// steps or recorded prompts carry over between rows of the data-driven tests.
class TestReportDesigner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();

    void mouseDragSnapsToMillimetres_data();
    void mouseDragSnapsToMillimetres();
    void handleDragResizes();
    void bandEdgeDragSetsHeight();

    void arrowKeysMoveTheSelection_data();
    void arrowKeysMoveTheSelection();
    void deleteKeyRemovesTheSelection();

    void toolbarAddsItems_data();
    void toolbarAddsItems();
    void pictureFromAFile_data();
    void pictureFromAFile();
    void itemOnATemplateWithoutBands();
    void bandsFromTheMenu();
    void pageSetupFromThePanel();

    void propertyEditIsOneStep_data();
    void propertyEditIsOneStep();
    void geometryBoxChangesItsOwnSide();
    void fieldsAndVariablesInsert();
    void groupHeaderWithItsCondition();
    void textsTheTemplateCouldNotReadAreRefused_data();
    void textsTheTemplateCouldNotReadAreRefused();
    void pictureOfTheData();

    void saveWritesTheTemplate();
    void saveFailureKeepsTheWindow();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void closingUnchangedAsksNothing();

    void livePreviewFollowsTheTemplate();
    void shownModallyThroughTheSeam();

private:
    ReportDesigner &designer() { return *m_designer; }
    ReportDesignModel &model() { return m_designer->model(); }
    void open(const QString &path);

    // Created first and released last, so messages shown while the designer is set up or torn down
    // still go to it. The tests read the messages counted here through count(), texts() and
    // captions().
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ReportDesigner> m_designer;
    QString m_path;
};

// Each test opens the fixture on a file in a new temporary folder; the file does not exist until
// something saves it.
void TestReportDesigner::init()
{
    m_prompts = std::make_unique<Prompts>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    open(m_dir->filePath(QStringLiteral("seznam.fr3")));
}

// Shared by init() and by tests that reopen on a different path. It replaces the whole designer,
// so earlier canvas pointers become invalid.
void TestReportDesigner::open(const QString &path)
{
    m_path = path;
    m_designer = std::make_unique<ReportDesigner>();
    // A fixed size large enough for the canvas, property panel and field list, so the widgets that
    // tests find by name have room to be shown.
    m_designer->resize(1400, 950);
    m_designer->open(fixture(), m_path, sample());
    m_designer->show();
    // Mouse and key events sent before the window is exposed would reach widgets that are not yet
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_designer.get()));
}

// Resets in reverse order of creation: the designer goes first, before the folder it writes into
// and the prompt recorder.
void TestReportDesigner::cleanup()
{
    m_designer.reset();
    m_dir.reset();
    m_prompts.reset();
}

// Checks the window as opened: the captions of the named actions, the start state of undo and
// delete, the canvas contents and the field list.
void TestReportDesigner::window()
{
    QCOMPARE(designer().objectName(), QStringLiteral("ReportDesigner"));
    const QList<std::pair<const char *, QString>> actions = {
        {"addText", QStringLiteral("Text")},      {"addLine", QStringLiteral("Čára")},
        {"addRectangle", QStringLiteral("Obdélník")}, {"addImage", QStringLiteral("Obrázek")},
        {"addBarcode", QStringLiteral("Čárový kód")}, {"deleteItem", QStringLiteral("Smazat")},
        {"undo", QStringLiteral("Zpět")},         {"redo", QStringLiteral("Znovu")},
        {"save", QStringLiteral("Uložit")},       {"preview", QStringLiteral("Náhled")},
    };
    for (const auto &[name, caption] : actions) {
        QAction *a = action(&designer(), name);
        QVERIFY2(a, name);
        QCOMPARE(a->text(), caption);
    }
    // Nothing is selected and nothing has been done yet, so undo and delete both start disabled.
    QVERIFY(!action(&designer(), "undo")->isEnabled());
    QVERIFY(!action(&designer(), "deleteItem")->isEnabled());

    // Every band and item of the template is on the canvas, and the bands
    // lie one under another in print order.
    QVERIFY(shownItem(&designer(), 1) && shownItem(&designer(), kText) && shownItem(&designer(), kBarcode)
            && shownItem(&designer(), 5));
    // Starts at -1 so the first band's y of 0 still counts as lower. Each later band must lie
    // strictly further down.
    double previous = -1;
    for (const BandKind kind : {BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter}) {
        QGraphicsItem *band = shown(&designer(), QStringLiteral("band"), int(kind));
        QVERIFY(band);
        QVERIFY(band->scenePos().y() > previous);
        previous = band->scenePos().y();
    }
    // Items are children of their band's canvas item, so an item's pos() is in band millimetres
    // and moves with the band.
    QCOMPARE(shownItem(&designer(), kText)->parentItem(), shown(&designer(), QStringLiteral("band"), int(BandKind::Detail)));

    // Scans all labels because the heading has no object name to look it up by.
    bool titled = false;
    for (const QLabel *label : designer().findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("Pole a proměnné");
    QVERIFY(titled);
    const auto *fields = designer().findChild<QListWidget *>(QStringLiteral("fields"));
    QVERIFY(fields);
    QStringList listed;
    for (int i = 0; i < fields->count(); ++i)
        listed.append(fields->item(i)->text());
    // The list offers the data fields, the variables and the two page tokens, each in brackets as
    // it is typed into an expression.
    for (const char *name : {"[cislodokla]", "[carkod]", "[dealer]", "[typ]", "[skupina]", "[Stred]", "[datumcas]",
                             "[Page]", "[TotalPages]"})
        QVERIFY2(listed.contains(QString::fromLatin1(name)), name);
    // Opening a template does not count as a change.
    QVERIFY(!designer().isModified());
}

// Each row gives a mouse drag in millimetres and the move expected after snapping to whole
// millimetres.
void TestReportDesigner::mouseDragSnapsToMillimetres_data()
{
    QTest::addColumn<QPointF>("dragMm");
    QTest::addColumn<QPointF>("movedMm");

    // The text lies at (20, 2), 40 x 6 mm, on a detail band 10 mm high.
    // The drags stay a quarter of a millimetre clear of the rounding point:
    // the mouse lands on whole pixels.
    QTest::newRow("right and down") << QPointF(12.2, 1.2) << QPointF(12, 1);
    // (7.8, 0.75) rounds to (8, 1): the text's y of 2 + 0.75 = 2.75 rounds up to 3.
    QTest::newRow("rounded up") << QPointF(7.8, 0.75) << QPointF(8, 1);
    QTest::newRow("left and up") << QPointF(-5.2, -1.8) << QPointF(-5, -2);
    // Moving y by 6.2 would put the 6 mm text at 8.2, with its bottom at 14.2, below the 10 mm
    // band. It is held at 10 - 6 = 4, a move of 2, while x still snaps from 3.2 to 3.
    QTest::newRow("kept on the band") << QPointF(3.2, 6.2) << QPointF(3, 2);
    // A drag that snaps back to the start position is expected to leave no undo step and no
    // change.
    QTest::newRow("less than half a millimetre") << QPointF(0.2, -0.2) << QPointF(0, 0);
}

void TestReportDesigner::mouseDragSnapsToMillimetres()
{
    QFETCH(QPointF, dragMm);
    QFETCH(QPointF, movedMm);

    QGraphicsView *view = canvas(&designer());
    QGraphicsItem *item = shownItem(&designer(), kText);
    // The grip (20, 3) lies inside the 40 x 6 mm text, away from its edges and the resize handles.
    const QPointF grip(20, 3); // mm inside the item
    const QPoint from = onScreen(view, item, grip);
    // The end point is only mapped, not scrolled into view like the start, so a scroll during the
    // drag does not shift the target.
    const QPoint to = view->mapFromScene(item->mapToScene(grip + dragMm));
    drag(view, from, to);

    const QRectF moved = model().item(kText)->geometry;
    // The size must not change: a drag on the body moves the item and never resizes it.
    QCOMPARE(moved, QRectF(QPointF(20, 2) + movedMm, QSizeF(40, 6)));
    QVERIFY(whole(moved.x()) && whole(moved.y()));
    // An undo step and the modified flag appear only when the position really changed.
    QCOMPARE(model().undoStack()->count(), movedMm.isNull() ? 0 : 1);
    QCOMPARE(designer().isModified(), !movedMm.isNull());
    // The canvas shows where the model put it.
    QCOMPARE(shownItem(&designer(), kText)->pos(), moved.topLeft());
}

// Selecting the item first makes its handles appear, and the drag starts on the lower right one.
void TestReportDesigner::handleDragResizes()
{
    select(&designer(), kText);
    QGraphicsView *view = canvas(&designer());
    QGraphicsItem *item = shownItem(&designer(), kText);
    // The handle at the lower right corner of the selected item.
    drag(view, onScreen(view, item, QPointF(40, 6)), view->mapFromScene(item->mapToScene(QPointF(40 + 5.2, 6 - 1.2))));
    // The drag of (+5.2, -1.2) from the 40 x 6 corner snaps to 45 x 5, while the top left corner
    // stays at (20, 2).
    QCOMPARE(model().item(kText)->geometry, QRectF(20, 2, 45, 5));
    QCOMPARE(model().undoStack()->count(), 1);
    // One undo restores the full earlier size, so the resize is a single step.
    model().undoStack()->undo();
    QCOMPARE(model().item(kText)->geometry, QRectF(20, 2, 40, 6));
}

// Dragging a band's lower edge sets its height in whole millimetres, and the bands below move down
// with it.
void TestReportDesigner::bandEdgeDragSetsHeight()
{
    QGraphicsView *view = canvas(&designer());
    QGraphicsItem *band = shown(&designer(), QStringLiteral("band"), int(BandKind::Detail));
    QGraphicsItem *footer = shown(&designer(), QStringLiteral("band"), int(BandKind::PageFooter));
    const double footerY = footer->scenePos().y();
    // The press is 0.2 mm above the 10 mm edge, inside the band and close enough to grab the edge.
    const QPoint from = onScreen(view, band, QPointF(10, 9.8));
    drag(view, from, view->mapFromScene(band->mapToScene(QPointF(10, 9.8 + 4.2))));
    // The edge moves from 10 by 4.2 mm to 14.2, which snaps to a height of 14.
    QCOMPARE(model().report().band(BandKind::Detail)->height, 14.0);
    QCOMPARE(model().undoStack()->count(), 1);
    // The bands below make room.
    QCOMPARE(footer->scenePos().y(), footerY + 4);
}

// A plain arrow moves 1 mm and Shift with an arrow moves 0.1 mm, along the key's axis.
void TestReportDesigner::arrowKeysMoveTheSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPointF>("step");

    QTest::newRow("right") << int(Qt::Key_Right) << false << QPointF(1, 0);
    QTest::newRow("left") << int(Qt::Key_Left) << false << QPointF(-1, 0);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QPointF(0, -1);
    QTest::newRow("down") << int(Qt::Key_Down) << false << QPointF(0, 1);
    QTest::newRow("shift right, finely") << int(Qt::Key_Right) << true << QPointF(0.1, 0);
    QTest::newRow("shift up, finely") << int(Qt::Key_Up) << true << QPointF(0, -0.1);
}

void TestReportDesigner::arrowKeysMoveTheSelection()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPointF, step);

    select(&designer(), kText);
    QGraphicsView *view = canvas(&designer());
    // Two presses in a row, so the test can check that they merge into one undo step.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(view, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(model().item(kText)->geometry, QRectF(QPointF(20, 2) + 2 * step, QSizeF(40, 6)));
    // A run of key presses is one step back.
    QCOMPARE(model().undoStack()->count(), 1);
    // The single undo must return the whole template, not just the text, to the fixture.
    action(&designer(), "undo")->trigger();
    QCOMPARE(model().report(), fixture());
}

void TestReportDesigner::deleteKeyRemovesTheSelection()
{
    select(&designer(), kBarcode);
    QVERIFY(action(&designer(), "deleteItem")->isEnabled());
    // Sent to the canvas view, which must hold focus after the click that selected the item.
    QTest::keyClick(canvas(&designer()), Qt::Key_Delete);
    QVERIFY(!model().item(kBarcode));
    QVERIFY(!shownItem(&designer(), kBarcode));
    QVERIFY(!action(&designer(), "deleteItem")->isEnabled());

    // Undo restores the item in the model and on the canvas, and enables redo.
    action(&designer(), "undo")->trigger();
    QCOMPARE(model().report(), fixture());
    QVERIFY(shownItem(&designer(), kBarcode));
    QVERIFY(action(&designer(), "redo")->isEnabled());
    action(&designer(), "redo")->trigger();
    QVERIFY(!model().item(kBarcode));

    // The toolbar's "Smazat" does the same.
    select(&designer(), kText);
    // After redo the barcode is gone; deleting the text adds a second step to the stack.
    action(&designer(), "deleteItem")->trigger();
    QVERIFY(!model().item(kText));
    QCOMPARE(model().undoStack()->count(), 2);
}

// Each row names a toolbar action and the kind and default expression of the item it adds. The
// barcode row expects the "[carkod]" field.
void TestReportDesigner::toolbarAddsItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("expression");

    QTest::newRow("text") << "addText" << ItemKind::Text << "Text";
    QTest::newRow("line") << "addLine" << ItemKind::Line << "";
    QTest::newRow("rectangle") << "addRectangle" << ItemKind::Rectangle << "";
    QTest::newRow("barcode of the document") << "addBarcode" << ItemKind::Barcode << "[carkod]";
}

void TestReportDesigner::toolbarAddsItems()
{
    QFETCH(QString, name);
    QFETCH(ItemKind, kind);
    QFETCH(QString, expression);

    // Into the band clicked last: a free spot of the page header.
    QGraphicsView *view = canvas(&designer());
    // The point (160, 12) is inside the 20 mm page header but outside its only item, which spans x
    // 0 to 120 and y 0 to 8. The click selects the band, not an item.
    click(view, onScreen(view, shown(&designer(), QStringLiteral("band"), int(BandKind::PageHeader)), QPointF(160, 12)));
    // Object names are Latin-1, so the fetched QString is turned back into the char pointer that
    // action() takes.
    action(&designer(), name.toLatin1().constData())->trigger();

    const QList<ReportItem> items = model().report().band(BandKind::PageHeader)->items;
    QCOMPARE(items.size(), 2);
    const ReportItem &added = items.last();
    // The fixture's ids are 1, 3, 4 and 5, so the new item gets 6.
    QCOMPARE(added.id, 6);
    QCOMPARE(added.kind, kind);
    QCOMPARE(added.expression, expression);
    QVERIFY(added.geometry.width() > 0);
    // normalized() covers lines whose geometry may have a negative height. The bottom must stay
    // within the header's 20 mm.
    QVERIFY(added.geometry.normalized().bottom() <= 20);
    QVERIFY(shownItem(&designer(), added.id));
    // The new item is selected: the keys move it at once.
    QTest::keyClick(view, Qt::Key_Right);
    // The Right key moves the item 1 mm, which shows that the added item is selected and the
    // canvas has focus.
    QCOMPARE(model().item(added.id)->geometry.x(), added.geometry.x() + 1);

    // Two steps: the addition and the key move. Undoing both returns to the fixture and removes
    // the item from the canvas.
    QCOMPARE(model().undoStack()->count(), 2);
    model().undoStack()->undo();
    model().undoStack()->undo();
    QCOMPARE(model().report(), fixture());
    QVERIFY(!shownItem(&designer(), added.id));
}

void TestReportDesigner::pictureFromAFile_data()
{
    // Each row decides what the file dialog answers and whether the file holds a valid picture.
    QTest::addColumn<QString>("file");   // written into the test's folder; empty: the dialog is cancelled
    QTest::addColumn<bool>("picture");   // the file holds a picture
    QTest::addColumn<int>("messages");

    QTest::newRow("a picture") << "logo.png" << true << 0;
    QTest::newRow("cancelled") << "" << false << 0;
    // A text file is refused with one message and leaves the template unchanged.
    QTest::newRow("not a picture") << "seznam.txt" << false << 1;
}

void TestReportDesigner::pictureFromAFile()
{
    QFETCH(QString, file);
    QFETCH(bool, picture);
    QFETCH(int, messages);

    QByteArray bytes;
    QString path;
    // The file's bytes are read back so the test can check that the template stores them
    // unchanged.
    if (!file.isEmpty()) {
        path = m_dir->filePath(file);
        if (picture) {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path, "PNG"));
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("cislodokla;carkod\n");
        }
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        bytes = in.readAll();
    }
    // An empty name makes the dialog answer as if cancelled; in every row exactly one open dialog
    // is recorded.
    FileDialog::setNextFileName(path);
    action(&designer(), "addImage")->trigger();

    QCOMPARE(FileDialog::answered().size(), 1);
    QCOMPARE(FileDialog::answered().first().kind, FileDialog::Open);
    QCOMPARE(m_prompts->count(), messages);
    // A cancel or a refused file leaves the template equal to the fixture.
    if (!picture) {
        QCOMPARE(model().report(), fixture());
        return;
    }
    // With nothing selected it goes to the detail band, as large as the band
    // allows and in the picture's proportions, its bytes in the template.
    const ReportItem &added = model().report().band(BandKind::Detail)->items.last();
    QCOMPARE(added.kind, ItemKind::Image);
    QCOMPARE(added.image, bytes);
    // The picture is 40 x 20 px, a 2:1 ratio. The 10 mm detail band limits the height to 10, so
    // the width is 20, placed at the band's origin.
    QCOMPARE(added.geometry, QRectF(0, 0, 20, 10));
    QCOMPARE(model().undoStack()->count(), 1);

    // And saved with it.
    QVERIFY(designer().save());
    // The image bytes must survive a save and a load of the file.
    QCOMPARE(ReportFile::load(m_path).band(BandKind::Detail)->items.last().image, bytes);
}

void TestReportDesigner::itemOnATemplateWithoutBands()
{
    ReportTemplate empty;
    designer().open(empty, m_path, sample());
    // With no bands at all, adding a text also creates a detail band to hold it.
    action(&designer(), "addText")->trigger();
    QCOMPARE(model().report().bands.size(), 1);
    const ReportBand &detail = model().report().bands.first();
    QCOMPARE(detail.kind, BandKind::Detail);
    QCOMPARE(detail.items.size(), 1);
    QVERIFY(shownItem(&designer(), detail.items.first().id));
    // The band came with the item: one step takes both back.
    QCOMPARE(model().undoStack()->count(), 1);
    // The band and the item were added in one step, so one undo returns to the empty template.
    action(&designer(), "undo")->trigger();
    QCOMPARE(model().report(), empty);
}

void TestReportDesigner::bandsFromTheMenu()
{
    // Band actions are checkable and show which bands the template has: the fixture has a detail
    // band and no summary.
    QAction *summary = action(&designer(), "bandSummary");
    QAction *detail = action(&designer(), "bandDetail");
    QVERIFY(summary && detail);
    QVERIFY(detail->isChecked());
    QVERIFY(!summary->isChecked());

    summary->trigger();
    QVERIFY(summary->isChecked());
    QVERIFY(model().report().band(BandKind::Summary));
    // The summary goes in at index 2, after the detail band and before the page footer.
    QCOMPARE(model().report().bands.at(2).kind, BandKind::Summary);
    QVERIFY(shown(&designer(), QStringLiteral("band"), int(BandKind::Summary)));

    // Unchecking removes the detail band together with its items, from the model and from the
    // canvas.
    detail->trigger();
    QVERIFY(!model().report().band(BandKind::Detail));
    QVERIFY(!shownItem(&designer(), kText));
    QVERIFY(!shown(&designer(), QStringLiteral("band"), int(BandKind::Detail)));

    // The menu follows undo too.
    action(&designer(), "undo")->trigger();
    // The first undo brings back the detail band and its text. The second undoes the summary, and
    // the check marks follow each step.
    QVERIFY(detail->isChecked());
    QVERIFY(shownItem(&designer(), kText));
    action(&designer(), "undo")->trigger();
    QVERIFY(!summary->isChecked());
    QCOMPARE(model().report(), fixture());
}

void TestReportDesigner::pageSetupFromThePanel()
{
    // A click beside the bands selects the page.
    QGraphicsView *view = canvas(&designer());
    // Scene point (3, 3) is beside the bands, so the click selects the page and the panel shows
    // page settings.
    click(view, view->mapFromScene(QPointF(3, 3)));
    auto *orientation = designer().findChild<QComboBox *>(QStringLiteral("orientation"));
    QVERIFY(orientation && orientation->isVisible());
    // The combo box stores the orientation enum as item data, so the test picks the entry by data,
    // not by index.
    orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Landscape)));
    QCOMPARE(model().report().page.orientation, QPageLayout::Landscape);
    QCOMPARE(model().undoStack()->count(), 1);
    // The bands take the width of the landscape page between its margins.
    QGraphicsItem *band = shown(&designer(), QStringLiteral("band"), int(BandKind::Detail));
    // The expected width assumes a 297 mm landscape page and a 10 mm margin on each side, the
    // margins confirmed just below.
    QCOMPARE(band->sceneBoundingRect().width(), 297.0 - 20);

    auto *left = designer().findChild<QDoubleSpinBox *>(QStringLiteral("marginLeft"));
    // Setting the left margin to 25 changes only that side, and the band's left edge moves to 25
    // mm.
    left->setValue(25);
    QCOMPARE(model().report().page.margins, QMarginsF(25, 10, 10, 10));
    QCOMPARE(band->sceneBoundingRect().left(), 25.0);
    QCOMPARE(model().undoStack()->count(), 2);
}

// Each row selects an item, edits one property in the panel, and checks that property. The editors
// are found by object name inside each callback.
void TestReportDesigner::propertyEditIsOneStep_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<Act>("edit");
    QTest::addColumn<Check>("changed");

    // The expression is replaced by typing over a selection and pressing Return, the way a user
    // commits a line edit.
    QTest::newRow("expression") << kText << Act([](QWidget *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("expression"));
        QVERIFY(edit && edit->isVisible());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Doklad [cislodokla]"));
        QTest::keyClick(edit, Qt::Key_Return);
    }) << Check([](const ReportItem &i) { return i.expression == QStringLiteral("Doklad [cislodokla]"); });
    // The print condition editor starts empty in the fixture, so the typed text is the whole
    // condition.
    QTest::newRow("print condition") << kText << Act([](QWidget *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("printIf"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("[skupina] = 'N'"));
        QTest::keyClick(edit, Qt::Key_Return);
    }) << Check([](const ReportItem &i) { return i.printIf == QStringLiteral("[skupina] = 'N'"); });
    QTest::newRow("bold") << kText << Act([](QWidget *d) { d->findChild<QCheckBox *>(QStringLiteral("bold"))->click(); })
                          << Check([](const ReportItem &i) { return i.font.bold; });
    QTest::newRow("font size") << kText
                               << Act([](QWidget *d) { d->findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(14); })
                               << Check([](const ReportItem &i) { return i.font.pointSize == 14; });
    // Index 2 of the horizontal alignment box is expected to be right-aligned, with vertical
    // centring kept.
    QTest::newRow("alignment") << kText << Act([](QWidget *d) {
        d->findChild<QComboBox *>(QStringLiteral("horizontalAlignment"))->setCurrentIndex(2);
    }) << Check([](const ReportItem &i) { return i.alignment == (Qt::AlignRight | Qt::AlignVCenter); });
    // One click on the bottom frame box turns that side on and leaves the other three off.
    QTest::newRow("frame") << kText << Act([](QWidget *d) { d->findChild<QCheckBox *>(QStringLiteral("frameBottom"))->click(); })
                           << Check([](const ReportItem &i) {
                                  return i.frame.bottom && !i.frame.top && !i.frame.left && !i.frame.right;
                              });
    QTest::newRow("width") << kText
                           << Act([](QWidget *d) { d->findChild<QDoubleSpinBox *>(QStringLiteral("width"))->setValue(55); })
                           << Check([](const ReportItem &i) { return i.geometry == QRectF(20, 2, 55, 6); });
    // The symbology entry is looked up by its data value "qrcode", not by its position in the
    // list.
    QTest::newRow("symbology") << kBarcode << Act([](QWidget *d) {
        auto *box = d->findChild<QComboBox *>(QStringLiteral("symbology"));
        QVERIFY(box && box->isVisible());
        const int qr = box->findData(QStringLiteral("qrcode"));
        QVERIFY(qr >= 0);
        box->setCurrentIndex(qr);
    }) << Check([](const ReportItem &i) { return i.symbology == QStringLiteral("qrcode"); });
    // One click is expected to turn the text off, so the fixture's barcode starts with it on.
    QTest::newRow("text under the bars") << kBarcode << Act([](QWidget *d) {
        d->findChild<QCheckBox *>(QStringLiteral("barcodeText"))->click();
    }) << Check([](const ReportItem &i) { return !i.barcodeText; });
}

// Whatever the edit, it must leave exactly one undo step, and undoing it must restore both the
// item and the whole template.
void TestReportDesigner::propertyEditIsOneStep()
{
    QFETCH(int, item);
    QFETCH(Act, edit);
    QFETCH(Check, changed);

    select(&designer(), item);
    // Copied before the edit, since the model's item changes during it.
    const ReportItem before = *model().item(item);
    edit(&designer());
    QVERIFY(changed(*model().item(item)));
    // Typing several characters still counts as one step, because the change is committed on
    // Return.
    QCOMPARE(model().undoStack()->count(), 1);
    model().undoStack()->undo();
    QCOMPARE(*model().item(item), before);
    QCOMPARE(model().report(), fixture());
}

void TestReportDesigner::geometryBoxChangesItsOwnSide()
{
    // Finer than the boxes show: the sides not edited keep their value.
    const QRectF fine(20.125, 2.375, 40.0625, 5.5);
    // 20.125, 2.375, 40.0625 and 5.5 are exact binary fractions, so the exact QCOMPARE below
    // holds. Setting the height box must leave the other three values untouched instead of writing
    // back their rounded display values.
    model().setItemGeometry(kText, fine);
    select(&designer(), kText);
    designer().findChild<QDoubleSpinBox *>(QStringLiteral("height"))->setValue(4);
    QCOMPARE(model().item(kText)->geometry, QRectF(20.125, 2.375, 40.0625, 4));
}

void TestReportDesigner::fieldsAndVariablesInsert()
{
    auto *fields = designer().findChild<QListWidget *>(QStringLiteral("fields"));
    // Returns the list entry with exactly this text, or null if the list has none.
    const auto entry = [fields](const QString &text) {
        const QList<QListWidgetItem *> found = fields->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };

    // Into the selected text, by a double click.
    select(&designer(), kText);
    QListWidgetItem *code = entry(QStringLiteral("[carkod]"));
    QVERIFY(code);
    fields->scrollToItem(code);
    // The double click appends the token to the selected text's expression, which must count as
    // one step.
    doubleClick(fields->viewport(), fields->visualItemRect(code).center());
    QCOMPARE(model().item(kText)->expression, QStringLiteral("[cislodokla][carkod]"));
    QCOMPARE(model().undoStack()->count(), 1);

    // With the page selected it comes as a new text on the detail band.
    QGraphicsView *view = canvas(&designer());
    // With the page selected there is no text to insert into, so the button makes a new text item
    // on the detail band.
    click(view, view->mapFromScene(QPointF(3, 3)));
    fields->setCurrentItem(entry(QStringLiteral("[Stred]")));
    designer().findChild<QPushButton *>(QStringLiteral("insertField"))->click();
    // New items are appended, so the last item of the detail band is the one just added.
    const ReportItem &added = model().report().band(BandKind::Detail)->items.last();
    QCOMPARE(added.kind, ItemKind::Text);
    QCOMPARE(added.expression, QStringLiteral("[Stred]"));
    QCOMPARE(model().undoStack()->count(), 2);
}

void TestReportDesigner::groupHeaderWithItsCondition()
{
    QAction *group = action(&designer(), "bandGroupHeader");
    QVERIFY(group && !group->isChecked());
    // The group header goes between the page header and the detail band.
    group->trigger();
    QVERIFY(group->isChecked());
    QList<BandKind> kinds;
    for (const ReportBand &band : model().report().bands)
        kinds.append(band.kind);
    QCOMPARE(kinds, (QList<BandKind>{BandKind::PageHeader, BandKind::GroupHeader, BandKind::Detail, BandKind::PageFooter}));

    // Its condition in the panel, when the band is selected.
    QGraphicsView *view = canvas(&designer());
    // The band's canvas item is looked up by int(BandKind::GroupHeader), as for every band.
    QGraphicsItem *band = shown(&designer(), QStringLiteral("band"), int(BandKind::GroupHeader));
    QVERIFY(band);
    // (100, 4) is inside the new band, and a click there selects the band, which shows its
    // condition editor.
    click(view, onScreen(view, band, QPointF(100, 4)));
    auto *condition = designer().findChild<QLineEdit *>(QStringLiteral("groupCondition"));
    QVERIFY(condition && condition->isVisible());
    condition->setFocus();
    QTest::keyClicks(condition, QStringLiteral("[dealer]"));
    QTest::keyClick(condition, Qt::Key_Return);
    QCOMPARE(model().report().band(BandKind::GroupHeader)->condition, QStringLiteral("[dealer]"));
    // Two steps: adding the band and setting its condition.
    QCOMPARE(model().undoStack()->count(), 2);

    // Without brackets it would be one group of everything: refused, said why.
    condition->selectAll();
    // selectAll followed by typing replaces the whole field, so the editor holds just "dealer",
    // without brackets.
    QTest::keyClicks(condition, QStringLiteral("dealer"));
    QTest::keyClick(condition, Qt::Key_Return);
    // The refused text leaves the stored condition unchanged, puts it back in the editor and shows
    // one message naming the reason.
    QCOMPARE(model().report().band(BandKind::GroupHeader)->condition, QStringLiteral("[dealer]"));
    QCOMPARE(condition->text(), QStringLiteral("[dealer]"));
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY2(m_prompts->texts().first().contains(QStringLiteral("hranatých závorkách")), qPrintable(m_prompts->texts().first()));

    // Other bands have no condition.
    click(view, onScreen(view, shown(&designer(), QStringLiteral("band"), int(BandKind::PageFooter)), QPointF(20, 4)));
    // Selecting the page footer hides the condition editor.
    QVERIFY(!condition->isVisible());

    // Saved with the template; removed again where it was added.
    action(&designer(), "save")->trigger();
    QCOMPARE(ReportFile::load(m_path).band(BandKind::GroupHeader)->condition, QStringLiteral("[dealer]"));
    // Triggering the checked action again removes the group header.
    group->trigger();
    QVERIFY(!model().report().band(BandKind::GroupHeader));
}

void TestReportDesigner::textsTheTemplateCouldNotReadAreRefused_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    // Each row types text into an editor, where the template cannot read it, and names part of the
    // message expected.
    QTest::newRow("an unknown number format") << kText << "expression" << "[cislodokla:cislo]" << "neznámý formát čísla";
    QTest::newRow("a condition without its form") << kText << "printIf" << "skupina = A" << "nemá tvar";
    QTest::newRow("a barcode's value") << kBarcode << "expression" << "[:quantity]" << "chybí jméno";
}

void TestReportDesigner::textsTheTemplateCouldNotReadAreRefused()
{
    QFETCH(int, item);
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    select(&designer(), item);
    auto *edit = designer().findChild<QLineEdit *>(editor);
    QVERIFY(edit && edit->isVisible());
    // Kept so the test can check that the editor goes back to it after the refusal.
    const QString before = edit->text();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    // Exactly one message, and it must contain the row's reason.
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY2(m_prompts->texts().first().contains(reason), qPrintable(m_prompts->texts().first()));
    // A refused text leaves the editor's earlier text, no undo step, and a file that still loads
    // as the fixture.
    QCOMPARE(edit->text(), before);
    QCOMPARE(model().undoStack()->count(), 0);
    // Saving hands in nothing of it: the file reads back.
    QVERIFY(designer().save());
    QCOMPARE(ReportFile::load(m_path), fixture());
}

void TestReportDesigner::pictureOfTheData()
{
    ReportData data = sample();
    // The data holds a 400 x 300 px dark green picture under the name "mapa".
    QImage map(400, 300, QImage::Format_RGB32);
    map.fill(Qt::darkGreen);
    data.images.insert(QStringLiteral("mapa"), map);
    designer().open(fixture(), m_path, data);
    auto *fields = designer().findChild<QListWidget *>(QStringLiteral("fields"));
    // Data pictures are listed under their own heading and as a bracketed token, like the fields.
    QVERIFY(!fields->findItems(QStringLiteral("Obrázky"), Qt::MatchExactly).isEmpty());
    const QList<QListWidgetItem *> token = fields->findItems(QStringLiteral("[mapa]"), Qt::MatchExactly);
    QCOMPARE(token.size(), 1);

    // With the page selected it comes as a new image on the detail band.
    QGraphicsView *view = canvas(&designer());
    // With the page selected, inserting a picture token makes an image item on the detail band.
    click(view, view->mapFromScene(QPointF(3, 3)));
    fields->setCurrentItem(token.first());
    designer().findChild<QPushButton *>(QStringLiteral("insertField"))->click();
    const ReportItem added = model().report().band(BandKind::Detail)->items.last();
    QCOMPARE(added.kind, ItemKind::Image);
    QCOMPARE(added.expression, QStringLiteral("[mapa]"));
    // The item only names the picture through its expression, so it stores no image bytes.
    QVERIFY(added.image.isEmpty());
    QCOMPARE(designer().model().undoStack()->count(), 1);

    // Its name in the panel; a name must stand in brackets.
    QCOMPARE(designer().findChild<QLineEdit *>(QStringLiteral("expression"))->text(), QStringLiteral("[mapa]"));
    auto *edit = designer().findChild<QLineEdit *>(QStringLiteral("expression"));
    QVERIFY(edit->isVisible());
    edit->setFocus();
    edit->selectAll();
    // A name without brackets is refused with one message, and the expression stays "[mapa]".
    QTest::keyClicks(edit, QStringLiteral("plan"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_prompts->count(), 1);
    QCOMPARE(model().item(added.id)->expression, QStringLiteral("[mapa]"));
    edit->selectAll();
    // The same name in brackets is accepted, even though the sample data has no picture of that
    // name.
    QTest::keyClicks(edit, QStringLiteral("[plan]"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(model().item(added.id)->expression, QStringLiteral("[plan]"));

    // The canvas shows the sample's picture where it has it: the map's green.
    model().undoStack()->undo();
    // After the undo the expression is "[mapa]" again, which names the sample's picture.
    QGraphicsItem *picture = shownItem(&designer(), added.id);
    QVERIFY(picture);
    const QRectF area = picture->sceneBoundingRect();
    // Renders the item's scene area at 5 px per mm into a white image, so the centre pixel shows
    // what the canvas draws there.
    QImage drawn((area.size() * 5).toSize(), QImage::Format_RGB32); // 5 px per mm
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        // Rendered with IgnoreAspectRatio so the source area fills the target image exactly and
        // its centre maps to the image centre.
        view->scene()->render(&painter, QRectF(drawn.rect()), area, Qt::IgnoreAspectRatio);
    }
    // The picture from the sample data is drawn, not a placeholder.
    QCOMPARE(drawn.pixelColor(drawn.rect().center()), QColor(Qt::darkGreen));
    // Saving writes the undone state, with the expression "[mapa]".
    action(&designer(), "save")->trigger();
    QCOMPARE(ReportFile::load(m_path).band(BandKind::Detail)->items.last().expression, QStringLiteral("[mapa]"));
}

void TestReportDesigner::saveWritesTheTemplate()
{
    QSignalSpy saved(&designer(), &ReportDesigner::saved);
    select(&designer(), kText);
    // Down moves the text from y 2 to 3, which marks the designer and its window as modified.
    QTest::keyClick(canvas(&designer()), Qt::Key_Down);
    QVERIFY(designer().isModified());
    QVERIFY(designer().isWindowModified());

    action(&designer(), "save")->trigger();
    QCOMPARE(m_prompts->count(), 0);
    QVERIFY(!designer().isModified());
    QVERIFY(!designer().isWindowModified());
    const ReportTemplate written = ReportFile::load(m_path);
    QCOMPARE(written, model().report());
    // The file holds the moved text at (20, 3), and the saved signal carries the same template
    // that was written.
    QCOMPARE(written.band(BandKind::Detail)->items.first().geometry, QRectF(20, 3, 40, 6));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().value<ReportTemplate>(), written);
    // Written in one go: nothing else is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("seznam.fr3")});

    // Undone after saving, the template differs from its file again.
    action(&designer(), "undo")->trigger();
    // The modified state compares the template with what was last saved, so undoing past the save
    // counts as a change.
    QVERIFY(designer().isModified());
}

void TestReportDesigner::saveFailureKeepsTheWindow()
{
    // The path lies in a subfolder that does not exist, so saving it fails.
    open(m_dir->filePath(QStringLiteral("chybí/seznam.fr3")));
    QSignalSpy saved(&designer(), &ReportDesigner::saved);
    select(&designer(), kText);
    QTest::keyClick(canvas(&designer()), Qt::Key_Right);

    action(&designer(), "save")->trigger();
    // One critical message with the caption "Trasovka" that names the file. The designer stays
    // open and modified, and nothing is written or signalled.
    QCOMPARE(m_prompts->count(), 1);
    QCOMPARE(m_prompts->captions(), QStringList{QStringLiteral("Trasovka")});
    QVERIFY2(m_prompts->texts().first().contains(QStringLiteral("seznam.fr3")), qPrintable(m_prompts->texts().first()));
    QCOMPARE(MessageBox::answered().first().icon, MessageBox::Critical);
    QVERIFY(designer().isVisible());
    QVERIFY(designer().isModified());
    QCOMPARE(saved.size(), 0);
    QVERIFY(!QFile::exists(m_path));

    // Asked to save on closing, it fails the same way and stays open.
    m_prompts->clear();
    // Answering Yes to the close question tries to save, which fails again. That makes two
    // messages: the question and the error.
    MessageBox::setNextAnswer(MessageBox::Yes);
    designer().close();
    QCOMPARE(m_prompts->count(), 2);
    QCOMPARE(m_prompts->texts().first(), QStringLiteral("Uložit změny šablony?"));
    QVERIFY(designer().isVisible());
    QVERIFY(designer().isModified());
}

// Each row gives the answer to the close question and whether the window closes and the file is
// written.
void TestReportDesigner::closingWithChangesAsks_data()
{
    QTest::addColumn<MessageBox::Button>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");

    QTest::newRow("yes: saved and closed") << MessageBox::Yes << true << true;
    QTest::newRow("no: closed unsaved") << MessageBox::No << true << false;
    QTest::newRow("cancel: stays open") << MessageBox::Cancel << false << false;
}

void TestReportDesigner::closingWithChangesAsks()
{
    QFETCH(MessageBox::Button, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);

    select(&designer(), kText);
    QTest::keyClick(canvas(&designer()), Qt::Key_Right);
    // The finished signal tells whether the dialog really closed, not just whether it was hidden.
    QSignalSpy finished(&designer(), &QDialog::finished);
    // The preset answer is given to the next message box instead of waiting for a user.
    MessageBox::setNextAnswer(answer);
    designer().close();

    QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Uložit změny šablony?")});
    const MessageBox::Request &asked = MessageBox::answered().first();
    // The question offers exactly Yes, No and Cancel.
    QCOMPARE(asked.buttons, MessageBox::Yes | MessageBox::No | MessageBox::Cancel);
    QCOMPARE(designer().isVisible(), !closes);
    QCOMPARE(finished.size(), closes ? 1 : 0);
    QCOMPARE(QFile::exists(m_path), written);
    // Only Yes writes a file. It holds the text moved 1 mm right by the key press, at (21, 2).
    if (written)
        QCOMPARE(ReportFile::load(m_path).band(BandKind::Detail)->items.first().geometry, QRectF(21, 2, 40, 6));
}

void TestReportDesigner::closingUnchangedAsksNothing()
{
    // A change undone leaves nothing to save.
    select(&designer(), kText);
    // The Right key and its undo together leave the template equal to what was opened.
    QTest::keyClick(canvas(&designer()), Qt::Key_Right);
    action(&designer(), "undo")->trigger();
    designer().close();
    // No message, the window closes, and no file is written.
    QCOMPARE(m_prompts->count(), 0);
    QVERIFY(!designer().isVisible());
    QVERIFY(!QFile::exists(m_path));
}

void TestReportDesigner::livePreviewFollowsTheTemplate()
{
    // Found by object name. The preview is laid out when the timer fires, not on every edit.
    auto *timer = designer().findChild<QTimer *>(QStringLiteral("livePreviewTimer"));
    auto *page = designer().findChild<QLabel *>(QStringLiteral("livePreview"));
    QVERIFY(timer && page);
    QVERIFY(page->isVisible());
    // Counts the timer's timeouts, one for each layout of the preview.
    QSignalSpy laidOut(timer, &QTimer::timeout);

    // Laid out a moment after the last edit.
    model().setBandHeight(BandKind::Detail, 11);
    // Two quick edits: the timer restarts, so the preview is laid out once after the last one.
    model().setBandHeight(BandKind::Detail, 12);
    QVERIFY(timer->isActive());
    // Waits up to five seconds for the timer to fire.
    QVERIFY(laidOut.wait(5000));
    // The page count the label shows must match a direct layout of the current template with the
    // same sample.
    const int pages = int(ReportLayout::layout(model().report(), sample()).pages.size());
    QCOMPARE(page->property("pageCount").toInt(), pages);
    QVERIFY(!page->pixmap().isNull());

    // Taller rows: more pages with the same data.
    model().setBandHeight(BandKind::Detail, 40);
    // With 40 mm detail rows the same 60 rows need more pages than with 12 mm rows.
    QVERIFY(laidOut.wait(5000));
    const int taller = int(ReportLayout::layout(model().report(), sample()).pages.size());
    QVERIFY(taller > pages);
    QCOMPARE(page->property("pageCount").toInt(), taller);

    // "Náhled" hides it.
    action(&designer(), "preview")->trigger();
    // Triggering the preview action hides the live preview label.
    QVERIFY(!page->isVisible());
}

void TestReportDesigner::shownModallyThroughTheSeam()
{
    // The callback stands in for the modal loop. It receives the dialog, works it like a user, and
    // returns its result code.
    ModalDialogs::setNextAnswer(QStringLiteral("ReportDesigner"), [](QDialog *dialog) {
        auto *d = static_cast<ReportDesigner *>(dialog);
        // If the window never appears, the callback returns Rejected, and the comparison with
        // Accepted below fails.
        if (!QTest::qWaitForWindowExposed(d))
            return int(QDialog::Rejected);
        // Two Left presses move the barcode from x 80 to 78; saving then writes modal.fr3.
        select(d, kBarcode);
        QTest::keyClick(canvas(d), Qt::Key_Left);
        QTest::keyClick(canvas(d), Qt::Key_Left);
        action(d, "save")->trigger();
        return int(QDialog::Accepted);
    });
    // A separate designer on the stack, apart from m_designer, shown only through the modal seam.
    ReportDesigner modal;
    modal.resize(1400, 950);
    const QString path = m_dir->filePath(QStringLiteral("modal.fr3"));
    modal.open(fixture(), path, sample());
    // The call returns what the callback returned, and the seam records the dialog's object name.
    QCOMPARE(ModalDialogs::exec(&modal), int(QDialog::Accepted));
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("ReportDesigner")});
    QCOMPARE(m_prompts->count(), 0);
    // The barcode is the second item of the detail band, now at x 78; no message was shown on the
    // way.
    QCOMPARE(ReportFile::load(path).band(BandKind::Detail)->items.at(1).geometry, QRectF(78, 0, 50, 10));
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
