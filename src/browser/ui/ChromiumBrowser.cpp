/*
 * Keeps a registry of browser views under integer ids, in which 0 means none: the main browser
 * from CreateBrowser, popup windows from createPopup, and browsers added with the id of the
 * browser they inspect. wireView re-emits each view's and page's signals with the browser's id, so
 * listeners tell browsers apart. Closing runs in steps: closeBrowser marks the entry and queues
 * askToClose; askToClose waits out any page dialog (dialogsLeft retries it), closes the DevTools
 * that inspect the browser, and lets Close handlers delay the close; finishClose then erases the
 * entry, deletes the host window or the view, and emits BeforeClose. Most page calls act on the
 * browser in m_mainId and do nothing when it is 0.
 */
#include "browser/ui/ChromiumBrowser.h"

#include "app/ui/MessageBoxes.h"
#include "browser/ui/BrowserPage.h"
#include "browser/ui/BrowserView.h"
#include "browser/ui/DevToolsHost.h"
#include "browser/ui/PageContents.h"
#include "browser/ui/PagePrinter.h"

#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace trasovka {

namespace {

// Chromium's code for a navigation that was cut short (replaced by a newer one).
constexpr int kErrAborted = -3;

// The address becomes the script's source, as console messages report it.
// Encoded, it holds no line break that could end the comment early.
QString withSourceUrl(const QString &code, const QUrl &scriptUrl)
{
    // Example: "x()" with about:blank gives "x()\n//# sourceURL=about:blank"; an empty URL leaves
    // the code unchanged.
    if (scriptUrl.isEmpty())
        return code;
    return code + QStringLiteral("\n//# sourceURL=") + QString::fromLatin1(scriptUrl.toEncoded());
}

} // namespace

ChromiumBrowser::ChromiumBrowser(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent), m_profile(profile), m_devTools(std::make_unique<DevToolsHost>(*this))
{
    setObjectName(QStringLiteral("Chromium1"));
    // The profile is shared with other windows of the program: only downloads
    // of this component's pages are its business.
    connect(profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *download) {
        // browserOfPage returns 0 for a null page and for pages of other components, so those
        // downloads are ignored.
        const int id = browserOfPage(download->page());
        if (id != 0)
            emit BeforeDownload(id, download);
    });
}

ChromiumBrowser::~ChromiumBrowser()
{
    // Views still alive at this point belong to windows being torn down anyway;
    // their pages must go before the profile does.
    for (auto &b : m_browsers) {
        // Deleting a host window takes its view with it; a host that is not a window, such as the
        // main panel, stays with its owner and only the view is deleted.
        if (b.host && b.host->isWindow())
            delete b.host.data();
        else if (b.view)
            delete b.view.data();
    }
    // Released hosts not yet deleted by deleteReleasedHosts; a QPointer that is already null
    // deletes nothing.
    for (const QPointer<QWidget> &host : std::as_const(m_releasedHosts))
        delete host.data();
}

// --- the registry -------------------------------------------------------------------

int ChromiumBrowser::addBrowser(BrowserView *view, QWidget *host, int inspected)
{
    // m_nextId only grows, so an id is never reused after its browser is closed.
    const int id = m_nextId++;
    m_browsers.insert(id, Browser{view, host, false, inspected});
    wireView(id, view);
    return id;
}

void ChromiumBrowser::announce(int id)
{
    // AfterCreated comes from the event loop; if the browser was closed and erased before then, it
    // is not announced.
    QMetaObject::invokeMethod(this, [this, id]() {
        if (m_browsers.contains(id))
            emit AfterCreated(id);
    }, Qt::QueuedConnection);
}

void ChromiumBrowser::closeWithWindow(int id, QWidget *window)
{
    // A popup window closed by the user is already being destroyed: askToClose is skipped and the
    // entry goes straight to finishClose. The closing flag keeps this from doubling a close that
    // closeBrowser has already started.
    connect(window, &QObject::destroyed, this, [this, id]() {
        if (m_browsers.contains(id) && !m_browsers[id].closing) {
            m_browsers[id].closing = true;
            QMetaObject::invokeMethod(this, [this, id]() { finishClose(id); }, Qt::QueuedConnection);
        }
    });
}

