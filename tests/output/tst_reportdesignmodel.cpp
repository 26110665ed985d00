// The designer's model: every edit one undoable command, undo and redo back
// to the very templates they came from (also as the file writes them), moves
// of one item merging into one command, items kept on their band.

#include "output/ReportDesignModel.h"
#include "output/ReportFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace trasovka;

using Edit = std::function<void(ReportDesignModel &)>;
// Registering the callable as a metatype lets one data column carry a whole sequence of model
// calls for a row.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(QRectF)

namespace {

// Sets only id, kind, geometry and expression; every other field keeps its default, so expected
// templates can be built from it and compared whole.
ReportItem text(int id, const QRectF &geometry, const QString &expression)
{
    ReportItem item;
    item.id = id;
    item.kind = ItemKind::Text;
    item.geometry = geometry;
    item.expression = expression;
    return item;
}

// A list like the one the program prints: a header with a title and a rule,
// a detail band with the document and its barcode, the page number below.
ReportTemplate fixture()
{
    ReportTemplate report;
    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.height = 20;
    ReportItem title = text(1, QRectF(0, 0, 120, 8), QStringLiteral("Seznam [typ]"));
    title.font.bold = true;
    title.font.pointSize = 12;
    ReportItem rule;
    rule.id = 2;
    rule.kind = ItemKind::Line;
    // The rule has zero height and sits at y 19, one unit above the bottom of the 20 high header.
    rule.geometry = QRectF(0, 19, 190, 0);
    header.items = {title, rule};

    ReportBand detail;
    detail.kind = BandKind::Detail;
    detail.height = 10;
    ReportItem code;
    code.id = 4;
    code.kind = ItemKind::Barcode;
    code.geometry = QRectF(60, 0, 50, 10);
    code.expression = QStringLiteral("[carkod]");
    // The detail band lists item 3 before item 4, so items[0] of that band is item 3 in the tests
    // below; ids 1 to 5 are in use.
    detail.items = {text(3, QRectF(0, 2, 40, 6), QStringLiteral("[cislodokla]")), code};

    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 8;
    ReportItem page = text(5, QRectF(150, 0, 40, 8), QStringLiteral("[Page]"));
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.items = {page};
    report.bands = {header, detail, footer};
    return report;
}

QRectF geometry(const ReportDesignModel &model, int id)
{
    // An unknown id gives a null QRectF, so a missing item fails the comparison instead of
    // dereferencing null.
    const ReportItem *item = model.item(id);
    return item ? item->geometry : QRectF();
}

} // namespace

class TestReportDesignModel : public QObject {
    Q_OBJECT

private slots:
    void addMoveUndoSaveReload();
    void editsUndoneAndRedoneGiveTheSameTemplates();

    void mergedMoves_data();
    void mergedMoves();
    void noMergeAcrossASave();

    void unknownIdOrBandChangesNothing_data();
    void unknownIdOrBandChangesNothing();

    void moveKeepsTheItemOnItsBand_data();
    void moveKeepsTheItemOnItsBand();

    void addedItemsGetFreshIds();
    void bandsStayInPrintOrder();
    void setItemKeepsTheId();
    void newTemplateStartsAfresh();
};

void TestReportDesignModel::addMoveUndoSaveReload()
{
    ReportDesignModel model;
    model.setTemplate(fixture());

    // The id 0 passed in is ignored; the fixture uses ids 1 to 5, so the test expects 6.
    const int id = model.addItem(BandKind::Detail, text(0, QRectF(120, 2, 30, 5), QStringLiteral("[dealer]")));
    QCOMPARE(id, 6);
    // Moving (120,2) by (5,1) gives (125,3); the item then spans x 125 to 155 and y 3 to 8, inside
    // the 190 by 10 detail band, so nothing is clamped.
    QVERIFY(model.moveItem(id, QPointF(5, 1)));
    QCOMPARE(geometry(model, id), QRectF(125, 3, 30, 5));
    // The move does not merge into the add that created the item, so the single undo below takes
    // back only the move.
    QCOMPARE(model.undoStack()->count(), 2);

    model.undoStack()->undo();
    QCOMPARE(geometry(model, id), QRectF(120, 2, 30, 5));
    ReportTemplate expected = fixture();
    ReportItem added = text(6, QRectF(120, 2, 30, 5), QStringLiteral("[dealer]"));
    // The added item is expected after the detail band's existing items, carrying the id the model
    // gave it.
    expected.band(BandKind::Detail)->items.append(added);
    QCOMPARE(model.report(), expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("seznam.fr3"));
    // Going through a real file checks that the template the model built survives the format
    // unchanged, new id included.
    ReportFile::save(path, model.report());
    const ReportTemplate reloaded = ReportFile::load(path);
    QCOMPARE(reloaded, expected);

    // The reloaded template edits on from where the first one stood.
    ReportDesignModel again;
    again.setTemplate(reloaded);
    QVERIFY(again.moveItem(id, QPointF(5, 1)));
    // Redo reapplies the undone move on the first model, so both now hold the same template, one
    // reached by a fresh edit and one by redo.
    model.undoStack()->redo();
    QCOMPARE(again.report(), model.report());
}

