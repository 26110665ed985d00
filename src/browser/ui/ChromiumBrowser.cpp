#include "browser/ui/ChromiumBrowser.h"

#include "app/TextHelpers.h"
#include "app/ui/MessageBoxes.h"
#include "browser/MediaAccess.h"
#include "browser/ui/PagePrinter.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace trasovka {

namespace {

// Chromium's code for a navigation that was cut short (replaced by a newer one).
constexpr int kErrAborted = -3;

// Reports the value of a form field that receives the focus; a password field
// reports nothing. It runs in a world of its own, apart from the page's
// scripts, and reports over the page's web channel: the page can neither see
// the channel nor read what goes through it, and the engine's log never sees
// the values. The channel reaches the main frame only.
const char kFocusScript[] = R"JS(
(function () {
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var notices = null;
  new QWebChannel(qt.webChannelTransport, function (channel) { notices = channel.objects.focusNotices; });
  document.addEventListener('focusin', function (e) {
    var el = e.target;
    if (!notices || !el || !el.tagName) return;
    var tag = el.tagName.toLowerCase();
    if (tag !== 'input' && tag !== 'textarea' && tag !== 'select') return;
    var type = (el.getAttribute('type') || '').toLowerCase();
    if (type === 'password' || type === 'hidden') return;
    notices.focused(el.value === undefined || el.value === null ? '' : String(el.value));
  }, true);
})();
)JS";

QString focusScriptSource()
{
    // The web channel's own client script ships inside the Qt WebChannel library.
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (client.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(client.readAll());
    return source + QString::fromUtf8(kFocusScript);
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
           || scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

// The page's frames, depth first in document order, the main frame first:
// each frame's name. A frame of another site does not tell its name; it is
// then read from its element in the parent, when the parent may be read.
const char kFrameNamesScript[] = R"JS(
(function () {
  var names = [];
  function nameOf(parent, frame) {
    try { return String(frame.name || ''); } catch (e) {}
    try {
      var els = parent.document.querySelectorAll('iframe, frame');
      for (var i = 0; i < els.length; ++i)
        if (els[i].contentWindow === frame) return els[i].getAttribute('name') || '';
    } catch (e) {}
    return '';
  }
  function walk(w, name) {
    names.push(name);
    var n = 0;
    try { n = w.frames.length; } catch (e) {}
    for (var i = 0; i < n; ++i) walk(w.frames[i], nameOf(w, w.frames[i]));
  }
  walk(window, String(window.name || ''));
  return names;
})()
)JS";

// The HTML or the text of the first frame (depth first) of the given name that
// the page may read; null when there is none.
QString namedFrameScript(const QString &frameName, bool html)
{
    QString quoted = frameName;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    for (const auto &[from, to] : {std::pair{u"'", u"\\'"}, std::pair{u"\n", u"\\n"}, std::pair{u"\r", u"\\r"},
                                   std::pair{u"\u2028", u"\\u2028"}, std::pair{u"\u2029", u"\\u2029"},
                                   std::pair{u"<", u"\\x3c"}})
        quoted.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return QStringLiteral(R"JS(
(function (wanted, html) {
  function find(w) {
    for (var i = 0; i < w.frames.length; ++i) {
      var f = w.frames[i];
      try { if (f.name === wanted) return f; } catch (e) {}
      var inner = null;
      try { inner = find(f); } catch (e) {}
      if (inner) return inner;
    }
    return null;
  }
  var frame = find(window);
  if (!frame) return null;
  try {
    var doc = frame.document;
    if (html) return doc.documentElement ? doc.documentElement.outerHTML : '';
    return doc.body ? doc.body.innerText : (doc.documentElement ? doc.documentElement.innerText : '');
  } catch (e) { return null; }
})('%1', %2)
)JS")
        .arg(quoted, html ? QStringLiteral("true") : QStringLiteral("false"));
}

std::uint32_t mediaBits(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture: return MediaDeviceAudio;
    case QWebEnginePage::MediaVideoCapture: return MediaDeviceVideo;
    case QWebEnginePage::MediaAudioVideoCapture: return MediaDeviceAudio | MediaDeviceVideo;
    case QWebEnginePage::DesktopVideoCapture: return MediaDesktopVideo;
    case QWebEnginePage::DesktopAudioVideoCapture: return MediaDesktopAudio | MediaDesktopVideo;
    default: return 0;
    }
}

} // namespace