int ChromiumBrowser::devToolsOf(int browserId) const
{
    // Without this check, a lookup for 0 would match any browser registered as inspecting 0.
    if (browserId == 0)
        return 0;
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->inspected == browserId && !it->closing)
            return it.key();
    return 0;
}

QWidget *ChromiumBrowser::devToolsWindowOf(int browserId) const
{
    // Only DevTools in their own top-level window; tools shown in the panel have a host that is
    // not a window.
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->inspected == browserId && !it->closing && it->host && it->host->isWindow())
            return it->host.data();
    return nullptr;
}

// Every browser reports through the component's signals, with its id.
void ChromiumBrowser::wireView(int id, BrowserView *view)
{
    BrowserPage *page = view->browserPage();
    // A page opens new windows only in MultiBrowserMode; otherwise the factory returns nullptr and
    // no window opens.
    view->setWindowFactory([this]() { return MultiBrowserMode ? createPopup() : nullptr; });
    connect(view, &BrowserView::contextMenuAboutToShow, this,
            [this, id](QMenu *menu, const ContextMenuParams &params) { emit BeforeContextMenu(id, menu, params); });
    connect(view, &BrowserView::contextMenuCommand, this,
            [this, id](int command, const ContextMenuParams &params) { emit ContextMenuCommand(id, command, params); });
    connect(view, &BrowserView::renderMousePress, this,
            [this, id](Qt::MouseButton button, const QPoint &at) { emit RenderMousePress(id, button, at); });

    connect(page, &BrowserPage::consoleMessage, this, [this, id](const QString &message, const QString &sourceId) {
        emit ConsoleMessage(id, message, sourceId);
    });
    connect(page, &BrowserPage::fieldFocused, this,
            [this, id](const QString &value) { emit FocusedNodeChanged(id, value); });
    connect(page, &BrowserPage::externalLinkOpened, this,
            [this, id](const QUrl &url) { emit ExternalLinkOpened(id, url); });
    // Looked at again once the page's dialog call has unwound.
    connect(page, &BrowserPage::dialogsLeft, this, &ChromiumBrowser::dialogsLeft, Qt::QueuedConnection);
    connect(page, &QWebEnginePage::titleChanged, this, [this, id](const QString &t) { emit TitleChange(id, t); });
    // The developer tools are no page of the user's: their loading is not
    // shown as the page's.
    if (!view->isDevTools())
        connect(page, &QWebEnginePage::loadProgress, this,
                [this, id](int percent) { emit LoadingProgressChange(id, percent / 100.0); });
    connect(page, &QWebEnginePage::linkHovered, this, [this, id](const QString &url) { emit StatusMessage(id, url); });
    connect(page, &QWebEnginePage::urlChanged, this, [this, id](const QUrl &url) { emit AddressChange(id, url); });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, id](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            emit LoadingStateChange(id, true);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            emit LoadEnd(id, QString(), true);
            emit LoadingStateChange(id, false);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // A stopped load is reported as kErrAborted, -3.
            emit LoadError(id, kErrAborted, info.errorString(), info.url());
            emit LoadingStateChange(id, false);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // Error pages raise no LoadError, but they still end the loading state. Positive codes
            // outside the HTTP domain are negated: 105 in another domain becomes -105, while HTTP
            // 404 stays 404.
            if (!info.isErrorPage())
                emit LoadError(id, info.errorCode() > 0 && info.errorDomain() != QWebEngineLoadingInfo::HttpErrorDomain
                                       ? -info.errorCode()
                                       : info.errorCode(),
                               info.errorString(), info.url());
            emit LoadingStateChange(id, false);
            break;
        }
    });
    // The printer is parented to the view, so it goes with it.
    auto *printer = new PagePrinter(view);
    connect(view, &QWebEngineView::printRequested, printer, &PagePrinter::print);

    connect(page, &BrowserPage::fileDialog, this,
            [this, id](const FileDialogInfo &info, bool *handled) { emit FileDialog(id, info, handled); });
    connect(page, &BrowserPage::untrustedCertificate, this,
            [this, id](int code, const QUrl &url, bool *accept) { emit CertificateError(id, code, url, accept); });
    connect(page, &QWebEnginePage::selectClientCertificate, this,
            [this, id](QWebEngineClientCertificateSelection selection) {
                bool handled = false;
                emit SelectClientCertificate(id, selection, &handled);
                // Not handled: the engine's default, no certificate.
            });
    connect(page, &BrowserPage::mediaAccessRequested, this,
            [this, id, page](const QUrl &origin, QWebEnginePage::Feature feature, std::uint32_t requested) {
                QPointer<ChromiumBrowser> self = this;
                // The callback reports the granted video and audio as MediaAccessChange; self
                // guards against the component being gone before the answer.
                MediaAccessCallback callback(page, origin, feature, requested, [self, id](bool video, bool audio) {
                    if (self)
                        emit self->MediaAccessChange(id, video, audio);
                });
                bool handled = false;
                emit RequestMediaAccessPermission(id, origin, requested, callback, &handled);
                // When no listener takes the request, it is refused.
                if (!handled)
                    callback.Cancel();
            });
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this, id](QWebEngineFullScreenRequest request) {
        // Only the main browser may take the screen; every other request is rejected.
        if (id != m_mainId) {
            request.reject();
            return;
        }
        request.accept();
        emit FullScreenModeChange(id, request.toggleOn());
    });
}