void TestReportDesignModel::editsUndoneAndRedoneGiveTheSameTemplates()
{
    const ReportTemplate original = fixture();
    ReportItem picture;
    picture.kind = ItemKind::Image;
    picture.geometry = QRectF(0, 0, 20, 10);
    picture.image = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPj/HwADAgH/"
                                           "l4XhOQAAAABJRU5ErkJggg==");
    ReportItem barcode;
    barcode.kind = ItemKind::Barcode;
    barcode.geometry = QRectF(130, 2, 60, 15);
    barcode.expression = QStringLiteral("[carkod]");
    barcode.symbology = QStringLiteral("qrcode");

    // No two neighbouring edits change the same item in the same way: the move of item 4 sits
    // between the move of item 3 and its resize. Nothing merges, so the stack ends with one
    // command per edit.
    const QList<Edit> edits = {
        [](ReportDesignModel &m) { m.addItem(BandKind::Detail, text(0, QRectF(120, 1, 30, 5), QStringLiteral("[odb_psc]"))); },
        [barcode](ReportDesignModel &m) { m.addItem(BandKind::PageHeader, barcode); },
        [](ReportDesignModel &m) { m.moveItem(3, QPointF(2, 1)); },
        [](ReportDesignModel &m) { m.moveItem(4, QPointF(-10, 0)); },
        [](ReportDesignModel &m) { m.setItemGeometry(3, QRectF(0, 0, 55.5, 7.25)); },
        [](ReportDesignModel &m) {
            // Copies the current title so only the fields set below differ; setItem replaces the
            // stored item as one command.
            ReportItem title = *m.item(1);
            title.font.bold = false;
            title.font.family = QStringLiteral("DejaVu Serif");
            title.expression = QStringLiteral("Seznam [typ] – [Stred]");
            title.frame.bottom = true;
            title.frame.width = 0.5;
            title.printIf = QStringLiteral("[skupina] = 'A'");
            m.setItem(1, title);
        },
        [](ReportDesignModel &m) { m.removeItem(2); },
        [](ReportDesignModel &m) { m.setBandHeight(BandKind::Detail, 14.5); },
        [](ReportDesignModel &m) { m.addBand(BandKind::Summary, 15); },
        [picture](ReportDesignModel &m) { m.addItem(BandKind::Summary, picture); },
        [](ReportDesignModel &m) { m.removeBand(BandKind::PageHeader); },
        [](ReportDesignModel &m) { m.addBand(BandKind::GroupHeader, 8); },
        [](ReportDesignModel &m) { m.setBandCondition(BandKind::GroupHeader, QStringLiteral("[odb_posta]")); },
        [](ReportDesignModel &m) { m.addItem(BandKind::GroupHeader, text(0, QRectF(0, 0, 90, 8), QStringLiteral("[odb_posta]"))); },
        [](ReportDesignModel &m) {
            ReportPage page;
            page.size = QPageSize::A5;
            page.orientation = QPageLayout::Landscape;
            page.margins = QMarginsF(5, 7.5, 5, 12);
            m.setPage(page);
        },
    };

    ReportDesignModel model;
    model.setTemplate(original);
    // After each step both the bytes the file format writes and the template are recorded, so undo
    // is checked against both forms.
    QList<QByteArray> serialised{ReportFile::serialize(original)};
    QList<ReportTemplate> templates{original};
    for (const Edit &edit : edits) {
        edit(model);
        serialised.append(ReportFile::serialize(model.report()));
        templates.append(model.report());
        // An edit that changed nothing would push no command and shift the recorded states out of
        // step with the undo steps.
        QVERIFY2(templates.last() != templates.at(templates.size() - 2), "every edit changes the template");
    }
    QCOMPARE(model.undoStack()->count(), edits.size());

    // The spy is created after the edits, so it counts only signals sent while undoing.
    QSignalSpy changed(&model, &ReportDesignModel::changed);
    for (qsizetype i = edits.size(); i > 0; --i) {
        model.undoStack()->undo();
        // Undoing edit i must restore the state recorded just before it, as bytes and as a
        // template.
        QCOMPARE(ReportFile::serialize(model.report()), serialised.at(i - 1));
        QCOMPARE(model.report(), templates.at(i - 1));
    }
    // Each undo emits changed exactly once.
    QCOMPARE(changed.size(), edits.size());
    // setTemplate marked the starting point clean, so undoing every edit brings the stack back to
    // that clean index.
    QVERIFY(model.undoStack()->isClean());
    QCOMPARE(ReportFile::serialize(model.report()), ReportFile::serialize(original));

    // Redo walks forward through the same recorded states and ends at the bytes written after the
    // last edit.
    for (qsizetype i = 1; i <= edits.size(); ++i) {
        model.undoStack()->redo();
        QCOMPARE(model.report(), templates.at(i));
    }
    QCOMPARE(ReportFile::serialize(model.report()), serialised.last());
}

