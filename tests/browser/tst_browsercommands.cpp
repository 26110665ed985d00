// The window's page commands and the point that travels in a window message:
// the command table drives the menu, the posted message and the handler alike.

#include "browser/BrowserCommands.h"

#include <QtTest>

using namespace trasovka;

namespace {

// Notes which handler a command reached, and with what.
class Recorder : public ContextCommandHandlers {
public:
    // One handler call as the recorder saw it: the name the override passed to note and the call
    // it received, so a test can compare both the route and the arguments.
    struct Reached {
        QString handler;
        CommandCall call;
    };
    // Entries are appended in call order. The tests read its size: one entry when a command ran at
    // once, none when it was only posted or was refused.
    QList<Reached> reached;

    // Each override hands its own name to note, so nameOf can turn a row's member pointer back
    // into one of these names.
    void showDevTools(const CommandCall &call) override { note(u"showDevTools", call); }
    void hideDevTools(const CommandCall &call) override { note(u"hideDevTools", call); }
    void copyHtml(const CommandCall &call) override { note(u"copyHtml", call); }
    void printLayout(const CommandCall &call) override { note(u"printLayout", call); }
    void scriptPrint(const CommandCall &call) override { note(u"scriptPrint", call); }
    void showHeaders(const CommandCall &call) override { note(u"showHeaders", call); }
    void copyFrameIdentifiers(const CommandCall &call) override { note(u"copyFrameIdentifiers", call); }
    void copyFrameNames(const CommandCall &call) override { note(u"copyFrameNames", call); }
    void savePreferences(const CommandCall &call) override { note(u"savePreferences", call); }
    void copyText(const CommandCall &call) override { note(u"copyText", call); }
    void takeSnapshot(const CommandCall &call) override { note(u"takeSnapshot", call); }
    void navigationEntries(const CommandCall &call) override { note(u"navigationEntries", call); }
    void muteAudio(const CommandCall &call) override { note(u"muteAudio", call); }
    void unmuteAudio(const CommandCall &call) override { note(u"unmuteAudio", call); }

    // The handler a row names.
    QString nameOf(CommandHandler handler)
    {
        // A separate Recorder is used so that the lookup adds nothing to this object's reached
        // list, which the calling test is still checking.
        Recorder probe;
        (probe.*handler)(CommandCall{});
        // value(0) gives an empty string instead of failing when the handler noted nothing.
        return probe.reached.value(0).handler;
    }

private:
    // toString makes an owning copy, so the entry keeps its name after the view is gone.
    void note(QStringView handler, const CommandCall &call) { reached.append({handler.toString(), call}); }
};

// The messages a command posted, kept as the window's queue keeps them.
struct Posted {
    // Pairs of message id and wParam in posting order, so one QCOMPARE can check the whole queue.
    QList<std::pair<int, quintptr>> messages;
    // The returned callable captures this, so the Posted object must outlive every call made
    // through it.
    PostWindowMessage poster()
    {
        return [this](int message, quintptr wParam) { messages.append({message, wParam}); };
    }
};

// Two distinct window ids for the first field of CommandCall. Calls for kMain are always built
// with the main flag true, and calls for kPopup with it false.
constexpr int kMain = 1;
constexpr int kPopup = 7;

} // namespace

class TestBrowserCommands : public QObject {
    Q_OBJECT

private slots:
    void pointTravelsInOneValue_data();
    void pointTravelsInOneValue();
    void menuOfTheMainBrowser_data();
    void menuOfTheMainBrowser();
    void menuOfAnyOtherBrowser();
    void commandOfTheMainBrowser_data();
    void commandOfTheMainBrowser();
    void everyRowReachesTheHandlerItNames();
    void otherBrowsersRunOnlyWhatTheyAreOffered();
    void messagesAreRecognisedFromTheTable_data();
    void messagesAreRecognisedFromTheTable();
    void unknownCommandsDoNothing();
};