bool ChromiumBrowser::CreateBrowser(QWidget *parent)
{
    // Only one main browser at a time: this returns false for a null parent or while m_mainId is
    // set.
    if (!parent || m_mainId != 0)
        return false;
    auto *view = new BrowserView(m_profile, parent);
    if (parent->layout())
        parent->layout()->addWidget(view);
    // The view fills the parent whether or not the parent has a layout.
    view->setGeometry(parent->rect());
    view->show();
    // The parent is the host, so when it is not a window, finishClose deletes only the view.
    m_mainId = addBrowser(view, parent);
    // A page's full-screen control (a video, a map) may take the whole screen.
    view->page()->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    if (!DefaultUrl.isEmpty())
        view->load(QUrl(DefaultUrl));
    // The window learns of the new browser through the event loop, never from
    // inside its own call to CreateBrowser.
    announce(m_mainId);
    return true;
}

BrowserView *ChromiumBrowser::createPopup()
{
    // A top-level window, deleted when the user closes it.
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(QApplication::windowIcon());
    window->resize(1000, 700);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new BrowserView(m_profile, window);
    layout->addWidget(view);
    const int id = addBrowser(view, window);
    // The page's own window.close() goes through the normal close path.
    connect(view->page(), &QWebEnginePage::windowCloseRequested, this, [this, id]() { closeBrowser(id); });
    // Covers the user closing the window directly.
    closeWithWindow(id, window);
    window->show();
    announce(id);
    // Handed to the engine through BrowserView::createWindow as the new window's view.
    return view;
}

// --- closing ------------------------------------------------------------------------

void ChromiumBrowser::CloseAllBrowsers()
{
    // closeBrowser only queues its work, so each browser is asked in a later turn of the event
    // loop; browsers already closing are skipped.
    const QList<int> ids = m_browsers.keys();
    for (int id : ids)
        closeBrowser(id);
}

bool ChromiumBrowser::inDialog(int browserId) const
{
    auto it = m_browsers.constFind(browserId);
    return it != m_browsers.cend() && it->view && it->view->browserPage()->inDialog();
}

bool ChromiumBrowser::anyInDialog() const
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->view && it->view->browserPage()->inDialog())
            return true;
    return false;
}

void ChromiumBrowser::closeBrowser(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end() || it->closing)
        return;
    it->closing = true;
    QMetaObject::invokeMethod(this, [this, id]() { askToClose(id); }, Qt::QueuedConnection);
}

