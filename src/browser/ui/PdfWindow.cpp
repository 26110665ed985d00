/*
 * Shows a PDF file in a window of its own. The window holds a QWebEngineView whose page is made
 * with the given profile and has the plugin and PDF viewer settings on. showFile loads the file,
 * or reloads it when the same URL is already asked for, and then brings the window to the front.
 * url reports the address asked for last.
 */
#include "browser/ui/PdfWindow.h"

#include "app/ui/AppIcon.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace trasovka {

PdfWindow::PdfWindow(QWebEngineProfile *profile, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PdfWindow"));
    setWindowTitle(QStringLiteral("Trasovka - doklad"));
    setWindowIcon(applicationIcon());
    resize(900, 1000);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    // The page is a child of the view, so it goes when the view is deleted.
    m_view->setPage(new QWebEnginePage(profile, m_view));
    m_view->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    m_view->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    layout->addWidget(m_view);
}

PdfWindow::~PdfWindow()
{
    // The page goes before the profile it was made with.
    delete m_view;
}

void PdfWindow::showFile(const QString &path)
{
    // An absolute path makes a relative path and its absolute form give the same URL, so the
    // comparison below matches.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Asking again for the same URL reloads it, so a rewritten file is shown anew.
    if (m_view->page()->requestedUrl() == url)
        m_view->reload();
    else
        m_view->load(url);
    show();
    raise();
    activateWindow();
}

QUrl PdfWindow::url() const
{
    return m_view->page()->requestedUrl();
}

} // namespace trasovka
