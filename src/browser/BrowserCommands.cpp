#include "browser/BrowserCommands.h"

namespace trasovka {

QString contextCommandCaption(int id)
{
    switch (id) {
    case CTX_SHOW_DEVTOOLS: return QStringLiteral("Show DevTools");
    case CTX_HIDE_DEVTOOLS: return QStringLiteral("Hide DevTools");
    case CTX_COPY_HTML: return QStringLiteral("Copy HTML to clipboard");
    case CTX_PRINT_LAYOUT: return QStringLiteral("Modify HTML document");
    case CTX_SCRIPT_PRINT: return QStringLiteral("Print using Javascript");
    case CTX_SHOW_HEADERS: return QStringLiteral("Show server headers");
    case CTX_COPY_FRAME_IDS: return QStringLiteral("Copy HTML frame identifiers to clipboard");
    case CTX_COPY_FRAME_NAMES: return QStringLiteral("Copy HTML frame names to clipboard");
    case CTX_SAVE_PREFERENCES: return QStringLiteral("Save preferences as...");
    case CTX_COPY_TEXT: return QStringLiteral("Copy displayed text to clipboard");
    case CTX_TAKE_SNAPSHOT: return QStringLiteral("Take snapshot...");
    case CTX_NAVIGATION_ENTRIES: return QStringLiteral("Get navigation entries");
    case CTX_MUTE_AUDIO: return QStringLiteral("Mute audio");
    case CTX_UNMUTE_AUDIO: return QStringLiteral("Unmute audio");
    default: return QString();
    }
}

QList<ContextMenuItem> contextMenuItems(bool mainBrowser, bool devToolsVisible, bool audioMuted)
{
    auto item = [](int id) { return ContextMenuItem{id, contextCommandCaption(id)}; };
    if (!mainBrowser)
        return {item(CTX_SHOW_DEVTOOLS)};
    const ContextMenuItem separator;
    return {separator,
            item(CTX_TAKE_SNAPSHOT),
            item(CTX_NAVIGATION_ENTRIES),
            separator,
            item(CTX_COPY_TEXT),
            item(CTX_COPY_HTML),
            item(CTX_COPY_FRAME_IDS),
            item(CTX_COPY_FRAME_NAMES),
            separator,
            item(CTX_SAVE_PREFERENCES),
            separator,
            item(CTX_PRINT_LAYOUT),
            item(CTX_SCRIPT_PRINT),
            item(CTX_SHOW_HEADERS),
            item(devToolsVisible ? CTX_HIDE_DEVTOOLS : CTX_SHOW_DEVTOOLS),
            item(audioMuted ? CTX_UNMUTE_AUDIO : CTX_MUTE_AUDIO)};
}

} // namespace trasovka