void ChromiumBrowser::askToClose(int id)
{
    // The browser may have been erased since the call was queued.
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    if (it->view && it->view->browserPage()->inDialog()) {
        // The page is inside an alert (or confirm, prompt, file chooser): close
        // the dialog and ask once the page has come out of it (dialogsLeft).
        MessageBox::rejectBoxesOf(it->view);
        // closing stays true, so dialogsLeft queues askToClose again once the dialog is over.
        cancelFileChoosers(id);
        return;
    }
    // The developer tools go with the browser they inspect.
    if (const int tools = devToolsOf(id))
        closeBrowser(tools);
    // cbaClose unless a Close handler sets cbaDelay.
    CloseAction action = CloseAction::cbaClose;
    emit Close(id, &action);
    // Looked up again because a Close handler may have erased the entry, for example through
    // closeAtOnce.
    it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    // Any other action, or a delay without a host, closes at once.
    if (action == CloseAction::cbaDelay && it->host) {
        // Closed once the host window is gone.
        connect(it->host.data(), &QObject::destroyed, this,
                [this, id]() { QMetaObject::invokeMethod(this, [this, id]() { finishClose(id); }, Qt::QueuedConnection); });
        return;
    }
    finishClose(id);
}

void ChromiumBrowser::dialogsLeft()
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it) {
        // Every closing browser whose page is no longer in a dialog is asked again.
        if (it->closing && it->view && !it->view->browserPage()->inDialog()) {
            const int id = it.key();
            QMetaObject::invokeMethod(this, [this, id]() { askToClose(id); }, Qt::QueuedConnection);
        }
    }
    // Hosts held back while a dialog was open are deleted now.
    deleteReleasedHosts();
}

void ChromiumBrowser::releaseHost(QWidget *host)
{
    if (!host)
        return;
    // Hidden at once, deleted later, and never while any page is inside a dialog.
    host->hide();
    m_releasedHosts.append(host);
    QMetaObject::invokeMethod(this, &ChromiumBrowser::deleteReleasedHosts, Qt::QueuedConnection);
}

void ChromiumBrowser::deleteReleasedHosts()
{
    if (anyInDialog())
        return; // dialogsLeft() comes back here
    // The list is emptied before deleting; deleteLater lets the hosts' pending events finish.
    const QList<QPointer<QWidget>> hosts = std::exchange(m_releasedHosts, {});
    for (const QPointer<QWidget> &host : hosts)
        if (host)
            host->deleteLater();
}

void ChromiumBrowser::cancelFileChoosers(int id)
{
    auto it = m_browsers.constFind(id);
    if (it != m_browsers.cend() && it->view)
        it->view->browserPage()->cancelFileChoosers();
}

void ChromiumBrowser::closeAtOnce(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    // Skips askToClose: no wait for dialogs, no Close signal and no closing of the DevTools.
    it->closing = true;
    finishClose(id);
}

void ChromiumBrowser::finishClose(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    // Open file choosers are cancelled before the view goes.
    cancelFileChoosers(id);
    // Copied, because erase invalidates it.
    Browser b = *it;
    m_browsers.erase(it);
    // mainView then returns null, and CreateBrowser may make a new main browser.
    if (id == m_mainId)
        m_mainId = 0;
    if (b.host && b.host->isWindow())
        b.host->deleteLater(); // a further window goes with its browser
    else if (b.view)
        b.view->deleteLater();
    // Emitted after the entry is erased, so BeforeClose handlers no longer find the browser.
    emit BeforeClose(id);
}

// --- the pages ----------------------------------------------------------------------

void ChromiumBrowser::LoadURL(const QUrl &url)
{
    // Does nothing without a main browser.
    if (QWebEngineView *v = mainView())
        v->load(url);
}

void ChromiumBrowser::Reload()
{
    if (QWebEngineView *v = mainView())
        v->reload();
}

void ChromiumBrowser::ExecuteJavaScript(const QString &code, const QUrl &scriptUrl, int startLine)
{
    ExecuteJavaScriptIn(m_mainId, code, scriptUrl, startLine);
}

void ChromiumBrowser::ExecuteJavaScriptIn(int browserId, const QString &code, const QUrl &scriptUrl, int)
{
    // An unknown id runs nothing; the code runs in the page's main world, and the start line is
    // not used.
    if (QWebEnginePage *p = pageOf(browserId))
        p->runJavaScript(withSourceUrl(code, scriptUrl), QWebEngineScript::MainWorld);
}

