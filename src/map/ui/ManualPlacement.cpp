/*
 * Lets the dispatcher place, move or take back places by hand. Choosing a place in the list
 * remembers its PSČ and post office and asks the map to wait for a click. That click, or a moved
 * marker, goes through put, which asks first, stores the coordinates with who placed them and
 * when, and then writes the page anew. Each action runs inside RunGuarded. m_psc and m_postOffice
 * carry the pending place from showList to placeClicked, and the first click that arrives clears
 * them.
 */
#include "map/ui/ManualPlacement.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "map/ManualPlaces.h"
#include "map/ui/MapIndicators.h"
#include "map/ui/MapPageController.h"
#include "map/ui/UnlocatedPlacesDialog.h"

#include <utility>

namespace trasovka {

namespace {

const QString kPlacingCaption = QStringLiteral("Trasovka");

} // namespace

ManualPlacement::ManualPlacement(DbConnection &connection, MapPageController *map, MapIndicators *indicators,
                                 QWidget *window)
    : QObject(window), m_connection(connection), m_map(map), m_window(window)
{
    setObjectName(QStringLiteral("manualPlacement"));
    connect(indicators, &MapIndicators::unlocatedClicked, this, &ManualPlacement::showList);
    connect(map, &MapPageController::placeClicked, this, &ManualPlacement::placeClicked);
    connect(map, &MapPageController::placeMoved, this, &ManualPlacement::placeMoved);
}

void ManualPlacement::showList()
{
    RunGuarded([this] {
        m_connection.requireSessionTables();
        UnlocatedPlacesDialog dialog(m_window);
        dialog.setPlaces(ManualPlaces::list(m_connection));
        const int result = ModalDialogs::exec(&dialog);
        // The pending place is remembered before startPlacing. The map is given the PSČ and post
        // office joined by a space as the text to show.
        if (result == UnlocatedPlacesDialog::Place) {
            m_psc = dialog.chosen().psc;
            m_postOffice = dialog.chosen().postOffice;
            m_map->startPlacing(m_psc + u' ' + m_postOffice);
        } else if (result == UnlocatedPlacesDialog::Revert) {
            ManualPlaces::revert(m_connection, dialog.chosen().psc);
            showAgain();
        }
    });
}

void ManualPlacement::placeClicked(double lat, double lng)
{
    // Both fields are cleared before put runs, so a declined or failing put never leaves a place
    // waiting for a second click.
    const QString psc = std::exchange(m_psc, QString());
    const QString postOffice = std::exchange(m_postOffice, QString());
    // An empty PSČ means no placement was pending, and the click is ignored.
    if (psc.isEmpty())
        return;
    RunGuarded([&] { put(psc, postOffice, lat, lng); });
}

void ManualPlacement::placeMoved(const QStringList &ids, double lat, double lng)
{
    RunGuarded([&] {
        m_connection.requireSessionTables();
        // Only the first id is looked up: all ids of one marker share its place. No ids means
        // nothing is done.
        const std::optional<ManualPlaces::PlaceOf> place = ids.isEmpty() ? std::nullopt
                                                                          : ManualPlaces::placeOf(m_connection, ids.first());
        if (!place)
            return; // a marker of documents the set no longer holds
        put(place->psc, place->postOffice, lat, lng);
    });
}

bool ManualPlacement::put(const QString &psc, const QString &postOffice, double lat, double lng)
{
    // Yes is the default button. Any other answer, including closing the box, stores nothing and
    // returns false.
    if (MessageBox::question(m_window, kPlacingCaption, QStringLiteral("Umístit %1 %2 sem?").arg(psc, postOffice),
                             MessageBox::Yes | MessageBox::No, MessageBox::Yes)
        != MessageBox::Yes)
        return false;
    // Checked again after the question, just before writing.
    m_connection.requireSessionTables();
    // Only the PSČ keys the stored place; the post office appears only in the question.
    ManualPlaces::store(m_connection, psc, lat, lng, ManualPlaces::who(), Clock::now());
    showAgain();
    return true;
}

void ManualPlacement::showAgain()
{
    // The page written anew shows the place where it now is, as a marker
    // like any other, and the count of places not found.
    m_map->zobraz(true);
}

} // namespace trasovka
