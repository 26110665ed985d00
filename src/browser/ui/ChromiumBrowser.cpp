#include "browser/ui/ChromiumBrowser.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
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
// reports nothing. It runs beside the page's own scripts because only their
// console reaches the program.
const char kFocusScript[] = R"JS(
(function () {
  document.addEventListener('focusin', function (e) {
    var el = e.target;
    if (!el || !el.tagName) return;
    var tag = el.tagName.toLowerCase();
    if (tag !== 'input' && tag !== 'textarea' && tag !== 'select') return;
    var type = (el.getAttribute('type') || '').toLowerCase();
    if (type === 'password' || type === 'hidden') return;
    console.info('\u0001trasovka-focus:' + (el.value === undefined ? '' : String(el.value)));
  }, true);
})();
)JS";
const QString kFocusPrefix = QStringLiteral("\u0001trasovka-focus:");

} // namespace

// One browser: a view whose page reports console messages, and whose own
// render widget is watched for mouse presses.
class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    std::function<void(JavaScriptConsoleMessageLevel, const QString &, const QString &)> onConsole;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                  const QString &sourceId) override
    {
        if (onConsole)
            onConsole(level, message, sourceId);
    }
};

class BrowserView : public QWebEngineView {
public:
    BrowserView(ChromiumBrowser *owner, QWebEngineProfile *profile, QWidget *parent)
        : QWebEngineView(parent), m_owner(owner)
    {
        setPage(new BrowserPage(profile, this));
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
    QWebEngineScript focus;
    focus.setName(QStringLiteral("trasovka-focus"));
    focus.setSourceCode(QString::fromUtf8(kFocusScript));
    focus.setInjectionPoint(QWebEngineScript::DocumentCreation);
    focus.setWorldId(QWebEngineScript::MainWorld);
    focus.setRunsOnSubFrames(true);
    if (m_profile->scripts()->find(focus.name()).isEmpty())
        m_profile->scripts()->insert(focus);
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
}

int ChromiumBrowser::addBrowser(BrowserView *view, QWidget *host)
{
    const int id = m_nextId++;
    view->id = id;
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
                                                const QString &) {
        if (message.startsWith(kFocusPrefix))
            emit FocusedNodeChanged(id, message.mid(kFocusPrefix.size()));
        else
            emit ConsoleMessage(id, message);
    };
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
    connect(view, &QWebEngineView::printRequested, this, [view]() {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, view->window());
        connect(&preview, &QPrintPreviewDialog::paintRequested, view, [view](QPrinter *p) { view->print(p); });
        preview.exec();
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

void ChromiumBrowser::closeBrowser(int id)
{
    auto it = m_browsers.find(id);
    if (it == m_browsers.end() || it->closing)
        return;
    it->closing = true;
    QMetaObject::invokeMethod(this, [this, id]() {
        auto it = m_browsers.find(id);
        if (it == m_browsers.end())
            return;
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
    }, Qt::QueuedConnection);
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

void ChromiumBrowser::ExecuteJavaScript(const QString &code, const QUrl &, int)
{
    if (QWebEnginePage *p = mainPage())
        p->runJavaScript(code, QWebEngineScript::MainWorld);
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
