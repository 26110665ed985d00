/*
 * Routes the browser's page signals to the main window. The page title sets the window caption.
 * Loading progress and loading state go to panel 0 and status and load-end texts go to panel 1,
 * both through panelText. A failed load gets an HTML error page, and a focused field's value opens
 * a warning box. Signals for other browser ids are ignored, except load ends, which bring that
 * browser's own window forward, and load errors, which go to whatever page that id names. After
 * setClosing, status texts, loading states and load ends stop, while progress, titles, errors and
 * focus warnings still go through.
 */
#include "map/ui/BrowserStatus.h"

#include "app/ui/MessageBoxes.h"
#include "browser/ui/ChromiumBrowser.h"
#include "map/PageEvents.h"

#include <QMessageBox>
#include <QScreen>
#include <QWebEnginePage>
#include <QWidget>

namespace trasovka {

BrowserStatus::BrowserStatus(ChromiumBrowser *browser, QWidget *window, QObject *parent)
    : QObject(parent), m_browser(browser), m_window(window)
{
    setObjectName(QStringLiteral("browserStatus"));
    // The browser can report for several browser ids, so each handler compares the id with the
    // main browser itself.
    connect(browser, &ChromiumBrowser::TitleChange, this, &BrowserStatus::Chromium1TitleChange);
    connect(browser, &ChromiumBrowser::LoadingProgressChange, this, &BrowserStatus::Chromium1LoadingProgressChange);
    connect(browser, &ChromiumBrowser::LoadingStateChange, this, &BrowserStatus::Chromium1LoadingStateChange);
    connect(browser, &ChromiumBrowser::LoadEnd, this, &BrowserStatus::Chromium1LoadEnd);
    connect(browser, &ChromiumBrowser::LoadError, this, &BrowserStatus::Chromium1LoadError);
    connect(browser, &ChromiumBrowser::StatusMessage, this, &BrowserStatus::Chromium1StatusMessage);
    connect(browser, &ChromiumBrowser::FocusedNodeChanged, this, &BrowserStatus::Chromium1FocusedNodeChanged);
}

void BrowserStatus::ShowStatusText(const QString &text)
{
    // Every status text, including those from Chromium1StatusMessage, passes this closing check.
    if (!m_closing)
        emit panelText(1, text);
}

void BrowserStatus::Chromium1TitleChange(int browserId, const QString &title)
{
    // Titles of other browsers leave the caption alone.
    if (m_browser->IsSameBrowser(browserId))
        m_window->setWindowTitle(pageevents::captionFor(title));
}

void BrowserStatus::Chromium1LoadingProgressChange(int, double progress)
{
    // This handler checks neither the browser id nor closing, so progress of any browser reaches
    // panel 0.
    emit panelText(0, pageevents::loadingProgressText(progress));
}

void BrowserStatus::Chromium1LoadingStateChange(int browserId, bool isLoading)
{
    if (m_closing || !m_browser->IsSameBrowser(browserId))
        return;
    emit panelText(0, isLoading ? QStringLiteral("Načítání...") : QStringLiteral("Hotovo"));
}

void BrowserStatus::Chromium1LoadEnd(int browserId, const QString &frameName, bool frameValid)
{
    // Invalid frames are dropped before the browser id is even looked at.
    if (m_closing || !frameValid)
        return;
    if (m_browser->IsSameBrowser(browserId)) {
        emit panelText(1, pageevents::loadEndText(frameName));
    } else if (QWidget *host = m_browser->hostWindowOf(browserId)) {
        QWidget *owner = host->window();
        if (owner != m_window) {
            owner->activateWindow();
            host->setFocus();
        }
    }
}

void BrowserStatus::Chromium1LoadError(int browserId, int errorCode, const QString &errorText, const QUrl &failedUrl)
{
    // No closing check applies here, so the error page is shown for any browser id whose page
    // exists.
    if (pageevents::isAbortedNavigation(errorCode))
        return;
    // A browser id without a page shows nothing. The error HTML is set with the failed address as
    // its base URL.
    if (QWebEnginePage *page = m_browser->pageOf(browserId))
        page->setHtml(pageevents::loadErrorPage(failedUrl, errorText, errorCode), failedUrl);
}

void BrowserStatus::Chromium1StatusMessage(int browserId, const QString &value)
{
    if (m_browser->IsSameBrowser(browserId))
        ShowStatusText(value);
}

void BrowserStatus::Chromium1FocusedNodeChanged(int, const QString &value)
{
    // Nothing to show for a field without a value (or a password field, whose
    // value never leaves the page).
    if (value.isEmpty())
        return;
    // A box closed a moment ago may not be deleted yet.
    if (m_focusBox && m_focusBox->isVisible()) {
        // A page that moves the focus from field to field must not cover the
        // screen with boxes: the open one shows the latest value.
        m_focusBox->setText(value);
        // The reused box is brought to the front so that the new value is seen.
        m_focusBox->raise();
        return;
    }
    // A new non-modal warning has no parent, so it is not tied to the main window. m_focusBox is a
    // QPointer and goes null once the box is deleted.
    MessageBox::Request request;
    request.icon = MessageBox::Warning;
    request.caption = QString::fromLatin1(kCaption);
    request.text = value;
    m_focusBox = MessageBox::showNonModal(nullptr, request);
    // showNonModal may give no box, and then nothing is moved.
    if (m_focusBox) {
        // Centers the box on the available area of its screen. For a 1920x1040 area at 0,0 the
        // center is (959,519). A 400x200 box has its rect center at (199,99), so the box moves to
        // (760,420).
        if (const QScreen *screen = m_focusBox->screen())
            m_focusBox->move(screen->availableGeometry().center() - m_focusBox->rect().center());
    }
}

} // namespace trasovka