void TestReportDesignModel::mergedMoves_data()
{
    QTest::addColumn<Edit>("edits");
    QTest::addColumn<int>("commands");
    // Where item 3, at (0,2,40,6) in the fixture, must end up after the row's edits.
    QTest::addColumn<QRectF>("item3");

    // The three moves merge into one command: x 0+1+1+0.1 = 2.1, y 2+0+0+1 = 3.
    QTest::newRow("three moves of one item")
        << Edit([](ReportDesignModel &m) {
               m.moveItem(3, {1, 0});
               m.moveItem(3, {1, 0});
               m.moveItem(3, {0.1, 1});
           })
        << 1 << QRectF(2.1, 3, 40, 6);
    // A resize of the same item merges into the move before it; the rectangle given replaces the
    // geometry outright.
    QTest::newRow("a move and a resize of one item")
        << Edit([](ReportDesignModel &m) {
               m.moveItem(3, {5, 0});
               m.setItemGeometry(3, QRectF(5, 2, 45, 7));
           })
        << 1 << QRectF(5, 2, 45, 7);
    // The move of item 4 breaks the chain, so item 3's second move is a separate command: three in
    // all, item 3 at x 0+1+1 = 2.
    QTest::newRow("moves of two items in turn")
        << Edit([](ReportDesignModel &m) {
               m.moveItem(3, {1, 0});
               m.moveItem(4, {1, 0});
               m.moveItem(3, {1, 0});
           })
        << 3 << QRectF(2, 2, 40, 6);
    // Any other command in between stops the merge as well, even one on item 3's own band.
    QTest::newRow("moves with another edit between")
        << Edit([](ReportDesignModel &m) {
               m.moveItem(3, {1, 0});
               m.setBandHeight(BandKind::Detail, 12);
               m.moveItem(3, {1, 0});
           })
        << 3 << QRectF(2, 2, 40, 6);
    // When merged moves bring the item back to its start, the merged command cancels out entirely
    // and the stack stays clean.
    QTest::newRow("there and back again")
        << Edit([](ReportDesignModel &m) {
               m.moveItem(3, {3, 1});
               m.moveItem(3, {-3, -1});
           })
        << 0 << QRectF(0, 2, 40, 6);
    // Heights of the same band merge like moves; item 3 is untouched and keeps its fixture
    // geometry.
    QTest::newRow("band heights of one band")
        << Edit([](ReportDesignModel &m) {
               m.setBandHeight(BandKind::Detail, 12);
               m.setBandHeight(BandKind::Detail, 13);
               m.setBandHeight(BandKind::Detail, 14);
           })
        << 1 << QRectF(0, 2, 40, 6);
}

