#pragma once
// The main window's browser tools: the commands the window adds to the page's
// context menu, the DevTools panel (F12 from anywhere in the window), the page
// snapshot and clipboard copies, the preferences file, the server headers and
// navigation entries in the text viewer, and the page's full-screen mode.
//
// The browser reports on its own schedule; the work that needs the window is
// posted to the window as a window message and done when the window's queue
// gets to it, never from inside the browser's report. Which command posts
// which message and which handler does the work is the command table's
// (browser/BrowserCommands.cpp); this class carries the handlers out.

#include "browser/BrowserCommands.h"
#include "browser/ui/ChromiumBrowser.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>

class QMainWindow;
class QMenu;
class QSplitter;

namespace trasovka {

class TSimpleTextViewerFrm;
struct ServerHeaders;

class BrowserTools : public QObject, private ContextCommandHandlers {
    Q_OBJECT
public:
    struct Widgets {
        QMainWindow *window = nullptr;  // receives the window messages
        QWidget *header = nullptr;      // hidden while the page is full screen
        QWidget *statusBar = nullptr;   // likewise
        QSplitter *splitter = nullptr;  // Splitter1: the browser's panel, then DevTools
        QWidget *devTools = nullptr;    // DevTools: the panel the developer tools live in
    };

    BrowserTools(ChromiumBrowser *browser, const Widgets &widgets, QObject *parent = nullptr);
    ~BrowserTools() override;

    bool devToolsVisible() const;
    // Shows the panel at a quarter of the window's width and opens the
    // developer tools in it; a point other than (0, 0) is where the page's
    // context menu was opened, and the element there is inspected.
    void OpenDevToolsPanel(const QPoint &point);
    void CloseDevToolsPanel();
    // The program's one text viewer, made with the other windows; without
    // one the tools make their own when first needed.
    void setTextViewer(TSimpleTextViewerFrm *viewer) { SimpleTextViewerFrm = viewer; }
    TSimpleTextViewerFrm *textViewer();

    // The window is closing: nothing new is started.
    void setClosing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void post(int message, quintptr wParam = 0, qintptr lParam = 0);

    void Chromium1BeforeContextMenu(int browserId, QMenu *menu, const ContextMenuParams &params);
    void Chromium1ContextMenuCommand(int browserId, int commandId, const ContextMenuParams &params);
    void Chromium1TextResultAvailable(const QString &text);
    void Chromium1NavigationVisitorResultAvailable(const QUrl &entry, bool valid, bool current, int index, int total,
                                                   bool *goOn);
    void Chromium1FullScreenModeChange(int browserId, bool fullScreen);
    bool CheckKeyDownMsg(int key);
    bool CheckKeyUpMsg(int key);

    // The commands of the page's context menu.
    void showDevTools(const CommandCall &call) override;
    void hideDevTools(const CommandCall &call) override;
    void copyHtml(const CommandCall &call) override;
    void printLayout(const CommandCall &call) override;
    void scriptPrint(const CommandCall &call) override;
    void showHeaders(const CommandCall &call) override;
    void copyFrameIdentifiers(const CommandCall &call) override;
    void copyFrameNames(const CommandCall &call) override;
    void savePreferences(const CommandCall &call) override;
    void copyText(const CommandCall &call) override;
    void takeSnapshot(const CommandCall &call) override;
    void navigationEntries(const CommandCall &call) override;
    void muteAudio(const CommandCall &call) override;
    void unmuteAudio(const CommandCall &call) override;

    void showPreferencesResult(bool ok);
    void headersArrived(const ServerHeaders &headers);
    void showNavigation();
    void showInViewer(const QStringList &lines);

    ChromiumBrowser *Chromium1;
    Widgets m_widgets;
    QPointer<TSimpleTextViewerFrm> SimpleTextViewerFrm;
    QStringList FNavigation;
    bool m_closing = false;
    std::unique_ptr<TSimpleTextViewerFrm> m_ownViewer;
    // A header fetch under way runs on a thread of its own; told to stop when
    // the tools go.
    struct HeaderFetch;
    std::shared_ptr<HeaderFetch> m_headerFetch;
};

} // namespace trasovka
