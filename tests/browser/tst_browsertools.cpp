// The browser tools of the main window, on the real engine: the commands of
// the page's context menu, the DevTools panel and F12, snapshots, clipboard
// copies, the preferences file, the text viewer and full-screen mode.

#include "app/ui/BrowserEngine.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/InputQuery.h"
#include "app/ui/ModalDialogs.h"
#include "browser/BrowserCommands.h"
#include "browser/ui/BrowserTools.h"
#include "browser/ui/SimpleTextViewerFrm.h"
#include "support/AppFixture.h"
#include "support/PageServer.h"
#include "support/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// A main page with two iframes, named left and right, each loaded from the page server. The
// clipboard tests read their names, ids and texts.
const char kFramesPage[] =
    "<html><head><title>Rámy</title></head><body><p>Hlavní stránka</p>"
    "<iframe name=\"left\" src=\"/left.html\"></iframe>"
    "<iframe name=\"right\" src=\"/right.html\"></iframe></body></html>";

QWidget *renderWidget(ChromiumBrowser *b, int browserId)
{
    // Looks up the view that shows the given browser's page. Returns null when there is no page or
    // view.
    QWebEnginePage *page = b->pageOf(browserId);
    QWebEngineView *view = page ? QWebEngineView::forPage(page) : nullptr;
    return view ? view->focusProxy() : nullptr;
}

// Clicks until the page has taken the click: a page just loaded may not
// have its input ready yet.
bool clickUntil(QWidget *target, Qt::MouseButton button, QPoint at, const std::function<bool()> &done)
{
    // Up to 20 press-and-release pairs, each followed by up to 500 ms of waiting for done, so
    // about 10 s at most. A null target returns false at once.
    for (int attempt = 0; attempt < 20 && target; ++attempt) {
        QTest::mousePress(target, button, {}, at);
        QTest::mouseRelease(target, button, {}, at);
        if (QTest::qWaitFor(done, 500))
            return true;
    }
    return false;
}

// Opens the page's context menu as a right click does and returns it, shown.
QMenu *openContextMenu(ChromiumBrowser *b, int browserId, QPoint at = QPoint(40, 40))
{
    QMenu *menu = nullptr;
    clickUntil(renderWidget(b, browserId), Qt::RightButton, at, [&] {
        // The menu is whatever popup widget becomes active after the right click. The result is
        // null if none appeared in any attempt.
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    });
    return menu;
}

// The window's own entries: everything after the engine's items. The engine's
// items carry no command id; ours start with the first separator before one.
QList<ContextMenuItem> ownItems(QMenu *menu)
{
    QList<ContextMenuItem> items;
    const QList<QAction *> actions = menu->actions();
    // When no command is found, first stays at the end and the list comes back empty.
    qsizetype first = actions.size();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The first action whose data is above 26500 marks the window's own entries.
        if (actions[i]->data().toInt() > 26500) {
            first = i;
            break;
        }
    }
    // The separator just before them is taken too. For example, with engine items at 0 and 1, a
    // separator at 2 and the first command at 3, first becomes 2.
    if (first > 0 && first < actions.size() && actions[first - 1]->isSeparator())
        --first;
    for (qsizetype i = first; i < actions.size(); ++i)
        items << ContextMenuItem{actions[i]->isSeparator() ? 0 : actions[i]->data().toInt(),
                                 actions[i]->isSeparator() ? QString() : actions[i]->text()};
    return items;
}