void TestReportDesignModel::mergedMoves()
{
    QFETCH(Edit, edits);
    QFETCH(int, commands);
    QFETCH(QRectF, item3);

    ReportDesignModel model;
    model.setTemplate(fixture());
    edits(model);
    QCOMPARE(model.undoStack()->count(), commands);
    QCOMPARE(geometry(model, 3), item3);
    // The stack is clean exactly when no command is left on it.
    QCOMPARE(model.undoStack()->isClean(), commands == 0);

    // However they merged, undoing all of them gives the template back.
    while (model.undoStack()->canUndo())
        model.undoStack()->undo();
    QCOMPARE(model.report(), fixture());
}

void TestReportDesignModel::noMergeAcrossASave()
{
    ReportDesignModel model;
    model.setTemplate(fixture());
    model.moveItem(3, {1, 0});
    // Marking clean stands for a save; the next move must start a new command, or undo could not
    // return to the saved state.
    model.undoStack()->setClean();
    model.moveItem(3, {1, 0});
    QCOMPARE(model.undoStack()->count(), 2);
    QVERIFY(!model.undoStack()->isClean());
    model.undoStack()->undo();
    QVERIFY(model.undoStack()->isClean());
    // The single undo leaves only the first move: (0,2) shifted by (1,0).
    QCOMPARE(geometry(model, 3), QRectF(1, 2, 40, 6));
}

void TestReportDesignModel::unknownIdOrBandChangesNothing_data()
{
    using Refused = std::function<bool(ReportDesignModel &)>;
    QTest::addColumn<Edit>("edit");

    // Turns a call that reports acceptance as a bool into an edit that fails the row if the model
    // accepted it.
    const auto refused = [](Refused r) {
        return Edit([r](ReportDesignModel &m) { QVERIFY(!r(m)); });
    };
    QTest::newRow("add to a missing band")
        << refused([](ReportDesignModel &m) { return m.addItem(BandKind::ReportTitle, text(0, {0, 0, 10, 5}, "x")) != 0; });
    QTest::newRow("remove an unknown item") << refused([](ReportDesignModel &m) { return m.removeItem(99); });
    QTest::newRow("move an unknown item") << refused([](ReportDesignModel &m) { return m.moveItem(99, {1, 1}); });
    QTest::newRow("resize an unknown item")
        << refused([](ReportDesignModel &m) { return m.setItemGeometry(0, {0, 0, 5, 5}); });
    QTest::newRow("change an unknown item")
        << refused([](ReportDesignModel &m) { return m.setItem(99, text(3, {0, 0, 5, 5}, "x")); });
    QTest::newRow("height of a missing band")
        << refused([](ReportDesignModel &m) { return m.setBandHeight(BandKind::Summary, 10); });
    // A height of zero is refused even though the band exists.
    QTest::newRow("no height") << refused([](ReportDesignModel &m) { return m.setBandHeight(BandKind::Detail, 0); });
    // A second band of a kind the template already has is refused.
    QTest::newRow("a second detail band") << refused([](ReportDesignModel &m) { return m.addBand(BandKind::Detail, 10); });
    QTest::newRow("remove a missing band")
        << refused([](ReportDesignModel &m) { return m.removeBand(BandKind::ColumnHeader); });
    QTest::newRow("condition of a missing group header")
        << refused([](ReportDesignModel &m) { return m.setBandCondition(BandKind::GroupHeader, QStringLiteral("[dealer]")); });
    // Only group headers take a condition; the detail band exists but is refused.
    QTest::newRow("condition of a band without groups")
        << refused([](ReportDesignModel &m) { return m.setBandCondition(BandKind::Detail, QStringLiteral("[dealer]")); });
}

void TestReportDesignModel::unknownIdOrBandChangesNothing()
{
    QFETCH(Edit, edit);
    ReportDesignModel model;
    model.setTemplate(fixture());
    // A refused edit must emit no changed signal, push no command and leave the template equal to
    // the fixture.
    QSignalSpy changed(&model, &ReportDesignModel::changed);
    edit(model);
    QCOMPARE(model.report(), fixture());
    QCOMPARE(model.undoStack()->count(), 0);
    QCOMPARE(changed.size(), 0);
}

