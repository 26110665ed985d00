/*
 * Draws a report template as a page of stacked bands holding their items, measured in millimetres,
 * and lets the user select items and bands, move and resize items, and resize bands with the
 * mouse. DesignerScene owns one BandView per band and one ItemView per item. sync() runs on every
 * change the ReportDesignModel signals: it reuses those views by band kind and item id, then
 * placeBands() stacks them down the page. During a drag a view shows its new size or place by
 * itself; only on release does it write to the model, and it then shows what the model kept. The
 * scene holds the one selection, pushes it to every view and signals selectionChanged.
 */
#include "output/ui/DesignerScene.h"

#include "output/Barcodes.h"
#include "output/ReportDesignModel.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trasovka::designer {

namespace {

// Each band draws its caption above its own origin, and placeBands adds this height before placing
// each band.
constexpr double kCaptionMm = 4.5;  // the strip naming a band above it
constexpr double kBandGapMm = 1.5;
// Side of the square handle drawn on an item's corner or line end; an item's bounding rect grows
// by it so the handles it paints stay inside.
constexpr double kHandleMm = 1.6;
// The band's bounding rect reaches this far below its lower edge, so a press just under the edge
// still lands on the band.
constexpr double kGripMm = 1.2;     // how near a band's lower edge a press resizes it
// Text is drawn in hundredths of a millimetre: fonts take whole pixel sizes,
// and whole millimetres would round a 10 pt font to 4 mm.
constexpr double kTextScale = 100;

// Shared by the selected band's caption text, outline and grip, and by the selected item's dashed
// outline and handles.
const QColor kSelection(0x1e, 0x6f, 0xd9);

QFont mmFont(const ReportFont &f)
{
    QFont font(f.family);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setPixelSize(std::max(1, qRound(f.pointSize * 25.4 / 72.0 * kTextScale)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The clip is set in millimetres before scaling down by 100, and the box is scaled up by 100, so
// the text lands where the box is. save/restore drop the scale and clip before anything else is
// drawn.
void drawMmText(QPainter *painter, const QRectF &box, int flags, const QString &text, const QFont &font)
{
    painter->save();
    painter->setClipRect(box, Qt::IntersectClip);
    painter->scale(1 / kTextScale, 1 / kTextScale);
    painter->setFont(font);
    painter->drawText(QRectF(box.topLeft() * kTextScale, box.size() * kTextScale), flags, text);
    painter->restore();
}

// The width is at least 0.05 mm, because a zero-width QPen is cosmetic (one device pixel at any
// zoom). Flat caps end a line at its end points rather than half a pen width past them.
QPen mmPen(double width, const QColor &color = Qt::black)
{
    QPen pen(color, std::max(width, 0.05));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

double snapped(double mm)
{
    // Rounds to the nearest multiple of kGridMm. A small negative value rounds to -0.0, and adding
    // 0.0 turns that into +0.0.
    return std::round(mm / kGridMm) * kGridMm + 0.0; // + 0.0: no negative zero
}

QPointF snapped(const QPointF &mm)
{
    return {snapped(mm.x()), snapped(mm.y())};
}

// The Czech caption of each band kind; the empty string is returned only for a value outside the
// enum.
QString bandName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("Titulek sestavy");
    case BandKind::PageHeader:
        return QStringLiteral("Záhlaví stránky");
    case BandKind::ColumnHeader:
        return QStringLiteral("Záhlaví sloupců");
    case BandKind::GroupHeader:
        return QStringLiteral("Záhlaví skupiny");
    case BandKind::Detail:
        return QStringLiteral("Data");
    case BandKind::Summary:
        return QStringLiteral("Souhrn");
    case BandKind::PageFooter:
        return QStringLiteral("Zápatí stránky");
    }
    return {};
}

// --- BandView --------------------------------------------------------------

BandView::BandView(DesignerScene &scene, BandKind kind) : m_scene(scene), m_kind(kind)
{
    // Tags the graphics item as the band of this kind, so anything reading item data can tell
    // bands from report items.
    setData(DataRole, QStringLiteral("band"));
    setData(DataId, int(kind));
    setAcceptHoverEvents(true);
}

// Returns early so an unchanged size costs no geometry change or repaint. prepareGeometryChange
// must come before the fields change, because boundingRect is built from them.
void BandView::setExtent(double width, double height)
{
    if (width == m_width && height == m_height)
        return;
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    update();
}

void BandView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QRectF BandView::boundingRect() const
{
    // Spans the caption above the origin, the band itself and the grip strip below its lower edge.
    return QRectF(0, -kCaptionMm, m_width, kCaptionMm + m_height + kGripMm);
}

void BandView::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF caption(0, -kCaptionMm, m_width, kCaptionMm);
    painter->fillRect(caption, m_selected ? QColor(0xc9, 0xdc, 0xf5) : QColor(0xe4, 0xe4, 0xe4));
    ReportFont font;
    font.pointSize = 7;
    font.bold = m_selected;
    QString title = bandName(m_kind);
    // A band with a condition shows it in its caption, as in "Záhlaví skupiny: <condition>".
    if (const ReportBand *band = m_scene.model().report().band(m_kind); band && !band->condition.isEmpty())
        title += QStringLiteral(": ") + band->condition;
    // A whole height is shown with no decimals and any other with one: 12 shows "(12 mm)", 12.5
    // shows "(12.5 mm)".
    drawMmText(painter, caption.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
               title + QStringLiteral("  (%1 mm)").arg(m_height, 0, 'f', m_height == std::floor(m_height) ? 0 : 1),
               mmFont(font));

    const QRectF area(0, 0, m_width, m_height);
    // The grid the items snap to, a dot every 5 mm.
    painter->setPen(mmPen(0.25, QColor(0xc8, 0xc8, 0xc8)));
    // Dots lie strictly inside the band, starting 5 mm in; the edges are left to the frame.
    for (double y = 5; y < m_height; y += 5)
        for (double x = 5; x < m_width; x += 5)
            painter->drawPoint(QPointF(x, y));
    painter->setPen(mmPen(0.15, m_selected ? kSelection : QColor(0xa0, 0xa0, 0xa0)));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area);
    QPen grip = mmPen(0.4, m_selected ? kSelection : QColor(0x80, 0x80, 0x80));
    grip.setStyle(Qt::DashLine);
    painter->setPen(grip);
    // The dashed lower edge marks the grip that resizes the band.
    painter->drawLine(area.bottomLeft(), area.bottomRight());
}

bool BandView::onGrip(const QPointF &local) const
{
    // A strip kGripMm above and below the lower edge, across the band's width. For a 20 mm band
    // and a 1.2 mm grip, y runs from 18.8 to 21.2.
    return local.x() >= 0 && local.x() <= m_width && local.y() >= m_height - kGripMm && local.y() <= m_height + kGripMm;
}

void BandView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Other buttons are ignored so the event can pass on to whatever lies below.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Any left press selects the band; only a press on the grip starts a resize.
    m_scene.select({Selection::Band, m_kind, 0});
    m_resizing = onGrip(event->pos());
    // The press point and the starting height are kept, so each move works out the height from the
    // whole drag rather than adding up small steps.
    m_pressY = event->scenePos().y();
    m_pressHeight = m_height;
    event->accept();
}