// --- answers a page waits for -------------------------------------------------

struct FileDialogCallback::State {
    struct Answer {
        bool answered = false;
        bool accepted = false;
        QStringList paths;
        QPointer<QEventLoop> loop;
        void give(bool ok, const QStringList &list)
        {
            if (answered)
                return;
            answered = true;
            accepted = ok;
            paths = list;
            if (loop)
                loop->quit();
        }
    };
    std::shared_ptr<Answer> answer;
    ~State()
    {
        if (answer)
            answer->give(false, {}); // the last copy went unanswered
    }
};

void FileDialogCallback::Continue(const QStringList &paths)
{
    if (d && d->answer)
        d->answer->give(true, paths);
}

void FileDialogCallback::Cancel()
{
    if (d && d->answer)
        d->answer->give(false, {});
}

bool FileDialogCallback::pending() const
{
    return d && d->answer && !d->answer->answered;
}

struct MediaAccessCallback::State {
    QPointer<ChromiumBrowser> owner;
    QPointer<QWebEnginePage> page;
    int browserId = 0;
    QUrl origin;
    QWebEnginePage::Feature feature{};
    std::uint32_t requested = 0;
    bool answered = false;

    void give(std::uint32_t allowed)
    {
        if (answered)
            return;
        answered = true;
        const bool granted = requested != 0 && (allowed & requested) == requested;
        if (page)
            page->setFeaturePermission(origin, feature,
                                       granted ? QWebEnginePage::PermissionGrantedByUser
                                               : QWebEnginePage::PermissionDeniedByUser);
        if (owner)
            emit owner->MediaAccessChange(browserId, granted && (requested & (MediaDeviceVideo | MediaDesktopVideo)),
                                          granted && (requested & (MediaDeviceAudio | MediaDesktopAudio)));
    }
    ~State() { give(0); }
};

void MediaAccessCallback::Continue(std::uint32_t allowed)
{
    if (d)
        d->give(allowed);
}

void MediaAccessCallback::Cancel()
{
    if (d)
        d->give(0);
}

bool MediaAccessCallback::pending() const
{
    return d && !d->answered;
}

// The object a page's focus script talks to.
class FocusNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void focused(const QString &value) { emit focusedValue(value); }
signals:
    void focusedValue(const QString &value);
};

// One browser's page: reports console messages, keeps its dialogs countable,
// and sends links from the program's own pages to other sites to the desktop.
class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(ChromiumBrowser *owner, QWebEngineProfile *profile, QObject *parent, bool devTools)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {
        notices = new FocusNotices(this);
        if (devTools)
            return; // the developer tools are the engine's own page
        auto *channel = new QWebChannel(this);
        channel->registerObject(QStringLiteral("focusNotices"), notices);
        setWebChannel(channel, QWebEngineScript::ApplicationWorld);

