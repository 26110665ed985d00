#pragma once
// The commands the main window adds to the page's context menu and the window
// messages through which the browser's requests reach the window's own thread.
// Both are numbered as the browser tools have always numbered them, so that a
// log or a support call can name them by number.

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace trasovka {

// Ids of the window's own commands in the page context menu.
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

    static bool isBrowserToolMessage(QEvent::Type type)
    {
        return int(type) >= int(UM_SHOW_DEVTOOLS) && int(type) <= int(UM_MEDIA_ACCESS);
    }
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

} // namespace trasovka