void TestBrowserCommands::pointTravelsInOneValue_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QPoint>("back");
    QTest::newRow("origin (F12)") << 0 << 0 << 0u << QPoint(0, 0);
    // x goes into the high 16 bits and y into the low 16: 3 and 5 give 0x0003 and 0x0005, which is
    // 0x00030005.
    QTest::newRow("x above, y below") << 3 << 5 << 0x00030005u << QPoint(3, 5);
    QTest::newRow("largest") << 65535 << 65535 << 0xFFFFFFFFu << QPoint(65535, 65535);
    // Each half is read back unsigned; bits above 16 are dropped, not carried.
    QTest::newRow("negative x") << -1 << 7 << 0xFFFF0007u << QPoint(65535, 7);
    // 0x12345 keeps its low 16 bits, 0x2345, and 0x10001 keeps 1, so the packed value is
    // 0x23450001 and the point read back is (0x2345, 1).
    QTest::newRow("too wide") << 0x12345 << 0x10001 << 0x23450001u << QPoint(0x2345, 1);
}

void TestBrowserCommands::pointTravelsInOneValue()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(quint32, packed);
    QFETCH(QPoint, back);
    QCOMPARE(packPoint(x, y), packed);
    // The round trip goes through the packed value alone, the same way the point travels in
    // wParam.
    QCOMPARE(unpackPoint(packPoint(x, y)), back);
}

void TestBrowserCommands::menuOfTheMainBrowser_data()
{
    QTest::addColumn<bool>("devTools");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("devToolsCaption");
    QTest::addColumn<QString>("audioCaption");
    // The four rows cover both toggles independently: devTools picks the DevTools caption and
    // muted picks the audio caption.
    QTest::newRow("closed, sound") << false << false << "Show DevTools" << "Mute audio";
    QTest::newRow("open, sound") << true << false << "Hide DevTools" << "Mute audio";
    QTest::newRow("closed, muted") << false << true << "Show DevTools" << "Unmute audio";
    QTest::newRow("open, muted") << true << true << "Hide DevTools" << "Unmute audio";
}

void TestBrowserCommands::menuOfTheMainBrowser()
{
    QFETCH(bool, devTools);
    QFETCH(bool, muted);
    QFETCH(QString, devToolsCaption);
    QFETCH(QString, audioCaption);
    QStringList shown;
    QList<int> ids;
    // The first argument true asks for the main browser's menu. Separators are recorded as "-" so
    // the whole layout can be compared as a single list.
    for (const ContextMenuItem &item : contextMenuItems(true, devTools, muted)) {
        shown << (item.isSeparator() ? QStringLiteral("-") : item.caption);
        ids << item.id;
    }
    QCOMPARE(shown, (QStringList{"-", "Take snapshot...", "Get navigation entries", "-",
                                 "Copy displayed text to clipboard", "Copy HTML to clipboard",
                                 "Copy HTML frame identifiers to clipboard", "Copy HTML frame names to clipboard", "-",
                                 "Save preferences as...", "-", "Modify HTML document", "Print using Javascript",
                                 "Show server headers", devToolsCaption, audioCaption}));
    // Separators carry id 0. The last two entries change their id with the state: for example,
    // with DevTools open the entry is 26502, "Hide DevTools", in place of 26501.
    QCOMPARE(ids, (QList<int>{0, 26511, 26512, 0, 26510, 26503, 26507, 26508, 0, 26509, 0, 26504, 26505, 26506,
                              devTools ? 26502 : 26501, muted ? 26514 : 26513}));
}

void TestBrowserCommands::menuOfAnyOtherBrowser()
{
    // Any other browser gets the single Show DevTools entry, whatever the DevTools and audio
    // states are.
    for (bool devTools : {false, true})
        for (bool muted : {false, true})
            QCOMPARE(contextMenuItems(false, devTools, muted),
                     (QList<ContextMenuItem>{{26501, QStringLiteral("Show DevTools")}}));
}

