#pragma once
// What the map page and the browser report, turned into the texts the main
// window shows and the selection it hands on.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace trasovka::pageevents {

// The script that makes the page report the value of its "identrad" element.
QString reportScript();

// A console message of the page that is a marker report ("osivo:" + value)
// gives the pending selection text; any other message gives nothing.
std::optional<QString> acceptConsoleReport(const QString &message);

// A console message telling that the tour asked for a picture is on screen
// ("trasa vykreslena: 3") gives the number of that request.
std::optional<int> acceptTourDrawnReport(const QString &message);

// A point of the map as the page tells it: degrees, within the globe.
struct MapPoint {
    double lat = 0;
    double lng = 0;
};
// "mapa klik: 49.396100,15.591200": where the map was clicked while the page
// waited for a place to be put there (startPlacing). Anything else, or a
// point that is no point of the globe, gives nothing.
std::optional<MapPoint> acceptMapClickReport(const QString &message);
// "misto presunuto: 101|102 49.396100,15.591200": a place's marker dragged
// with Ctrl held, its document ids and where it was let go. Ids that are no
// numbers make the whole report void.
struct PlaceMove {
    QStringList ids;
    MapPoint to;
};
std::optional<PlaceMove> acceptPlaceMoveReport(const QString &message);

// "Trasovka - <title>", or "Trasovka" for an empty title.
QString captionFor(const QString &title);
// "Načítání... 46%" for 0.456.
QString loadingProgressText(double progress);
// "načteno : '<frame name>'" with quotes inside the name doubled.
QString loadEndText(const QString &frameName);
// The page shown in place of a frame that failed to load. Values are
// HTML-escaped so that a crafted address cannot put markup into the page.
QString loadErrorPage(const QUrl &failedUrl, const QString &errorText, int errorCode);
// Aborted navigations (replaced by a newer one) are no error for the user.
bool isAbortedNavigation(int errorCode);

} // namespace trasovka::pageevents