void BandView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing)
        return;
    // New height = start + drag, snapped, and never below one grid step. placeBands restacks the
    // bands below so they follow live; the model is not touched until release.
    setExtent(m_width, std::max(kGridMm, snapped(m_pressHeight + event->scenePos().y() - m_pressY)));
    m_scene.placeBands();
}

void BandView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_resizing)
        return;
    m_resizing = false;
    // The model is told only when the height differs. The view then takes whatever height the
    // model now holds, so a value the model altered or refused shows as the model has it.
    const ReportBand *band = m_scene.model().report().band(m_kind);
    if (band && band->height != m_height)
        m_scene.model().setBandHeight(m_kind, m_height);
    // Whatever the model kept is what shows.
    if (const ReportBand *now = m_scene.model().report().band(m_kind))
        setExtent(m_width, now->height);
    m_scene.placeBands();
}

void BandView::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(onGrip(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

// --- ItemView --------------------------------------------------------------

ItemView::ItemView(DesignerScene &scene, const ReportItem &item) : m_scene(scene)
{
    setData(DataRole, QStringLiteral("item"));
    setAcceptHoverEvents(true);
    setItem(item);
}

void ItemView::setItem(const ReportItem &item)
{
    // The image bytes are decoded again only when they changed or nothing has been decoded yet, so
    // repeated syncs do not decode them again.
    if (item.image != m_item.image || m_picture.isNull())
        m_picture = item.image.isEmpty() ? QImage() : QImage::fromData(item.image);
    m_item = item;
    setData(DataId, item.id);
    // A setItem during a drag ends that drag, so a later move or release is ignored.
    m_dragging = false;
    show(item.geometry);
}

void ItemView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // prepareGeometryChange is needed here because shape() adds the handles only while the item is
    // selected.
    prepareGeometryChange();
    m_selected = selected;
    update();
}

void ItemView::show(const QRectF &geometry)
{
    // Shows a geometry without touching the model; setPos places the item within its parent band,
    // and m_shown's size drives localRect.
    if (geometry != m_shown)
        prepareGeometryChange();
    m_shown = geometry;
    setPos(geometry.topLeft());
    update();
}

QRectF ItemView::localRect() const
{
    // Normalized because a line's geometry can have a negative width or height.
    return QRectF(QPointF(0, 0), m_shown.size()).normalized();
}

QList<QPointF> ItemView::handles() const
{
    // A line has its two ends (0 start, 1 end); any other kind has its corners in the order
    // top-left, top-right, bottom-left, bottom-right. mouseMoveEvent's switch and the hover
    // cursors rely on this order.
    const double w = m_shown.width();
    const double h = m_shown.height();
    if (m_item.kind == ItemKind::Line)
        return {QPointF(0, 0), QPointF(w, h)};
    return {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h)};
}