void TestReportDesignModel::moveKeepsTheItemOnItsBand_data()
{
    QTest::addColumn<QRectF>("from");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QRectF>("to");
    QTest::addColumn<bool>("landscape");

    // The detail band is 190 mm wide (A4, 10 mm margins) and 10 mm high.
    QTest::newRow("inside") << QRectF(20, 2, 10, 5) << QPointF(3, 1) << QRectF(23, 3, 10, 5) << false;
    // 175+10 = 185 would end at 195, past 190, so x is held at 190-10 = 180.
    QTest::newRow("to the right edge") << QRectF(175, 0, 10, 5) << QPointF(10, 0) << QRectF(180, 0, 10, 5) << false;
    // Already at the edge, the whole move is absorbed: the geometry stays and no command is
    // pushed.
    QTest::newRow("at the right edge") << QRectF(180, 0, 10, 5) << QPointF(1, 0) << QRectF(180, 0, 10, 5) << false;
    QTest::newRow("past the left edge") << QRectF(2, 0, 10, 5) << QPointF(-5, 0) << QRectF(0, 0, 10, 5) << false;
    // y 3+4 = 7 would end at 12 in a 10 high band, so y is held at 10-5 = 5.
    QTest::newRow("past the bottom") << QRectF(0, 3, 10, 5) << QPointF(0, 4) << QRectF(0, 5, 10, 5) << false;
    QTest::newRow("past the top") << QRectF(0, 3, 10, 5) << QPointF(0, -4) << QRectF(0, 0, 10, 5) << false;
    // An item taller than the band cannot fit, so it stays at the top while the horizontal part of
    // the move still applies.
    QTest::newRow("taller than the band, across")
        << QRectF(0, 0, 50, 15) << QPointF(3, 1) << QRectF(3, 0, 50, 15) << false;
    // An item already hanging past the bottom (8+5 = 13) is not pulled back in by a move with no
    // vertical part.
    QTest::newRow("hanging below, moved across stays below")
        << QRectF(10, 8, 10, 5) << QPointF(-2, 0) << QRectF(8, 8, 10, 5) << false;
    // Moving up by 1 is allowed although the item still hangs below, ending at y 7.
    QTest::newRow("hanging below, moved up") << QRectF(10, 8, 10, 5) << QPointF(0, -1) << QRectF(10, 7, 10, 5) << false;
    // A line with negative height spans y 0 to 8; moving up would lift its upper end above 0, so
    // it stays put and no command is expected.
    QTest::newRow("line rising to the right, up")
        << QRectF(10, 8, 20, -8) << QPointF(0, -2) << QRectF(10, 8, 20, -8) << false;
    // Moving down by 5 would put its lower end at 13; it is held at the band's bottom, 10, with
    // its upper end at 2.
    QTest::newRow("line rising to the right, down")
        << QRectF(10, 8, 20, -8) << QPointF(0, 5) << QRectF(10, 10, 20, -8) << false;
    // Landscape A4 leaves 297-20 = 277 across; 260+20 would end at 285, so x is held at 277-5 =
    // 272.
    QTest::newRow("landscape page is wider")
        << QRectF(260, 0, 5, 5) << QPointF(20, 0) << QRectF(272, 0, 5, 5) << true;
}

void TestReportDesignModel::moveKeepsTheItemOnItsBand()
{
    QFETCH(QRectF, from);
    QFETCH(QPointF, delta);
    QFETCH(QRectF, to);
    QFETCH(bool, landscape);

    ReportTemplate report = fixture();
    if (landscape)
        report.page.orientation = QPageLayout::Landscape;
    // Replaces item 3's geometry before the model sees the template, so every row starts from its
    // own position.
    report.band(BandKind::Detail)->items[0].geometry = from;
    ReportDesignModel model;
    model.setTemplate(report);
    // moveItem reports success for a known item even when clamping leaves it where it was.
    QVERIFY(model.moveItem(3, delta));
    QCOMPARE(geometry(model, 3), to);
    // A move that ends where it started pushes no command.
    QCOMPARE(model.undoStack()->count(), from == to ? 0 : 1);
}