        QWebEngineScript focus;
        focus.setName(QStringLiteral("trasovka-focus"));
        focus.setSourceCode(focusScriptSource());
        focus.setInjectionPoint(QWebEngineScript::DocumentCreation);
        focus.setWorldId(QWebEngineScript::ApplicationWorld);
        focus.setRunsOnSubFrames(false);
        scripts().insert(focus);
    }

    std::function<void(JavaScriptConsoleMessageLevel, const QString &, const QString &)> onConsole;
    FocusNotices *notices;
    int id = 0;
    int dialogDepth = 0;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                  const QString &sourceId) override
    {
        if (onConsole)
            onConsole(level, message, sourceId);
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // One click on a link of the map (the map's attribution, say) must not
        // take the map away: the other site opens in the desktop's browser.
        if (type == NavigationTypeLinkClicked && isMainFrame && this->url().isLocalFile() && isWebAddress(url)) {
            OpenInDesktop(url);
            emit m_owner->ExternalLinkOpened(id, url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    void javaScriptAlert(const QUrl &, const QString &msg) override
    {
        DialogScope scope(this);
        MessageBox::information(QWebEngineView::forPage(this), QString::fromLatin1(kCaption), msg);
    }

    bool javaScriptConfirm(const QUrl &, const QString &msg) override
    {
        DialogScope scope(this);
        return MessageBox::question(QWebEngineView::forPage(this), QString::fromLatin1(kCaption), msg, MessageBox::Ok | MessageBox::Cancel,
                                    MessageBox::Ok)
               == MessageBox::Ok;
    }

    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue, QString *result) override
    {
        DialogScope scope(this);
        return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }

    // The engine waits for the chooser's answer; the window answers it from its
    // own queue (the request goes through a posted message), so the page waits
    // here until the answer came, the request was replaced or the browser closes.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles, const QStringList &accepted) override
    {
        DialogScope scope(this);
        FileDialogInfo info;
        switch (mode) {
        case FileSelectOpenMultiple: info.mode = 1; break;
        case FileSelectUploadFolder: info.mode = 2; break;
        case FileSelectSave: info.mode = 3; break;
        default: info.mode = 0; break;
        }
        info.defaultFilePath = oldFiles.value(0);
        info.acceptFilters = accepted;
        auto answer = std::make_shared<FileDialogCallback::State::Answer>();
        info.callback.d = std::make_shared<FileDialogCallback::State>();
        info.callback.d->answer = answer;
        bool handled = false;
        emit m_owner->FileDialog(id, info, &handled);
        if (!handled)
            return QWebEnginePage::chooseFiles(mode, oldFiles, accepted);
        m_owner->cancelFileChoosers(-1); // forget the answered ones
        m_owner->m_pendingChoosers.append({id, info.callback.d});
        info = FileDialogInfo(); // only the handler's copy may keep the request open
        if (!answer->answered) {
            QEventLoop loop;
            answer->loop = &loop;
            loop.exec();
        }
        return answer->accepted ? answer->paths : QStringList();
    }

private:
    // Counts the page's open dialogs; when the last one has gone and the stack
    // has unwound, the component looks again at what waited for it.
    struct DialogScope {
        explicit DialogScope(BrowserPage *page) : page(page) { ++page->dialogDepth; }
        ~DialogScope()
        {
            if (!page)
                return;
            if (--page->dialogDepth == 0) {
                QPointer<ChromiumBrowser> owner = page->m_owner;
                if (owner)
                    QTimer::singleShot(0, owner.data(), [owner]() {
                        if (owner)
                            owner->dialogsLeft();
                    });
            }
        }
        QPointer<BrowserPage> page;
    };

    ChromiumBrowser *m_owner;
};

class BrowserView : public QWebEngineView {
public:
    BrowserView(ChromiumBrowser *owner, QWebEngineProfile *profile, QWidget *parent, bool devTools = false)
        : QWebEngineView(parent), devTools(devTools), m_owner(owner)
    {
        setPage(new BrowserPage(owner, profile, this, devTools));
        installEventFilter(this);
    }
    BrowserPage *browserPage() const { return static_cast<BrowserPage *>(page()); }
    int id = 0;
    const bool devTools;

protected:
    // The engine's own items for the spot clicked, then the window's commands.
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        ContextMenuParams params;
        if (QWebEngineContextMenuRequest *request = lastContextMenuRequest())
            params.position = request->position();
        else
            params.position = event->pos();
        params.frameValid = page() != nullptr;
        emit m_owner->BeforeContextMenu(id, menu, params);
        const int browserId = id;
        QPointer<ChromiumBrowser> owner = m_owner;
        QObject::connect(menu, &QMenu::triggered, m_owner, [owner, browserId, params](QAction *action) {
            bool ok = false;
            const int command = action->data().toInt(&ok);
            if (ok && command > 26500 && owner)
                emit owner->ContextMenuCommand(browserId, command, params);
        });
        menu->popup(event->globalPos());
    }

    QWebEngineView *createWindow(QWebEnginePage::WebWindowType) override
    {
        return m_owner->MultiBrowserMode ? m_owner->createPopup() : nullptr;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The page draws into a child widget of the view, made anew when the
        // render process changes; watch every child as it arrives.
        if (watched == this && event->type() == QEvent::ChildAdded) {
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        } else if (watched != this && event->type() == QEvent::MouseButtonPress
                   && !static_cast<QWidget *>(watched)->isWindow()) {
            // Only the page's own widget: the context menu is a child of the
            // view too, and a click on its items is no click in the page.
            auto *mouse = static_cast<QMouseEvent *>(event);
            emit m_owner->RenderMousePress(id, mouse->button(), mouse->position().toPoint());
        }
        return QWebEngineView::eventFilter(watched, event);
    }

private:
    ChromiumBrowser *m_owner;
};