void TestBrowserCommands::commandOfTheMainBrowser_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("message"); // 0: the handler runs at once
    QTest::addColumn<bool>("carriesPosition");
    QTest::addColumn<QString>("handler");
    // The caption is also the row's name, so two rows must not share a caption.
    auto row = [](int id, const char *caption, int message, bool position, const char *handler) {
        QTest::newRow(caption) << id << QString::fromLatin1(caption) << message << position
                               << QString::fromLatin1(handler);
    };
    // Show DevTools is the only row that carries the click position. The point travels as
    // packPoint(300, 40) in the message's wParam.
    row(26501, "Show DevTools", 0x8101, true, "showDevTools");
    row(26502, "Hide DevTools", 0x8102, false, "hideDevTools");
    row(26503, "Copy HTML to clipboard", 0x8103, false, "copyHtml");
    row(26504, "Modify HTML document", 0, false, "printLayout");
    row(26505, "Print using Javascript", 0, false, "scriptPrint");
    row(26506, "Show server headers", 0x8104, false, "showHeaders");
    row(26507, "Copy HTML frame identifiers to clipboard", 0x8105, false, "copyFrameIdentifiers");
    row(26508, "Copy HTML frame names to clipboard", 0x8106, false, "copyFrameNames");
    row(26509, "Save preferences as...", 0x8107, false, "savePreferences");
    row(26510, "Copy displayed text to clipboard", 0x8108, false, "copyText");
    row(26511, "Take snapshot...", 0x8109, false, "takeSnapshot");
    row(26512, "Get navigation entries", 0, false, "navigationEntries");
    row(26513, "Mute audio", 0, false, "muteAudio");
    row(26514, "Unmute audio", 0, false, "unmuteAudio");
}

void TestBrowserCommands::commandOfTheMainBrowser()
{
    QFETCH(int, id);
    QFETCH(QString, caption);
    QFETCH(int, message);
    QFETCH(bool, carriesPosition);
    QFETCH(QString, handler);
    QCOMPARE(contextCommandCaption(id), caption);

    Recorder handlers;
    Posted posted;
    // The call names the main window, sets the main flag and carries the point (300, 40) with its
    // flag set.
    const CommandCall chosen{kMain, true, {QPoint(300, 40), true}};
    // runContextCommand returns true whether it runs the handler itself or posts a message for it.
    QVERIFY(runContextCommand(handlers, posted.poster(), id, chosen));
    // A row with message 0 runs its handler at once, with the very call that was chosen.
    if (message == 0) {
        QVERIFY(posted.messages.isEmpty());
        QCOMPARE(handlers.reached.size(), 1);
        QCOMPARE(handlers.reached[0].handler, handler);
        QVERIFY(handlers.reached[0].call == chosen);
        return;
    }
    // Posted, not run: the handler waits for the window's queue.
    QVERIFY(handlers.reached.isEmpty());
    // Only a command that carries the position puts the packed point in wParam. Every other
    // command posts 0.
    const quintptr wParam = carriesPosition ? packPoint(300, 40) : 0;
    QCOMPARE(posted.messages, (QList<std::pair<int, quintptr>>{{message, wParam}}));
    // The posted id must also be one that the window recognises as a browser tool message;
    // otherwise nothing would ever handle it.
    QVERIFY(WindowMessage::isBrowserToolMessage(QEvent::Type(message)));

    // This is the second half of the path: the window handles the message, and the handler is
    // reached from it.
    QVERIFY(runCommandMessage(handlers, WindowMessage(message, wParam), kMain));
    QCOMPARE(handlers.reached.size(), 1);
    QCOMPARE(handlers.reached[0].handler, handler);
    // The call rebuilt from a message keeps the main window and its flag, and takes the point from
    // wParam (a null point when none was carried). Its position flag comes back false, so it
    // differs from chosen.
    const CommandCall arrived{kMain, true, {carriesPosition ? QPoint(300, 40) : QPoint(), false}};
    QVERIFY(handlers.reached[0].call == arrived);
}

