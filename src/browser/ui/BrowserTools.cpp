/*
 * Connects the browser component's signals to the main window's tools: the context menu's
 * commands, the F12 DevTools panel, captures to file and clipboard, the preferences file, the text
 * viewer and full-screen switching. Most browser callbacks and key handlers do not act at once;
 * they post a WindowMessage to the window, and eventFilter later receives it there and hands it to
 * runCommandMessage or to the few handlers kept here. The splitter and DevTools panel are state
 * shared by OpenDevToolsPanel, CloseDevToolsPanel and devToolsVisible. Once setClosing has run,
 * m_closing stops the panel, the viewer and header fetches from starting. A header fetch runs on
 * its own std::thread and hands its result back to the GUI thread through a queued call.
 */
#include "browser/ui/BrowserTools.h"

#include "app/TextHelpers.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/InputQuery.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "browser/BrowserCommands.h"
#include "browser/PreferencesFile.h"
#include "browser/ServerHeaders.h"
#include "browser/ui/SimpleTextViewerFrm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <thread>

namespace trasovka {

namespace {

// An A4 page without margins for the page's own printing.
const char kPrintLayoutScript[] =
    "var css = '@page {size: A4; margin: 0;} @media print {html, body {width: 210mm; height: 297mm;}}'; "
    "var style = document.createElement('style'); style.type = 'text/css'; "
    "style.appendChild(document.createTextNode(css)); document.head.appendChild(style);";

// Every line, the last included, ends with CR LF; for example {"1", "2"} gives "1\r\n2\r\n", and
// an empty list gives an empty string.
QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

// The worker thread gets only a raw pointer to this, so m_headerFetch is its one owner. The
// destructor raises abort first, so a worker that has not yet posted its result skips it, then
// joins, so the thread never outlives the flag that fetchServerHeaders was handed.
struct BrowserTools::HeaderFetch {
    std::atomic<bool> abort{false};
    std::thread thread;
    ~HeaderFetch()
    {
        abort = true;
        if (thread.joinable())
            thread.join();
    }
};

BrowserTools::BrowserTools(ChromiumBrowser *browser, const Widgets &widgets, QObject *parent)
    : QObject(parent), Chromium1(browser), m_widgets(widgets)
{
    setObjectName(QStringLiteral("browserTools"));

    // Children cannot be dragged down to nothing, and the panel starts hidden, so devToolsVisible
    // reports false until F12 or the menu opens it.
    m_widgets.splitter->setHandleWidth(5);
    m_widgets.splitter->setChildrenCollapsible(false);
    m_widgets.devTools->hide();

    connect(Chromium1, &ChromiumBrowser::BeforeContextMenu, this, &BrowserTools::Chromium1BeforeContextMenu);
    connect(Chromium1, &ChromiumBrowser::ContextMenuCommand, this, &BrowserTools::Chromium1ContextMenuCommand);
    connect(Chromium1, &ChromiumBrowser::TextResultAvailable, this, &BrowserTools::Chromium1TextResultAvailable);
    connect(Chromium1, &ChromiumBrowser::NavigationVisitorResultAvailable, this,
            &BrowserTools::Chromium1NavigationVisitorResultAvailable);
    connect(Chromium1, &ChromiumBrowser::FullScreenModeChange, this, &BrowserTools::Chromium1FullScreenModeChange);

    // The window's filter receives the posted WindowMessages; the application-wide filter sees key
    // events of every widget, and eventFilter narrows those to this window's widgets.
    m_widgets.window->installEventFilter(this);
    // F12 works wherever the focus is in the window, the page included.
    qApp->installEventFilter(this);
}

BrowserTools::~BrowserTools() = default;

void BrowserTools::setClosing()
{
    m_closing = true;
    // Dropping the last owner runs ~HeaderFetch, so this call blocks until a running worker's
    // thread function has returned.
    m_headerFetch.reset();
}

bool BrowserTools::devToolsVisible() const
{
    // Reports false when no panel widget was given.
    return m_widgets.devTools && !m_widgets.devTools->isHidden();
}

void BrowserTools::post(int message, quintptr wParam, qintptr lParam)
{
    // Queued, not sent: the handler runs later from the window's event loop, after the current
    // browser callback has returned. Qt takes ownership of the posted event.
    QCoreApplication::postEvent(m_widgets.window, new WindowMessage(message, wParam, lParam));
}

bool BrowserTools::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only messages posted to the window itself; when runCommandMessage returns true, it has
    // consumed the message.
    if (watched == m_widgets.window && WindowMessage::isBrowserToolMessage(type)) {
        const auto &message = *static_cast<WindowMessage *>(event);
        if (runCommandMessage(*this, message, Chromium1->BrowserId()))
            return true;
        switch (message.id()) {
        case UM_SHOW_NAVIGATION: showNavigation(); return true;
        case UM_PREFS_SAVED: showPreferencesResult(message.lParam != 0); return true;
        default: return false; // the pages' requests, which PageRequests answers
        }
    }
    // isWidgetType is checked before the cast, and window() limits handling to keys typed anywhere
    // in this window, including the page's child widget.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_widgets.window) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only the key's own press and release: a held key repeats both.
        if (key->isAutoRepeat())
            return key->key() == Qt::Key_F12;
        // Holding F12: the first press is swallowed, repeats are swallowed, and the final
        // non-repeat release toggles the panel once.
        return type == QEvent::KeyPress ? CheckKeyDownMsg(key->key()) : CheckKeyUpMsg(key->key());
    }
    return QObject::eventFilter(watched, event);
}

