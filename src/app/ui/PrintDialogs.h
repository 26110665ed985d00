#pragma once
// The system's print and page set-up dialogs. Every printout that lets the
// user choose the printer and the pages, and every page set-up, goes through
// here, so that a test can give the answer in advance as a user would: the
// next print dialog is not shown and the printer writes a PDF file (with a
// page range if one is given), or the dialog is cancelled; the next page
// set-up answers with a page layout, or is cancelled.

#include <QPageLayout>
#include <QString>

class QPrinter;
class QWidget;

namespace trasovka {

class PrintDialog {
public:
    // The print dialog for a document of pageCount pages, with page ranges.
    // True when the user chose to print; the printer then carries the choice
    // (QPrinter::printRange(), fromPage() and toPage(), counted from 1).
    static bool exec(QPrinter *printer, QWidget *parent, int pageCount);

    // --- the seam ----------------------------------------------------------
    // The next dialog prints into this PDF file. Pages as typed into the
    // dialog, from 1: fromPage 0 is the whole document, toPage -1 the last page.
    static void setNextPrintToFile(const QString &pdfPath, int fromPage = 0, int toPage = -1);
    static void setNextCancel();
    // Dialogs answered through the seam so far.
    static int answeredCount();
    static void resetSeam();
};

class PageSetupDialog {
public:
    // True when the user confirmed; the printer then carries the page layout chosen.
    static bool exec(QPrinter *printer, QWidget *parent);

    // --- the seam ----------------------------------------------------------
    static void setNextPageLayout(const QPageLayout &layout);
    static void setNextCancel();
    static int answeredCount();
    static void resetSeam();
};

} // namespace trasovka
