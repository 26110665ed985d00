/*
 * Each of the two dialogs first takes the next entry of its own queue and counts it; an empty
 * entry reports a cancel, and any other entry sets the printer as the user would. Only when its
 * queue is empty does it show the system dialog. The queues and counters are function-local
 * statics that only resetSeam clears.
 */
#include "app/ui/PrintDialogs.h"

#include "app/ui/ProgramEnd.h"

#include <QList>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace trasovka {

namespace {

struct PrintAnswer {
    QString pdfPath;
    // fromPage 0 means all pages; toPage -1 is replaced by pageCount.
    int fromPage = 0;
    int toPage = -1;
};

struct PrintSeam {
    QList<std::optional<PrintAnswer>> next; // nothing for a cancel
    int answered = 0;
};

PrintSeam &printSeam()
{
    static PrintSeam s;
    return s;
}

struct PageSetupSeam {
    QList<std::optional<QPageLayout>> next;
    int answered = 0;
};

PageSetupSeam &pageSetupSeam()
{
    static PageSetupSeam s;
    return s;
}

} // namespace

bool PrintDialog::exec(QPrinter *printer, QWidget *parent, int pageCount)
{
    PrintSeam &s = printSeam();
    if (!s.next.isEmpty()) {
        const std::optional<PrintAnswer> answer = s.next.takeFirst();
        ++s.answered;
        if (!answer)
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(answer->pdfPath);
        // For example, fromPage 2 with toPage -1 and pageCount 5 prints pages 2 to 5; fromPage 0
        // prints all pages whatever toPage is.
        if (answer->fromPage > 0) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(answer->fromPage, answer->toPage < 0 ? pageCount : answer->toPage);
        } else {
            printer->setPrintRange(QPrinter::AllPages);
        }
        return true;
    }

    QPrintDialog dialog(printer, parent);
    // qMax keeps the range valid when pageCount is zero or negative, offering page 1 alone.
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // The dialog is built and set up before the end check; while the program ends, exec is skipped
    // and the result is false.
    return !ProgramEnd::isEnding() && dialog.exec() == QDialog::Accepted;
}

void PrintDialog::setNextPrintToFile(const QString &pdfPath, int fromPage, int toPage)
{
    printSeam().next.append(PrintAnswer{pdfPath, fromPage, toPage});
}

void PrintDialog::setNextCancel()
{
    printSeam().next.append(std::nullopt);
}

int PrintDialog::answeredCount()
{
    return printSeam().answered;
}

void PrintDialog::resetSeam()
{
    printSeam() = PrintSeam{};
}

bool PageSetupDialog::exec(QPrinter *printer, QWidget *parent)
{
    PageSetupSeam &s = pageSetupSeam();
    if (!s.next.isEmpty()) {
        const std::optional<QPageLayout> answer = s.next.takeFirst();
        ++s.answered;
        if (!answer)
            return false;
        // The layout replaces the printer's page size, orientation and margins in one call.
        printer->setPageLayout(*answer);
        return true;
    }

    QPageSetupDialog dialog(printer, parent);
    return !ProgramEnd::isEnding() && dialog.exec() == QDialog::Accepted;
}

void PageSetupDialog::setNextPageLayout(const QPageLayout &layout)
{
    pageSetupSeam().next.append(layout);
}

void PageSetupDialog::setNextCancel()
{
    pageSetupSeam().next.append(std::nullopt);
}

int PageSetupDialog::answeredCount()
{
    return pageSetupSeam().answered;
}

void PageSetupDialog::resetSeam()
{
    pageSetupSeam() = PageSetupSeam{};
}

} // namespace trasovka