int ItemView::handleAt(const QPointF &local) const
{
    if (!m_selected)
        return -1;
    const QList<QPointF> points = handles();
    // Searched from the last handle, so where handles overlap on a tiny item the later one wins:
    // on a zero-size item all four overlap, and 3 (bottom-right) is picked.
    for (int i = int(points.size()) - 1; i >= 0; --i) {
        const QRectF box(points.at(i) - QPointF(kHandleMm / 2, kHandleMm / 2), QSizeF(kHandleMm, kHandleMm));
        if (box.contains(local))
            return i;
    }
    return -1;
}

QRectF ItemView::boundingRect() const
{
    return localRect().adjusted(-kHandleMm, -kHandleMm, kHandleMm, kHandleMm);
}

QPainterPath ItemView::shape() const
{
    QPainterPath path;
    // Hit area: a line gets a stroke at least 1.5 mm wide so a thin line can still be clicked, and
    // a flat rectangle is padded to 1 mm.
    if (m_item.kind == ItemKind::Line) {
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(m_shown.width(), m_shown.height());
        QPainterPathStroker stroker;
        stroker.setWidth(std::max(1.5, m_item.lineWidth));
        path = stroker.createStroke(line);
    } else {
        // Something to take hold of even when the item is flat.
        const QRectF r = localRect();
        path.addRect(r.adjusted(0, 0, r.width() < 1 ? 1 : 0, r.height() < 1 ? 1 : 0));
    }
    // Handles stick out past the item, so they are added to the shape for presses on them to reach
    // the item. WindingFill keeps the overlapping rect and handle areas filled, where odd-even
    // filling would cancel them out.
    if (m_selected) {
        for (const QPointF &p : handles())
            path.addRect(QRectF(p - QPointF(kHandleMm / 2, kHandleMm / 2), QSizeF(kHandleMm, kHandleMm)));
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}

void ItemView::paintText(QPainter *painter, const QRectF &box, const QString &text, const ReportFont &font,
                         Qt::Alignment alignment, bool wrap) const
{
    int flags = int(alignment);
    if (wrap)
        flags |= Qt::TextWordWrap;
    drawMmText(painter, box, flags, text, mmFont(font));
}

void ItemView::paintBarcode(QPainter *painter, const QRectF &box)
{
    const QString value = m_scene.sampleValue(m_item.expression);
    // The readable line takes a line of the item's font under the bars, as printed.
    const bool text = m_item.barcodeText;
    // One line of the font at 1.2 × its point size, in mm, capped at the box height: 10 pt gives
    // 4.23 mm.
    const double textHeight = text ? std::min(box.height(), m_item.font.pointSize * 1.2 * 25.4 / 72.0) : 0;
    const QRectF barsBox(box.x(), box.y(), box.width(), box.height() - textHeight);
    // The bars are computed again only when the symbology, the value or the bar box size changes.
    const QString key = m_item.symbology + QLatin1Char('\n') + value + QLatin1Char('\n')
                        + QString::number(barsBox.width()) + QLatin1Char('x') + QString::number(barsBox.height());
    if (key != m_barsKey) {
        m_barsKey = key;
        m_bars = Barcodes::bars(m_item.symbology, value, barsBox);
    }
    if (!m_bars) {
        // Not encodable as it stands: say so where the bars would be.
        painter->fillRect(box, QBrush(QColor(0xb0, 0xb0, 0xb0), Qt::BDiagPattern));
        ReportFont font;
        font.pointSize = 7;
        paintText(painter, box, QStringLiteral("Čárový kód %1").arg(m_item.symbology), font, Qt::AlignCenter, true);
        return;
    }
    painter->save();
    // Antialiasing is off so bar edges come out sharp rather than blended.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF &bar : *m_bars)
        painter->fillRect(bar, Qt::black);
    painter->restore();
    if (text)
        paintText(painter, QRectF(box.x(), barsBox.bottom(), box.width(), textHeight), value, m_item.font,
                  Qt::AlignCenter, false);
}

void ItemView::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF box = localRect();
    painter->setBrush(Qt::NoBrush);
    switch (m_item.kind) {
    case ItemKind::Text: {
        QPen outline = mmPen(0.1, QColor(0xb0, 0xb0, 0xb0));
        outline.setStyle(Qt::DotLine);
        painter->setPen(outline);
        painter->drawRect(box);
        painter->setPen(Qt::black);
        // An empty expression shows a grey placeholder word instead.
        if (m_item.expression.isEmpty()) {
            painter->setPen(Qt::gray);
            paintText(painter, box, QStringLiteral("Text"), m_item.font, m_item.alignment, false);
        } else {
            paintText(painter, box, m_item.expression, m_item.font, m_item.alignment, m_item.wordWrap);
        }
        break;
    }
    case ItemKind::Line:
        painter->setPen(mmPen(m_item.lineWidth));
        // Drawn with m_shown's signed size rather than localRect, so the line keeps its direction
        // when its width or height is negative.
        painter->drawLine(QPointF(0, 0), QPointF(m_shown.width(), m_shown.height()));
        break;
    case ItemKind::Rectangle:
        painter->setPen(mmPen(m_item.lineWidth));
        painter->drawRect(box);
        break;
    case ItemKind::Image: {
        // A picture of the data shows as the sample has it, if it has it.
        const bool fromData = !m_item.expression.trimmed().isEmpty();
        const QImage picture = fromData ? m_scene.sampleImage(m_item.expression) : m_picture;
        if (picture.isNull()) {
            painter->fillRect(box, QBrush(QColor(0xb0, 0xb0, 0xb0), Qt::DiagCrossPattern));
            ReportFont font;
            font.pointSize = 7;
            paintText(painter, box, fromData ? QStringLiteral("Obrázek ") + m_item.expression : QStringLiteral("Obrázek"),
                      font, Qt::AlignCenter, true);
        } else {
            // Scaled to fit the box keeping its aspect ratio, then centred: a 200×100 picture in a
            // 40×40 box becomes 40×20, 10 mm down from the box's top.
            QSizeF size = picture.size();
            size.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter->drawImage(target, picture);
        }
        break;
    }
    case ItemKind::Barcode:
        paintBarcode(painter, box);
        break;
    }

    // Frame sides are drawn after the content so they sit on top of it; lines get no frame.
    if (m_item.kind != ItemKind::Line && m_item.frame.any()) {
        painter->setPen(mmPen(m_item.frame.width));
        if (m_item.frame.left)
            painter->drawLine(box.topLeft(), box.bottomLeft());
        if (m_item.frame.top)
            painter->drawLine(box.topLeft(), box.topRight());
        if (m_item.frame.right)
            painter->drawLine(box.topRight(), box.bottomRight());
        if (m_item.frame.bottom)
            painter->drawLine(box.bottomLeft(), box.bottomRight());
    }

    if (m_selected) {
        QPen dashed = mmPen(0.2, kSelection);
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        if (m_item.kind != ItemKind::Line)
            painter->drawRect(box);
        painter->setPen(Qt::NoPen);
        for (const QPointF &p : handles())
            painter->fillRect(QRectF(p - QPointF(kHandleMm / 2, kHandleMm / 2), QSizeF(kHandleMm, kHandleMm)),
                              kSelection);
    }
}

