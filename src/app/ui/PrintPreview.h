#pragma once
// The print preview every printout of the program goes through: it shows what
// a paint function draws and prints it when the user asks. A test gives the
// answer in advance instead: the next preview is not shown and the document
// goes straight into a PDF file, or the preview is cancelled.

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace trasovka {

class PrintPreview {
public:
    // Draws the whole document on the printer; returns when it is done.
    using Paint = std::function<void(QPrinter *printer)>;

    // True when the user printed. The printer must outlive the call.
    static bool exec(QPrinter *printer, QWidget *parent, const Paint &paint);

    // --- the seam ----------------------------------------------------------
    static void setNextPrintToFile(const QString &pdfPath);
    static void setNextCancel();
    // Previews answered through the seam so far.
    static int answeredCount();
    static void resetSeam();
};

} // namespace trasovka
