#pragma once
// A document's PDF in a window of the program's own, for a desktop that
// could not show it. The file is read whole when shown, so the next document
// may be written over it while this one is still on the screen.

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace trasovka {

class PdfViewer : public QWidget {
    Q_OBJECT
public:
    explicit PdfViewer(QWidget *parent = nullptr);
    ~PdfViewer() override;

    // Shows the file under the document's name and brings the window to the
    // front; false, with the reason in Czech, when the file cannot be read or
    // is no PDF the viewer can show (the window then stays as it was).
    bool showFile(const QString &path, const QString &document, QString *problem);

    // The document shown and its pages; 0 pages before the first one.
    QString document() const { return m_document; }
    int pageCount() const;

private:
    QPdfDocument *m_pdf;
    QPdfView *m_view;
    QByteArray m_bytes;
    QBuffer m_buffer;
    QString m_document;
};

} // namespace trasovka
