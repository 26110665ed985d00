#pragma once
// Shows a document's stored PDF once it is written to a file: with the
// desktop's program for PDF, and where the desktop has none or its opener
// fails, in the program's own viewer. Where that cannot show it either, a
// message names the document.

#include <QObject>
#include <QString>

#include <memory>

namespace trasovka {

class DesktopDocument;
class PdfViewer;

class StoredPdf : public QObject {
    Q_OBJECT
public:
    explicit StoredPdf(QObject *parent = nullptr);
    ~StoredPdf() override;

    // The PDF of the document (its label, as the message names it) in path.
    // The answer comes later; until then the same path may be asked for again.
    void show(const QString &path, const QString &document);

    // The program's own viewer, once it has been needed.
    PdfViewer *viewer() const { return m_viewer.get(); }

signals:
    // Shown by the desktop, by the viewer, or not at all (after the message).
    void shownByDesktop(const QString &document);
    void shownByViewer(const QString &document);
    void notShown(const QString &document);

private:
    void showInViewer(const QString &path, const QString &reason);

    DesktopDocument *m_desktop;
    std::unique_ptr<PdfViewer> m_viewer;
    // The file is rewritten for every document: a late answer about it is
    // about the document written last.
    QString m_document;
};

} // namespace trasovka