// Whatever a row says, the menu shows it, its message is taken and its handler
// reached: a new row needs nothing else to work.
void TestBrowserCommands::everyRowReachesTheHandlerItNames()
{
    // These sets collect what earlier rows used, so that a repeated id or a repeated message id
    // fails on the row that repeats it.
    QSet<int> ids;
    QSet<int> messages;
    for (const ContextCommandRow &row : contextCommands()) {
        if (row.isSeparator())
            continue;
        const QString what = row.caption.toString();
        // Every command id must lie above kOwnCommandBase. unknownCommandsDoNothing checks that
        // kOwnCommandBase itself is refused.
        QVERIFY2(row.id > kOwnCommandBase, qPrintable(what));
        QVERIFY2(!ids.contains(row.id), qPrintable(what));
        ids.insert(row.id);
        QCOMPARE(contextCommandCaption(row.id), what);
        QVERIFY2(!what.isEmpty(), qPrintable(QString::number(row.id)));

        // Some rows show only in some states; Hide DevTools, for example, needs devTools true. All
        // four main-browser menus are therefore searched.
        bool inAMenu = false;
        for (bool devTools : {false, true})
            for (bool muted : {false, true})
                inAMenu = inAMenu || contextMenuItems(true, devTools, muted).contains(ContextMenuItem{row.id, what});
        QVERIFY2(inAMenu, qPrintable(what));

        Recorder handlers;
        Posted posted;
        QVERIFY(runContextCommand(handlers, posted.poster(), row.id, CommandCall{kMain, true, {QPoint(5, 6), true}}));
        // A nonzero message id means the posted path. The handler must not have run yet, and the
        // message must be new and recognised.
        if (row.message.id != 0) {
            QVERIFY2(!messages.contains(row.message.id), qPrintable(what));
            messages.insert(row.message.id);
            QVERIFY2(WindowMessage::isBrowserToolMessage(QEvent::Type(row.message.id)), qPrintable(what));
            QCOMPARE(posted.messages.size(), 1);
            QCOMPARE(posted.messages[0].first, row.message.id);
            QVERIFY(handlers.reached.isEmpty());
            // The message is rebuilt from exactly what was posted, as the window's queue would
            // deliver it.
            const WindowMessage arrived(posted.messages[0].first, posted.messages[0].second);
            QVERIFY(runCommandMessage(handlers, arrived, kMain));
        }
        QCOMPARE(handlers.reached.size(), 1);
        // The expected name comes from the row's own handler pointer, so a new row is checked
        // against the table itself and not against a hand-written list.
        QCOMPARE(handlers.reached[0].handler, handlers.nameOf(row.handler));
    }
    // There are at least the 14 commands listed in commandOfTheMainBrowser_data; the table may
    // grow beyond that.
    QVERIFY(ids.size() >= 14);
}

void TestBrowserCommands::otherBrowsersRunOnlyWhatTheyAreOffered()
{
    for (const ContextCommandRow &row : contextCommands()) {
        if (row.isSeparator())
            continue;
        Recorder handlers;
        Posted posted;
        const CommandCall chosen{kPopup, false, {QPoint(5, 6), true}};
        // Offered means shown in the other browser's menu. menuOfAnyOtherBrowser fixes that menu
        // as Show DevTools alone.
        const bool offered =
            contextMenuItems(false, false, false).contains(ContextMenuItem{row.id, row.caption.toString()});
        // A command that is not offered is refused: the call returns false and reaches nothing.
        QCOMPARE(runContextCommand(handlers, posted.poster(), row.id, chosen), offered);
        // A popup's command never goes to the main window's queue.
        QVERIFY(posted.messages.isEmpty());
        QCOMPARE(handlers.reached.size(), offered ? 1 : 0);
        if (offered)
            QVERIFY(handlers.reached[0].call == chosen);
    }
    Recorder handlers;
    Posted posted;
    // Show DevTools still runs for a popup when the call carries no position at all.
    QVERIFY(runContextCommand(handlers, posted.poster(), CTX_SHOW_DEVTOOLS, CommandCall{kPopup, false, {}}));
    QCOMPARE(handlers.reached.size(), 1);
    QCOMPARE(handlers.reached[0].handler, QStringLiteral("showDevTools"));
}

