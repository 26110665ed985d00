#include "map/MapPage.h"

#include "app/DocumentSet.h"

#include "app/Cp1250.h"
#include "app/Database.h"
#include "app/Error.h"
#include "app/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace trasovka::MapPage {

namespace {

// The page is assembled as a QString holding one byte per character (the
// Latin-1 view), so that the text helpers can replace placeholders in it while
// template bytes in Windows-1250 and value bytes in UTF-8 stay exactly as they are.
QString byteView(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Fixed parts of the page are Windows-1250.
QString ansiView(const QString &text)
{
    return byteView(cp1250::fromUnicode(text));
}

// Place texts keep only what Windows-1250 can hold, as the enterprise data
// looks after passing through the system's code page...
QString viaAnsi(const QString &text)
{
    return cp1250::toUnicode(cp1250::fromUnicode(text));
}

// ...and go into the page as UTF-8.
QString utf8View(const QString &text)
{
    return byteView(EncodeUtf8(text));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// One marker call per located place; the program redraws a marker with the
// same call, so its shape must not change.
QString placeMarkerLine(const QString &gps, const QString &postOffice, const QString &markerLines,
                        const QString &ids)
{
    const QString latitude = ansiView(jsString(TokenAt(gps, u',', 0)));
    const QString longitude = ansiView(jsString(TokenAt(gps, u',', 1)));
    const QString office = utf8View(jsString(viaAnsi(postOffice)));
    // Escaped first, so that the "\n" put in for each "@" stays a line break of
    // the script string and a backslash of the data stays a backslash.
    QString lines = jsString(viaAnsi(markerLines));
    lines.replace(u'@', QStringLiteral("\\n"));
    lines.replace(u'|', u' ');

    QString line;
    line.reserve(64 + latitude.size() + longitude.size() + 2 * office.size() + 2 * lines.size() + ids.size());
    line += QStringLiteral("    codeAddress2(\"");
    line += latitude;
    line += QStringLiteral("\", \"");
    line += longitude;
    line += QStringLiteral("\", \"");
    line += office;
    line += QStringLiteral("\\n");
    line += utf8View(lines);
    line += QStringLiteral("\", \"");
    line += office;
    line += QStringLiteral("\", \"");
    line += utf8View(jsString(viaAnsi(ids)));
    line += QStringLiteral("\");");
    line += u'\r';
    return line;
}

constexpr char kDefaultPage[] = R"PAGE(<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<meta name="viewport" content="initial-scale=1.0, user-scalable=no">
<title>Mapa</title>
<style>
html, body { height: 100%; margin: 0; padding: 0; }
#map_canvas { height: 100%; width: 100%; }
#identr { display: none; }
</style>
<script src="https://maps.googleapis.com/maps/api/js?v=3.22&amp;language=cs&amp;key=@KEY@"></script>
<script>
var geocoder;
var map;
var iconMisto = "https://maps.google.com/mapfiles/ms/icons/red-dot.png";
var iconVybrano = "https://maps.google.com/mapfiles/ms/icons/green-dot.png";

function initialize() {
  geocoder = new google.maps.Geocoder();
  map = new google.maps.Map(document.getElementById("map_canvas"), {
    zoom: 8,
    center: new google.maps.LatLng(49.3961, 15.5912),
    mapTypeId: google.maps.MapTypeId.ROADMAP,
    streetViewControl: false
  });
#0#
  codeAddressC("Jihlava,Cesko", "Center");
#1#
}

function codeAddressC(address) {
  setTimeout(function () {
    geocoder.geocode({ address: address }, function (results, status) {
      if (status == google.maps.GeocoderStatus.OK) {
        map.setCenter(results[0].geometry.location);
      } else {
        alert("Neznam: " + address);
      }
    });
  }, 500);
}

function codeAddress(address, kind) {
  setTimeout(function () {
    geocoder.geocode({ address: address }, function (results, status) {
      if (status == google.maps.GeocoderStatus.OK) {
        new google.maps.Marker({
          map: map,
          position: results[0].geometry.location,
          label: address,
          title: address,
          zIndex: google.maps.Marker.MAX_ZINDEX + 1
        });
      } else {
        alert("Neznam: " + address);
      }
    });
  }, 500);
}

var placeEntries = [];
// The document ids the program holds chosen; markers made after the program
// said so take their look from it too.
var chosenIds = {};

function showChosen(entry, chosen) {
  entry.chosen = chosen;
  entry.marker.setIcon(chosen ? iconVybrano : iconMisto);
  entry.marker.setLabel(chosen ? "1" : "0");
}

function isChosen(ids) {
  return String(ids).split("|").some(function (id) { return chosenIds[id] === true; });
}

function codeAddress2(lat, lng, title, place, ids) {
  var marker = new google.maps.Marker({
    map: map,
    position: new google.maps.LatLng(parseFloat(lat), parseFloat(lng)),
    icon: iconMisto,
    label: "0",
    title: title
  });
  var entry = { marker: marker, ids: ids, chosen: false };
  if (isChosen(ids)) {
    showChosen(entry, true);
  }
  marker.addListener("click", function () {
    showChosen(entry, !entry.chosen);
    document.getElementById("identrad").value = (entry.chosen ? "A" : "Z") + ids;
  });
  placeEntries.push(entry);
}

function markChosen(ids) {
  chosenIds = {};
  ids.forEach(function (id) { chosenIds[String(id)] = true; });
  placeEntries.forEach(function (entry) { showChosen(entry, isChosen(entry.ids)); });
}

window.addEventListener("load", initialize);
</script>
</head>
<body>
<div id="map_canvas"></div>
<div id="identr"><input type="hidden" id="identrad" value=""></div>
</body>
</html>
)PAGE";

} // namespace

QString placeQuery()
{
    return MapObj::sql(u"select GROUP_CONCAT({identrad} separator \"|\") as identrad, {odb_psc}, {odb_posta}, {gps}, "
                       u"GROUP_CONCAT({ozn} SEPARATOR \"@\") as ozn from {table} group by {odb_psc} order by {odb_psc}");
}

QList<Place> readPlaces(DbConnection &connection)
{
    DbQuery query(connection);
    query.clear();
    query.add(placeQuery());
    query.open();
    QList<Place> places;
    places.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next()) {
        Place place;
        place.ids = query.text(QStringLiteral("identrad"));
        place.psc = query.text(QStringLiteral("odb_psc"));
        place.postOffice = query.text(QStringLiteral("odb_posta"));
        if (!query.isNull(QStringLiteral("gps")))
            place.gps = query.text(QStringLiteral("gps"));
        place.lines = query.text(QStringLiteral("ozn"));
        places.append(std::move(place));
    }
    return places;
}

