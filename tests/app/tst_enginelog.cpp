// The embedded browser's log: it is written to the user's data folder whatever
// that folder's path holds (blanks, letters with diacritics), and what a user
// types into a page, a service's key in a page's address and the page's own
// console output never reach it.

#include "app/ui/BrowserEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace trasovka;

namespace {

// Made before the engine starts: the log's place is fixed then.
QTemporaryDir *g_home = nullptr;
QString g_log;

QString dataHome()
{
    return g_home->filePath(QStringLiteral("data s mezerou, čárkou"));
}

QVariant evalJs(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}

QByteArray logText()
{
    ::fflush(stderr);
    QFile f(g_log);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEngineLog : public QObject {
    Q_OBJECT
private slots:
    void logIsInTheDataFolder();
    void typedValuesNeverReachTheLog();
};

void TestEngineLog::logIsInTheDataFolder()
{
    QCOMPARE(g_log, dataHome() + QStringLiteral("/trasovka/debug.log"));
    WriteEngineLog("WARNING", QStringLiteral("značka do protokolu"));
    QVERIFY(logText().contains("značka do protokolu"));
    // The engine got the path whole: nothing was written beside the folder
    // under a part of its name.
    QCOMPARE(QDir(g_home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(dataHome()).fileName()});
    QCOMPARE(QFile::permissions(g_log) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestEngineLog::typedValuesNeverReachTheLog()
{
    BrowserEngine engine;
    QWebEngineView view;
    QWebEnginePage page(engine.profile());
    view.setPage(&page);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // A page as a map template might be: it reports every key to the console,
    // and it asks a service for a script with a key in the address (nobody
    // listens there, so the request fails as it would offline).
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral(R"(<html><head>
<script src="http://127.0.0.1:9/maps/api/js?key=TAJNY-KLIC-sluzby-4711"></script></head><body>
<form><input id="name"><input id="pass" type="password"></form>
<script>
for (const id of ["name", "pass"]) {
  document.getElementById(id).addEventListener("input", function (e) {
    console.log("typed " + e.target.value);
    console.warn("typed " + e.target.value);
    console.error("typed " + e.target.value);
  });
}
</script></body></html>)"),
                 QUrl(QStringLiteral("http://127.0.0.1:9/mapa.html")));
    QVERIFY(loaded.wait(20000));

    // Offscreen, a window is active only when told so; keys go to the
    // engine's widget as they would from the keyboard.
    QApplication::setActiveWindow(&view);
    QWidget *input = view.focusProxy();
    QVERIFY(input);
    input->setFocus();
    QTest::qWait(1000);
    for (const auto &[id, text] : {std::pair{"name", "Psenice-ozima-Bohemia"}, std::pair{"pass", "Heslo-do-databaze-77"}}) {
        // Into the field as a user does: a click on it, then the keys.
        const QVariantList box = evalJs(&page, QStringLiteral("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                                              "(document.getElementById('%1').getBoundingClientRect())")
                                                   .arg(QLatin1String(id)))
                                     .toList();
        QCOMPARE(box.size(), 2);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
        QTest::keyClicks(input, QLatin1String(text));
        QTRY_COMPARE_WITH_TIMEOUT(evalJs(&page, QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id))).toString(),
                                  QLatin1String(text), 10000);
    }
    // The page's processes write on their own time.
    QTest::qWait(1500);
    page.setHtml(QStringLiteral("<html><body>konec</body></html>"));
    QVERIFY(loaded.wait(20000));
    QTest::qWait(500);

    const QByteArray log = logText();
    for (const char *secret : {"Psenice-ozima", "Heslo-do-databaze", "TAJNY-KLIC", "typed "})
        QVERIFY2(!log.contains(secret), secret);
    view.setPage(nullptr);
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    CreateGlobalCEFApp();
    g_log = RedirectEngineLog();
    QApplication app(argc, argv);
    TestEngineLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginelog.moc"
