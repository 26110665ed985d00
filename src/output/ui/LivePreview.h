#pragma once
// The designer's live preview: the template laid out over the sample data a
// moment after the last edit (so that a drag or a run of key presses lays it
// out once), showing one page at a time as a small picture.
//
// The picture is the label "livePreview"; its property "pageCount" holds the
// number of pages of the last layout. The debounce is the timer
// "livePreviewTimer".

#include "output/ReportData.h"
#include "output/ReportLayout.h"

#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

namespace trasovka {
class ReportDesignModel;
}

namespace trasovka::designer {

class LivePreview : public QWidget {
    Q_OBJECT
public:
    LivePreview(ReportDesignModel &model, QWidget *parent = nullptr);

    void setSample(const ReportData &sample);
    // Lays the report out again a moment from now.
    void schedule();
    // Lays the report out now.
    void refresh();
    int pageCount() const { return int(m_rendered.pages.size()); }

signals:
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(int page);

    ReportDesignModel &m_model;
    ReportData m_sample;
    RenderedReport m_rendered;
    int m_page = 0;
    bool m_stale = true;
    QTimer *m_timer;
    QLabel *m_picture;
    QLabel *m_caption;
    QToolButton *m_previous;
    QToolButton *m_next;
};

} // namespace trasovka::designer
