// Which file requests a page may make: its own scripts, styles, pictures, fonts
// and pages from its folder and below, nothing else.

#include "app/ui/LocalFileGuard.h"

#include <QtTest>

using namespace trasovka;
using Type = QWebEngineUrlRequestInfo::ResourceType;

// Registering the enum lets it serve as a column type in the data table.
Q_DECLARE_METATYPE(QWebEngineUrlRequestInfo::ResourceType)

class TestLocalFileGuard : public QObject {
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
};

// The rows first list requests that must pass, then requests that must be refused.
void TestLocalFileGuard::allows_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("page");
    QTest::addColumn<Type>("type");
    QTest::addColumn<bool>("allowed");

    // The map page lies in a folder of its own run; here is that folder with its closing slash.
    const QString map = QStringLiteral("file:///run/user/1000/trasovka-1-a/map.html");
    const QString here = QStringLiteral("file:///run/user/1000/trasovka-1-a/");
    QTest::newRow("Leaflet beside the page") << here + "leaflet/leaflet.js" << map << Type::ResourceTypeScript << true;
    QTest::newRow("its style") << here + "leaflet/leaflet.css" << map << Type::ResourceTypeStylesheet << true;
    QTest::newRow("a marker picture") << here + "leaflet/images/marker-icon.png" << map << Type::ResourceTypeImage << true;
    QTest::newRow("a font") << here + "fonts/a.woff2" << map << Type::ResourceTypeFontResource << true;
    QTest::newRow("a page of its own in a frame") << here + "ramec.html" << map << Type::ResourceTypeSubFrame << true;
    QTest::newRow("the page itself") << map << map << Type::ResourceTypeMainFrame << true;
    // A request for the main frame passes whatever file it names, even with no page at all.
    QTest::newRow("any file opened as the page") << "file:///etc/passwd" << QString() << Type::ResourceTypeMainFrame << true;
    // Addresses that are not files pass without any check.
    QTest::newRow("a web address") << "https://tile.openstreetmap.org/1/1/1.png" << map << Type::ResourceTypeImage << true;

    // XHR is refused even inside the page's folder: the kind of request counts as well as the
    // place.
    QTest::newRow("script reads its own folder") << here + "google.txt" << map << Type::ResourceTypeXhr << false;
    QTest::newRow("script reads the settings") << "file:///opt/trasovka/zemdat05.ini" << map << Type::ResourceTypeXhr << false;
    QTest::newRow("a script from elsewhere") << "file:///tmp/cizi.js" << map << Type::ResourceTypeScript << false;
    // "../" leads out of the page's folder, so the request is refused although its text begins
    // with the folder.
    QTest::newRow("up and out of the folder") << here + "../zemdat05.ini" << map << Type::ResourceTypeScript << false;
    // "trasovka-1-ab" begins with the same letters as the folder "trasovka-1-a", yet it is a
    // different folder and is refused.
    QTest::newRow("a folder named like the page's") << "file:///run/user/1000/trasovka-1-ab/x.js" << map << Type::ResourceTypeScript
                                                   << false;
    // A frame may show ramec.html from the folder, but neither the settings nor the PDF.
    QTest::newRow("settings in a frame") << here + "zemdat05.ini" << map << Type::ResourceTypeSubFrame << false;
    QTest::newRow("the PDF in a frame") << here + "dokl.pdf" << map << Type::ResourceTypeSubFrame << false;
    QTest::newRow("a worker") << here + "w.js" << map << Type::ResourceTypeWorker << false;
    QTest::newRow("media") << here + "a.ogg" << map << Type::ResourceTypeMedia << false;
    // A page loaded from the web may not fetch local files, even ones a local page could.
    QTest::newRow("a web page loading a file") << here + "leaflet/leaflet.js" << "https://example.org/" << Type::ResourceTypeScript
                                               << false;
}

void TestLocalFileGuard::allows()
{
    QFETCH(QString, request);
    QFETCH(QString, page);
    QFETCH(Type, type);
    QFETCH(bool, allowed);
    // allows is called without an object, as a static function.
    QCOMPARE(LocalFileGuard::allows(QUrl(request), QUrl(page), type), allowed);
}

QTEST_GUILESS_MAIN(TestLocalFileGuard)
#include "tst_localfileguard.moc"
