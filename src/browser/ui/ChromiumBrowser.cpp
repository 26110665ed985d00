#include "browser/ui/ChromiumBrowser.h"

#include "app/TextHelpers.h"
#include "app/ui/MessageBoxes.h"
#include "browser/ui/PagePrinter.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QInputDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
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

} // namespace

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
    BrowserPage(ChromiumBrowser *owner, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {
        notices = new FocusNotices(this);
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
    BrowserView(ChromiumBrowser *owner, QWebEngineProfile *profile, QWidget *parent)
        : QWebEngineView(parent), m_owner(owner)
    {
        setPage(new BrowserPage(owner, profile, this));
        installEventFilter(this);
    }
    BrowserPage *browserPage() const { return static_cast<BrowserPage *>(page()); }
    int id = 0;

protected:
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
        } else if (watched != this && event->type() == QEvent::MouseButtonPress) {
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
        // The page is inside an alert (or confirm, prompt): close the dialog and
        // ask once the page has come out of it (dialogsLeft).
        MessageBox::rejectBoxesOf(it->view);
        return;
    }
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

} // namespace trasovka

#include "ChromiumBrowser.moc"
