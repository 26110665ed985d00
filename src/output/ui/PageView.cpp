/*
 * Draws every page of a laid-out report one under another in a scroll area, with page sizes and
 * positions in pixels worked out from the zoom and the screen's logical dpi each time they are
 * needed. Page pictures are drawn on demand in pageImage() and held in a least-recently-used
 * Cache, which is cleared whenever the zoom or the report changes, since a picture is valid at one
 * scale only. The scroll ranges come from the page count and page size. A user scroll picks the
 * current page, but scrollTo() suppresses that because its callers have set it already. In fit
 * mode each resize recomputes the zoom; any explicit zoom leaves that mode.
 */
#include "output/ui/PageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trasovka {

namespace {

constexpr int kGap = 12;                       // px between the pages and around them
// 96 << 20 bytes is 96 MiB; a page of about 1000 × 1400 RGB32 pixels takes some 5.6 MB, so roughly
// seventeen such pictures fit.
constexpr qint64 kCacheBudget = 96ll << 20;     // bytes of page pictures kept
// Each Ctrl+wheel event multiplies or divides the zoom by this.
constexpr double kWheelStep = 1.25;

const QColor kDesk(0x80, 0x80, 0x80);
const QColor kPageEdge(0x50, 0x50, 0x50);
const QColor kShadow(0, 0, 0, 70);
// Painted with multiplication, so the text under a hit stays black.
const QColor kHit(255, 232, 0);
const QColor kCurrentHit(255, 160, 0);

} // namespace

QImage PageView::Cache::take(int page)
{
    // A hit moves the page to the end of m_order, the most recently used; a miss gives a null
    // image, which pageImage takes as the signal to draw.
    const auto it = m_images.constFind(page);
    if (it == m_images.constEnd())
        return {};
    m_order.removeOne(page);
    m_order.append(page);
    return *it;
}

void PageView::Cache::put(int page, const QImage &image)
{
    // Replacing a page first takes back its old bytes and its place in the order, so neither
    // counts twice.
    if (m_images.contains(page)) {
        m_used -= m_images.value(page).sizeInBytes();
        m_order.removeOne(page);
    }
    m_images.insert(page, image);
    m_order.append(page);
    m_used += image.sizeInBytes();
    // Evicts from the least recently used end until within budget, but stops at one entry, so the
    // page just put survives even if it alone is over budget.
    while (m_used > m_budget && m_order.size() > 1)
        m_used -= m_images.take(m_order.takeFirst()).sizeInBytes();
}

void PageView::Cache::clear()
{
    m_images.clear();
    m_order.clear();
    m_used = 0;
}

