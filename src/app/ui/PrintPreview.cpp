#include "app/ui/PrintPreview.h"

#include "app/ui/ProgramEnd.h"

#include <QList>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QPrinter>

#include <optional>

namespace trasovka {

namespace {

struct Seam {
    QList<std::optional<QString>> next; // a PDF path, or nothing for a cancel
    int answered = 0;
};

Seam &seam()
{
    static Seam s;
    return s;
}

} // namespace

bool PrintPreview::exec(QPrinter *printer, QWidget *parent, const Paint &paint)
{
    Seam &s = seam();
    if (!s.next.isEmpty()) {
        const std::optional<QString> target = s.next.takeFirst();
        ++s.answered;
        if (!target)
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*target);
        paint(printer);
        return true;
    }

    // On the heap: the owner may close (and take the dialog with it) while the
    // preview is open.
    QPointer<QPrintPreviewDialog> preview = new QPrintPreviewDialog(printer, parent);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [&paint](QPrinter *p) { paint(p); });
    const bool printed = !ProgramEnd::isEnding() && preview->exec() == QDialog::Accepted;
    delete preview.data();
    return printed;
}

void PrintPreview::setNextPrintToFile(const QString &pdfPath)
{
    seam().next.append(pdfPath);
}

void PrintPreview::setNextCancel()
{
    seam().next.append(std::nullopt);
}

int PrintPreview::answeredCount()
{
    return seam().answered;
}

void PrintPreview::resetSeam()
{
    seam() = Seam{};
}

} // namespace trasovka