// Clicks the command in the menu, as the user does.
bool choose(QMenu *menu, int command)
{
    for (QAction *action : menu->actions()) {
        if (action->data().toInt() == command) {
            // Clicks the centre of the action's rectangle, then waits up to 5 s for the popup to
            // close. A command absent from the menu closes it and returns false.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 5000);
        }
    }
    menu->close();
    return false;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// The engine and page server live for the whole test case. Each test gets a fresh fixture and
// window.
class TestBrowserTools : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mainMenuFollowsDevToolsAndMute();
    void popupMenuOffersOnlyItsOwnDevTools();
    void f12TogglesThePanelFromPageAndHeader_data();
    void f12TogglesThePanelFromPageAndHeader();
    void clipboardCopiesOfFrames();
    void clipboardCopiesOfAPageWithoutFrames();
    void snapshotIsABitmapOfThePage();
    void preferencesFileAndItsMessages();
    void serverHeadersInTheViewer();
    void serverHeadersOfALocalPage();
    void navigationEntriesInTheViewer();
    void printLayoutAddsAnA4Style();
    void fullScreenEnteredAndLeft();

private:
    bool showWindow();
    bool load(const QUrl &url);
    ChromiumBrowser *chromium() { return browser(m_window.get()); }
    // The main browser's id. The same ChromiumBrowser also hosts popups and DevTools browsers
    // under other ids.
    int mainId() { return chromium()->BrowserId(); }
    BrowserTools *tools() { return m_window->findChild<BrowserTools *>(QStringLiteral("browserTools")); }
    // The DevTools panel docked in the main window, found by object name.
    QWidget *devTools() { return m_window->findChild<QWidget *>(QStringLiteral("DevTools")); }
    // Queues an answer for the text viewer that keeps what it showed.
    void catchViewer(QString *text);

    std::unique_ptr<BrowserEngine> m_engine;
    // Serves the fixed pages that initTestCase registers.
    std::unique_ptr<PageServer> m_server;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TRuzaZeduzovFrm> m_window;
};

void TestBrowserTools::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
    m_server = std::make_unique<PageServer>();
    QVERIFY(m_server->isRunning());
    m_server->addPage(QStringLiteral("/frames.html"), kFramesPage);
    m_server->addPage(QStringLiteral("/left.html"), "<html><body><p>Levý rám</p></body></html>");
    m_server->addPage(QStringLiteral("/right.html"), "<html><body><p>Pravý rám</p></body></html>");
    m_server->addPage(QStringLiteral("/plain.html"),
                      "<html><head><title>Prostá</title></head><body style=\"background:#fff\"><p>Jen text</p></body></html>");
    m_server->addPage(QStringLiteral("/one.html"), "<html><body>1</body></html>");
    m_server->addPage(QStringLiteral("/two.html"), "<html><body>2</body></html>");
    // The button covers 300 by 200 px, so a click at (50, 50) lands on it and opens plain.html in
    // a new named window.
    m_server->addPage(QStringLiteral("/popup.html"),
                      "<html><body><button id=\"b\" style=\"width:300px;height:200px\" "
                      "onclick=\"window.open('/plain.html', 'okno', 'width=400,height=300')\">Okno</button></body></html>");
    // With no body margin the 400 by 300 px button starts at the top-left corner, so a click at
    // (100, 100) hits it and requests full screen.
    m_server->addPage(QStringLiteral("/fullscreen.html"),
                      "<html><body style=\"margin:0\"><button id=\"b\" style=\"width:400px;height:300px\" "
                      "onclick=\"document.documentElement.requestFullscreen()\">Celá obrazovka</button></body></html>");
}

void TestBrowserTools::init()
{
    m_app = std::make_unique<AppFixture>();
}

void TestBrowserTools::cleanup()
{
    // A window left open is closed fully before the fixture that created it is released.
    if (m_window)
        QVERIFY(closeFully(*m_window));
    m_window.reset();
    m_app.reset();
}

void TestBrowserTools::cleanupTestCase()
{
    // Released in the reverse order of creation.
    m_server.reset();
    m_engine.reset();
}

bool TestBrowserTools::showWindow()
{
    m_window = m_app->makeWindow(m_engine->profile());
    m_window->show();
    return waitForMap(*m_window);
}

bool TestBrowserTools::load(const QUrl &url)
{
    return loadPage(*m_window, url);
}

void TestBrowserTools::catchViewer(QString *text)
{
    // Answers the next SimpleTextViewerFrm dialog by copying Memo1's text into *text and accepting
    // it. Each caller waits on that QString in the same scope, so the pointer stays valid.
    ModalDialogs::setNextAnswer(QStringLiteral("SimpleTextViewerFrm"), [text](QDialog *dialog) {
        *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
        return int(QDialog::Accepted);
    });
}

