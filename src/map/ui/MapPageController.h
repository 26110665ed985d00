#pragma once
// The map page in the main browser: writes map.html from the page template
// when the document set is ready (Timer2), notices presses in the page, asks
// the page for its marker report a second later (Timer3) and hands the
// selection on 300 ms after the report (Timer4).

#include "map/MapPage.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>

class QTimer;

namespace trasovka {

class ChromiumBrowser;
class DbConnection;
class StoreLocation;

class MapPageController : public QObject {
    Q_OBJECT
public:
    MapPageController(DbConnection &connection, ChromiumBrowser *browser, QObject *parent = nullptr);

    // The page template (Windows-1250 bytes); the built-in page until set.
    void setTemplate(const QByteArray &pageTemplate) { m_template = pageTemplate; }
    const QByteArray &pageTemplate() const { return m_template; }
    // Where map.html is written and loaded from.
    void setPageFile(const QString &path);
    QString pageFile() const { return m_pageFile; }
    // The header's choices, read anew for every page.
    void setOptionsSource(std::function<MapPage::Options()> source) { m_options = std::move(source); }
    // Locates the store for the page; without it the page gets no coordinates.
    void setStoreLocation(StoreLocation *store) { m_store = store; }

    // The set is ready: the page follows in 300 ms (Timer2).
    void schedule();
    // A page due from the old set is not wanted any more.
    void cancel();
    // Writes the page and loads it, or reloads it when the browser shows it
    // already. Throws DbError and FileError.
    void zobraz(bool aktual);

    // From now on presses and reports are ignored.
    void setClosing();

    // The document ids the overview holds: their places keep the chosen look
    // whenever the page is loaded again.
    void setChosenSource(std::function<QStringList()> source) { m_chosen = std::move(source); }
    // Draws the tour through the places (in visiting order, the store added
    // before them) and draws it again after every load of the page; no
    // places take it off.
    void drawTour(const trasovka::TourStops &places);
    const TourStops &tour() const { return m_tour; }
    // A picture of the map with these stops (the store, order 0, among them)
    // drawn and the map fitted to them, taken once the page reports the tour
    // on screen. done gets it, or a null image when the map is not shown or
    // the page did not report in time; always exactly once, and never
    // before this returns. The tour drawn before is drawn again afterwards.
    using PictureDone = std::function<void(const QImage &)>;
    void pictureOfTour(const TourStops &stops, PictureDone done);

    // The page waits for a click where the place goes (a template without
    // startPlacing ignores it); the click comes as placeClicked, once.
    void startPlacing(const QString &what);
    void stopPlacing();
    bool placing() const { return m_placing; }

    QString pendingSelection() const { return m_pendingSelection; }
    bool pageLoaded() const { return m_pageLoaded; }

signals:
    void pageWritten();
    // The places without coordinates of the last page ("|psc  post office"...).
    void unlocatedChanged(const QString &list, int count);
    // Timer4: the selection text for the marker selection.
    void selectionReported(const QString &text);
    void panelText(int panel, const QString &text);
    // Reports of our own page only: the click asked for by startPlacing, and
    // a place's marker dragged with Ctrl held.
    void placeClicked(double lat, double lng);
    void placeMoved(const QStringList &ids, double lat, double lng);

private:
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Chromium1RenderCompMsg(int browserId, Qt::MouseButton button, const QPoint &position);
    void Chromium1ConsoleMessage(int browserId, const QString &message, const QString &sourceId);
    // Only the map page itself may report: the main browser's main frame
    // showing our own map.html.
    bool fromOwnPage(int browserId, const QString &sourceId) const;
    // After a load of the page: the overview's choice and the tour again.
    void restoreOverlays(int browserId);
    void runTourScript();
    void finishPicture(int request, bool drawn);
    bool showsOwnPage() const;
    QUrl pageUrl() const { return QUrl::fromLocalFile(m_pageFile); }

    DbConnection &m_connection;
    ChromiumBrowser *m_browser;
    StoreLocation *m_store = nullptr;
    std::function<MapPage::Options()> m_options;
    std::function<QStringList()> m_chosen;
    TourStops m_tour;
    QByteArray m_template;
    QString m_pageFile;
    QString m_pendingSelection;
    bool m_pageLoaded = false;
    bool m_closing = false;
    bool m_placing = false;
    // The picture asked for and not delivered yet.
    int m_pictureRequest = 0;
    PictureDone m_pictureDone;
    QTimer *m_pictureWait;
    QTimer *Timer2;
    QTimer *Timer3;
    QTimer *Timer4;
};

} // namespace trasovka