// ---------------------------------------------------------------------------

BrowserWindowParent::BrowserWindowParent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CEFWindowParent1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void BrowserWindowParent::UpdateSize()
{
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
}

void BrowserWindowParent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateSize();
}

// ---------------------------------------------------------------------------

ChromiumBrowser::ChromiumBrowser(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("Chromium1"));
    // The profile is shared with other windows of the program: only downloads
    // of this component's pages are its business.
    connect(profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *download) {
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
        if (b.host && b.host->isWindow())
            delete b.host.data();
        else if (b.view)
            delete b.view.data();
    }
    for (const QPointer<QWidget> &host : std::as_const(m_releasedHosts))
        delete host.data();
}

int ChromiumBrowser::addBrowser(BrowserView *view, QWidget *host)
{
    const int id = m_nextId++;
    view->id = id;
    view->browserPage()->id = id;
    m_browsers.insert(id, Browser{view, host, false});
    wireView(id, view);
    return id;
}

void ChromiumBrowser::wireView(int id, BrowserView *view)
{
    QWebEnginePage *page = view->page();
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

    view->browserPage()->onConsole = [this, id](QWebEnginePage::JavaScriptConsoleMessageLevel, const QString &message,
                                                const QString &sourceId) { emit ConsoleMessage(id, message, sourceId); };
    connect(view->browserPage()->notices, &FocusNotices::focusedValue, this,
            [this, id](const QString &value) { emit FocusedNodeChanged(id, value); });
    connect(page, &QWebEnginePage::titleChanged, this, [this, id](const QString &t) { emit TitleChange(id, t); });
    // The developer tools are no page of the user's: their loading is not
    // shown as the page's.
    if (!view->devTools)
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
            emit LoadError(id, kErrAborted, info.errorString(), info.url());
            emit LoadingStateChange(id, false);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (!info.isErrorPage())
                emit LoadError(id, info.errorCode() > 0 && info.errorDomain() != QWebEngineLoadingInfo::HttpErrorDomain
                                       ? -info.errorCode()
                                       : info.errorCode(),
                               info.errorString(), info.url());
            emit LoadingStateChange(id, false);
            break;
        }
    });
    auto *printer = new PagePrinter(view);
    connect(view, &QWebEngineView::printRequested, printer, &PagePrinter::print);

    connect(page, &QWebEnginePage::certificateError, this, [this, id](const QWebEngineCertificateError &error) {
        bool accept = false;
        emit CertificateError(id, int(error.type()), error.url(), &accept);
        QWebEngineCertificateError answer = error;
        if (accept)
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    connect(page, &QWebEnginePage::selectClientCertificate, this,
            [this, id](QWebEngineClientCertificateSelection selection) {
                bool handled = false;
                emit SelectClientCertificate(id, selection, &handled);
                // Not handled: the engine's default, no certificate.
            });
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, id, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                const std::uint32_t bits = mediaBits(feature);
                if (bits == 0) {
                    // Where the user is, notifications, the mouse: nothing of
                    // the program needs them.
                    page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                    return;
                }
                MediaAccessCallback callback;
                callback.d = std::make_shared<MediaAccessCallback::State>();
                callback.d->owner = this;
                callback.d->page = page;
                callback.d->browserId = id;
                callback.d->origin = origin;
                callback.d->feature = feature;
                callback.d->requested = bits;
                bool handled = false;
                emit RequestMediaAccessPermission(id, origin, bits, callback, &handled);
                if (!handled)
                    callback.Cancel();
            });
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this, id](QWebEngineFullScreenRequest request) {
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
    if (!parent || m_mainId != 0)
        return false;
    auto *view = new BrowserView(this, m_profile, parent);
    if (parent->layout())
        parent->layout()->addWidget(view);
    view->setGeometry(parent->rect());
    view->show();
    m_mainId = addBrowser(view, parent);
    // A page's full-screen control (a video, a map) may take the whole screen.
    view->page()->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    if (!DefaultUrl.isEmpty())
        view->load(QUrl(DefaultUrl));
    // The window learns of the new browser through the event loop, never from
    // inside its own call to CreateBrowser.
    const int id = m_mainId;
    QMetaObject::invokeMethod(this, [this, id]() {
        if (m_browsers.contains(id))
            emit AfterCreated(id);
    }, Qt::QueuedConnection);
    return true;
}

