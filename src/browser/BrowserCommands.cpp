/*
 * Keeps the context-menu commands in one constant table and answers every question about them from
 * it: which rows a browser's menu shows, which row an id or a posted message belongs to, and how a
 * chosen command runs. A compile-time check rejects the table when rows share an id or a message,
 * or when a command lacks a caption or a handler. For the main browser, runContextCommand posts
 * the row's message, and runCommandMessage later maps it back to the same row and calls its
 * handler; the menu position travels packed in wParam.
 */
#include "browser/BrowserCommands.h"

#include <algorithm>

namespace trasovka {

namespace {

using H = ContextCommandHandlers;
using P = PostedMessage;
// A value-initialised row: id 0, no caption, no message, a null handler and the default
// Offered::MainBrowser. rowsAreSound accepts a separator only in exactly this form.
constexpr ContextCommandRow separator{};

// The page's context menu, in the order it shows. A new command is one row
// here, with the handler it names.
constexpr ContextCommandRow kCommands[] = {
    separator,
    {CTX_TAKE_SNAPSHOT, u"Take snapshot...", Offered::MainBrowser, {UM_TAKE_SNAPSHOT}, &H::takeSnapshot},
    {CTX_NAVIGATION_ENTRIES, u"Get navigation entries", Offered::MainBrowser, runsAtOnce, &H::navigationEntries},
    separator,
    {CTX_COPY_TEXT, u"Copy displayed text to clipboard", Offered::MainBrowser, {UM_COPY_TEXT}, &H::copyText},
    {CTX_COPY_HTML, u"Copy HTML to clipboard", Offered::MainBrowser, {UM_COPY_HTML}, &H::copyHtml},
    {CTX_COPY_FRAME_IDS, u"Copy HTML frame identifiers to clipboard", Offered::MainBrowser, {UM_COPY_FRAME_IDS},
     &H::copyFrameIdentifiers},
    {CTX_COPY_FRAME_NAMES, u"Copy HTML frame names to clipboard", Offered::MainBrowser, {UM_COPY_FRAME_NAMES},
     &H::copyFrameNames},
    separator,
    {CTX_SAVE_PREFERENCES, u"Save preferences as...", Offered::MainBrowser, {UM_SAVE_PREFERENCES}, &H::savePreferences},
    separator,
    {CTX_PRINT_LAYOUT, u"Modify HTML document", Offered::MainBrowser, runsAtOnce, &H::printLayout},
    {CTX_SCRIPT_PRINT, u"Print using Javascript", Offered::MainBrowser, runsAtOnce, &H::scriptPrint},
    {CTX_SHOW_HEADERS, u"Show server headers", Offered::MainBrowser, {UM_SHOW_HEADERS}, &H::showHeaders},
    {CTX_SHOW_DEVTOOLS, u"Show DevTools", Offered::DevToolsHidden, {UM_SHOW_DEVTOOLS, P::MenuPosition},
     &H::showDevTools},
    {CTX_HIDE_DEVTOOLS, u"Hide DevTools", Offered::DevToolsShown, {UM_HIDE_DEVTOOLS}, &H::hideDevTools},
    {CTX_MUTE_AUDIO, u"Mute audio", Offered::AudioOn, runsAtOnce, &H::muteAudio},
    {CTX_UNMUTE_AUDIO, u"Unmute audio", Offered::AudioMuted, runsAtOnce, &H::unmuteAudio},
};

// The messages no command posts: the end of work a command started, and the
// pages' requests, which PageRequests answers.
constexpr int kOtherMessages[] = {UM_SHOW_NAVIGATION, UM_PREFS_SAVED, UM_FILE_DIALOG, UM_SELECT_CERTIFICATE,
                                  UM_MEDIA_ACCESS};

// A row that contradicts another does not build: a message reaches one
// handler, an id one command.
consteval bool rowsAreSound()
{
    for (const ContextCommandRow &row : kCommands) {
        if (row.isSeparator()) {
            // A separator must carry nothing else, because the lookups treat id 0 and message 0 as
            // no command.
            if (!row.caption.isEmpty() || row.message.id != 0 || row.handler)
                return false;
            continue;
        }
        // Own ids must lie above kOwnCommandBase, so the lowest one allowed is 26501.
        if (row.id <= kOwnCommandBase || row.caption.isEmpty() || !row.handler)
            return false;
        for (const ContextCommandRow &other : kCommands) {
            if (&other == &row)
                continue;
            // Message id 0 means runsAtOnce, so several rows may share it. A real message must be
            // unique, because commandPosting returns the first row that matches.
            if (other.id == row.id || (row.message.id != 0 && other.message.id == row.message.id))
                return false;
        }
        // A command must not post a message that is answered elsewhere, or commandPosting would
        // claim it.
        for (int message : kOtherMessages)
            if (row.message.id == message)
                return false;
    }
    return true;
}
static_assert(rowsAreSound(), "every command needs its own id, a caption and a handler; every message one handler");

} // namespace

// With mainBrowser false, only DevToolsHidden and EveryBrowser can be true; runContextCommand
// relies on this to limit other browsers. With the empty MenuState, DevToolsHidden gives !(false
// && false), which is true.
bool isOffered(Offered offered, const MenuState &state)
{
    switch (offered) {
    case Offered::MainBrowser: return state.mainBrowser;
    case Offered::EveryBrowser: return true;
    case Offered::DevToolsHidden: return !(state.mainBrowser && state.devToolsVisible);
    case Offered::DevToolsShown: return state.mainBrowser && state.devToolsVisible;
    case Offered::AudioOn: return state.mainBrowser && !state.audioMuted;
    case Offered::AudioMuted: return state.mainBrowser && state.audioMuted;
    }
    return false;
}

std::span<const ContextCommandRow> contextCommands()
{
    return kCommands;
}

const ContextCommandRow *contextCommand(int id)
{
    // Every separator has id 0, so without this check the first separator would come back as a
    // command.
    if (id == 0)
        return nullptr;
    const auto *row = std::ranges::find(kCommands, id, &ContextCommandRow::id);
    return row == std::end(kCommands) ? nullptr : row;
}

const ContextCommandRow *commandPosting(int message)
{
    // Separators and runsAtOnce rows all have message id 0, so without this check 0 would match
    // the leading separator.
    if (message == 0)
        return nullptr;
    const auto *row = std::ranges::find(kCommands, message, [](const ContextCommandRow &r) { return r.message.id; });
    return row == std::end(kCommands) ? nullptr : row;
}

bool WindowMessage::isBrowserToolMessage(QEvent::Type type)
{
    return commandPosting(int(type)) || std::ranges::find(kOtherMessages, int(type)) != std::end(kOtherMessages);
}

QString contextCommandCaption(int id)
{
    const ContextCommandRow *row = contextCommand(id);
    return row ? row->caption.toString() : QString();
}

QList<ContextMenuItem> contextMenuItems(bool mainBrowser, bool devToolsVisible, bool audioMuted)
{
    // The state of the browser itself: another browser neither has its tools
    // in the panel nor is muted through the window.
    const MenuState state{mainBrowser, mainBrowser && devToolsVisible, mainBrowser && audioMuted};
    QList<ContextMenuItem> items;
    // Separators keep the default Offered::MainBrowser, so another browser gets none of them. Its
    // state is all false, so it gets only the DevToolsHidden row, Show DevTools.
    for (const ContextCommandRow &row : kCommands)
        if (isOffered(row.offered, state))
            items.append(ContextMenuItem{row.id, row.caption.toString()});
    return items;
}

bool runContextCommand(ContextCommandHandlers &handlers, const PostWindowMessage &post, int commandId,
                       const CommandCall &call)
{
    const ContextCommandRow *row = contextCommand(commandId);
    // Another browser is checked against the empty state, which passes only DevToolsHidden and
    // EveryBrowser rows; the main browser's call is not checked against any state here.
    if (!row || (!call.mainBrowser && !isOffered(row->offered, MenuState{})))
        return false;
    // Only the main browser posts. Another browser, or a row whose message is 0, falls through to
    // the handler call below, which dispatches through the pointer to member to the handlers'
    // override.
    if (call.mainBrowser && row->message.id != 0) {
        const QPoint at = call.menu.position;
        // Example: a menu opened at (300, 40) posts wParam 0x012C0028. A row without MenuPosition
        // posts 0.
        post(row->message.id, row->message.wParam == PostedMessage::MenuPosition ? packPoint(at.x(), at.y()) : 0);
        return true;
    }
    (handlers.*row->handler)(call);
    return true;
}

bool runCommandMessage(ContextCommandHandlers &handlers, const WindowMessage &message, int mainBrowserId)
{
    const ContextCommandRow *row = commandPosting(message.id());
    if (!row)
        return false;
    // The call is rebuilt from the message alone: the main browser's id, mainBrowser set to true,
    // and a default menu with no frame and position (0, 0) unless the row posts one.
    CommandCall call{mainBrowserId, true, {}};
    // wParam is cut to 32 bits and each half is read back as unsigned, so an x of -1 comes back as
    // 65535.
    if (row->message.wParam == PostedMessage::MenuPosition)
        call.menu.position = unpackPoint(std::uint32_t(message.wParam));
    (handlers.*row->handler)(call);
    return true;
}

} // namespace trasovka
