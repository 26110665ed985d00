// The browser preferences file: written from a real engine profile and page,
// read back from disk, and never left half written.

#include "browser/PreferencesFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace trasovka;

namespace {

using S = QWebEngineSettings;

// Every page setting of the engine, as its header names it.
const QList<QPair<const char *, S::WebAttribute>> AllAttributes{
    {"AutoLoadImages", S::AutoLoadImages},
    {"JavascriptEnabled", S::JavascriptEnabled},
    {"JavascriptCanOpenWindows", S::JavascriptCanOpenWindows},
    {"JavascriptCanAccessClipboard", S::JavascriptCanAccessClipboard},
    {"LinksIncludedInFocusChain", S::LinksIncludedInFocusChain},
    {"LocalStorageEnabled", S::LocalStorageEnabled},
    {"LocalContentCanAccessRemoteUrls", S::LocalContentCanAccessRemoteUrls},
    {"XSSAuditingEnabled", S::XSSAuditingEnabled},
    {"SpatialNavigationEnabled", S::SpatialNavigationEnabled},
    {"LocalContentCanAccessFileUrls", S::LocalContentCanAccessFileUrls},
    {"HyperlinkAuditingEnabled", S::HyperlinkAuditingEnabled},
    {"ScrollAnimatorEnabled", S::ScrollAnimatorEnabled},
    {"ErrorPageEnabled", S::ErrorPageEnabled},
    {"PluginsEnabled", S::PluginsEnabled},
    {"FullScreenSupportEnabled", S::FullScreenSupportEnabled},
    {"ScreenCaptureEnabled", S::ScreenCaptureEnabled},
    {"WebGLEnabled", S::WebGLEnabled},
    {"Accelerated2dCanvasEnabled", S::Accelerated2dCanvasEnabled},
    {"AutoLoadIconsForPage", S::AutoLoadIconsForPage},
    {"TouchIconsEnabled", S::TouchIconsEnabled},
    {"FocusOnNavigationEnabled", S::FocusOnNavigationEnabled},
    {"PrintElementBackgrounds", S::PrintElementBackgrounds},
    {"AllowRunningInsecureContent", S::AllowRunningInsecureContent},
    {"AllowGeolocationOnInsecureOrigins", S::AllowGeolocationOnInsecureOrigins},
    {"AllowWindowActivationFromJavaScript", S::AllowWindowActivationFromJavaScript},
    {"ShowScrollBars", S::ShowScrollBars},
    {"PlaybackRequiresUserGesture", S::PlaybackRequiresUserGesture},
    {"WebRTCPublicInterfacesOnly", S::WebRTCPublicInterfacesOnly},
    {"JavascriptCanPaste", S::JavascriptCanPaste},
    {"DnsPrefetchEnabled", S::DnsPrefetchEnabled},
    {"PdfViewerEnabled", S::PdfViewerEnabled},
    {"NavigateOnDropEnabled", S::NavigateOnDropEnabled},
};

// Gives the keys in sorted order so they can be compared with a sorted list of expected names.
QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Reads the whole file; a file that cannot be opened gives the bytes "<missing>", so a comparison
// with expected content fails with a readable value.
QByteArray fileContent(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists every entry of the folder, hidden and system ones included and "." and ".." left out,
// sorted by name, so a leftover file of any name shows in a comparison.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Lowers the largest file this process may write for one scope; a write
// beyond it fails (EFBIG) even for root, for whom permissions stop nothing.
class FileSizeLimit {
public:
    // Ignores SIGXFSZ first, so a write past the limit returns an error instead of the signal's
    // default action ending the process. Then only the soft limit is lowered and the hard limit is
    // kept. m_ok is true only if both reading and setting the limit succeeded.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the limit before the signal handler, so the signal stays ignored for as long as the
    // lower limit is in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // If this is false, writes are not capped, so a test that relies on the limit checks it first.
    bool isActive() const { return m_ok; }

private:
    // The limits in force before the constructor ran; the destructor puts them back.
    rlimit m_old{};
    // The SIGXFSZ handler that was in place before it was set to be ignored.
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

// QtTest runs the private slots in the order they are declared, so the two tests that never call
// ensureEngine come first. The lower file size limit then applies to the whole process before any
// engine thread exists.
class TestPreferencesFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made lazily by ensureEngine. The page is made with this profile, so cleanupTestCase releases
    // the page first.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;

    // The document as written to disk and read back.
    QJsonObject writtenPreferences(const QWebEngineProfile &profile, const QWebEngineSettings &settings)
    {
        // Every call writes the same file in the shared folder, so each call replaces what the one
        // before it wrote.
        const QString fileName = m_dir.filePath(QStringLiteral("preferences.json"));
        QString error;
        // A failed save or a bad read yields an empty object and prints why, so the caller's
        // comparisons fail instead of this helper stopping the test.
        if (!saveBrowserPreferences(browserPreferences(profile, settings), fileName, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        const QByteArray text = fileContent(fileName);
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            qWarning("not JSON: %s", qPrintable(parseError.errorString()));
            return {};
        }
        // Requires a line that starts with four spaces and a quoted key, which rules out a
        // document written compactly on one line.
        if (!text.contains("\n    \"")) {
            qWarning("not indented");
            return {};
        }
        return doc.object();
    }

    // Made only once the tests that limit the file size are over: the engine
    // runs threads of its own in this process that write files.
    void ensureEngine()
    {
        // The first call makes the profile and the page; every later call reuses them, so settings
        // changed by one test stay visible to the next unless that test puts them back.
        if (m_profile)
            return;
        m_profile = std::make_unique<QWebEngineProfile>(); // off the record: writes nothing
        m_page = std::make_unique<QWebEnginePage>(m_profile.get());
    }

private slots:
    // Every test that writes through writtenPreferences uses this folder, so a folder that could
    // not be made stops the run here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanupTestCase()
    {
        m_page.reset(); // a page must go before its profile
        m_profile.reset();
    }

    // Uses a folder of its own, so the listing of entries shows only what this test and the save
    // left there.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("preferences.json"));
        {
            // The inner block closes the file, so its bytes are on disk before the save tries to
            // replace them.
            QFile old(fileName);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("{\"old\": true}\n");
        }
        QJsonObject big;
        // Holds 200000 padding characters, far more than the 4096-byte limit below, so writing the
        // document must fail part way through.
        big.insert(QStringLiteral("padding"), QString(200000, u'x'));

        QString error;
        bool saved = true;
        {
            // The limit holds only inside this block; its destructor lifts the limit before any
            // check runs.
            FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            saved = saveBrowserPreferences(big, fileName, &error);
        }
        QVERIFY(!saved);
        // The error names the file with native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(fileName)), qPrintable(error));
        QCOMPARE(fileContent(fileName), QByteArray("{\"old\": true}\n"));
        QCOMPARE(entries(dir.path()), QStringList{"preferences.json"}); // no temporary file left behind

        // Without the limit the same document replaces the file whole.
        QVERIFY2(saveBrowserPreferences(big, fileName, &error), qPrintable(error));
        // Once the limit is gone, the file parses back to the same object that was saved.
        QCOMPARE(QJsonDocument::fromJson(fileContent(fileName)).object(), big);
    }

    // Three places where the file cannot be made: a parent folder that does not exist, a parent
    // that is a plain file, and a path that is itself an existing folder.
    void unwritablePlaceLeavesNoFile_data()
    {
        QTest::addColumn<QString>("place"); // where the file goes, inside the test's folder
        QTest::newRow("folder missing") << "missing/preferences.json";
        QTest::newRow("folder is a file") << "plain.txt/preferences.json";
        QTest::newRow("name of a folder") << "folder";
    }
    void unwritablePlaceLeavesNoFile()
    {
        QFETCH(QString, place);
        QTemporaryDir dir;
        // "folder" and "plain.txt" are made here, so the row paths above point into them.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        {
            QFile inside(dir.filePath(QStringLiteral("folder/inside.txt")));
            QVERIFY(inside.open(QIODevice::WriteOnly));
            inside.write("inside");
            QFile plain(dir.filePath(QStringLiteral("plain.txt")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("plain");
        }
        // Taken before the save and compared after it, to show the failed save neither made nor
        // removed anything.
        const QStringList before = entries(dir.path());

        const QString fileName = dir.filePath(place);
        QString error;
        QVERIFY(!saveBrowserPreferences(QJsonObject{{"a", 1}}, fileName, &error));
        // The message must start with the fixed prefix and then name the file.
        QVERIFY2(error.startsWith(QStringLiteral("Nastavení prohlížeče nelze uložit do souboru ")), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(fileName)), qPrintable(error));

        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(fileContent(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("plain"));
        QCOMPARE(entries(dir.filePath(QStringLiteral("folder"))), QStringList{"inside.txt"});
    }

    // One setting changed at a time shows under its own name and nowhere else.
    void everyAttributeUnderItsName_data()
    {
        // The attribute goes in as an int and is cast back in the test; each row is named after
        // its attribute.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attribute");
        for (const auto &[name, attribute] : AllAttributes)
            QTest::newRow(name) << QString::fromLatin1(name) << int(attribute);
    }
    void everyAttributeUnderItsName()
    {
        QFETCH(QString, name);
        QFETCH(int, attribute);
        ensureEngine();
        QWebEngineSettings &settings = *m_page->settings();
        const auto attr = S::WebAttribute(attribute);

        // Written with the settings as they are at the start of the row.
        const QJsonObject before = writtenPreferences(*m_profile, settings);
        // Changed in the profile: the page's settings fall back to it.
        const bool original = settings.testAttribute(attr);
        m_profile->settings()->setAttribute(attr, !original);
        const QJsonObject after = writtenPreferences(*m_profile, settings);
        // Put back right after the second write, so the next row starts from the same state; the
        // check that follows confirms the page sees its first value again.
        m_profile->settings()->resetAttribute(attr);
        QCOMPARE(settings.testAttribute(attr), original);

        // The attributes object inside the settings section, before and after the change.
        const QJsonObject was = before.value("settings").toObject().value("attributes").toObject();
        const QJsonObject is = after.value("settings").toObject().value("attributes").toObject();
        QStringList names;
        for (const auto &a : AllAttributes)
            names.append(QString::fromLatin1(a.first));
        names.sort();
        // The written attributes are exactly the names in AllAttributes, no more and no fewer.
        QCOMPARE(sortedKeys(is), names);
        for (const auto &[other, value] : AllAttributes) {
            const QString key = QString::fromLatin1(other);
            // Both documents give every attribute as a JSON bool.
            QVERIFY2(was.value(key).isBool() && is.value(key).isBool(), other);
            // The first write shows the value the page reports now that the profile value has been
            // reset.
            QCOMPARE(was.value(key).toBool(), settings.testAttribute(value));
            // Only the changed name flips. For example, if JavascriptEnabled was true, "after"
            // shows false for it and the same value as "before" for every other name.
            QCOMPARE(is.value(key).toBool(), key == name ? !original : was.value(key).toBool());
        }
    }

    void fontsEncodingAndSchemes()
    {
        ensureEngine();
        QWebEngineSettings &settings = *m_page->settings();
        // The keys the document is expected to use, paired with the engine's values.
        const QList<QPair<QString, S::FontFamily>> families{
            {"StandardFont", S::StandardFont}, {"FixedFont", S::FixedFont},     {"SerifFont", S::SerifFont},
            {"SansSerifFont", S::SansSerifFont}, {"CursiveFont", S::CursiveFont}, {"FantasyFont", S::FantasyFont},
            {"PictographFont", S::PictographFont}};
        const QList<QPair<QString, S::FontSize>> sizes{{"MinimumFontSize", S::MinimumFontSize},
                                                       {"MinimumLogicalFontSize", S::MinimumLogicalFontSize},
                                                       {"DefaultFontSize", S::DefaultFontSize},
                                                       {"DefaultFixedFontSize", S::DefaultFixedFontSize}};
        QJsonObject expectedFamilies;
        for (int i = 0; i < families.size(); ++i) {
            // Each family gets its own name, from "Rodina 0" for StandardFont to "Rodina 6" for
            // PictographFont, so two keys that were swapped would show.
            settings.setFontFamily(families[i].second, QStringLiteral("Rodina %1").arg(i));
            expectedFamilies.insert(families[i].first, QStringLiteral("Rodina %1").arg(i));
        }
        QJsonObject expectedSizes;
        for (int i = 0; i < sizes.size(); ++i) {
            // Sizes run from 11 to 14: MinimumFontSize gets 11 and DefaultFixedFontSize gets 14.
            settings.setFontSize(sizes[i].second, 11 + i);
            expectedSizes.insert(sizes[i].first, 11 + i);
        }
        settings.setDefaultTextEncoding(QStringLiteral("windows-1250"));
        settings.setUnknownUrlSchemePolicy(S::AllowAllUnknownUrlSchemes);

        const QJsonObject written = writtenPreferences(*m_profile, settings).value("settings").toObject();

        // Put back before any check, because a failing QCOMPARE returns at once and would
        // otherwise leave the shared page changed for the tests after this one.
        for (const auto &f : families)
            settings.resetFontFamily(f.second);
        for (const auto &s : sizes)
            settings.resetFontSize(s.second);
        settings.setDefaultTextEncoding(QString());
        settings.resetUnknownUrlSchemePolicy();

        // The settings section has exactly these five keys.
        QCOMPARE(sortedKeys(written), (QStringList{"attributes", "defaultTextEncoding", "fontFamilies", "fontSizes",
                                                   "unknownUrlSchemePolicy"}));
        QCOMPARE(written.value("fontFamilies").toObject(), expectedFamilies);
        QCOMPARE(written.value("fontSizes").toObject(), expectedSizes);
        QCOMPARE(written.value("defaultTextEncoding").toString(), QStringLiteral("windows-1250"));
        // The policy is written under the name of its enum value.
        QCOMPARE(written.value("unknownUrlSchemePolicy").toString(), QStringLiteral("AllowAllUnknownUrlSchemes"));
    }

    // The profile's values as the engine holds them, not as they were asked
    // for: an off-the-record profile keeps its cache in memory and no cookies.
    void profileValues_data()
    {
        QTest::addColumn<QString>("storageName");
        QTest::addColumn<QString>("cacheType");
        QTest::addColumn<QString>("cookies");
        QTest::newRow("stored") << "trasovka-prefs" << "DiskHttpCache" << "ForcePersistentCookies";
        // An empty storage name means an off-the-record profile. The disk cache and forced cookies
        // asked for below come back as a memory cache and no persistent cookies.
        QTest::newRow("off the record") << QString() << "MemoryHttpCache" << "NoPersistentCookies";
    }
    void profileValues()
    {
        QFETCH(QString, storageName);
        QFETCH(QString, cacheType);
        QFETCH(QString, cookies);
        ensureEngine();

        // A folder of the test's own; the stored profile's paths are placed inside it.
        QTemporaryDir dir;
        // The default constructor gives an off-the-record profile; a named one keeps its data.
        auto profile = storageName.isEmpty() ? std::make_unique<QWebEngineProfile>()
                                             : std::make_unique<QWebEngineProfile>(storageName);
        // Paths are set only for the stored profile. The off-the-record one keeps whatever paths
        // the engine gives it, and the checks below read them back from the profile.
        if (!storageName.isEmpty()) {
            profile->setPersistentStoragePath(dir.filePath(QStringLiteral("storage")));
            profile->setCachePath(dir.filePath(QStringLiteral("cache")));
        }
        // Both rows ask for the same values; the row's columns say what the engine reports back.
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        profile->setHttpCacheMaximumSize(12345678);
        profile->setHttpUserAgent(QStringLiteral("TrasovkaTest/1.0"));
        profile->setHttpAcceptLanguage(QStringLiteral("cs-CZ,cs;q=0.9"));
        profile->setSpellCheckLanguages({QStringLiteral("cs-CZ"), QStringLiteral("en-US")});
        profile->setSpellCheckEnabled(true);
        profile->setDownloadPath(dir.filePath(QStringLiteral("downloads")));
        // The page supplies the settings object that is written together with this profile.
        auto page = std::make_unique<QWebEnginePage>(profile.get());

        const QJsonObject written = writtenPreferences(*profile, *page->settings()).value("profile").toObject();
        // The page goes before its profile, which lives until the end of the test.
        page.reset();

        // The profile section has exactly these twelve keys.
        QCOMPARE(sortedKeys(written),
                 (QStringList{"cachePath", "downloadPath", "httpAcceptLanguage", "httpCacheMaximumSize", "httpCacheType",
                              "httpUserAgent", "isOffTheRecord", "persistentCookiesPolicy", "persistentStoragePath",
                              "spellCheckEnabled", "spellCheckLanguages", "storageName"}));
        QCOMPARE(written.value("storageName").toString(), storageName);
        QCOMPARE(written.value("isOffTheRecord").toBool(), storageName.isEmpty());
        // Compared with the profile's own getters, which also covers the off-the-record row, whose
        // paths the test never set.
        QCOMPARE(written.value("persistentStoragePath").toString(), profile->persistentStoragePath());
        QCOMPARE(written.value("cachePath").toString(), profile->cachePath());
        if (!storageName.isEmpty()) {
            QCOMPARE(written.value("persistentStoragePath").toString(), dir.filePath(QStringLiteral("storage")));
            QCOMPARE(written.value("cachePath").toString(), dir.filePath(QStringLiteral("cache")));
        }
        QCOMPARE(written.value("httpCacheType").toString(), cacheType);
        // The size fits in an int, so toInt reads it back unchanged.
        QCOMPARE(written.value("httpCacheMaximumSize").toInt(), 12345678);
        QCOMPARE(written.value("persistentCookiesPolicy").toString(), cookies);
        QCOMPARE(written.value("httpUserAgent").toString(), QStringLiteral("TrasovkaTest/1.0"));
        QCOMPARE(written.value("httpAcceptLanguage").toString(), QStringLiteral("cs-CZ,cs;q=0.9"));
        // Compared with what the profile reports, so the test does not depend on how the engine
        // treats the spell-check request.
        QCOMPARE(written.value("spellCheckEnabled").toBool(), profile->isSpellCheckEnabled());
        QCOMPARE(written.value("spellCheckLanguages").toArray(), QJsonArray::fromStringList(profile->spellCheckLanguages()));
        QCOMPARE(written.value("downloadPath").toString(), dir.filePath(QStringLiteral("downloads")));
    }
};

int main(int argc, char **argv)
{
    // The engine shares its rendering contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The application object exists before the test object, whose tests make engine profiles and
    // pages.
    QGuiApplication app(argc, argv);
    TestPreferencesFile test;
    // Records this source's folder so QtTest can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferencesfile.moc"
