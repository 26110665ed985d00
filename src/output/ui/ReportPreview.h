#pragma once
// The preview of a prepared report (objectName "ReportPreview"): the pages,
// rendered when they come into view and kept, with zoom, page navigation,
// search with the hits highlighted, printing through the system's print
// dialog with page ranges, PDF export, page set-up followed by a new layout,
// and "Upravit šablonu", which asks for the designer.

#include "output/ReportData.h"
#include "output/ReportLayout.h"
#include "output/ReportTemplate.h"

#include <QDialog>

namespace trasovka {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Lays the report out and shows its first page.
    void setReport(const ReportTemplate &report, const ReportData &data);
    const RenderedReport &rendered() const;
    const ReportTemplate &report() const;

    int pageCount() const;
    int currentPage() const; // from 0
    void setCurrentPage(int page);
    double zoom() const;     // 1.0: the page at its printed size on the screen
    void zoomIn();
    void zoomOut();
    void zoomToFit();

    // Finds the phrase in the report's text: the hits are highlighted and the
    // first page with one is shown. The number of hits.
    int find(const QString &phrase);
    void findNext();

    // The system print dialog (through the print-dialog seam), with page ranges.
    bool printReport();
    // The save dialog (FileDialog seam), then the PDF. False when cancelled or failed.
    bool exportPdf();
    // The page set-up dialog, then a new layout with the page chosen.
    void pageSetup();

signals:
    // "Upravit šablonu": the caller opens the designer on this report.
    void designRequested();

private:
    struct Private;
    Private *d;
};

} // namespace trasovka