BrowserView *ChromiumBrowser::createPopup()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(QApplication::windowIcon());
    window->resize(1000, 700);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new BrowserView(this, m_profile, window);
    layout->addWidget(view);
    const int id = addBrowser(view, window);
    connect(view->page(), &QWebEnginePage::windowCloseRequested, this, [this, id]() { closeBrowser(id); });
    // The user closing the window closes that browser.
    connect(window, &QObject::destroyed, this, [this, id]() {
        if (m_browsers.contains(id) && !m_browsers[id].closing) {
            m_browsers[id].closing = true;
            QMetaObject::invokeMethod(this, [this, id]() { finishClose(id); }, Qt::QueuedConnection);
        }
    });
    window->show();
    QMetaObject::invokeMethod(this, [this, id]() {
        if (m_browsers.contains(id))
            emit AfterCreated(id);
    }, Qt::QueuedConnection);
    return view;
}

void ChromiumBrowser::CloseAllBrowsers()
{
    const QList<int> ids = m_browsers.keys();
    for (int id : ids)
        closeBrowser(id);
}

bool ChromiumBrowser::inDialog(int browserId) const
{
    auto it = m_browsers.constFind(browserId);
    return it != m_browsers.cend() && it->view && it->view->browserPage()->dialogDepth > 0;
}

bool ChromiumBrowser::anyInDialog() const
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->view && it->view->browserPage()->dialogDepth > 0)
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
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    if (it->view && it->view->browserPage()->dialogDepth > 0) {
        // The page is inside an alert (or confirm, prompt, file chooser): close
        // the dialog and ask once the page has come out of it (dialogsLeft).
        MessageBox::rejectBoxesOf(it->view);
        cancelFileChoosers(id);
        return;
    }
    // The developer tools go with the browser they inspect.
    if (const int tools = devToolsOf(id))
        closeBrowser(tools);
    CloseAction action = CloseAction::cbaClose;
    emit Close(id, &action);
    it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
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
        if (it->closing && it->view && it->view->browserPage()->dialogDepth == 0) {
            const int id = it.key();
            QMetaObject::invokeMethod(this, [this, id]() { askToClose(id); }, Qt::QueuedConnection);
        }
    }
    deleteReleasedHosts();
}

void ChromiumBrowser::releaseHost(QWidget *host)
{
    if (!host)
        return;
    host->hide();
    m_releasedHosts.append(host);
    QMetaObject::invokeMethod(this, &ChromiumBrowser::deleteReleasedHosts, Qt::QueuedConnection);
}

void ChromiumBrowser::deleteReleasedHosts()
{
    if (anyInDialog())
        return; // dialogsLeft() comes back here
    const QList<QPointer<QWidget>> hosts = std::exchange(m_releasedHosts, {});
    for (const QPointer<QWidget> &host : hosts)
        if (host)
            host->deleteLater();
}

void ChromiumBrowser::finishClose(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    cancelFileChoosers(id);
    Browser b = *it;
    m_browsers.erase(it);
    if (id == m_mainId)
        m_mainId = 0;
    if (b.host && b.host->isWindow())
        b.host->deleteLater(); // a further window goes with its browser
    else if (b.view)
        b.view->deleteLater();
    emit BeforeClose(id);
}

void ChromiumBrowser::LoadURL(const QUrl &url)
{
    if (QWebEngineView *v = mainView())
        v->load(url);
}

void ChromiumBrowser::Reload()
{
    if (QWebEngineView *v = mainView())
        v->reload();
}

void ChromiumBrowser::ExecuteJavaScript(const QString &code, const QUrl &scriptUrl, int)
{
    QWebEnginePage *p = mainPage();
    if (!p)
        return;
    // The address becomes the script's source, as console messages report it.
    // Encoded, it holds no line break that could end the comment early.
    QString script = code;
    if (!scriptUrl.isEmpty())
        script += QStringLiteral("\n//# sourceURL=") + QString::fromLatin1(scriptUrl.toEncoded());
    p->runJavaScript(script, QWebEngineScript::MainWorld);
}

