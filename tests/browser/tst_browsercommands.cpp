// The window's page commands and the point that travels in a window message.

#include "browser/BrowserCommands.h"

#include <QtTest>

using namespace trasovka;

class TestBrowserCommands : public QObject {
    Q_OBJECT

private slots:
    void pointTravelsInOneValue_data();
    void pointTravelsInOneValue();
    void menuOfTheMainBrowser_data();
    void menuOfTheMainBrowser();
    void menuOfAnyOtherBrowser();
};

void TestBrowserCommands::pointTravelsInOneValue_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QPoint>("back");
    QTest::newRow("origin (F12)") << 0 << 0 << 0u << QPoint(0, 0);
    QTest::newRow("x above, y below") << 3 << 5 << 0x00030005u << QPoint(3, 5);
    QTest::newRow("largest") << 65535 << 65535 << 0xFFFFFFFFu << QPoint(65535, 65535);
    // Each half is read back unsigned; bits above 16 are dropped, not carried.
    QTest::newRow("negative x") << -1 << 7 << 0xFFFF0007u << QPoint(65535, 7);
    QTest::newRow("too wide") << 0x12345 << 0x10001 << 0x23450001u << QPoint(0x2345, 1);
}

void TestBrowserCommands::pointTravelsInOneValue()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(quint32, packed);
    QFETCH(QPoint, back);
    QCOMPARE(packPoint(x, y), packed);
    QCOMPARE(unpackPoint(packPoint(x, y)), back);
}

void TestBrowserCommands::menuOfTheMainBrowser_data()
{
    QTest::addColumn<bool>("devTools");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("devToolsCaption");
    QTest::addColumn<QString>("audioCaption");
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
    for (const ContextMenuItem &item : contextMenuItems(true, devTools, muted)) {
        shown << (item.isSeparator() ? QStringLiteral("-") : item.caption);
        ids << item.id;
    }
    QCOMPARE(shown, (QStringList{"-", "Take snapshot...", "Get navigation entries", "-",
                                 "Copy displayed text to clipboard", "Copy HTML to clipboard",
                                 "Copy HTML frame identifiers to clipboard", "Copy HTML frame names to clipboard", "-",
                                 "Save preferences as...", "-", "Modify HTML document", "Print using Javascript",
                                 "Show server headers", devToolsCaption, audioCaption}));
    QCOMPARE(ids, (QList<int>{0, 26511, 26512, 0, 26510, 26503, 26507, 26508, 0, 26509, 0, 26504, 26505, 26506,
                              devTools ? 26502 : 26501, muted ? 26514 : 26513}));
}

void TestBrowserCommands::menuOfAnyOtherBrowser()
{
    for (bool devTools : {false, true})
        for (bool muted : {false, true})
            QCOMPARE(contextMenuItems(false, devTools, muted),
                     (QList<ContextMenuItem>{{26501, QStringLiteral("Show DevTools")}}));
}

QTEST_GUILESS_MAIN(TestBrowserCommands)
#include "tst_browsercommands.moc"
