// The texts of the browser's page requests: the file chooser's filter, the
// media access question and state, and the server headers viewer's layout.

#include "browser/FileDialogFilter.h"
#include "browser/MediaAccess.h"
#include "browser/ServerHeaders.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

using namespace trasovka;

// Each `_data` slot fills a table whose rows QtTest feeds one at a time to the slot of the same
// name. That slot fetches the columns by name and compares them with what the browser functions
// return.
class TestDialogFilter : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before every row of every slot, so each expected description below,
    // such as "PDF document" or "PNG image", is compared in US English.
    void initTestCase()
    {
        // The system's descriptions of file types come in the user's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void filterLines_data()
    {
        QTest::addColumn<QStringList>("accept");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("qtFilter");

        // With nothing accepted, only the catch-all entry is left. The pipe text writes its
        // pattern as "*.*", while the Qt form writes it as "*".
        QTest::newRow("nothing accepted") << QStringList() << "All files|*.*" << "All files (*)";
        // Extensions are lowercased and repeats dropped, keeping first appearance:
        // ".PNG;.jpg;.png" gives "*.png;*.jpg". The pipe text separates description and patterns
        // with '|' and patterns with ';'. The Qt form writes "description (p1 p2)" and joins
        // entries with ";;".
        QTest::newRow("description and extensions")
            << QStringList{"Obrázky|.PNG;.jpg;.png"} << "Obrázky|*.png;*.jpg|All files|*.*"
            << "Obrázky (*.png *.jpg);;All files (*)";
        // A bare extension takes its description from the system's type database.
        QTest::newRow("known extension") << QStringList{".pdf"} << "PDF document|*.pdf|All files|*.*"
                                         << "PDF document (*.pdf);;All files (*)";
        // The capitals are folded before the lookup, so ".PDF" gives the same row as ".pdf".
        QTest::newRow("extension in capitals") << QStringList{".PDF"} << "PDF document|*.pdf|All files|*.*"
                                               << "PDF document (*.pdf);;All files (*)";
        // An extension with no known type still gets an entry, under the description "Unknown
        // files".
        QTest::newRow("extension nobody knows") << QStringList{".xyzq"} << "Unknown files|*.xyzq|All files|*.*"
                                                << "Unknown files (*.xyzq);;All files (*)";
        // A media type expands to its globs in the database's own order, here html before htm.
        QTest::newRow("media type") << QStringList{"text/html"} << "HTML document|*.html;*.htm|All files|*.*"
                                    << "HTML document (*.html *.htm);;All files (*)";
        // text/plain also matches "*,v", which is no extension.
        QTest::newRow("media type with an odd glob")
            << QStringList{"text/plain"} << "plain text document|*.txt;*.asc|All files|*.*"
            << "plain text document (*.txt *.asc);;All files (*)";
        // An alias resolves to the type it names, so it gives the same row as ".pdf".
        QTest::newRow("media type alias") << QStringList{"application/x-pdf"} << "PDF document|*.pdf|All files|*.*"
                                          << "PDF document (*.pdf);;All files (*)";
        QTest::newRow("media type in capitals") << QStringList{"IMAGE/PNG"} << "PNG image|*.png|All files|*.*"
                                                << "PNG image (*.png);;All files (*)";
        // An unknown media type adds no entry, leaving only the catch-all, just as a type with no
        // extensions does below.
        QTest::newRow("media type nobody knows") << QStringList{"foo/bar"} << "All files|*.*" << "All files (*)";
        QTest::newRow("media type without extensions")
            << QStringList{"application/octet-stream"} << "All files|*.*" << "All files (*)";
        // The entries keep the accept list's order. The unusable "bad/entry" is dropped without a
        // trace, and the catch-all always comes last.
        QTest::newRow("entries in their order")
            << QStringList{"image/png", "bad/entry", ".pdf", "Data|.csv"}
            << "PNG image|*.png|PDF document|*.pdf|Data|*.csv|All files|*.*"
            << "PNG image (*.png);;PDF document (*.pdf);;Data (*.csv);;All files (*)";
    }
    // One list of entries feeds both renderings, so the two expected texts must describe the same
    // entries.
    void filterLines()
    {
        QFETCH(QStringList, accept);
        QFETCH(QString, text);
        QFETCH(QString, qtFilter);
        const QList<FileFilterEntry> entries = fileDialogFilterEntries(accept);
        QCOMPARE(fileDialogFilterText(entries), text);
        QCOMPARE(qtFileDialogFilter(entries), qtFilter);
    }

    // A whole kind of media: every extension of every type of that kind, sorted
    // and each once, and nothing of another kind.
    void wildcardMediaType_data()
    {
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("some");
        QTest::addColumn<QStringList>("foreign");

        // Only a sample of each kind is checked, since the full lists come from the system's type
        // database.
        QTest::newRow("image") << "image/*" << "Image files" << QStringList{"*.png", "*.jpg", "*.gif", "*.svg"}
                               << QStringList{"*.pdf", "*.mp3", "*.txt"};
        QTest::newRow("audio") << "audio/*" << "Audio files" << QStringList{"*.mp3", "*.wav", "*.flac"}
                               << QStringList{"*.mp4", "*.png"};
        QTest::newRow("video") << "video/*" << "Video files" << QStringList{"*.mp4", "*.mkv", "*.avi"}
                               << QStringList{"*.mp3", "*.png"};
        // "readme*" and "makefile" are text globs that are not extensions, so they must be left
        // out.
        QTest::newRow("text") << "text/*" << "Text files" << QStringList{"*.txt", "*.html", "*.csv"}
                              << QStringList{"*.png", "*.pdf", "readme*", "makefile"};
    }
    void wildcardMediaType()
    {
        QFETCH(QString, accept);
        QFETCH(QString, description);
        QFETCH(QStringList, some);
        QFETCH(QStringList, foreign);

        const QList<FileFilterEntry> entries = fileDialogFilterEntries({accept});
        // Exactly two entries: the one for the whole kind and the catch-all after it.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.last(), (FileFilterEntry{"All files", {"*.*"}}));
        const FileFilterEntry &e = entries.first();
        QCOMPARE(e.description, description);
        for (const QString &p : some)
            QVERIFY2(e.patterns.contains(p), qPrintable(p));
        for (const QString &p : foreign)
            QVERIFY2(!e.patterns.contains(p, Qt::CaseInsensitive), qPrintable(p));

        // Sorting and deduplicating a copy and comparing it with the original proves the patterns
        // already came sorted and each once.
        QStringList sorted = e.patterns;
        sorted.sort();
        sorted.removeDuplicates();
        QCOMPARE(e.patterns, sorted);
        // Only "*." followed by characters that are no wildcard, bracket or capital letter. For
        // example, "*.png" passes, while "readme*" and "*.PNG" fail.
        static const QRegularExpression extension(QStringLiteral("^\\*\\.[^*?\\[\\]A-Z]+$"));
        for (const QString &p : e.patterns)
            QVERIFY2(extension.match(p).hasMatch(), qPrintable(p));
    }

    void mediaAccess_data()
    {
        QTest::addColumn<uint>("requested");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("question");

        // Zero gives no kinds and an empty question, not a question with an empty list.
        QTest::newRow("nothing") << 0u << QStringList() << QString();
        // Bit 16 alone is no known kind and is treated like zero.
        QTest::newRow("unknown bit only") << 16u << QStringList() << QString();
        // The kinds come in a fixed order, audio before video, no matter how the flags are or'ed
        // together.
        QTest::newRow("camera and microphone")
            << uint(MediaDeviceVideo | MediaDeviceAudio) << QStringList{"Device audio", "Device video"}
            << "https://a.example is asking for permission to access : \r\nDevice audio\r\nDevice video\r\n\r\n"
               "Do you want allow it?";
        QTest::newRow("screen") << uint(MediaDesktopVideo) << QStringList{"Desktop video"}
                                << "https://a.example is asking for permission to access : \r\nDesktop video\r\n\r\n"
                                   "Do you want allow it?";
        // 0x1F sets 16 plus the flags of all four kinds. Each kind still appears once and in
        // order, and the unknown bit adds nothing.
        QTest::newRow("all and an unknown bit")
            << 0x1Fu << QStringList{"Device audio", "Device video", "Desktop audio", "Desktop video"}
            << "https://a.example is asking for permission to access : \r\nDevice audio\r\nDevice video\r\n"
               "Desktop audio\r\nDesktop video\r\n\r\nDo you want allow it?";
    }
    void mediaAccess()
    {
        QFETCH(uint, requested);
        QFETCH(QStringList, kinds);
        QFETCH(QString, question);
        QCOMPARE(mediaAccessKinds(requested), kinds);
        // The question is the origin, then one line per kind ending in CRLF, then an empty line
        // before the closing question.
        QCOMPARE(mediaAccessQuestion(QStringLiteral("https://a.example"), requested), question);
    }

    void mediaAccessState_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("text");
        // The two states are written as the capitalised words True and False.
        QTest::newRow("video only") << true << false << "Video access : True - Audio access : False";
        QTest::newRow("audio only") << false << true << "Video access : False - Audio access : True";
    }
    void mediaAccessState()
    {
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(QString, text);
        QCOMPARE(mediaAccessStateText(video, audio), text);
    }

    void serverHeadersLayout_data()
    {
        // A rule of 26 dashes goes above and below each heading.
        const QString rule(26, u'-');
        QTest::addColumn<QStringList>("request");
        QTest::addColumn<QStringList>("response");
        QTest::addColumn<QStringList>("lines");
        // Each section is rule, heading, rule, then its header lines. One empty line separates the
        // request section from the response section, and none follows the response.
        QTest::newRow("both") << QStringList{"Host=a.example", "Accept=*/*"} << QStringList{"Server=x"}
                              << QStringList{rule, "Request headers : ", rule, "Host=a.example", "Accept=*/*", "",
                                             rule, "Response headers : ", rule, "Server=x"};
        // With no headers both sections still appear, separated only by the empty line.
        QTest::newRow("none") << QStringList() << QStringList()
                              << QStringList{rule, "Request headers : ", rule, "", rule, "Response headers : ", rule};
    }
    void serverHeadersLayout()
    {
        QFETCH(QStringList, request);
        QFETCH(QStringList, response);
        QFETCH(QStringList, lines);
        // The result is compared line by line as a list, not as one joined string.
        QCOMPARE(serverHeadersText(request, response), lines);
    }
};

// Runs under a QCoreApplication, since nothing here needs a widget.
QTEST_GUILESS_MAIN(TestDialogFilter)
#include "tst_dialogfilter.moc"