// F12 is swallowed on the way down and toggles the panel on the way up.
bool BrowserTools::CheckKeyDownMsg(int key)
{
    return key == Qt::Key_F12;
}

bool BrowserTools::CheckKeyUpMsg(int key)
{
    if (key != Qt::Key_F12)
        return false;
    // The toggle is posted so that the panel is shown or hidden from the window's queue, never
    // from inside the key event.
    if (devToolsVisible())
        post(UM_HIDE_DEVTOOLS);
    else
        post(UM_SHOW_DEVTOOLS, 0);
    return true;
}

// --- the context menu ---------------------------------------------------------------

void BrowserTools::Chromium1BeforeContextMenu(int browserId, QMenu *menu, const ContextMenuParams &)
{
    // The menu's items depend on whether the menu belongs to the main browser, whether the panel
    // is showing, and, for the main browser only, whether its audio is muted.
    const bool main = Chromium1->IsSameBrowser(browserId);
    const QList<ContextMenuItem> items =
        contextMenuItems(main, devToolsVisible(), main && Chromium1->AudioMuted());
    for (const ContextMenuItem &item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.caption);
        // The command id rides in the action's data; BrowserView emits contextMenuCommand only for
        // ids above kOwnCommandBase, so the engine's own items are left to the engine.
        action->setData(item.id);
    }
}

void BrowserTools::Chromium1ContextMenuCommand(int browserId, int commandId, const ContextMenuParams &params)
{
    // The command table receives a poster bound to post, the command id, and the call's browser
    // id, whether it is the main browser, and the menu's parameters.
    runContextCommand(
        *this, [this](int message, quintptr wParam) { post(message, wParam); }, commandId,
        CommandCall{browserId, Chromium1->IsSameBrowser(browserId), params});
}

void BrowserTools::showDevTools(const CommandCall &call)
{
    // Another browser's tools open in a window of their own.
    if (call.mainBrowser)
        OpenDevToolsPanel(call.menu.position);
    else
        Chromium1->ShowDevToolsWindow(call.browserId);
}

void BrowserTools::hideDevTools(const CommandCall &)
{
    // Focus goes back to the main page, so that keys reach it once the panel is gone.
    CloseDevToolsPanel();
    Chromium1->SetFocus(true);
}

void BrowserTools::printLayout(const CommandCall &call)
{
    // frameValid is set by BrowserView when the view had a page. The URL becomes the script's
    // sourceURL; the line argument 0 is not used by ExecuteJavaScriptIn.
    if (call.menu.frameValid)
        Chromium1->ExecuteJavaScriptIn(call.browserId, QString::fromLatin1(kPrintLayoutScript),
                                       QUrl(QStringLiteral("about:blank")), 0);
}

void BrowserTools::scriptPrint(const CommandCall &call)
{
    if (call.menu.frameValid)
        Chromium1->ExecuteJavaScriptIn(call.browserId, QStringLiteral("window.print();"),
                                       QUrl(QStringLiteral("about:blank")), 0);
}

void BrowserTools::navigationEntries(const CommandCall &)
{
    // The list is cleared first because the visitor appends each valid entry and showNavigation
    // shows the whole list; false asks for all entries, not only the current one.
    FNavigation.clear();
    Chromium1->GetNavigationEntries(false);
}

void BrowserTools::muteAudio(const CommandCall &)
{
    Chromium1->SetAudioMuted(true);
}

void BrowserTools::unmuteAudio(const CommandCall &)
{
    Chromium1->SetAudioMuted(false);
}

// --- DevTools ------------------------------------------------------------------------

void BrowserTools::OpenDevToolsPanel(const QPoint &point)
{
    // Nothing opens once the window is closing.
    if (m_closing)
        return;
    m_widgets.devTools->show();
    // A quarter of the window's outer width, frame included.
    const int width = m_widgets.window->frameGeometry().width() / 4;
    const int total = m_widgets.splitter->width() - m_widgets.splitter->handleWidth();
    m_widgets.splitter->setSizes({std::max(0, total - width), width});
    Chromium1->ShowDevTools(!point.isNull(), m_widgets.devTools);
}