void ItemView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Handles are taken hold of only on an item already selected: the first
    // press on an item selects and moves it.
    m_handle = handleAt(event->pos());
    // Every item view is parented to a BandView in sync(), which this cast relies on.
    const auto *band = static_cast<BandView *>(parentItem());
    m_scene.select({Selection::Item, band->kind(), m_item.id});
    m_dragging = true;
    // The press point is kept so each move adds the whole drag to the model's geometry, not to the
    // last shown one.
    m_pressPos = event->scenePos();
    event->accept();
}

void ItemView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF delta = event->scenePos() - m_pressPos;
    QRectF g = m_item.geometry;
    if (m_handle < 0) {
        // The top-left corner is snapped and the whole rect moved with it, so its size is kept.
        show(g.translated(snapped(g.topLeft() + delta) - g.topLeft()));
        return;
    }
    if (m_item.kind == ItemKind::Line) {
        // A line runs from its geometry's top left to its bottom right.
        if (m_handle == 0)
            g.setTopLeft(snapped(g.topLeft() + delta));
        else
            g.setBottomRight(snapped(g.bottomRight() + delta));
        show(g);
        return;
    }
    switch (m_handle) {
    case 0:
        g.setTopLeft(snapped(g.topLeft() + delta));
        break;
    case 1:
        g.setTopRight(snapped(g.topRight() + delta));
        break;
    case 2:
        g.setBottomLeft(snapped(g.bottomLeft() + delta));
        break;
    default:
        g.setBottomRight(snapped(g.bottomRight() + delta));
        break;
    }
    // Dragging a corner past the opposite one flips the rect, and normalizing straightens it. A
    // rect smaller than one grid step either way is not shown, so the last shape that fit stays on
    // screen.
    g = g.normalized();
    if (g.width() >= kGridMm && g.height() >= kGridMm)
        show(g);
}

