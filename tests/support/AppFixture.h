#pragma once
// A main window on a fresh test database, with its files in a temporary folder:
// the enterprise settings file pointing at the test server, a small page
// template, and optionally the program's INI.

#include "shell/ProgramWindows.h"
#include "shell/RuzaZeduzovFrm.h"
#include "app/ui/StatusPanels.h"
#include "browser/ui/ChromiumBrowser.h"
#include "data/ui/FilterHeader.h"
#include "support/Parts.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTimer>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;

namespace trasovka::test {

// A page template that keeps the page contract and needs no network.
QByteArray minimalTemplate();

// Where Leaflet is installed beside the program (scripts/install-leaflet.sh).
QString leafletDir();

class AppFixture {
public:
    // Loads db/schema.sql into the test database unless told not to.
    explicit AppFixture(bool loadSchema = true);

    TestDatabase db;
    QTemporaryDir dir;
    StartupPaths paths;

    void writeEnterpriseIni(const QByteArray &content);
    void writeProgramIni(const QByteArray &content);
    void writeTemplate(const QByteArray &content);
    QString path(const QString &name) const { return dir.filePath(name); }

    std::unique_ptr<TRuzaZeduzovFrm> makeWindow(QWebEngineProfile *profile);
    // All five windows of the program, made and connected as the program does.
    std::unique_ptr<ProgramWindows> makeWindows(QWebEngineProfile *profile);
};

// Closes the window the way the user does and waits until the ordered close
// (browser first) has let it go.
bool closeFully(TRuzaZeduzovFrm &w);

// The window's parts, found as a user of the window finds them: by name.
inline FilterHeader *header(QWidget *w) { return w->findChild<FilterHeader *>(); }
inline ChromiumBrowser *browser(QObject *w) { return w->findChild<ChromiumBrowser *>(QStringLiteral("Chromium1")); }
inline StatusPanels *statusBar(QWidget *w) { return w->findChild<StatusPanels *>(QStringLiteral("StatusBar1")); }
inline QTimer *timer(QObject *w, const char *name) { return w->findChild<QTimer *>(QLatin1String(name)); }
inline QString panel(QWidget *w, int index) { return statusBar(w)->panelText(index); }

// Waits until the window shows its map (the page loaded and the status says
// so); a page loaded before that would be replaced by the map.
bool waitForMap(TRuzaZeduzovFrm &w);
// Loads the address into the main browser and waits until it loaded (true) or
// failed (false), at most 20 s.
bool loadPage(TRuzaZeduzovFrm &w, const QUrl &url);

// A widget's tip as it is drawn (the tips that show outside texts are markup
// that draws exactly those texts); non-breaking spaces read as blanks.
QString shownToolTip(const QWidget *widget);

// Runs a script in a page and waits for its value (at most 20 s).
QVariant evalJs(QWebEnginePage *page, const QString &script);

} // namespace trasovka::test