QByteArray defaultTemplate(const QString &apiKey)
{
    // Percent-encoding leaves only letters, digits and "-._~%", which are safe
    // in the URL, in the HTML attribute and for the script alike.
    QByteArray page(kDefaultPage);
    page.replace("@KEY@", QUrl::toPercentEncoding(apiKey));
    return page;
}

QByteArray readTemplate(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw FileError(QStringLiteral("Soubor %1 neexistuje.").arg(nativePath(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(nativePath(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(nativePath(path), file.errorString()));

    // A template with a byte-order mark is read as the text it marks and held
    // in Windows-1250 like any other. Without a mark the bytes go into the page
    // as they are: that keeps a Windows-1250 template byte for byte, and a
    // template saved in UTF-8 stays UTF-8, which is what the page declares.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return cp1250::fromUnicode(cp1250::decodeFile(bytes));
    return bytes;
}

QString jsString(const QString &value)
{
    return JsString(value);
}

QString chosenScript(const QStringList &ids)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QStringList quoted;
    for (const QString &id : ids) {
        if (digits.match(id).hasMatch() && !quoted.contains(QLatin1Char('"') + id + QLatin1Char('"')))
            quoted.append(QLatin1Char('"') + id + QLatin1Char('"'));
    }
    return QStringLiteral("if (typeof markChosen === \"function\") { markChosen([")
           + quoted.join(QLatin1Char(',')) + QStringLiteral("]); }");
}

namespace {

QString tourCall(const TourStops &stops, const QString &options, const QString &otherwise = QString())
{
    QStringList items;
    for (const TourStop &stop : stops) {
        const auto latLng = coordinatesOf(stop.gps);
        if (!latLng)
            continue;
        items.append(QStringLiteral("{lat: %1, lng: %2, label: \"%3\", order: %4}")
                         .arg(latLng->first, latLng->second, jsString(stop.place))
                         .arg(stop.order));
    }
    return QStringLiteral("if (typeof drawTour === \"function\") { drawTour([") + items.join(QStringLiteral(", "))
           + QLatin1Char(']') + options + QStringLiteral("); }") + otherwise;
}

} // namespace

QString tourScript(const TourStops &stops)
{
    return tourCall(stops, QString());
}

QString tourPictureScript(const TourStops &stops, int report)
{
    // A page of the customer's own without the tour is taken as it stands
    // rather than waited for in vain.
    return tourCall(stops, QStringLiteral(", {fit: true, report: \"%1\"}").arg(report),
                    QStringLiteral(" else { console.log(\"trasa vykreslena: %1\"); }").arg(report));
}

QString storeLine(const Options &options)
{
    if (!options.showStore || options.storeText.trimmed().isEmpty())
        return QString();
    QString line = QStringLiteral("    codeAddress(\"") + jsString(FoldDiacritics(options.storeText))
                   + QStringLiteral(",Cesko\", \"Sklad\"");
    if (!options.storeCoordinates.isEmpty())
        line += QStringLiteral(", \"") + jsString(options.storeCoordinates) + QLatin1Char('"');
    line += QStringLiteral(");");
    // "#1#" in the store box or the store's coordinates is data, not a place
    // for the markers: the '#' that starts each one, overlapping ones too (as
    // in "#1#1#"), becomes "\x23", which reads as '#' inside the strings. Only
    // the values can hold it.
    for (qsizetype at = line.indexOf(QLatin1String("#1#")); at >= 0; at = line.indexOf(QLatin1String("#1#"), at))
        line.replace(at, 1, QStringLiteral("\\x23"));
    return line;
}

Result generate(const QByteArray &pageTemplate, const Options &options, const QList<Place> &places)
{
    QString actual = byteView(pageTemplate);

    actual = ReplaceAllText(actual, QStringLiteral("#typ_mapy#"),
                            options.mapTypeIndex == 0 ? QStringLiteral("roadmap") : QStringLiteral("terrain"));
    actual = ReplaceAllText(actual, QStringLiteral("#0#"), ansiView(storeLine(options)));

    Result result;
    // Every place lands before "#1#", which stays behind it, so the places stand
    // in query order and "#1#" is gone at the end. Collecting the lines and
    // putting them in at once gives the same page as doing it place by place,
    // without rescanning the growing page for every place (and without treating
    // a "#1#" inside a place's data as the placeholder).
    QString markers;
    for (const Place &place : places) {
        if (!place.gps || *place.gps == QLatin1String("chyba")) {
            result.unlocated += u'|' + place.psc + QLatin1String("  ") + place.postOffice;
            ++result.unlocatedCount;
            continue;
        }
        const auto byHand = options.placedBy.constFind(place.psc.trimmed());
        markers += placeMarkerLine(*place.gps, place.postOffice,
                                   byHand == options.placedBy.cend()
                                       ? place.lines
                                       : place.lines + QStringLiteral("@umístěno ručně: ") + *byHand,
                                   place.ids);
    }
    actual = ReplaceAllText(actual, QStringLiteral("#1#"), markers);

    result.page = withCrLfLines(actual.toLatin1());
    return result;
}

QByteArray withCrLfLines(const QByteArray &text)
{
    QByteArray lines;
    lines.reserve(text.size() + text.size() / 32 + 2);
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p != end) {
        const char *lineEnd = p;
        while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        lines.append(p, lineEnd - p);
        lines.append("\r\n", 2);
        p = lineEnd;
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;
    }
    return lines;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The page holds the customers' places and the map service's key: for the
    // user's eyes only, from its first byte on.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(nativePath(path), file.errorString()));
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(path), file.errorString()));
    QFile::setPermissions(path, ownerOnly);
}

} // namespace trasovka::MapPage