void TestBrowserCommands::messagesAreRecognisedFromTheTable_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("handler"); // of the command that posts it; empty: none does
    QTest::newRow("UM_SHOW_DEVTOOLS") << 0x8101 << true << "showDevTools";
    QTest::newRow("UM_HIDE_DEVTOOLS") << 0x8102 << true << "hideDevTools";
    QTest::newRow("UM_COPY_HTML") << 0x8103 << true << "copyHtml";
    QTest::newRow("UM_SHOW_HEADERS") << 0x8104 << true << "showHeaders";
    QTest::newRow("UM_COPY_FRAME_IDS") << 0x8105 << true << "copyFrameIdentifiers";
    QTest::newRow("UM_COPY_FRAME_NAMES") << 0x8106 << true << "copyFrameNames";
    QTest::newRow("UM_SAVE_PREFERENCES") << 0x8107 << true << "savePreferences";
    QTest::newRow("UM_COPY_TEXT") << 0x8108 << true << "copyText";
    QTest::newRow("UM_TAKE_SNAPSHOT") << 0x8109 << true << "takeSnapshot";
    // These ids are recognised as browser tool messages, but no command posts them, so
    // runCommandMessage reaches no handler for them and returns false.
    QTest::newRow("UM_SHOW_NAVIGATION") << 0x810A << true << "";
    QTest::newRow("UM_PREFS_SAVED") << 0x810D << true << "";
    QTest::newRow("UM_FILE_DIALOG") << 0x810F << true << "";
    QTest::newRow("UM_SELECT_CERTIFICATE") << 0x8110 << true << "";
    QTest::newRow("UM_MEDIA_ACCESS") << 0x8111 << true << "";
    // The rows below check the edges: just outside the first and the last id, the unused ids
    // inside the range, and Qt's own event types.
    QTest::newRow("below the first") << 0x8100 << false << "";
    QTest::newRow("gap 0x810B") << 0x810B << false << "";
    QTest::newRow("gap 0x810C") << 0x810C << false << "";
    QTest::newRow("gap 0x810E") << 0x810E << false << "";
    QTest::newRow("above the last") << 0x8112 << false << "";
    QTest::newRow("a user event") << int(QEvent::User) << false << "";
    QTest::newRow("a mouse press") << int(QEvent::MouseButtonPress) << false << "";
}

void TestBrowserCommands::messagesAreRecognisedFromTheTable()
{
    QFETCH(int, message);
    QFETCH(bool, recognised);
    QFETCH(QString, handler);
    QCOMPARE(WindowMessage::isBrowserToolMessage(QEvent::Type(message)), recognised);
    Recorder handlers;
    // runCommandMessage returns true only when it reaches a handler.
    QCOMPARE(runCommandMessage(handlers, WindowMessage(message), kMain), !handler.isEmpty());
    QCOMPARE(handlers.reached.size(), handler.isEmpty() ? 0 : 1);
    if (!handler.isEmpty())
        QCOMPARE(handlers.reached[0].handler, handler);
}

void TestBrowserCommands::unknownCommandsDoNothing()
{
    // The ids tried are 0 (the separator id), kOwnCommandBase itself, 26515 (one above the largest
    // id in commandOfTheMainBrowser_data) and 100. Each is tried for both kinds of browser.
    for (int id : {0, kOwnCommandBase, 26515, 100})
        for (bool main : {true, false}) {
            Recorder handlers;
            Posted posted;
            QVERIFY(!runContextCommand(handlers, posted.poster(), id, CommandCall{main ? kMain : kPopup, main, {}}));
            QVERIFY(handlers.reached.isEmpty());
            QVERIFY(posted.messages.isEmpty());
            // An unknown id also has no caption, so the menu could never show it.
            QCOMPARE(contextCommandCaption(id), QString());
        }
}

// Only plain functions and lambdas are exercised, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBrowserCommands)
#include "tst_browsercommands.moc"