void TestReportDesignModel::addedItemsGetFreshIds()
{
    ReportDesignModel model;
    model.setTemplate(fixture());
    // Starts on a band neither item is on, so the checks show that item() writes the item's band
    // through the pointer.
    BandKind band = BandKind::ReportTitle;
    // The id an item comes with does not count: it could be anyone's.
    const int first = model.addItem(BandKind::PageFooter, text(1, QRectF(0, 0, 30, 5), QStringLiteral("[Date]")));
    const int second = model.addItem(BandKind::PageFooter, text(1, QRectF(40, 0, 30, 5), QStringLiteral("[datumcas]")));
    // 6 and 7 follow the fixture's highest id, 5, whatever id the items came with.
    QCOMPARE(first, 6);
    QCOMPARE(second, 7);
    QCOMPARE(model.item(first, &band)->expression, QStringLiteral("[Date]"));
    QCOMPARE(band, BandKind::PageFooter);
    QCOMPARE(model.item(1, &band)->expression, QStringLiteral("Seznam [typ]"));
    QCOMPARE(band, BandKind::PageHeader);
    const QList<ReportItem> footer = model.report().band(BandKind::PageFooter)->items;
    QCOMPARE(footer.size(), 3);
    // New items go after the footer's existing page number, in the order they were added.
    QCOMPARE(footer.at(2).id, second);
    QVERIFY(!model.item(99));
}

void TestReportDesignModel::bandsStayInPrintOrder()
{
    ReportDesignModel model;
    model.setTemplate(fixture());
    // Bands are added out of order; the expected list shows each one placed at its spot in print
    // order.
    QVERIFY(model.addBand(BandKind::Summary, 15));
    QVERIFY(model.addBand(BandKind::ReportTitle, 25));
    QVERIFY(model.addBand(BandKind::GroupHeader, 6));
    QVERIFY(model.addBand(BandKind::ColumnHeader, 8));
    QList<BandKind> kinds;
    for (const ReportBand &band : model.report().bands)
        kinds.append(band.kind);
    QCOMPARE(kinds, (QList<BandKind>{BandKind::ReportTitle, BandKind::PageHeader, BandKind::ColumnHeader,
                                     BandKind::GroupHeader, BandKind::Detail, BandKind::Summary, BandKind::PageFooter}));
    QCOMPARE(model.report().band(BandKind::ReportTitle)->height, 25.0);
    // A new band has the height given and no items.
    QVERIFY(model.report().band(BandKind::Summary)->items.isEmpty());

    // A band removed with its items comes back with them.
    QVERIFY(model.removeBand(BandKind::Detail));
    // Removing a band removes its items too, so item 3 can no longer be found.
    QVERIFY(!model.item(3));
    model.undoStack()->undo();
    QCOMPARE(model.item(4)->expression, QStringLiteral("[carkod]"));
}

void TestReportDesignModel::setItemKeepsTheId()
{
    ReportDesignModel model;
    model.setTemplate(fixture());
    // The copy gets a different id to show that setItem keeps the id given as its first argument.
    ReportItem changed = *model.item(3);
    changed.id = 42;
    changed.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    changed.font.pointSize = 14;
    QVERIFY(model.setItem(3, changed));
    QVERIFY(!model.item(42));
    QCOMPARE(model.item(3)->alignment, Qt::AlignHCenter | Qt::AlignBottom);
    QCOMPARE(model.item(3)->font.pointSize, 14.0);
    QCOMPARE(model.undoStack()->count(), 1);

    // The same item again is no edit.
    QVERIFY(model.setItem(3, *model.item(3)));
    QCOMPARE(model.undoStack()->count(), 1);
}

void TestReportDesignModel::newTemplateStartsAfresh()
{
    ReportDesignModel model;
    model.setTemplate(fixture());
    // These edits leave commands on the stack for setTemplate to drop.
    model.moveItem(3, {1, 1});
    model.removeItem(4);
    QSignalSpy changed(&model, &ReportDesignModel::changed);
    // Replacing the template is not an undoable edit: it emits changed once and leaves an empty,
    // clean stack.
    model.setTemplate(ReportTemplate::builtIn());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.report(), ReportTemplate::builtIn());
    QCOMPARE(model.undoStack()->count(), 0);
    QVERIFY(model.undoStack()->isClean());
    QVERIFY(!model.undoStack()->canUndo());
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestReportDesignModel)
#include "tst_reportdesignmodel.moc"