void TestBrowserTools::mainMenuFollowsDevToolsAndMute()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));

    // Panel 2's text before any menu use. It is compared at the end to show that no menu click
    // reached the page.
    const QString pressedAt = panel(m_window.get(), 2);
    QMenu *menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    // A data value of 0 marks an engine item.
    QVERIFY2(menu->actions().first()->data().toInt() == 0, "the engine's own items come first");
    // In this test's calls, the second flag of contextMenuItems follows whether DevTools are shown
    // and the third whether audio is muted.
    QCOMPARE(ownItems(menu), contextMenuItems(true, false, false));
    QVERIFY(choose(menu, CTX_MUTE_AUDIO));
    QTRY_VERIFY(chromium()->AudioMuted());

    menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    QCOMPARE(ownItems(menu), contextMenuItems(true, false, true));
    QVERIFY(choose(menu, CTX_SHOW_DEVTOOLS));
    QTRY_VERIFY(devTools()->isVisible());

    menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    const QList<ContextMenuItem> items = ownItems(menu);
    QCOMPARE(items, contextMenuItems(true, true, true));
    // While the panel is shown, the menu offers Hide DevTools and not Show DevTools.
    QVERIFY(items.contains(ContextMenuItem{CTX_HIDE_DEVTOOLS, QStringLiteral("Hide DevTools")}));
    QVERIFY(!items.contains(ContextMenuItem{CTX_SHOW_DEVTOOLS, QStringLiteral("Show DevTools")}));
    QVERIFY(choose(menu, CTX_UNMUTE_AUDIO));
    QTRY_VERIFY(!chromium()->AudioMuted());

    menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    QCOMPARE(ownItems(menu), contextMenuItems(true, true, false));
    QVERIFY(choose(menu, CTX_HIDE_DEVTOOLS));
    QTRY_VERIFY(!devTools()->isVisible());

    // A click on the menu's items is no click in the page.
    QCOMPARE(panel(m_window.get(), 2), pressedAt);
    // Timer3 was not started either, so no click went into the page.
    QVERIFY(!timer(m_window.get(), "Timer3")->isActive());
}

void TestBrowserTools::popupMenuOffersOnlyItsOwnDevTools()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/popup.html"))));
    // The click must add exactly one browser, the popup.
    const int before = chromium()->browserCount();
    QVERIFY(clickUntil(renderWidget(chromium(), mainId()), Qt::LeftButton, QPoint(50, 50),
                       [&] { return chromium()->browserCount() == before + 1; }));

    int popupId = 0;
    // Searches ids 1 to 999. The first page that is not the main browser's is the popup.
    for (int id = 1; id < 1000 && !popupId; ++id)
        if (id != mainId() && chromium()->pageOf(id))
            popupId = id;
    QVERIFY(popupId);
    QWebEnginePage *popup = chromium()->pageOf(popupId);
    QTRY_VERIFY_WITH_TIMEOUT(popup->url().path() == QLatin1String("/plain.html") && !popup->title().isEmpty(), 15000);

    QMenu *menu = openContextMenu(chromium(), popupId);
    QVERIFY(menu);
    // Among the window's own entries, a popup's menu holds only Show DevTools.
    QCOMPARE(ownItems(menu), (QList<ContextMenuItem>{{CTX_SHOW_DEVTOOLS, QStringLiteral("Show DevTools")}}));
    QVERIFY(choose(menu, CTX_SHOW_DEVTOOLS));

    // The popup's DevTools open as a separate top-level window titled DevTools, parented under the
    // popup's host window. The main panel and main page stay without DevTools.
    QTRY_VERIFY(chromium()->devToolsWindowOf(popupId));
    QWidget *window = chromium()->devToolsWindowOf(popupId);
    QCOMPARE(window->windowTitle(), QStringLiteral("DevTools"));
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget()->window(), chromium()->hostWindowOf(popupId));
    QVERIFY2(!devTools()->isVisible(), "the main window's panel is not the popup's");
    QTRY_VERIFY(popup->devToolsPage());
    QVERIFY(!chromium()->mainPage()->devToolsPage());

    // The tools are a browser of their own, not the main one.
    int toolsId = 0;
    // Finds the browser id whose page is the popup's DevTools page.
    for (int id = 1; id < 1000 && !toolsId; ++id)
        if (chromium()->pageOf(id) && chromium()->pageOf(id) == popup->devToolsPage())
            toolsId = id;
    QVERIFY(toolsId);
    QVERIFY(!chromium()->IsSameBrowser(toolsId));
}

