/*
 * Sets up a program run inside a temporary folder and drives it from tests. The constructor points
 * each StartupPaths folder there and writes the enterprise INI from the test database's
 * parameters, the page template as script.txt and a title page; the write methods can replace
 * these before makeWindow or makeWindows builds windows on the paths. The free helpers spin the Qt
 * event loop through QTest::qWaitFor until a script answers, the map shows, a page loads or the
 * window closes, each within its own time limit.
 */
#include "support/AppFixture.h"

#include "app/ui/ProgramEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

namespace trasovka::test {

// The page makes one button per codeAddress2 call; a click flips its data-chosen and writes into
// the hidden identrad field 'A' plus the ids when the marker becomes chosen, and 'Z' plus the ids
// when it is unchosen.
QByteArray minimalTemplate()
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Mapa</title></head>\n"
           "<body style=\"margin:0\"><div id=\"map_canvas\" style=\"width:100%;height:600px\"></div>\n"
           "<div id=\"identr\"><input type=\"hidden\" id=\"identrad\" value=\"\"></div>\n"
           "<script>\n"
           "var markers = []; var store = null; var mapType = \"#typ_mapy#\";\n"
           "function codeAddress(address, kind) { store = address; }\n"
           "function codeAddress2(lat, lng, title, place, ids) {\n"
           "  var b = document.createElement('button'); b.className = 'marker'; b.textContent = place;\n"
           "  b.title = title; b.dataset.ids = ids; b.dataset.chosen = '0';\n"
           "  b.style.cssText = 'display:block;width:200px;height:40px';\n"
           "  b.onclick = function () {\n"
           "    var chosen = b.dataset.chosen === '1';\n"
           "    b.dataset.chosen = chosen ? '0' : '1';\n"
           "    document.getElementById('identrad').value = (chosen ? 'Z' : 'A') + ids; };\n"
           "  document.getElementById('map_canvas').appendChild(b); markers.push(b); }\n"
           "window.onload = function () {\n"
           "#0#\n"
           "#1#\n"
           "};\n"
           "</script></body></html>\n";
}

QString leafletDir()
{
    // A set TRASOVKA_LEAFLET_DIR wins; when it is empty, bin/leaflet one level above the test
    // binary's folder is used instead.
    const QString fromEnv = qEnvironmentVariable("TRASOVKA_LEAFLET_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/leaflet"));
}

AppFixture::AppFixture(bool loadSchema)
{
    // A case before may have ended its program.
    ProgramEnd::reset();
    if (loadSchema)
        db.load(QStringLiteral("db/schema.sql"));
    // The folders end with a slash because writeTemplate appends script.txt straight to
    // programFolder.
    paths.programFolder = dir.path() + QLatin1Char('/');
    paths.sessionFolder = dir.path() + QLatin1Char('/');
    paths.dataFolder = dir.path() + QLatin1Char('/');
    paths.enterpriseIni = dir.filePath(QStringLiteral("zemdat05.ini"));
    paths.programIni = dir.filePath(QStringLiteral("trasovka.INI"));
    const DbParams p = db.params();
    writeEnterpriseIni(QStringLiteral("[LogOn]\nIP=%1\nUser=%2\nPassword=%3\nSQLport=%4\nDatabase=%5\n")
                           .arg(p.host, p.user, p.password)
                           .arg(p.port)
                           .arg(p.database)
                           .toUtf8());
    writeTemplate(minimalTemplate());
    // A title page that cannot be opened is skipped silently, unlike the files written through
    // writeTo, which abort the run.
    QFile title(dir.filePath(QStringLiteral("titul.html")));
    if (title.open(QIODevice::WriteOnly))
        title.write("<html><head><meta charset=\"utf-8\"><title>Titul</title></head><body>Trasovka</body></html>");
}

namespace {
void writeTo(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
}
} // namespace

void AppFixture::writeEnterpriseIni(const QByteArray &content)
{
    writeTo(paths.enterpriseIni, content);
}

void AppFixture::writeProgramIni(const QByteArray &content)
{
    writeTo(paths.programIni, content);
}

void AppFixture::writeTemplate(const QByteArray &content)
{
    writeTo(paths.programFolder + QStringLiteral("script.txt"), content);
}

std::unique_ptr<TRuzaZeduzovFrm> AppFixture::makeWindow(QWebEngineProfile *profile)
{
    return std::make_unique<TRuzaZeduzovFrm>(profile, paths);
}

std::unique_ptr<ProgramWindows> AppFixture::makeWindows(QWebEngineProfile *profile)
{
    return std::make_unique<ProgramWindows>(profile, paths);
}

QVariant evalJs(QWebEnginePage *page, const QString &script)
{
    struct State {
        QVariant result;
        bool done = false;
    };
    // Shared with the callback so that, after the wait below times out, a late result still lands
    // in live memory and not in this finished call's frame.
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant &value) {
        state->result = value;
        state->done = true;
    });
    // On timeout a warning shows the script's first 80 characters, and an invalid QVariant is
    // returned.
    if (!QTest::qWaitFor([&] { return state->done; }, 20000))
        qWarning("script did not finish: %s", qPrintable(script.left(80)));
    return state->result;
}

bool waitForMap(TRuzaZeduzovFrm &w)
{
    return QTest::qWaitFor(
        [&] {
            return browser(&w)->mainPage() && browser(&w)->currentUrl().fileName() == QLatin1String("map.html")
                   && panel(&w, 0) == QLatin1String("Hotovo");
        },
        30000);
}

bool loadPage(TRuzaZeduzovFrm &w, const QUrl &url)
{
    QWebEnginePage *page = browser(&w)->mainPage();
    if (!page)
        return false;
    // Attached before LoadURL so that a load that finishes at once is still seen.
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    browser(&w)->LoadURL(url);
    // If several loads finish during the wait, the last one's ok argument decides.
    return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 20000) && finished.last().first().toBool();
}

QString shownToolTip(const QWidget *widget)
{
    // Rendering through QTextDocument turns markup and entities into the text a user reads.
    QTextDocument drawn;
    drawn.setHtml(widget->toolTip());
    return drawn.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

bool closeFully(TRuzaZeduzovFrm &w)
{
    QSignalSpy closed(&w, &TRuzaZeduzovFrm::closed);
    w.close();
    // wait() only counts a closed signal sent after it starts; when close() emitted it at once,
    // the count catches it.
    return closed.wait(20000) || closed.count() > 0;
}

} // namespace trasovka::test