void BrowserTools::CloseDevToolsPanel()
{
    Chromium1->CloseDevTools(m_widgets.devTools);
    m_widgets.devTools->hide();
    const QList<int> sizes = m_widgets.splitter->sizes();
    // The panel's share goes back to the browser pane; any other count of sizes is left untouched.
    if (sizes.size() == 2)
        m_widgets.splitter->setSizes({sizes[0] + sizes[1], 0});
}

// --- captures ---------------------------------------------------------------------------

void BrowserTools::takeSnapshot(const CommandCall &)
{
    const QString fileName = FileDialog::getSaveFileName(m_widgets.window, QString(), QString(),
                                                         QStringLiteral("Bitmap files (*.bmp *.BMP)"),
                                                         QStringLiteral("bmp"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    QImage image;
    // This fails with no main view, a view of zero size, or a null grab, and then nothing is
    // written and nothing is said.
    if (!Chromium1->TakeSnapshot(image))
        return;
    // Written whole or not at all; a file that cannot be written is said.
    QSaveFile file(fileName);
    QImageWriter writer(&file, "BMP");
    // QSaveFile writes to a temporary file and replaces the target only on commit; when it is not
    // committed, the temporary file is discarded as file goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
        // The file's error is preferred; the writer's is shown when the file reports none.
        const QString reason = file.errorString().isEmpty() ? writer.errorString() : file.errorString();
        MessageBox::critical(m_widgets.window, QString::fromLatin1(kCaption),
                             QStringLiteral("Snímek stránky nelze uložit do souboru %1: %2")
                                 .arg(QDir::toNativeSeparators(fileName), reason));
    }
}

void BrowserTools::copyHtml(const CommandCall &)
{
    // The HTML arrives later through TextResultAvailable, which Chromium1TextResultAvailable puts
    // on the clipboard.
    Chromium1->RetrieveHTML();
}

void BrowserTools::Chromium1TextResultAvailable(const QString &text)
{
    // Both copyHtml and copyText results end here, each replacing the clipboard's whole text.
    QGuiApplication::clipboard()->setText(text);
}

void BrowserTools::copyText(const CommandCall &)
{
    QString frameName;
    // A cancelled prompt, like an empty answer, means the main frame.
    if (!InputQuery::ask(m_widgets.window, QStringLiteral("Frame name"),
                         QStringLiteral("Type the fame name or leave it blank to select the main frame :"), frameName))
        frameName.clear();
    Chromium1->RetrieveText(frameName);
}

void BrowserTools::copyFrameIdentifiers(const CommandCall &)
{
    Chromium1->GetFrameIdentifiers([](bool ok, const QList<qint64> &ids) {
        // On failure the clipboard is left as it was.
        if (!ok)
            return;
        QStringList lines;
        for (qint64 id : ids)
            lines << QString::number(id);
        QGuiApplication::clipboard()->setText(joinLines(lines));
    });
}

void BrowserTools::copyFrameNames(const CommandCall &)
{
    Chromium1->GetFrameNames([](bool ok, const QStringList &names) {
        if (ok)
            QGuiApplication::clipboard()->setText(joinLines(names));
    });
}

// --- preferences ------------------------------------------------------------------------

void BrowserTools::savePreferences(const CommandCall &)
{
    const QString fileName = FileDialog::getSaveFileName(m_widgets.window, QString(), QString(),
                                                         QStringLiteral("Text files (*.txt *.TXT)"),
                                                         QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    // Without a main page ok stays false and error stays empty, so nothing is printed, but the
    // failure is still reported.
    QWebEnginePage *page = Chromium1->mainPage();
    QString error;
    const bool ok = page && saveBrowserPreferences(browserPreferences(*Chromium1->profile(), *page->settings()),
                                                   fileName, &error);
    if (!ok && !error.isEmpty())
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    // The result box appears later from the window's queue: eventFilter turns UM_PREFS_SAVED into
    // showPreferencesResult(lParam != 0).
    post(UM_PREFS_SAVED, 0, ok ? 1 : 0);
}

void BrowserTools::showPreferencesResult(bool ok)
{
    if (ok)
        MessageBox::information(m_widgets.window, QString::fromLatin1(kCaption),
                                QStringLiteral("The preferences file was generated successfully"));
    else
        MessageBox::critical(m_widgets.window, QString::fromLatin1(kCaption),
                             QStringLiteral("There was a problem generating the preferences file."));
}

// --- the text viewer ----------------------------------------------------------------------

TSimpleTextViewerFrm *BrowserTools::textViewer()
{
    // SimpleTextViewerFrm is a QPointer, so it turns null when a viewer given through
    // setTextViewer is destroyed; a viewer owned by m_ownViewer is then made in its place.
    if (!SimpleTextViewerFrm) {
        m_ownViewer = std::make_unique<TSimpleTextViewerFrm>();
        SimpleTextViewerFrm = m_ownViewer.get();
    }
    return SimpleTextViewerFrm;
}

void BrowserTools::showInViewer(const QStringList &lines)
{
    if (m_closing)
        return;
    TSimpleTextViewerFrm *viewer = textViewer();
    viewer->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // Modal: this returns only when the viewer is closed.
    ModalDialogs::exec(viewer);
}

void BrowserTools::showHeaders(const CommandCall &)
{
    if (m_headerFetch || m_closing)
        return; // one fetch at a time
    QWebEnginePage *page = Chromium1->mainPage();
    ServerHeadersRequest request;
    // Without a main page the URL is empty, its scheme is empty too, and the branch below shows an
    // empty ServerHeaders at once, with no thread.
    request.url = page ? page->url() : QUrl();
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        headersArrived(ServerHeaders());
        return;
    }
    // The request carries the profile's user agent and accepted languages, taken here on the GUI
    // thread.
    request.userAgent = Chromium1->profile()->httpUserAgent();
    request.acceptLanguage = Chromium1->profile()->httpAcceptLanguage();
    auto fetch = std::make_shared<HeaderFetch>();
    // The pointer into the HeaderFetch stays valid for the worker, because ~HeaderFetch joins the
    // thread before the flag goes.
    request.abort = &fetch->abort;
    m_headerFetch = fetch;
    QPointer<BrowserTools> self = this;
    // request is copied into the thread; only raw, never an owner, is captured, so m_headerFetch
    // alone decides the fetch's lifetime.
    fetch->thread = std::thread([self, request, raw = fetch.get()]() {
        const ServerHeaders headers = fetchServerHeaders(request);
        // Set by ~HeaderFetch when the tools close; the result is dropped.
        if (raw->abort)
            return;
        // invokeMethod on qApp with a queued connection runs the lambda on the GUI thread's event
        // loop.
        QMetaObject::invokeMethod(
            qApp,
            [self, headers, raw]() {
                // The result is dropped if the tools are gone, or if m_headerFetch no longer holds
                // this fetch.
                if (!self || self->m_headerFetch.get() != raw)
                    return;
                // Moving the pointer out clears m_headerFetch before the modal viewer opens, so a
                // new fetch can start from it. done still owns this fetch until the lambda ends,
                // and its destructor then joins a thread that only has to return from
                // invokeMethod.
                std::shared_ptr<HeaderFetch> done = std::move(self->m_headerFetch);
                self->headersArrived(headers);
                // The thread has ended its work; joined as the fetch goes.
            },
            Qt::QueuedConnection);
    });
}

void BrowserTools::headersArrived(const ServerHeaders &headers)
{
    // The error is shown as a warning, and the viewer still opens with the text serverHeadersText
    // builds.
    if (!headers.error.isEmpty())
        MessageBox::warning(m_widgets.window, QString::fromLatin1(kCaption), headers.error);
    showInViewer(serverHeadersText(headers.request, headers.response));
}

void BrowserTools::Chromium1NavigationVisitorResultAvailable(const QUrl &entry, bool valid, bool, int index, int total,
                                                             bool *goOn)
{
    // Invalid entries are left out of the list, but they still count towards index and total.
    if (valid)
        FNavigation.append(entry.toString());
    // With total 3: indexes 0 and 1 ask for more; index 2 stops the visit and posts
    // UM_SHOW_NAVIGATION, so the viewer opens from the window's queue after the visit has ended.
    if (index < total - 1) {
        *goOn = true;
    } else {
        *goOn = false;
        post(UM_SHOW_NAVIGATION);
    }
}

void BrowserTools::showNavigation()
{
    showInViewer(FNavigation);
}

// --- full screen ------------------------------------------------------------------------------

void BrowserTools::Chromium1FullScreenModeChange(int browserId, bool fullScreen)
{
    // Only the main browser changes the window; wireView already rejects full-screen requests from
    // any other browser.
    if (!Chromium1->IsSameBrowser(browserId))
        return;
    QMainWindow *window = m_widgets.window;
    if (fullScreen) {
        m_widgets.header->hide();
        m_widgets.statusBar->hide();
        if (window->isMaximized())
            window->showNormal();
        window->showFullScreen();
    } else {
        // Leaving always ends in a normal, sizeable window.
        window->showNormal();
        m_widgets.header->show();
        m_widgets.statusBar->show();
    }
}

} // namespace trasovka
