#pragma once
// The commands the main window adds to the page's context menu and the window
// messages through which the browser's requests reach the window's own thread.
// Both are numbered as the browser tools have always numbered them, so that a
// log or a support call can name them by number.
//
// One table (BrowserCommands.cpp) says for every command its caption, the
// browsers and states it is offered in, the message it posts and the handler
// that carries it out; the menu, the posting and the handling all read it.

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>

namespace trasovka {

// Ids of the window's own commands in the page context menu. The engine
// reserves the ids above kOwnCommandBase for an application's own commands.
constexpr int kOwnCommandBase = 26500;
enum ContextCommand : int {
    CTX_SHOW_DEVTOOLS = 26501,
    CTX_HIDE_DEVTOOLS = 26502,
    CTX_COPY_HTML = 26503,
    CTX_PRINT_LAYOUT = 26504,
    CTX_SCRIPT_PRINT = 26505,
    CTX_SHOW_HEADERS = 26506,
    CTX_COPY_FRAME_IDS = 26507,
    CTX_COPY_FRAME_NAMES = 26508,
    CTX_SAVE_PREFERENCES = 26509,
    CTX_COPY_TEXT = 26510,
    CTX_TAKE_SNAPSHOT = 26511,
    CTX_NAVIGATION_ENTRIES = 26512,
    CTX_MUTE_AUDIO = 26513,
    CTX_UNMUTE_AUDIO = 26514,
};

// Window messages, posted (never sent) to the main window.
enum WindowMessageId : int {
    UM_SHOW_DEVTOOLS = 0x8101,
    UM_HIDE_DEVTOOLS = 0x8102,
    UM_COPY_HTML = 0x8103,
    UM_SHOW_HEADERS = 0x8104,
    UM_COPY_FRAME_IDS = 0x8105,
    UM_COPY_FRAME_NAMES = 0x8106,
    UM_SAVE_PREFERENCES = 0x8107,
    UM_COPY_TEXT = 0x8108,
    UM_TAKE_SNAPSHOT = 0x8109,
    UM_SHOW_NAVIGATION = 0x810A,
    UM_PREFS_SAVED = 0x810D,
    UM_FILE_DIALOG = 0x810F,
    UM_SELECT_CERTIFICATE = 0x8110,
    UM_MEDIA_ACCESS = 0x8111,
};

// A posted window message: its number is the event type, with the two
// parameters a window message carries.
class WindowMessage : public QEvent {
public:
    explicit WindowMessage(int id, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(QEvent::Type(id)), wParam(wParam), lParam(lParam)
    {
    }
    int id() const { return int(type()); }
    const quintptr wParam;
    const qintptr lParam;

    // A message of the browser tools: one a command of the table posts, the
    // end of work a command started, or a page's request.
    static bool isBrowserToolMessage(QEvent::Type type);
};

// A point travels in one 32-bit value: x in the upper, y in the lower 16 bits,
// each read back as an unsigned number.
constexpr std::uint32_t packPoint(int x, int y)
{
    return (std::uint32_t(x) & 0xFFFFu) << 16 | (std::uint32_t(y) & 0xFFFFu);
}
constexpr QPoint unpackPoint(std::uint32_t value)
{
    return QPoint(int(value >> 16), int(value & 0xFFFFu));
}

// Where a page's context menu was opened.
struct ContextMenuParams {
    QPoint position;         // in the view, as the page reported it
    bool frameValid = false; // the page is there to run a script in
    bool operator==(const ContextMenuParams &) const = default;
};

// A command being carried out: from which browser's menu, and where the menu
// was. A command that went through the window's queue knows the position only
// when its message carries it, and no frame.
struct CommandCall {
    int browserId = 0;
    bool mainBrowser = false;
    ContextMenuParams menu;
    bool operator==(const CommandCall &) const = default;
};

// What the commands do. The window's browser tools carry them out; the table
// names, for each command, the one it calls.
class ContextCommandHandlers {
public:
    virtual void showDevTools(const CommandCall &call) = 0;
    virtual void hideDevTools(const CommandCall &call) = 0;
    virtual void copyHtml(const CommandCall &call) = 0;
    virtual void printLayout(const CommandCall &call) = 0;
    virtual void scriptPrint(const CommandCall &call) = 0;
    virtual void showHeaders(const CommandCall &call) = 0;
    virtual void copyFrameIdentifiers(const CommandCall &call) = 0;
    virtual void copyFrameNames(const CommandCall &call) = 0;
    virtual void savePreferences(const CommandCall &call) = 0;
    virtual void copyText(const CommandCall &call) = 0;
    virtual void takeSnapshot(const CommandCall &call) = 0;
    virtual void navigationEntries(const CommandCall &call) = 0;
    virtual void muteAudio(const CommandCall &call) = 0;
    virtual void unmuteAudio(const CommandCall &call) = 0;

protected:
    ~ContextCommandHandlers() = default;
};
using CommandHandler = void (ContextCommandHandlers::*)(const CommandCall &);

// In which browsers, and in which of their states, a command is offered. The
// panel for developer tools belongs to the main browser: every other browser
// (a page's popup, a DevTools window) shows its tools in a window of their own.
enum class Offered {
    MainBrowser,    // in the main browser
    EveryBrowser,   // in every browser
    DevToolsHidden, // in every browser whose tools are not in the panel
    DevToolsShown,  // in the main browser while its tools are in the panel
    AudioOn,        // in the main browser while its audio plays
    AudioMuted,     // in the main browser while its audio is muted
};

// The state of the browser a menu is made for.
struct MenuState {
    bool mainBrowser = false;
    bool devToolsVisible = false;
    bool audioMuted = false;
};
bool isOffered(Offered offered, const MenuState &state);

// The message a command of the main browser posts, so that its handler runs
// when the window's queue gets to it rather than inside the menu's report.
struct PostedMessage {
    enum Parameter { None, MenuPosition }; // MenuPosition: wParam = packPoint(x, y)
    int id = 0;                            // 0: the handler runs at once
    Parameter wParam = None;
};
constexpr PostedMessage runsAtOnce{};

// One row of the table: a command, or a separator (id 0) in the menu.
struct ContextCommandRow {
    int id = 0;
    QStringView caption;
    Offered offered = Offered::MainBrowser;
    PostedMessage message;
    CommandHandler handler = nullptr;
    constexpr bool isSeparator() const { return id == 0; }
};

// The rows in the order the menu shows them.
std::span<const ContextCommandRow> contextCommands();
// The row of a command, of the command that posts a message; null for none.
const ContextCommandRow *contextCommand(int id);
const ContextCommandRow *commandPosting(int message);

// The caption of a command; empty for an unknown id.
QString contextCommandCaption(int id);

// One entry the window appends to a page's context menu: a command, or a
// separator (id 0).
struct ContextMenuItem {
    int id = 0;
    QString caption;
    bool isSeparator() const { return id == 0; }
    bool operator==(const ContextMenuItem &) const = default;
};

// What the window appends after the engine's own items. The main browser gets
// the whole tool set, every other browser (a page's popup, a DevTools window)
// only "Show DevTools".
QList<ContextMenuItem> contextMenuItems(bool mainBrowser, bool devToolsVisible, bool audioMuted);

// Posts a window message to the main window.
using PostWindowMessage = std::function<void(int message, quintptr wParam)>;

// Carries out a command chosen in a browser's menu as its row says: from the
// main browser, a row that names a message posts it and any other runs its
// handler at once; another browser runs, at once, only what it is offered.
// False for an id the table does not know or the browser is not offered.
bool runContextCommand(ContextCommandHandlers &handlers, const PostWindowMessage &post, int commandId,
                       const CommandCall &call);
// Runs the handler of the command that posted message, for the main browser.
// False for a message no command posts.
bool runCommandMessage(ContextCommandHandlers &handlers, const WindowMessage &message, int mainBrowserId);

} // namespace trasovka
