#include "map/ui/MapPageController.h"

#include "app/UserFiles.h"
#include "app/Database.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "app/TourStop.h"
#include "app/ui/MessageBoxes.h"
#include "browser/ui/ChromiumBrowser.h"
#include "map/ManualPlaces.h"
#include "map/PageEvents.h"
#include "web/StoreLocation.h"

#include <QCoreApplication>
#include <QTimer>

namespace trasovka {

namespace {

QTimer *makeTimer(QObject *parent, const char *name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    // Each timer acts once per start: its handler disables it first.
    timer->setSingleShot(true);
    return timer;
}

} // namespace

MapPageController::MapPageController(DbConnection &connection, ChromiumBrowser *browser, QObject *parent)
    : QObject(parent), m_connection(connection), m_browser(browser)
{
    setObjectName(QStringLiteral("mapPage"));
    Timer2 = makeTimer(this, "Timer2", 300);
    Timer3 = makeTimer(this, "Timer3", 1000);
    Timer4 = makeTimer(this, "Timer4", 300);
    connect(Timer2, &QTimer::timeout, this, &MapPageController::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &MapPageController::Timer3Timer);
    connect(Timer4, &QTimer::timeout, this, &MapPageController::Timer4Timer);
    // A page that never reports (a template without the report, a hidden
    // window that draws nothing) still ends the wait for its picture.
    m_pictureWait = makeTimer(this, "pictureWait", 10000);
    connect(m_pictureWait, &QTimer::timeout, this, [this] { finishPicture(m_pictureRequest, false); });
    connect(browser, &ChromiumBrowser::RenderMousePress, this, &MapPageController::Chromium1RenderCompMsg);
    connect(browser, &ChromiumBrowser::ConsoleMessage, this, &MapPageController::Chromium1ConsoleMessage);
    connect(browser, &ChromiumBrowser::LoadEnd, this, &MapPageController::restoreOverlays);
    m_pageFile = UserFiles::sessionFolder() + QStringLiteral("map.html");
}

void MapPageController::setPageFile(const QString &path)
{
    m_pageFile = path;
}

void MapPageController::schedule()
{
    Timer2->start();
}

void MapPageController::cancel()
{
    Timer2->stop();
}

void MapPageController::setClosing()
{
    m_closing = true;
    Timer3->stop();
    Timer4->stop();
}

void MapPageController::Timer2Timer()
{
    Timer2->stop();
    RunGuarded([this] { zobraz(true); });
}

void MapPageController::zobraz(bool)
{
    // A page written anew waits for no click.
    m_placing = false;
    MapPage::Options options = m_options ? m_options() : MapPage::Options{};
    if (m_store && options.showStore && !options.storeText.trimmed().isEmpty()) {
        // Without the store's coordinates the page still shows every place.
        try {
            options.storeCoordinates = m_store->coordinates(storePlace(options.storeText));
        } catch (const Error &e) {
            qWarning("Trasovka: store place not located: %s", qPrintable(e.message()));
        }
    }

    // A set lost with its connection (maybe just now, by the store's lookup)
    // is not read from a new session as if it were empty.
    m_connection.requireSessionTables();
    options.placedBy = ManualPlaces::placedBy(m_connection);
    const MapPage::Result page = MapPage::generate(m_template, options, MapPage::readPlaces(m_connection));
    emit unlocatedChanged(page.unlocated, page.unlocatedCount);

    MapPage::writeFile(m_pageFile, page.page);
    emit pageWritten();
    QCoreApplication::processEvents();

    // A page the map has been left for (a link followed, an error page) is not
    // the one to reload.
    if (m_pageLoaded && m_browser->currentUrl() == pageUrl()) {
        m_browser->Reload();
    } else {
        m_browser->LoadURL(pageUrl());
        m_pageLoaded = true;
    }
}

bool MapPageController::showsOwnPage() const
{
    return m_pageLoaded && m_browser->currentUrl() == pageUrl();
}

void MapPageController::restoreOverlays(int browserId)
{
    if (m_closing || !m_browser->IsSameBrowser(browserId) || !showsOwnPage())
        return;
    // A page written or reloaded while documents are chosen draws every
    // marker unchosen; the map must agree with the overview.
    if (m_chosen)
        m_browser->ExecuteJavaScript(MapPage::chosenScript(m_chosen()), pageUrl(), 0);
    if (!m_tour.isEmpty())
        runTourScript();
}

void MapPageController::drawTour(const TourStops &places)
{
    m_tour = places;
    if (!m_closing && showsOwnPage())
        runTourScript();
}

void MapPageController::runTourScript()
{
    TourStops stops;
    if (!m_tour.isEmpty()) {
        const MapPage::Options options = m_options ? m_options() : MapPage::Options{};
        const QString storeText = options.storeText.trimmed();
        if (m_store && !storeText.isEmpty()) {
            // The store as the page places it; a tour without it still shows
            // the places in their order.
            try {
                const QString gps = m_store->coordinates(storePlace(storeText));
                if (!gps.isEmpty())
                    stops.append({storeText, gps, 0});
            } catch (const Error &e) {
                qWarning("Trasovka: store place not located for the tour: %s", qPrintable(e.message()));
            }
        }
        stops.append(m_tour);
    }
    m_browser->ExecuteJavaScript(MapPage::tourScript(stops), pageUrl(), 0);
}

void MapPageController::pictureOfTour(const TourStops &stops, PictureDone done)
{
    // One picture at a time: one asked for before gets nothing now.
    finishPicture(m_pictureRequest, false);
    m_pictureDone = std::move(done);
    ++m_pictureRequest;
    if (m_closing || !showsOwnPage()) {
        const int request = m_pictureRequest;
        QTimer::singleShot(0, this, [this, request] { finishPicture(request, false); });
        return;
    }
    m_pictureWait->start();
    m_browser->ExecuteJavaScript(MapPage::tourPictureScript(stops, m_pictureRequest), pageUrl(), 0);
}

void MapPageController::startPlacing(const QString &what)
{
    if (m_closing || !showsOwnPage())
        return;
    m_placing = true;
    m_browser->ExecuteJavaScript(QStringLiteral("if (typeof startPlacing === \"function\") { startPlacing(\"")
                                     + JsString(what) + QStringLiteral("\"); }"),
                                 pageUrl(), 0);
}

void MapPageController::stopPlacing()
{
    if (!m_placing)
        return;
    m_placing = false;
    if (!m_closing && showsOwnPage())
        m_browser->ExecuteJavaScript(QStringLiteral("if (typeof stopPlacing === \"function\") { stopPlacing(); }"),
                                     pageUrl(), 0);
}

void MapPageController::finishPicture(int request, bool drawn)
{
    if (request != m_pictureRequest || !m_pictureDone)
        return;
    m_pictureWait->stop();
    QImage picture;
    if (drawn && !m_closing && showsOwnPage())
        m_browser->TakeSnapshot(picture);
    PictureDone done = std::move(m_pictureDone);
    m_pictureDone = nullptr;
    // The map goes back to the tour the overview has measured (or none).
    if (!m_closing && showsOwnPage())
        runTourScript();
    done(picture);
}

void MapPageController::Chromium1RenderCompMsg(int browserId, Qt::MouseButton button, const QPoint &position)
{
    if (m_closing || button != Qt::LeftButton || !m_browser->IsSameBrowser(browserId))
        return;
    emit panelText(2, QStringLiteral("x : ") + QString::number(position.x()));
    emit panelText(3, QStringLiteral("y : ") + QString::number(position.y()));
    // A press while the page is about to be asked changes nothing: the page is
    // asked one second after the first press (starting an active QTimer would
    // put the question off again).
    if (!Timer3->isActive())
        Timer3->start();
}

void MapPageController::Timer3Timer()
{
    Timer3->stop();
    m_browser->ExecuteJavaScript(pageevents::reportScript(), m_browser->currentUrl(), 0);
}

bool MapPageController::fromOwnPage(int browserId, const QString &sourceId) const
{
    if (!m_browser->IsSameBrowser(browserId) || m_browser->currentUrl() != pageUrl())
        return false;
    // The program's question runs with the page's address as its source, as
    // do the page's own scripts. A frame inside the page reports its own
    // address, and code it makes with eval reports none.
    return !sourceId.isEmpty() && QUrl(sourceId) == pageUrl();
}

void MapPageController::Chromium1ConsoleMessage(int browserId, const QString &message, const QString &sourceId)
{
    if (const auto drawn = pageevents::acceptTourDrawnReport(message)) {
        if (fromOwnPage(browserId, sourceId) && *drawn == m_pictureRequest && m_pictureDone) {
            // The page has painted its frame; the view shows it a moment later.
            const int request = *drawn;
            QTimer::singleShot(150, this, [this, request] { finishPicture(request, true); });
        }
        return;
    }
    if (const auto click = pageevents::acceptMapClickReport(message)) {
        if (m_placing && fromOwnPage(browserId, sourceId)) {
            m_placing = false;
            emit placeClicked(click->lat, click->lng);
        }
        return;
    }
    if (const auto move = pageevents::acceptPlaceMoveReport(message)) {
        if (fromOwnPage(browserId, sourceId))
            emit placeMoved(move->ids, move->to.lat, move->to.lng);
        return;
    }
    const auto selection = pageevents::acceptConsoleReport(message);
    if (!selection || !fromOwnPage(browserId, sourceId))
        return;
    emit panelText(4, message);
    // A later report within the delay only replaces the pending text; the
    // hand-over stays due 300 ms after the first one.
    if (!Timer4->isActive())
        Timer4->start();
    m_pendingSelection = *selection;
}

void MapPageController::Timer4Timer()
{
    Timer4->stop();
    emit selectionReported(m_pendingSelection);
}

} // namespace trasovka
