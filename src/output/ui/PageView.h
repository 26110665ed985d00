#pragma once
// The pages of a prepared report one under another on a grey desk. A page is
// drawn only when it comes into view and is then kept, at the zoom it was
// drawn for, in a cache of bounded size: a long list at a high zoom would not
// fit in memory as pictures. Search hits are painted over the pictures, so
// moving from hit to hit costs no drawing of pages.

#include "output/ReportLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>

namespace trasovka {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Hit {
        int page = 0;
        QRectF rect; // mm on the page
    };

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 4.0;

    explicit PageView(QWidget *parent = nullptr);

    // The report must live as long as it is shown; a new layout is set again.
    void setReport(const RenderedReport *report);

    double zoom() const { return m_zoom; }
    // Leaves the fitting of the whole page.
    void setZoom(double zoom);
    // The whole page in view, kept so while the window changes its size.
    void fitPage();
    bool fitsPage() const { return m_fit; }

    int currentPage() const { return m_current; }
    // Scrolls the page's top into view.
    void setCurrentPage(int page);

    // current: the index of the hit shown as the current one, or -1.
    void setHits(const QList<Hit> &hits, int current);
    // Makes the hit the current one and scrolls it into view.
    void showHit(int index);

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Pages drawn at the current zoom, least recently used dropped first once
    // their pixels pass the budget. The page being drawn is always kept.
    class Cache {
    public:
        explicit Cache(qint64 budgetBytes) : m_budget(budgetBytes) {}
        QImage take(int page);
        void put(int page, const QImage &image);
        void clear();

    private:
        qint64 m_budget;
        qint64 m_used = 0;
        QList<int> m_order; // least recently used first
        QHash<int, QImage> m_images;
    };

    int pageCount() const;
    double pixelsPerMm() const;
    double zoomForPixelsPerMm(double ppm) const;
    QSize pageSizePx() const;
    int pageStride() const;
    int pageTop(int page) const; // in the content, pixels
    int pageLeft() const;        // in the viewport, pixels
    int pageAt(int contentY) const;
    void applyZoom(double zoom);
    void updateScrollBars();
    void scrollTo(int value);
    void setCurrent(int page);
    QImage pageImage(int page);

    const RenderedReport *m_report = nullptr;
    double m_zoom = 1.0;
    bool m_fit = true;
    int m_current = 0;
    bool m_scrolling = false; // our own scroll: the current page is already known
    QList<Hit> m_hits;        // in the order of their pages
    int m_currentHit = -1;
    Cache m_cache;
};

} // namespace trasovka