PageView::PageView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_cache(kCacheBudget)
{
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so that fitting the page does not change the width it fits into.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills every exposed pixel with the desk or a page itself, so Qt need not clear
    // the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

void PageView::setReport(const RenderedReport *report)
{
    m_report = report;
    // Pictures and hits belong to the old report.
    m_cache.clear();
    m_hits.clear();
    m_currentHit = -1;
    // The current page survives when the new report still has it, otherwise it drops to the last
    // page, or 0 when there are none.
    const int page = std::clamp(m_current, 0, std::max(0, pageCount() - 1));
    setCurrent(page);
    if (m_fit)
        fitPage(); // the page may have changed its size
    // Ranges must match the new page count before the scroll to the page, or setValue would be
    // clamped to the old range.
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

int PageView::pageCount() const
{
    return m_report ? int(m_report->pages.size()) : 0;
}

double PageView::pixelsPerMm() const
{
    // Zoom 1.0 is real size at the screen's logical dpi: at 96 dpi, 96 / 25.4 ≈ 3.78 px per mm.
    return m_zoom * viewport()->logicalDpiY() / 25.4;
}

// ppm 0: the zoom fitting the whole page into the viewport.
double PageView::zoomForPixelsPerMm(double ppm) const
{
    if (ppm <= 0) {
        // Without a report, or with an empty page size, an A4 portrait page is assumed.
        const QSizeF page = m_report && !m_report->pageSize.isEmpty() ? m_report->pageSize : QSizeF(210, 297);
        const QSize room = maximumViewportSize() - QSize(2 * kGap, 2 * kGap);
        // The smaller scale fits both directions; e.g. room 600 × 800 for A4: min(600/210,
        // 800/297) = min(2.86, 2.69) = 2.69 px per mm.
        ppm = std::min(room.width() / page.width(), room.height() / page.height());
    }
    // Inverts pixelsPerMm(): 2.69 × 25.4 / 96 ≈ 0.71 at 96 dpi, then kept within the zoom limits.
    return std::clamp(ppm * 25.4 / viewport()->logicalDpiY(), kMinZoom, kMaxZoom);
}

QSize PageView::pageSizePx() const
{
    const QSizeF page = m_report && !m_report->pageSize.isEmpty() ? m_report->pageSize : QSizeF(210, 297);
    const double ppm = pixelsPerMm();
    // Down, so that a fitted page never needs a scroll bar for its last pixel.
    return QSize(std::max(1, int(std::floor(page.width() * ppm + 1e-6))),
                 std::max(1, int(std::floor(page.height() * ppm + 1e-6))));
}

int PageView::pageStride() const
{
    return pageSizePx().height() + kGap;
}

int PageView::pageTop(int page) const
{
    // One gap above the first page and one between each pair.
    return kGap + page * pageStride();
}

int PageView::pageLeft() const
{
    const int width = pageSizePx().width();
    const int room = viewport()->width();
    // A page that fits with its gaps is centred and does not move sideways; a wider one starts one
    // gap in and follows the horizontal bar.
    if (width + 2 * kGap <= room)
        return (room - width) / 2;
    return kGap - horizontalScrollBar()->value();
}

int PageView::pageAt(int contentY) const
{
    if (pageCount() == 0)
        return 0;
    // pageTop(p) - kGap is p × stride, so integer division gives the page whose stride holds
    // contentY, the gap above it included; positions past the end clamp to the last page.
    return std::clamp(contentY / pageStride(), 0, pageCount() - 1);
}

void PageView::setZoom(double zoom)
{
    // An explicit zoom leaves fit mode, so later resizes keep it.
    m_fit = false;
    applyZoom(zoom);
}

void PageView::fitPage()
{
    m_fit = true;
    applyZoom(zoomForPixelsPerMm(0));
}

void PageView::applyZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // An unchanged zoom does nothing; this also keeps resizeEvent and fitPage from redrawing when
    // the fit is already right.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // The current page stays where it is on the screen, scaled.
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    // How far the view's top lies into the current page's stride, as a fraction, so the same place
    // can be restored at the new scale.
    const double into = double(vertical->value() - (pageTop(m_current) - kGap)) / pageStride();
    const int oldWidth = pageSizePx().width() + 2 * kGap;
    // The horizontal centre of the view as a fraction of the old content width.
    const double across = oldWidth > 0 ? (horizontal->value() + viewport()->width() / 2.0) / oldWidth : 0.5;

    m_zoom = zoom;
    m_cache.clear();
    // Ranges first, so the values set below are not clamped to the old content size.
    updateScrollBars();
    // Through scrollTo, so scrollContentsBy does not replace the current page with its own guess.
    scrollTo(pageTop(m_current) - kGap + int(std::lround(into * pageStride())));
    horizontal->setValue(int(std::lround(across * (pageSizePx().width() + 2 * kGap) - viewport()->width() / 2.0)));
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void PageView::updateScrollBars()
{
    const QSize page = pageSizePx();
    const QSize room = viewport()->size();
    const int height = kGap + pageCount() * (page.height() + kGap);
    const int width = page.width() + 2 * kGap;
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, height - room.height()));
    vertical->setPageStep(room.height());
    // A line step is a twentieth of a page, at least 20 px.
    vertical->setSingleStep(std::max(20, page.height() / 20));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - room.width()));
    horizontal->setPageStep(room.width());
    horizontal->setSingleStep(std::max(20, page.width() / 20));
}

void PageView::scrollTo(int value)
{
    // scrollContentsBy runs from within setValue and reads the flag; an unchanged value scrolls
    // nothing.
    m_scrolling = true;
    verticalScrollBar()->setValue(value);
    m_scrolling = false;
}

void PageView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

void PageView::setCurrentPage(int page)
{
    // With no pages there is nothing to scroll to and the current page stays as it is.
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    setCurrent(page);
    // The gap above the page sits at the top of the view.
    scrollTo(pageTop(page) - kGap);
}

void PageView::setHits(const QList<Hit> &hits, int current)
{
    m_hits = hits;
    m_currentHit = current;
    viewport()->update();
}