QUrl ChromiumBrowser::currentUrl() const
{
    QWebEnginePage *p = mainPage();
    return p ? p->url() : QUrl();
}

QWebEngineView *ChromiumBrowser::mainView() const
{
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
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->view && it->view->page() == page)
            return it.key();
    return 0;
}

// --- developer tools -------------------------------------------------------------

int ChromiumBrowser::devToolsOf(int browserId) const
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->inspected == browserId && !it->closing)
            return it.key();
    return 0;
}

void ChromiumBrowser::ShowDevTools(bool inspect, QWidget *panel)
{
    QWebEnginePage *inspected = mainPage();
    if (!inspected || !panel)
        return;
    int tools = devToolsOf(m_mainId);
    if (tools == 0 || m_browsers[tools].host != panel) {
        if (tools != 0)
            closeDevToolsBrowser(tools);
        auto *view = new BrowserView(this, m_profile, panel, true);
        if (panel->layout())
            panel->layout()->addWidget(view);
        view->setGeometry(panel->rect());
        view->show();
        tools = addBrowser(view, panel);
        m_browsers[tools].inspected = m_mainId;
        QMetaObject::invokeMethod(this, [this, tools]() {
            if (m_browsers.contains(tools))
                emit AfterCreated(tools);
        }, Qt::QueuedConnection);
    }
    inspected->setDevToolsPage(m_browsers[tools].view->page());
    // The engine inspects where its context menu was last opened.
    if (inspect)
        inspected->triggerAction(QWebEnginePage::InspectElement);
}

void ChromiumBrowser::CloseDevTools(QWidget *panel)
{
    const int tools = devToolsOf(m_mainId);
    if (tools == 0 || m_browsers[tools].host != panel)
        return;
    if (QWebEnginePage *inspected = mainPage())
        inspected->setDevToolsPage(nullptr);
    closeDevToolsBrowser(tools);
}

void ChromiumBrowser::closeDevToolsBrowser(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end())
        return;
    // Tools of these tools go first.
    if (const int inner = devToolsOf(id))
        closeDevToolsBrowser(inner);
    it = m_browsers.find(id);
    it->closing = true;
    finishClose(id);
}

void ChromiumBrowser::ShowDevToolsWindow(int browserId)
{
    QWebEnginePage *inspected = pageOf(browserId);
    if (!inspected)
        return;
    if (QWidget *existing = devToolsWindowOf(browserId)) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    QWidget *owner = hostWindowOf(browserId);
    auto *window = new QWidget(owner ? owner->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("DevToolsWindow"));
    window->setWindowTitle(QStringLiteral("DevTools"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new BrowserView(this, m_profile, window, true);
    layout->addWidget(view);
    const int id = addBrowser(view, window);
    m_browsers[id].inspected = browserId;
    connect(window, &QObject::destroyed, this, [this, id]() {
        if (m_browsers.contains(id) && !m_browsers[id].closing) {
            m_browsers[id].closing = true;
            QMetaObject::invokeMethod(this, [this, id]() { finishClose(id); }, Qt::QueuedConnection);
        }
    });
    inspected->setDevToolsPage(view->page());
    window->show();
    QMetaObject::invokeMethod(this, [this, id]() {
        if (m_browsers.contains(id))
            emit AfterCreated(id);
    }, Qt::QueuedConnection);
}

QWidget *ChromiumBrowser::devToolsWindowOf(int browserId) const
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        if (it->inspected == browserId && !it->closing && it->host && it->host->isWindow())
            return it->host.data();
    return nullptr;
}

// --- the page's state and contents ----------------------------------------------

bool ChromiumBrowser::AudioMuted() const
{
    QWebEnginePage *p = mainPage();
    return p && p->isAudioMuted();
}

void ChromiumBrowser::SetAudioMuted(bool muted)
{
    if (QWebEnginePage *p = mainPage())
        p->setAudioMuted(muted);
}

void ChromiumBrowser::SetFocus(bool focus)
{
    if (QWebEngineView *v = mainView(); v && focus)
        v->setFocus(Qt::OtherFocusReason);
}

bool ChromiumBrowser::TakeSnapshot(QImage &image) const
{
    QWebEngineView *v = mainView();
    if (!v || v->width() <= 0 || v->height() <= 0)
        return false;
    image = v->grab().toImage();
    return !image.isNull();
}

void ChromiumBrowser::runFrameScript(const QString &script, std::function<void(const QVariant &)> done)
{
    QWebEnginePage *p = mainPage();
    if (!p)
        return;
    QPointer<ChromiumBrowser> self = this;
    p->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant &value) {
        if (self)
            done(value);
    });
}

