/*
 * Shows a PDF in its own top-level window from bytes held in memory. showFile reads the whole file
 * first and tries it on a throwaway QPdfDocument over a separate buffer. Only when that gives a
 * ready document with pages is the shown document closed, its bytes replaced and the buffer
 * reopened. The destructor closes the document before the buffer member goes.
 */
#include "selection/ui/PdfViewer.h"

#include "app/ui/AppIcon.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

#include <memory>

namespace trasovka {

namespace {

// Both password errors give the same reason; every error not listed gets the general one.
QString reasonOf(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("soubor není dokument PDF nebo je poškozený");
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("dokument je chráněný heslem");
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("soubor nebyl nalezen");
    default:
        return QStringLiteral("dokument nelze načíst");
    }
}

} // namespace

PdfViewer::PdfViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PdfViewer"));
    setWindowTitle(QStringLiteral("Trasovka - doklad"));
    setWindowIcon(applicationIcon());
    resize(900, 1000);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pdf = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setDocument(m_pdf);
    layout->addWidget(m_view);
}

PdfViewer::~PdfViewer()
{
    // The document reads from the buffer until it is closed.
    m_pdf->close();
}

bool PdfViewer::showFile(const QString &path, const QString &document, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("soubor nelze přečíst (%1)").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Tried on a document of its own first: a file that is no PDF leaves the
    // one shown as it was.
    auto trial = std::make_unique<QBuffer>();
    trial->setData(bytes);
    trial->open(QIODevice::ReadOnly);
    // Declared after trial, so it is destroyed before the buffer it reads.
    QPdfDocument check;
    check.load(trial.get());
    const QPdfDocument::Error error = check.error();
    const bool readable = check.status() == QPdfDocument::Status::Ready && check.pageCount() > 0;
    check.close();
    if (!readable) {
        *problem = reasonOf(error == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : error);
        return false;
    }

    // The document is closed before the buffer, and the buffer before its bytes are replaced. The
    // document must never read bytes while they are swapped.
    m_pdf->close();
    m_buffer.close();
    m_bytes = bytes;
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_pdf->load(&m_buffer);
    m_document = document;
    setWindowTitle(QStringLiteral("Trasovka - doklad %1").arg(document));
    show();
    raise();
    activateWindow();
    return true;
}

int PdfViewer::pageCount() const
{
    // 0 until a file has been loaded.
    return m_pdf->pageCount();
}

} // namespace trasovka
