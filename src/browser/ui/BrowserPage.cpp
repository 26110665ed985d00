#include "browser/ui/BrowserPage.h"

#include "app/TextHelpers.h"
#include "app/ui/MessageBoxes.h"
#include "browser/MediaAccess.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace trasovka {

namespace {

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

// The object a page's focus script talks to.
class FocusNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void focused(const QString &value) { emit focusedValue(value); }
signals:
    void focusedValue(const QString &value);
};

// Counts the page's open dialogs; when the last one has gone the page says so.
class BrowserPage::DialogScope {
public:
    explicit DialogScope(BrowserPage *page) : m_page(page) { ++page->m_dialogDepth; }
    ~DialogScope()
    {
        if (m_page && --m_page->m_dialogDepth == 0)
            emit m_page->dialogsLeft();
    }
    DialogScope(const DialogScope &) = delete;
    DialogScope &operator=(const DialogScope &) = delete;

private:
    QPointer<BrowserPage> m_page;
};

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent, bool devTools)
    : QWebEnginePage(profile, parent)
{
    // Load errors are the window's to report, not an error page's; the
    // profile's guard decides which files a page from a file may read.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // The map page is a file, and the engine would keep every address on the
    // internet from it: no map tiles, no map library of a customer's template.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);

    connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        bool accept = false;
        emit untrustedCertificate(int(error.type()), error.url(), &accept);
        QWebEngineCertificateError answer = error;
        if (accept)
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &BrowserPage::askFeature);

    if (!devTools) // the developer tools are the engine's own page
        installFocusNotices();
}

BrowserPage::~BrowserPage()
{
    cancelFileChoosers();
}

void BrowserPage::installFocusNotices()
{
    auto *notices = new FocusNotices(this);
    connect(notices, &FocusNotices::focusedValue, this, &BrowserPage::fieldFocused);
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

void BrowserPage::askFeature(const QUrl &origin, Feature feature)
{
    const std::uint32_t bits = mediaBits(feature);
    if (bits == 0) {
        // Where the user is, notifications, the mouse: nothing of the program
        // needs them.
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
        return;
    }
    emit mediaAccessRequested(origin, feature, bits);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                           const QString &sourceId)
{
    emit consoleMessage(message, sourceId);
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // One click on a link of the map (the map's attribution, say) must not
    // take the map away: the other site opens in the desktop's browser.
    if (type == NavigationTypeLinkClicked && isMainFrame && this->url().isLocalFile() && isWebAddress(url)) {
        OpenInDesktop(url);
        emit externalLinkOpened(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void BrowserPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    DialogScope scope(this);
    MessageBox::information(QWebEngineView::forPage(this), QString::fromLatin1(kCaption), msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    DialogScope scope(this);
    return MessageBox::question(QWebEngineView::forPage(this), QString::fromLatin1(kCaption), msg,
                                MessageBox::Ok | MessageBox::Cancel, MessageBox::Ok)
           == MessageBox::Ok;
}

bool BrowserPage::javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                                   QString *result)
{
    DialogScope scope(this);
    return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

// The engine waits for the chooser's answer; the window answers it from its
// own queue (the request goes through a posted message), so the page waits
// here until the answer came, the request was replaced or the browser closes.
QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                     const QStringList &acceptedMimeTypes)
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
    info.acceptFilters = acceptedMimeTypes;
    FileChooserWait answer(info.callback);
    bool handled = false;
    emit fileDialog(info, &handled);
    if (!handled)
        return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    info = FileDialogInfo(); // only the handler's copy may keep the request open
    m_choosers.append(&answer);
    const auto forget = qScopeGuard([self = QPointer<BrowserPage>(this), &answer] {
        if (self)
            self->m_choosers.removeOne(&answer);
    });
    return answer.wait();
}

void BrowserPage::cancelFileChoosers()
{
    for (FileChooserWait *chooser : std::as_const(m_choosers))
        chooser->cancel();
}

} // namespace trasovka

#include "BrowserPage.moc"