void TestBrowserTools::f12TogglesThePanelFromPageAndHeader_data()
{
    // Window width against expected panel width. Each expected value is a quarter of the width
    // with the fraction dropped: 1203 / 4 = 300.75 gives 300.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("panelWidth");
    QTest::newRow("1200") << 1200 << 300;
    QTest::newRow("1203") << 1203 << 300;
    QTest::newRow("1280") << 1280 << 320;
}

void TestBrowserTools::f12TogglesThePanelFromPageAndHeader()
{
    QFETCH(int, width);
    QFETCH(int, panelWidth);
    Prompts prompts;
    QVERIFY(showWindow());
    // The window must leave the maximized state for the resize to take effect.
    m_window->showNormal();
    QTRY_VERIFY(!m_window->isMaximized());
    // The outer width counts the window's frame.
    m_window->resize(width - (m_window->frameGeometry().width() - m_window->width()), 800);
    QTRY_COMPARE(m_window->frameGeometry().width(), width);
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));

    QWidget *page = renderWidget(chromium(), mainId());
    page->setFocus();
    // F12 with the page focused opens the panel at the expected width and attaches a DevTools
    // page.
    QTest::keyClick(page, Qt::Key_F12);
    QTRY_VERIFY(devTools()->isVisible());
    QTRY_COMPARE(devTools()->width(), panelWidth);
    QTRY_VERIFY(chromium()->mainPage()->devToolsPage());

    auto *edit = header(m_window.get())->findChild<QLineEdit *>(QStringLiteral("suiEdit1"));
    QVERIFY(edit);
    edit->setFocus();
    // F12 in the header's edit closes the panel, types nothing and sends focus back to the main
    // view.
    QTest::keyClick(edit, Qt::Key_F12);
    QTRY_VERIFY(!devTools()->isVisible());
    QVERIFY2(edit->text().isEmpty(), "F12 reaches no control");
    QTRY_VERIFY(chromium()->mainView()->hasFocus() || chromium()->mainView()->focusProxy()->hasFocus());
    QVERIFY(!chromium()->mainPage()->devToolsPage());

    // Any other key goes on to the control.
    edit->setFocus();
    // Ordinary keys still reach the edit.
    QTest::keyClick(edit, Qt::Key_A);
    QCOMPARE(edit->text(), QStringLiteral("a"));
}

void TestBrowserTools::clipboardCopiesOfFrames()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/frames.html"))));
    QTRY_COMPARE(evalJs(chromium()->mainPage(), QStringLiteral("window.frames[1].document.body.innerText")).toString(),
                 QStringLiteral("Pravý rám"));

    // Commands arrive as posted WindowMessage events and run later in the event loop, hence the
    // QTRY waits.
    auto post = [&](int message) { QCoreApplication::postEvent(m_window.get(), new WindowMessage(message)); };

    QGuiApplication::clipboard()->clear();
    post(UM_COPY_FRAME_NAMES);
    // The main frame's name is empty, so the list starts with CRLF. Every name is followed by
    // CRLF.
    QTRY_COMPARE(clipboardText(), QStringLiteral("\r\nleft\r\nright\r\n"));
    post(UM_COPY_FRAME_IDS);
    // One id per frame, main frame included: 1, 2 and 3.
    QTRY_COMPARE(clipboardText(), QStringLiteral("1\r\n2\r\n3\r\n"));

    // The answer right selects that frame, and its text is copied. Caption and prompt are then
    // checked word for word.
    InputQuery::setNextAnswer(QStringLiteral("right"));
    post(UM_COPY_TEXT);
    QTRY_COMPARE(clipboardText(), QStringLiteral("Pravý rám"));
    QCOMPARE(InputQuery::answered().size(), 1);
    QCOMPARE(InputQuery::answered().first().caption, QStringLiteral("Frame name"));
    QCOMPARE(InputQuery::answered().first().prompt,
             QStringLiteral("Type the fame name or leave it blank to select the main frame :"));

    // A cancelled prompt, like an empty answer, copies the main frame's text.
    for (const std::optional<QString> &answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        QGuiApplication::clipboard()->clear();
        InputQuery::setNextAnswer(answer);
        post(UM_COPY_TEXT);
        QTRY_VERIFY(clipboardText().startsWith(QStringLiteral("Hlavní stránka")));
    }

    // A frame nobody has leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("beze změny"));
    InputQuery::setNextAnswer(QStringLiteral("nikde"));
    post(UM_COPY_TEXT);
    QTest::qWait(500);
    QCOMPARE(clipboardText(), QStringLiteral("beze změny"));

    // Copies the main frame's HTML, iframe markup included.
    post(UM_COPY_HTML);
    QTRY_VERIFY(clipboardText().contains(QStringLiteral("<iframe name=\"left\"")));
}