void ChromiumBrowser::RetrieveHTML(const QString &frameName)
{
    retrieve(frameName, true);
}

void ChromiumBrowser::RetrieveText(const QString &frameName)
{
    retrieve(frameName, false);
}

void ChromiumBrowser::retrieve(const QString &frameName, bool html)
{
    QWebEnginePage *p = mainPage();
    if (!p)
        return;
    if (frameName.isEmpty()) {
        QPointer<ChromiumBrowser> self = this;
        auto deliver = [self](const QString &text) {
            if (self)
                emit self->TextResultAvailable(text);
        };
        if (html)
            p->toHtml(deliver);
        else
            p->toPlainText(deliver);
        return;
    }
    runFrameScript(namedFrameScript(frameName, html), [this](const QVariant &value) {
        if (value.typeId() == QMetaType::QString)
            emit TextResultAvailable(value.toString());
    });
}

void ChromiumBrowser::GetFrameNames(std::function<void(bool, const QStringList &)> callback)
{
    if (!mainPage()) {
        callback(false, {});
        return;
    }
    runFrameScript(QString::fromUtf8(kFrameNamesScript), [callback](const QVariant &value) {
        if (value.typeId() != QMetaType::QVariantList) {
            callback(false, {});
            return;
        }
        QStringList names;
        for (const QVariant &name : value.toList())
            names << name.toString();
        callback(true, names);
    });
}

void ChromiumBrowser::GetFrameIdentifiers(std::function<void(bool, const QList<qint64> &)> callback)
{
    GetFrameNames([callback](bool ok, const QStringList &names) {
        QList<qint64> ids;
        if (ok)
            for (qsizetype i = 0; i < names.size(); ++i)
                ids << qint64(i + 1);
        callback(ok, ids);
    });
}

void ChromiumBrowser::GetNavigationEntries(bool currentOnly)
{
    QWebEnginePage *p = mainPage();
    if (!p)
        return;
    const QWebEngineHistory *history = p->history();
    QList<QWebEngineHistoryItem> items = history->items();
    const int current = history->currentItemIndex();
    if (currentOnly)
        items = current >= 0 && current < items.size() ? QList<QWebEngineHistoryItem>{items.at(current)}
                                                        : QList<QWebEngineHistoryItem>{};
    // The entries arrive later, one by one, as they do from the engine.
    QMetaObject::invokeMethod(this, [this, items, current, currentOnly]() {
        const int total = int(items.size());
        for (int i = 0; i < total; ++i) {
            bool goOn = false;
            const QWebEngineHistoryItem &item = items.at(i);
            emit NavigationVisitorResultAvailable(item.url(), item.isValid(), currentOnly || i == current, i, total, &goOn);
            if (!goOn)
                break;
        }
    }, Qt::QueuedConnection);
}

void ChromiumBrowser::ExecuteJavaScriptIn(int browserId, const QString &code, const QUrl &scriptUrl, int)
{
    QWebEnginePage *p = pageOf(browserId);
    if (!p)
        return;
    QString script = code;
    if (!scriptUrl.isEmpty())
        script += QStringLiteral("\n//# sourceURL=") + QString::fromLatin1(scriptUrl.toEncoded());
    p->runJavaScript(script, QWebEngineScript::MainWorld);
}

// --- file choosers ----------------------------------------------------------------

void ChromiumBrowser::cancelFileChoosers(int browserId)
{
    for (auto it = m_pendingChoosers.begin(); it != m_pendingChoosers.end();) {
        std::shared_ptr<FileDialogCallback::State> state = it->second.lock();
        if (!state || !state->answer || state->answer->answered) {
            it = m_pendingChoosers.erase(it);
        } else if (it->first == browserId) {
            it = m_pendingChoosers.erase(it);
            state->answer->give(false, {});
        } else {
            ++it;
        }
    }
}

} // namespace trasovka

#include "ChromiumBrowser.moc"
