/*
 * Hands a written PDF to the desktop first and, only when the desktop reports that it could not
 * open it, falls back to the program's own viewer. m_document holds the label of the latest
 * request, so every signal and the error message name that document even when an answer comes
 * late.
 */
#include "selection/ui/StoredPdf.h"

#include "app/DesktopDocument.h"
#include "app/ui/MessageBoxes.h"
#include "selection/ui/PdfViewer.h"

namespace trasovka {

StoredPdf::StoredPdf(QObject *parent) : QObject(parent), m_desktop(new DesktopDocument(this))
{
    setObjectName(QStringLiteral("storedPdf"));
    connect(m_desktop, &DesktopDocument::handedOver, this, [this] { emit shownByDesktop(m_document); });
    connect(m_desktop, &DesktopDocument::notOpened, this, &StoredPdf::showInViewer);
}

StoredPdf::~StoredPdf() = default;

void StoredPdf::show(const QString &path, const QString &document)
{
    m_document = document;
    m_desktop->open(path);
}

void StoredPdf::showInViewer(const QString &path, const QString &reason)
{
    qWarning("Trasovka: the desktop did not show %s (%s); the program's viewer shows it", qPrintable(path),
             qPrintable(reason));
    // The viewer is built on its first fallback and kept, so every later fallback reuses the same
    // one.
    if (!m_viewer)
        m_viewer = std::make_unique<PdfViewer>();
    QString problem;
    if (m_viewer->showFile(path, m_document, &problem)) {
        emit shownByViewer(m_document);
        return;
    }
    ShowError(QStringLiteral("Doklad „%1“ nelze zobrazit: %2.").arg(m_document, problem), QString::fromLatin1(kCaption));
    emit notShown(m_document);
}

} // namespace trasovka