QUrl ChromiumBrowser::currentUrl() const
{
    QWebEnginePage *p = mainPage();
    return p ? p->url() : QUrl();
}

QWebEngineView *ChromiumBrowser::mainView() const
{
    // Null when there is no main browser, or when its view was destroyed, since view is a
    // QPointer.
    auto it = m_browsers.constFind(m_mainId);
    return it == m_browsers.cend() ? nullptr : it->view.data();
}

QWebEnginePage *ChromiumBrowser::mainPage() const
{
    QWebEngineView *v = mainView();
    return v ? v->page() : nullptr;
}

QWebEnginePage *ChromiumBrowser::pageOf(int browserId) const
{
    auto it = m_browsers.constFind(browserId);
    return it == m_browsers.cend() || !it->view ? nullptr : it->view->page();
}

QWidget *ChromiumBrowser::hostWindowOf(int browserId) const
{
    auto it = m_browsers.constFind(browserId);
    return it == m_browsers.cend() ? nullptr : it->host.data();
}

int ChromiumBrowser::browserOfPage(const QWebEnginePage *page) const
{
    if (!page)
        return 0;
    // A linear search; 0 when no registered view shows the page.
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->view && it->view->page() == page)
            return it.key();
    return 0;
}

// --- browser tools ------------------------------------------------------------------

void ChromiumBrowser::ShowDevTools(bool inspect, QWidget *panel)
{
    m_devTools->showInPanel(inspect, panel);
}

void ChromiumBrowser::CloseDevTools(QWidget *panel)
{
    m_devTools->closeInPanel(panel);
}

void ChromiumBrowser::ShowDevToolsWindow(int browserId)
{
    m_devTools->showWindow(browserId);
}

bool ChromiumBrowser::AudioMuted() const
{
    QWebEnginePage *p = mainPage();
    // false without a main page.
    return p && p->isAudioMuted();
}

void ChromiumBrowser::SetAudioMuted(bool muted)
{
    if (QWebEnginePage *p = mainPage())
        p->setAudioMuted(muted);
}

void ChromiumBrowser::SetFocus(bool focus)
{
    // SetFocus(false) does nothing.
    if (QWebEngineView *v = mainView(); v && focus)
        v->setFocus(Qt::OtherFocusReason);
}

bool ChromiumBrowser::TakeSnapshot(QImage &image) const
{
    QWebEngineView *v = mainView();
    // A view of zero size has nothing to grab.
    if (!v || v->width() <= 0 || v->height() <= 0)
        return false;
    image = v->grab().toImage();
    return !image.isNull();
}

void ChromiumBrowser::RetrieveHTML(const QString &frameName)
{
    // The result reaches listeners as TextResultAvailable; a missing main page is passed on to
    // PageContents as null.
    PageContents(mainPage(), this).frameContents(frameName, PageContents::Kind::Html,
                                                 [this](const QString &html) { emit TextResultAvailable(html); });
}

void ChromiumBrowser::RetrieveText(const QString &frameName)
{
    PageContents(mainPage(), this).frameContents(frameName, PageContents::Kind::Text,
                                                 [this](const QString &text) { emit TextResultAvailable(text); });
}

void ChromiumBrowser::GetFrameNames(std::function<void(bool, const QStringList &)> callback)
{
    PageContents(mainPage(), this).frameNames(std::move(callback));
}

void ChromiumBrowser::GetFrameIdentifiers(std::function<void(bool, const QList<qint64> &)> callback)
{
    PageContents(mainPage(), this).frameIdentifiers(std::move(callback));
}

void ChromiumBrowser::GetNavigationEntries(bool currentOnly)
{
    using Entry = PageContents::NavigationEntry;
    // The visit goes on only while a listener sets goOn; with no listener goOn stays false, so the
    // visit stops after the first entry.
    PageContents(mainPage(), this).visitNavigationEntries(currentOnly, [this](const Entry &entry, int i, int total) {
        bool goOn = false;
        emit NavigationVisitorResultAvailable(entry.url, entry.valid, entry.current, i, total, &goOn);
        return goOn;
    });
}

} // namespace trasovka
