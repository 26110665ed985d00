#pragma once
// The map page: a template (bytes in Windows-1250) with three placeholders that
// the program fills from the current document set, written as map.html.
//
// The template contract: "#typ_mapy#" where the map type identifier belongs
// ("roadmap" or "terrain"); "#0#" and then "#1#" inside script that runs once the
// map exists; script functions codeAddress(address, kind) and
// codeAddress2(lat, lng, title, place, ids); an element with id "identrad" whose
// value a marker click sets to "A" or "Z" followed by the ids; UTF-8 declared.
// A template may also define markChosen(ids) and drawTour(stops) (see
// chosenScript() and tourScript()); without them the page is left alone. A
// page may tell a choice itself on its console as "osivo:A" and the ids
// joined by "|" (the shipped one does so for the places inside a box drawn
// with Shift held, leaving out those already chosen); the program takes it as
// a marker report (pageevents::acceptConsoleReport), from its own page only.
// For places by hand a template may define startPlacing(text) and
// stopPlacing(): after startPlacing the next click on the map is told as
// "mapa klik: lat,lng"; a marker dragged with Ctrl held is told as
// "misto presunuto: ids lat,lng" (pageevents::acceptMapClickReport,
// acceptPlaceMoveReport). A template without them has no places by hand.
//
// The page is written into the run's folder, where the folders shipped beside
// the program are linked in for it to load (and nothing else beside it):
// leaflet/ (leaflet.js, leaflet.css, images/), and for a map without tiles
// topojson-client/topojson-client.min.js and world-atlas/countries-50m.js
// (Natural Earth's 1:50m countries as a TopoJSON topology that the script
// hands to window.worldAtlasCountries50m). The shipped template loads the last
// two only when the tiles fail; a template may use any of them or none.
//
// Everything here is free of widgets: the map page controller reads the header
// and the places, and loads the bytes this produces into the browser.

#include "app/TourStop.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trasovka {

class DbConnection;

namespace MapPage {

// The statement of the place query: one row per postal code.
QString placeQuery();

// One row of the place query.
struct Place {
    QString ids;                // identrad: the place's document row ids joined by "|"
    QString psc;                // odb_psc
    QString postOffice;         // odb_posta
    std::optional<QString> gps; // NULL while not located; "chyba" when it cannot be
    QString lines;              // ozn: the place's marker lines joined by "@"
};

// Runs the place query on the connection. Throws DbError.
QList<Place> readPlaces(DbConnection &connection);

// The page shown until script.txt has been read, or when reading it failed:
// the Google Maps JavaScript API with the given key.
QByteArray defaultTemplate(const QString &apiKey);

// script.txt as a template. A byte-order mark selects UTF-8 or UTF-16; without
// one the bytes are taken as Windows-1250 already. Characters that Windows-1250
// lacks become '?'. Throws FileError when the file cannot be read.
QByteArray readTemplate(const QString &path);

// A value made safe to stand inside a "..." or '...' string of page script,
// including inside a <script> element. Plain values come back unchanged.
QString jsString(const QString &value);

struct Options {
    int mapTypeIndex = 0; // item of the header's map type choice: 0 road map, anything else terrain
    bool showStore = false; // the header's "ukázat" tick
    QString storeText; // the store place box, as typed
    // "lat,lng" of the store place when it is known; handed to the page's
    // codeAddress as a third argument, which templates without a geocoder of
    // their own use to place the store.
    QString storeCoordinates;
    // Who placed a postal code by hand, by postal code: its marker's tip says so.
    QHash<QString, QString> placedBy;
};

struct Result {
    QByteArray page; // exactly the bytes of map.html
    QString unlocated; // "|" psc, two blanks, post office for every place without coordinates
    int unlocatedCount = 0;
};

// Fills the template from the places, in their order.
Result generate(const QByteArray &pageTemplate, const Options &options, const QList<Place> &places);

// The store marker line that replaces "#0#" (empty when the store is not shown).
QString storeLine(const Options &options);

// Lines split at CR, LF or CR LF, each written with CR LF, the last included.
QByteArray withCrLfLines(const QByteArray &text);

// The script that gives the places of the chosen document ids their chosen
// look and every other place the unchosen one, in a page that defines
// markChosen(ids); other pages are left alone. Ids that are not strings of
// digits are left out.
QString chosenScript(const QStringList &ids);

// The script that draws the tour in a page that defines drawTour(stops):
// stops is an array of {lat, lng, label, order}, the store (order 0) first and
// then the places in visiting order; an empty array takes the tour off the map.
// A stop whose coordinates are not "lat,lng" numbers is left out.
QString tourScript(const TourStops &stops);
// The same for a picture of the tour: the page fits the map to the stops and,
// once the tour is on screen, reports "trasa vykreslena: <report>" on its
// console (pageevents::acceptTourDrawnReport); a page without drawTour
// reports at once, to be pictured as it stands.
QString tourPictureScript(const TourStops &stops, int report);

// Writes the page at once or not at all. Throws FileError.
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace MapPage
} // namespace trasovka
