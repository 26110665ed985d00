/*
 * Keeps a small picture of one laid-out page in step with the design model. Every model change or
 * new sample restarts a single-shot timer, and only its timeout lays the whole report out again,
 * in refresh(). m_stale records that the picture lags the model: a hidden pane leaves it set, and
 * showEvent then restarts the timer, so layouts happen only while the pane is visible. The layout
 * result stays in m_rendered, and showPage() draws just the chosen page from it, so paging and
 * resizing need no new layout. A layout that throws clears the result and shows the exception text
 * as the caption.
 */
#include "output/ui/LivePreview.h"

#include "output/ReportDesignModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace trasovka::designer {

namespace {

// Restarting the timer on every change means a burst of edits closer together than this yields one
// layout, this many milliseconds after the last of them.
constexpr int kDebounceMs = 300;

} // namespace

LivePreview::LivePreview(ReportDesignModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("livePreviewPane"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("livePreviewTimer"));
    // One timeout per quiet spell; start() on a running timer restarts the count from zero.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDebounceMs);
    connect(m_timer, &QTimer::timeout, this, &LivePreview::refresh);
    connect(&m_model, &ReportDesignModel::changed, this, &LivePreview::schedule);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Náhled s daty"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("livePreview"));
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_picture->setMinimumSize(120, 160);
    // Ignored size policy: the pixmap set on the label does not hold the pane at its size, so the
    // pane can also shrink, and showPage then draws to the new size.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_picture, 1);
    auto *navigation = new QHBoxLayout;
    m_previous = new QToolButton;
    m_previous->setObjectName(QStringLiteral("livePreviewPrevious"));
    m_previous->setArrowType(Qt::LeftArrow);
    m_next = new QToolButton;
    m_next->setObjectName(QStringLiteral("livePreviewNext"));
    m_next->setArrowType(Qt::RightArrow);
    m_caption = new QLabel;
    m_caption->setObjectName(QStringLiteral("livePreviewCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_caption, 1);
    navigation->addWidget(m_next);
    layout->addLayout(navigation);
    // A page out of range from these buttons is clamped in showPage.
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
}

void LivePreview::setSample(const ReportData &sample)
{
    m_sample = sample;
    schedule();
}

void LivePreview::schedule()
{
    // Marked stale at once, so a pane hidden before the timeout still lays out again when shown.
    m_stale = true;
    m_timer->start();
}

void LivePreview::refresh()
{
    // Stopped so that a direct call leaves no pending timeout to lay out a second time.
    m_timer->stop();
    // Hidden, it waits to be shown before laying anything out.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    try {
        m_rendered = ReportLayout::layout(m_model.report(), m_sample);
    } catch (const std::exception &e) {
        // The old result is dropped, so pageCount() reports 0 and resizeEvent finds nothing to
        // redraw.
        m_rendered = {};
        m_picture->setPixmap({});
        m_picture->setProperty("pageCount", 0);
        m_caption->setText(QString::fromUtf8(e.what()));
        emit refreshed();
        return;
    }
    m_picture->setProperty("pageCount", pageCount());
    // Keeps the page shown before the edit when it still exists, else the last one: with m_page 4
    // and a new layout of 3 pages this shows page 2; with no pages the max gives 0.
    showPage(std::min(m_page, std::max(0, pageCount() - 1)));
    emit refreshed();
}

void LivePreview::showPage(int page)
{
    // No pages, or a page of no width, would give no usable scale; the page index resets to 0 and
    // both buttons go off, while the picture is left as it was.
    if (m_rendered.pages.isEmpty() || m_rendered.pageSize.width() <= 0) {
        m_page = 0;
        m_previous->setEnabled(false);
        m_next->setEnabled(false);
        return;
    }
    m_page = std::clamp(page, 0, pageCount() - 1);
    // As wide as the pane, sharp on the screen it is on.
    const double ratio = devicePixelRatioF();
    // Room in device pixels, less a 4 px margin, never below the label's minimum size.
    const double widthPx = std::max(120, m_picture->width() - 4) * ratio;
    const double heightPx = std::max(160, m_picture->height() - 4) * ratio;
    // Page mm divided by 25.4 gives inches, so each quotient is the dpi filling that direction;
    // the smaller fits both. E.g. 416 px across a 210 mm page: 416 / 8.27 ≈ 50 dpi. At least 10
    // dpi either way.
    const double dpi = std::max(10.0, std::min(widthPx / (m_rendered.pageSize.width() / 25.4),
                                               heightPx / (m_rendered.pageSize.height() / 25.4)));
    QImage image = ReportLayout::pageImage(m_rendered, m_page, dpi);
    // The image is in device pixels; giving it the ratio makes the label show it at logical size.
    image.setDevicePixelRatio(ratio);
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_caption->setText(QStringLiteral("Stránka %1 z %2").arg(m_page + 1).arg(pageCount()));
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
}

void LivePreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a lagging picture is redone on showing, after the usual debounce.
    if (m_stale)
        m_timer->start();
}

void LivePreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Redraws from the kept layout at the new size; a stale one waits for the timer instead.
    if (!m_stale && !m_rendered.pages.isEmpty())
        showPage(m_page);
}

} // namespace trasovka::designer