void ItemView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_dragging)
        return;
    m_dragging = false;
    const QRectF original = m_item.geometry;
    const QRectF shown = m_shown;
    // A move goes to the model as an offset and a resize as the whole geometry. Nothing is written
    // when the shape ended where it began.
    if (shown != original) {
        if (m_handle < 0)
            m_scene.model().moveItem(m_item.id, shown.topLeft() - original.topLeft());
        else
            m_scene.model().setItemGeometry(m_item.id, shown);
    }
    // The model may have kept the item on its band, or changed nothing.
    show(m_item.geometry);
}

void ItemView::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const int handle = handleAt(event->pos());
    if (handle < 0)
        setCursor(m_selected ? Qt::SizeAllCursor : Qt::ArrowCursor);
    else if (m_item.kind == ItemKind::Line)
        setCursor(Qt::CrossCursor);
    else
        setCursor(handle == 0 || handle == 3 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
}

// --- DesignerScene ---------------------------------------------------------

DesignerScene::DesignerScene(ReportDesignModel &model, QObject *parent) : QGraphicsScene(parent), m_model(model)
{
    // The sheet lies behind everything and takes no mouse buttons, so a press on blank page
    // reaches DesignerScene::mousePressEvent unaccepted.
    m_page = addRect(QRectF(), QPen(QColor(0x90, 0x90, 0x90), 0), Qt::white);
    m_page->setZValue(-1);
    m_page->setAcceptedMouseButtons(Qt::NoButton);
    // Every model change rebuilds the views from the model.
    connect(&m_model, &ReportDesignModel::changed, this, &DesignerScene::sync);
    sync();
}

