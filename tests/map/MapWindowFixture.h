#pragma once
// The main window with its map on a fresh database, for the tests of what the
// map page shows: orders of centre 12 at places given by postal code, the map
// services sent to the loopback stand-in, only local files reaching the page.

#include "app/Database.h"
#include "map/ui/MapPageController.h"
#include "support/AppFixture.h"
#include "support/WindowDesk.h"
#include "web/stub/ServiceStub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QtTest>

#include <memory>

namespace trasovka::test {

inline const QString kJihlavaGps = QStringLiteral("49.3961,15.5912");
inline const QString kTrebicGps = QStringLiteral("49.2149,15.8817");

// Only local files reach the page: the tests show what works offline.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("file") && scheme != QLatin1String("data") && scheme != QLatin1String("qrc"))
            info.block(true);
    }
};

// The page script that tells that the Leaflet page has drawn all its places.
inline const QString kPlacesDrawn = QStringLiteral("typeof placesDone !== 'undefined' && placesDone === true");

// What the shipped template draws the countries from when no tile comes, as
// scripts/install-leaflet.sh puts it beside Leaflet.
inline const QStringList kOfflineMapFiles{QStringLiteral("topojson-client/topojson-client.min.js"),
                                          QStringLiteral("world-atlas/countries-50m.js")};

inline QString besideLeaflet(const QString &path)
{
    return QDir::cleanPath(leafletDir() + QStringLiteral("/../") + path);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels of the tour's line colour (#9c27b0, drawn translucent over the map).
inline int tourPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.red() < 190 && c.green() < 90 && c.blue() > 150)
                ++count;
        }
    }
    return count;
}

// An open order line of centre 12: its marker line on the page is
// "<id>/<dealer> <goods> 2.000 T (1.000)".
struct Order {
    QString id; // digits: identrad and dispozice
    QString psc;
    QString postOffice;
    QString dealer;
    QString goods;
};

inline QString markerLine(const Order &o)
{
    return o.id + u'/' + o.dealer + u' ' + o.goods + QStringLiteral(" 2.000 T (1.000)");
}

// The header restored at the first show: orders of centre 12.
inline QByteArray headerValues(bool showStore = false, const QString &store = QString(), int mapType = 0)
{
    return QStringLiteral("suiEdit1_Text=12\nsuiRadioButton1_Checked=True\nsuiRadioButton2_Checked=False\n"
                          "suiCheckBox4_Checked=%1\nsuiEdit2_Text=%2\nRadioGroup1_ItemIndex=%3\n")
        .arg(showStore ? QStringLiteral("True") : QStringLiteral("False"), store)
        .arg(mapType)
        .toUtf8();
}

// The program's windows on a fresh database, their map services sent to the
// loopback stand-in (which knows no place until told), their questions
// answered by name (the window desk).
class MapWindow {
public:
    explicit MapWindow(const QByteArray &header = headerValues(), const QString &apiKey = QStringLiteral("stub-key"))
        : stub(desk.standIn()), app(desk.app), prompts(desk.prompts), m_header(header)
    {
        // The built-in page gets the browser's key; here both are the one given.
        desk.useServices(stub.settings(apiKey));
    }

    // The template the program ships, with Leaflet beside the page as the
    // template expects it.
    bool useShippedTemplate()
    {
        app.writeTemplate(readFile(TestDatabase::sourceDir() + QStringLiteral("/resources/script.txt")));
        const QString leaflet = leafletDir();
        const QString target = app.path(QStringLiteral("leaflet"));
        QDir().mkpath(target);
        for (const QString &name : {QStringLiteral("leaflet.js"), QStringLiteral("leaflet.css")})
            if (!QFile::copy(leaflet + u'/' + name, target + u'/' + name))
                return false;
        return true;
    }

    // The countries beside the page as the shipped template expects them;
    // false when they are not installed.
    bool useOfflineMapFiles()
    {
        for (const QString &file : kOfflineMapFiles) {
            const QString target = app.path(file);
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(besideLeaflet(file), target))
                return false;
        }
        return true;
    }

    void addOrders(const QList<Order> &orders)
    {
        const auto c = app.db.connect();
        for (const Order &o : orders) {
            c->execute(QStringLiteral("INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, "
                                      "mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES "
                                      "(\"%1\", \"12\", 5, %1, \"%2\", \"%3\", 2, \"T\", 1, \"%4\", \"%5\")")
                           .arg(o.id, c->escape(o.dealer), c->escape(o.goods), c->escape(o.psc),
                                c->escape(o.postOffice)));
        }
    }

    // The postal-code cache: coordinates, or "chyba" for a code known not to be locatable.
    void addCached(const QString &psc, const QString &gps)
    {
        app.db.run(QStringLiteral("INSERT INTO psc_gps (psc, gps) VALUES ('%1', '%2');").arg(psc, gps));
    }

    // Shows the window and waits until its browser shows map.html and the
    // page's own script says it is ready.
    // A run of the program: the windows made again after closeWindows().
    bool show(QWebEngineProfile *profile, const QString &ready)
    {
        desk.setProfile(profile);
        desk.make(m_header);
        w = desk.main();
        QObject::connect(browser(w), &ChromiumBrowser::ConsoleMessage, &m_watch,
                         [this](int, const QString &message, const QString &) {
                             if (message.startsWith(QLatin1String("Uncaught")))
                                 scriptErrors << message;
                         });
        w->show();
        return mapShown(ready);
    }

    bool mapShown(const QString &ready)
    {
        return QTest::qWaitFor(
            [&] {
                return map()->pageLoaded() && browser(w)->currentUrl() == mapUrl() && page()
                    && evalJs(page(), ready).toBool();
            },
            60000);
    }

    MapPageController *map() const { return w->findChild<MapPageController *>(QStringLiteral("mapPage")); }
    QWebEnginePage *page() const { return browser(w)->mainPage(); }
    QVariant eval(const QString &script) const { return evalJs(page(), script); }
    QString mapFile() const { return app.paths.programFolder + QStringLiteral("map.html"); }
    QUrl mapUrl() const { return QUrl::fromLocalFile(mapFile()); }

    // The addresses the geocoding service was asked for, in order.
    QStringList askedAddresses() const
    {
        QStringList addresses;
        for (const ServiceStub::Request &r : stub.requests())
            if (r.path.contains(QLatin1String("geocode")))
                addresses << QString(r.query.value(QStringLiteral("address"))).replace(u'+', u' ');
        return addresses;
    }

    // Closes the windows as the user does and lets them go.
    bool closeWindows()
    {
        w = nullptr;
        return desk.close();
    }

    WindowDesk desk;
    ServiceStub &stub;
    AppFixture &app;
    Prompts &prompts;
    TRuzaZeduzovFrm *w = nullptr;
    QStringList scriptErrors;

private:
    QByteArray m_header;
    QObject m_watch;
};

} // namespace trasovka::test