void TestBrowserTools::clipboardCopiesOfAPageWithoutFrames()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));
    QGuiApplication::clipboard()->clear();
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_COPY_FRAME_IDS));
    // A page without frames has only the main frame, with id 1.
    QTRY_COMPARE(clipboardText(), QStringLiteral("1\r\n"));
    // Set to x first, so the wait sees the names copy replace it with the lone empty name plus
    // CRLF.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_COPY_FRAME_NAMES));
    QTRY_COMPARE(clipboardText(), QStringLiteral("\r\n"));
}

void TestBrowserTools::snapshotIsABitmapOfThePage()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));

    // Cancelled: nothing written, nothing said.
    FileDialog::setNextFileName(QString());
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_TAKE_SNAPSHOT));
    QTRY_COMPARE(FileDialog::answered().size(), 1);
    QCOMPARE(prompts.count(), 0);

    const QString file = m_app->path(QStringLiteral("snimek.bmp"));
    FileDialog::setNextFileName(file);
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_TAKE_SNAPSHOT));
    QTRY_VERIFY(QFile::exists(file));
    QCOMPARE(FileDialog::answered().size(), 2);
    // The dialog was a save dialog offering bitmap files.
    QCOMPARE(FileDialog::answered().last().kind, FileDialog::Save);
    QVERIFY(FileDialog::answered().last().filter.startsWith(QStringLiteral("Bitmap files (*.bmp")));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("BM"));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QSize viewSize = chromium()->mainView()->size();
    // The image is in device pixels. For example, an 800 by 600 view at ratio 2 gives 1600 by
    // 1200.
    QCOMPARE(reader.size(), viewSize * chromium()->mainView()->devicePixelRatio());
    const QImage image = reader.read();
    QVERIFY(!image.isNull());
    // The page's white background, not an empty bitmap.
    QCOMPARE(QColor(image.pixel(image.width() - 5, image.height() - 5)), QColor(Qt::white));
    QCOMPARE(prompts.count(), 0);
}

void TestBrowserTools::preferencesFileAndItsMessages()
{
    Prompts prompts;
    QVERIFY(showWindow());
    auto post = [&] { QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_SAVE_PREFERENCES)); };

    FileDialog::setNextFileName(QString());
    post();
    QTRY_COMPARE(FileDialog::answered().size(), 1);
    // Waits 200 ms so that a late message would still be counted.
    QTest::qWait(200);
    QCOMPARE(prompts.count(), 0);

    const QString file = m_app->path(QStringLiteral("prefs.txt"));
    FileDialog::setNextFileName(file);
    post();
    // A saved file brings exactly one success message.
    QTRY_COMPARE(prompts.count(), 1);
    QCOMPARE(prompts.texts().last(), QStringLiteral("The preferences file was generated successfully"));
    QVERIFY(FileDialog::answered().last().filter.startsWith(QStringLiteral("Text files (*.txt")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds a JSON object that contains the profile's user agent string.
    const QJsonObject prefs = QJsonDocument::fromJson(f.readAll()).object();
    QVERIFY(!prefs.isEmpty());
    QVERIFY(QJsonDocument(prefs).toJson().contains(m_engine->profile()->httpUserAgent().toUtf8()));

    // A folder that is not there (a regular file stands in its place).
    FileDialog::setNextFileName(file + QStringLiteral("/prefs.txt"));
    post();
    QTRY_COMPARE(prompts.count(), 2);
    QCOMPARE(prompts.texts().last(), QStringLiteral("There was a problem generating the preferences file."));
}

void TestBrowserTools::serverHeadersInTheViewer()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));
    QString shown;
    catchViewer(&shown);
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_SHOW_HEADERS));
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 15000);

    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The viewer separates its sections with lines of 26 hyphens.
    const QString hyphens(26, QLatin1Char('-'));
    QCOMPARE(lines.value(0), hyphens);
    QCOMPARE(lines.value(1), QStringLiteral("Request headers : "));
    QCOMPARE(lines.value(2), hyphens);
    // Request headers come as Name=Value lines, and User-Agent matches the profile's.
    QVERIFY2(lines.contains(QStringLiteral("User-Agent=") + m_engine->profile()->httpUserAgent()), qPrintable(shown));
    const qsizetype response = lines.indexOf(QStringLiteral("Response headers : "));
    // An index above 3 means at least one request line sits between the request heading's hyphens
    // and the response block.
    QVERIFY(response > 3);
    // An empty line ends the request section, followed by a hyphen line, the heading and another
    // hyphen line.
    QCOMPARE(lines.value(response - 2), QString());
    QCOMPARE(lines.value(response - 1), hyphens);
    QCOMPARE(lines.value(response + 1), hyphens);
    QVERIFY2(lines.mid(response).contains(QStringLiteral("Content-Type=text/html; charset=utf-8")), qPrintable(shown));
    QCOMPARE(prompts.count(), 0);
}