QString DesignerScene::sampleValue(const QString &expression) const
{
    // A lone [field] gives the first sample row's value for that field; plain text with no bracket
    // is used as it stands. Anything else, or an empty field value, falls back to a digit string
    // so a barcode still has something to draw. "[a]" with sample "12" gives "12", "abc" gives
    // "abc", "[a] b" gives the digits.
    static const QRegularExpression field(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*$"));
    const QRegularExpressionMatch match = field.match(expression);
    if (match.hasMatch()) {
        const QString value = m_sample.rows.isEmpty() ? QString() : m_sample.value(0, match.captured(1));
        if (!value.isEmpty())
            return value;
    } else if (!expression.trimmed().isEmpty() && !expression.contains(QLatin1Char('['))) {
        return expression;
    }
    return QStringLiteral("0123456789");
}

QImage DesignerScene::sampleImage(const QString &expression) const
{
    static const QRegularExpression name(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*$"));
    const QRegularExpressionMatch match = name.match(expression);
    // Only a lone [name] is looked up, with the name trimmed; anything else gives a null image,
    // which the painter shows as a hatched placeholder.
    return match.hasMatch() ? m_sample.image(match.captured(1).trimmed()) : QImage();
}

void DesignerScene::sync()
{
    const ReportTemplate &report = m_model.report();
    const QSizeF page = report.page.sizeMm();
    // Bands span the page width less the left and right margins.
    const double width = page.width() - report.page.margins.left() - report.page.margins.right();

    QList<BandView *> bands;
    QSet<int> present;
    for (const ReportBand &band : report.bands) {
        BandView *view = nullptr;
        // Views found here are taken out of m_bands, so whatever is still there after the loop
        // belongs to a band that has gone.
        for (BandView *b : std::as_const(m_bands)) {
            if (b->kind() == band.kind)
                view = b;
        }
        if (view) {
            m_bands.removeOne(view);
        } else {
            view = new BandView(*this, band.kind);
            addItem(view);
        }
        view->setExtent(width, band.height);
        view->update(); // its caption shows the group's condition
        bands.append(view);
        for (qsizetype i = 0; i < band.items.size(); ++i) {
            const ReportItem &item = band.items.at(i);
            ItemView *itemView = m_items.value(item.id);
            if (!itemView) {
                itemView = new ItemView(*this, item);
                // Parenting makes the item's position relative to its band.
                itemView->setParentItem(view);
                m_items.insert(item.id, itemView);
            } else {
                if (itemView->parentItem() != view)
                    itemView->setParentItem(view);
                itemView->setItem(item);
            }
            // Items later in a band's list are stacked above earlier ones.
            itemView->setZValue(double(i));
            present.insert(item.id);
        }
    }
    // Gone from the template: items first, then the bands that held them.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        if (mouseGrabberItem() == it.value())
            it.value()->ungrabMouse();
        delete it.value();
        it = m_items.erase(it);
    }
    for (BandView *stale : std::as_const(m_bands)) {
        if (mouseGrabberItem() == stale)
            stale->ungrabMouse();
        delete stale;
    }
    m_bands = bands;
    placeBands();

    // A selection whose item or band has gone falls back to what held it.
    Selection selection = m_selection;
    // A selected item that moved to another band takes that band; an item that has gone falls back
    // to its band; a band that has gone clears the selection to the page.
    if (selection.what == Selection::Item) {
        BandKind band;
        if (m_model.item(selection.item, &band))
            selection.band = band;
        else
            selection = {Selection::Band, selection.band, 0};
    }
    if (selection.what == Selection::Band && !report.band(selection.band))
        selection = {};
    // select() would return early for an unchanged selection, so the new views are marked directly
    // here.
    if (selection == m_selection) {
        // New views show the selection too.
        for (BandView *b : std::as_const(m_bands))
            b->setSelected(m_selection.what == Selection::Band && b->kind() == m_selection.band);
        for (ItemView *i : std::as_const(m_items))
            i->setSelected(m_selection.what == Selection::Item && i->id() == m_selection.item);
    } else {
        select(selection);
    }
}

void DesignerScene::placeBands()
{
    const ReportTemplate &report = m_model.report();
    // Bands stack from the top margin: each takes a caption above it and a gap below. With a 10 mm
    // margin the first band starts at 14.5; if it is 20 mm high the next caption begins at 36 and
    // that band at 40.5.
    double y = report.page.margins.top();
    for (BandView *band : std::as_const(m_bands)) {
        y += kCaptionMm;
        band->setPos(report.page.margins.left(), y);
        y += band->shownHeight() + kBandGapMm;
    }
    const QSizeF page = report.page.sizeMm();
    // The sheet grows past the page's height when the bands need more, keeping the bottom margin
    // below the last band.
    const QRectF sheet(0, 0, page.width(), std::max(page.height(), y + report.page.margins.bottom()));
    m_page->setRect(sheet);
    // An 8 mm border of empty scene around the sheet.
    setSceneRect(sheet.adjusted(-8, -8, 8, 8));
}

void DesignerScene::select(const Selection &selection)
{
    // An unchanged selection emits no signal.
    if (selection == m_selection)
        return;
    m_selection = selection;
    for (BandView *b : std::as_const(m_bands))
        b->setSelected(selection.what == Selection::Band && b->kind() == selection.band);
    for (ItemView *i : std::as_const(m_items))
        i->setSelected(selection.what == Selection::Item && i->id() == selection.item);
    emit selectionChanged();
}

std::optional<BandKind> DesignerScene::currentBand() const
{
    const ReportTemplate &report = m_model.report();
    // The selected band, or the selected item's band, while it exists; otherwise the detail band,
    // then the first band, and no band when the template has none.
    if (m_selection.what != Selection::Page && report.band(m_selection.band))
        return m_selection.band;
    if (report.band(BandKind::Detail))
        return BandKind::Detail;
    if (!report.bands.isEmpty())
        return report.bands.first().kind;
    return std::nullopt;
}

bool DesignerScene::nudge(const QPointF &deltaMm)
{
    if (m_selection.what != Selection::Item)
        return false;
    // Only a selected item can be nudged; the result is whatever the model's move returns.
    return m_model.moveItem(m_selection.item, deltaMm);
}

bool DesignerScene::removeSelected()
{
    if (m_selection.what != Selection::Item)
        return false;
    return m_model.removeItem(m_selection.item);
}

void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class offers the press to the items first, so an unaccepted left press means no
    // band or item took it.
    QGraphicsScene::mousePressEvent(event);
    // Outside every band: the page itself is selected.
    if (!event->isAccepted() && event->button() == Qt::LeftButton)
        select({});
}

} // namespace trasovka::designer
