/*
 * Turns a tour sheet into a GPX tour and writes it to a file the user chooses. tour() makes a
 * waypoint of the store and of each stop with coordinates, and routes through them starting and
 * ending at the store. unlocatedPlaces() lists the stops that have no coordinates. run() refuses
 * an empty sheet, or one with no located stop, before asking for a file. It proposes a file name
 * built from the current time, writes the file, and then remembers the folder. Last, it warns
 * about the places that were left out.
 */
#include "output/ui/GpxExport.h"

#include "app/Clock.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "selection/TourSheet.h"

#include <QDir>
#include <QFileInfo>

namespace trasovka {

namespace {

const QString kGpxCaption = QStringLiteral("Uložit trasu jako GPX");

std::optional<GpxFile::Point> point(const TourStop &stop, const QString &name)
{
    const auto latLng = coordinatesOf(stop.gps);
    if (!latLng)
        return std::nullopt;
    // Comment and description stay empty here; tour() fills them only for stops.
    return GpxFile::Point{latLng->first, latLng->second, name, {}, {}};
}

} // namespace

GpxExport::GpxExport(QObject *parent) : QObject(parent)
{
}

GpxFile::Tour GpxExport::tour(const TourSheet &sheet, const QDateTime &created)
{
    GpxFile::Tour tour;
    tour.name = QStringLiteral("Trasa ") + created.toString(QStringLiteral("d.M.yyyy hh:mm"));
    tour.created = created;
    const auto store = point(sheet.store, QStringLiteral("Sklad ") + sheet.store.place);
    if (store) {
        tour.waypoints.append(*store);
        // The store goes into the route first, so the route starts there.
        tour.route.append(*store);
    }
    for (const SheetStop &stop : sheet.stops) {
        auto place = point(stop.stop, QString::number(stop.stop.order) + QStringLiteral(". ") + stop.stop.place);
        // A stop without coordinates is missing from both the waypoints and the route, so the
        // route goes straight on to the next located stop.
        if (!place)
            continue;
        place->comment = stop.customers().join(QStringLiteral("; "));
        place->description = QStringLiteral("Doklady: ") + stop.documents().join(QStringLiteral(", "));
        tour.waypoints.append(*place);
        tour.route.append(*place);
    }
    // The route returns to the store only when the store is located; otherwise it runs from the
    // first located stop to the last.
    if (store)
        tour.route.append(*store);
    return tour;
}

QStringList GpxExport::unlocatedPlaces(const TourSheet &sheet)
{
    QStringList places;
    for (const SheetStop &stop : sheet.stops) {
        if (!coordinatesOf(stop.stop.gps))
            places.append(stop.stop.place);
    }
    return places;
}

void GpxExport::run(const TourSheet &sheet)
{
    if (sheet.stops.isEmpty()) {
        ShowError(QStringLiteral("Přehled je prázdný, trasa nemá žádné zastávky."), kGpxCaption);
        return;
    }
    const QStringList unlocated = unlocatedPlaces(sheet);
    // Only the stops are compared here, so a sheet with a located store but no located stop is
    // still refused.
    if (unlocated.size() == sheet.stops.size()) {
        ShowError(QStringLiteral("Žádné místo trasy nemá známou polohu, soubor GPX by byl prázdný."), kGpxCaption);
        return;
    }
    const QDateTime now = Clock::now();
    // Until setFolder() is called or a save succeeds, the home folder is proposed.
    const QString folder = m_folder.isEmpty() ? QDir::homePath() : m_folder;
    const QString proposed =
        QDir(folder).filePath(QStringLiteral("trasa-") + now.toString(QStringLiteral("yyyy-MM-dd-hhmm")) + QStringLiteral(".gpx"));
    const QString path = FileDialog::getSaveFileName(m_window, kGpxCaption, proposed,
                                                     QStringLiteral("Trasa GPX (*.gpx)"), QStringLiteral("gpx"));
    // An empty path means the chooser was cancelled; nothing is written.
    if (path.isEmpty())
        return;
    // The same moment names both the file and the tour, so the two agree.
    if (const QString reason = GpxFile::write(path, tour(sheet, now)); !reason.isEmpty()) {
        ShowError(QStringLiteral("Trasu nelze uložit do souboru %1: %2").arg(QDir::toNativeSeparators(path), reason),
                  kGpxCaption);
        return;
    }
    // The folder is remembered only after a successful write.
    m_folder = QFileInfo(path).absolutePath();
    QStringList missing = unlocated;
    // An unlocated store is listed first as "sklad", even though the file was already saved
    // without it.
    if (!coordinatesOf(sheet.store.gps))
        missing.prepend(QStringLiteral("sklad"));
    if (!missing.isEmpty()) {
        MessageBox::warning(m_window, kGpxCaption,
                            QStringLiteral("Trasa je uložena v souboru %1, bez těchto míst, jejichž poloha není známa: %2.")
                                .arg(QDir::toNativeSeparators(path), missing.join(QStringLiteral(", "))));
    }
}

} // namespace trasovka