void PageView::showHit(int index)
{
    if (index < 0 || index >= m_hits.size())
        return;
    m_currentHit = index;
    const Hit &hit = m_hits.at(index);
    const double ppm = pixelsPerMm();
    // The hit's extent in content pixels, rounded outward so the whole mark counts.
    const int top = pageTop(hit.page) + int(std::floor(hit.rect.top() * ppm));
    const int bottom = pageTop(hit.page) + int(std::ceil(hit.rect.bottom() * ppm));
    const int shown = verticalScrollBar()->value();
    const int room = viewport()->height();
    // Only a hit not wholly in view scrolls, and then the top of its page comes up first.
    if (top < shown || bottom > shown + room) {
        int value = pageTop(hit.page) - kGap;
        if (bottom > value + room - kGap) // a long page at a high zoom: the hit in the middle
            value = (top + bottom) / 2 - room / 2;
        scrollTo(value);
    }
    // Across, measured from the page's left edge, which starts one gap into the content when the
    // page is wider than the view.
    const int left = kGap + int(std::floor(hit.rect.left() * ppm));
    const int right = kGap + int(std::ceil(hit.rect.right() * ppm));
    QScrollBar *horizontal = horizontalScrollBar();
    // Only when the content scrolls sideways at all; a centred page never needs it.
    if (horizontal->maximum() > 0
        && (left < horizontal->value() || right > horizontal->value() + viewport()->width()))
        horizontal->setValue(left - kGap);
    // The current page follows the hit without a further scroll to its top.
    setCurrent(hit.page);
    viewport()->update();
}

QImage PageView::pageImage(int page)
{
    QImage image = m_cache.take(page);
    if (!image.isNull())
        return image;
    const QSize size = pageSizePx();
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels, so the page is sharp on high-density screens, while painting
    // uses logical coordinates through the ratio.
    image = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Point sizes on the picture come out at the page's scale.
    const int dotsPerMetre = int(std::lround(pixelsPerMm() * ratio * 1000));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // RGB32 has no alpha; the white fill is the paper.
    image.fill(Qt::white);
    {
        // Scoped so the painter has finished before the image goes into the cache.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        ReportLayout::paintPage(painter, *m_report, page, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    m_cache.put(page, image);
    return image;
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Only the exposed rectangle is filled, which the opaque-paint attribute relies on.
    painter.fillRect(event->rect(), kDesk);
    if (pageCount() == 0)
        return;

    const QSize size = pageSizePx();
    const double ppm = pixelsPerMm();
    const int shown = verticalScrollBar()->value();
    const int left = pageLeft();
    // Pages from the one under the top edge to the one under the bottom edge; pageAt clamps both
    // ends.
    const int last = pageAt(shown + viewport()->height());
    for (int page = pageAt(shown); page <= last; ++page) {
        const QRect rect(QPoint(left, pageTop(page) - shown), size);
        // Grown by the edge line at top left and the 3 px shadow at bottom right, so a repaint of
        // just the shadow still redraws that page.
        if (!rect.adjusted(-1, -1, 3, 3).intersects(event->rect()))
            continue;
        painter.fillRect(rect.translated(3, 3), kShadow);
        painter.drawImage(rect.topLeft(), pageImage(page));
        painter.setPen(kPageEdge);
        painter.setBrush(Qt::NoBrush);
        // The edge lies one pixel outside the top and left of the picture.
        painter.drawRect(rect.adjusted(-1, -1, 0, 0));

        // m_hits is in page order, so a binary search finds this page's first hit; a page without
        // hits skips the overlay.
        const auto first = std::lower_bound(m_hits.cbegin(), m_hits.cend(), page,
                                            [](const Hit &hit, int p) { return hit.page < p; });
        if (first == m_hits.cend() || first->page != page)
            continue;
        painter.save();
        // Clipped so a mark reaching past the page does not tint the desk.
        painter.setClipRect(rect);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (auto it = first; it != m_hits.cend() && it->page == page; ++it) {
            const QRectF mark(rect.left() + it->rect.left() * ppm, rect.top() + it->rect.top() * ppm,
                              it->rect.width() * ppm, it->rect.height() * ppm);
            // A hit's index in the whole list decides whether it is the current one.
            painter.fillRect(mark, int(it - m_hits.cbegin()) == m_currentHit ? kCurrentHit : kHit);
        }
        painter.restore();
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // In fit mode a resize may change the zoom, and applyZoom then also sets the scroll ranges.
    if (m_fit) {
        const double fitted = zoomForPixelsPerMm(0);
        if (!qFuzzyCompare(fitted, m_zoom)) {
            applyZoom(fitted);
            return;
        }
    }
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    // A scroll the user made picks as current the page a third of the way down the view.
    if (!m_scrolling)
        setCurrent(pageAt(verticalScrollBar()->value() + viewport()->height() / 3));
}

void PageView::wheelEvent(QWheelEvent *event)
{
    // Ctrl+wheel zooms one step per event whatever the delta's size, leaving fit mode; the event
    // is taken so it does not also scroll, and a purely horizontal wheel changes nothing.
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y();
        if (steps != 0)
            setZoom(steps > 0 ? m_zoom * kWheelStep : m_zoom / kWheelStep);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace trasovka