void TestBrowserTools::serverHeadersOfALocalPage()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QString shown;
    catchViewer(&shown);
    QCoreApplication::postEvent(m_window.get(), new WindowMessage(UM_SHOW_HEADERS));
    QTRY_VERIFY(!shown.isEmpty());
    const QString hyphens(26, QLatin1Char('-'));
    // With only the local map page shown, both sections are empty: just headings and separators
    // around one empty line.
    QCOMPARE(shown.split(QLatin1Char('\n')),
             (QStringList{hyphens, QStringLiteral("Request headers : "), hyphens, QString(), hyphens,
                          QStringLiteral("Response headers : "), hyphens}));
}

void TestBrowserTools::navigationEntriesInTheViewer()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/one.html"))));
    QVERIFY(load(m_server->url(QStringLiteral("/two.html"))));
    const QStringList history = [&] {
        QStringList urls;
        for (const QWebEngineHistoryItem &item : chromium()->mainPage()->history()->items())
            urls << item.url().toString();
        return urls;
    }();
    // At least the map page plus one.html and two.html.
    QVERIFY(history.size() >= 3);

    QString shown;
    catchViewer(&shown);
    QMenu *menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    QVERIFY(choose(menu, CTX_NAVIGATION_ENTRIES));
    QTRY_VERIFY(!shown.isEmpty());
    // One line per history entry, in the history's order.
    QCOMPARE(shown.split(QLatin1Char('\n')), history);
    // The text viewer was the only modal dialog answered.
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("SimpleTextViewerFrm")});
}

void TestBrowserTools::printLayoutAddsAnA4Style()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/plain.html"))));
    QMenu *menu = openContextMenu(chromium(), mainId());
    QVERIFY(menu);
    QVERIFY(choose(menu, CTX_PRINT_LAYOUT));
    // Exactly one style element in the head holds the A4 page rule.
    QTRY_COMPARE(evalJs(chromium()->mainPage(),
                        QStringLiteral("Array.from(document.head.querySelectorAll('style'))"
                                       ".filter(s => s.textContent.indexOf('@page {size: A4; margin: 0;}') >= 0).length"))
                     .toInt(),
                 1);
}

void TestBrowserTools::fullScreenEnteredAndLeft()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QTRY_VERIFY(m_window->isMaximized());
    QVERIFY(load(m_server->url(QStringLiteral("/fullscreen.html"))));
    QWidget *nav = m_window->findChild<QWidget *>(QStringLiteral("NavControlPnl"));
    QWidget *status = statusBar(m_window.get());

    // The page asks on the user's click.
    QVERIFY(clickUntil(renderWidget(chromium(), mainId()), Qt::LeftButton, QPoint(100, 100),
                       [&] { return m_window->isFullScreen(); }));
    QVERIFY(!nav->isVisible());
    QVERIFY(!status->isVisible());
    QVERIFY(!m_window->isMaximized());

    // Leaves full screen from the page. Within 15 s the window is back, still not maximized, with
    // both bars shown again.
    chromium()->mainPage()->runJavaScript(QStringLiteral("document.exitFullscreen()"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isFullScreen(), 15000);
    QVERIFY(!m_window->isMaximized());
    QVERIFY(nav->isVisible());
    QVERIFY(status->isVisible());
}

QTEST_MAIN(TestBrowserTools)
#include "tst_browsertools.moc"
