#pragma once
// The overview window: the chosen documents as the columns document, place
// and quantity, the unit totals underneath, and the overview's commands:
// measuring the tour, putting its places in the shortest order, the printout,
// clearing everything, moving a stop up or down, and opening a document's
// stored PDF. The tour's vehicle is chosen here too, and the totals show how
// full it is.

#include "app/Database.h"
#include "app/TourStop.h"
#include "web/DistanceProvider.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace trasovka {

class DistanceService;
class Overview;
class PlaceLocks;
class PlaceOrder;
class RouteMeasurement;
class StoredPdf;
class TourOptimisation;
class VehicleChoice;

class Tprehld : public QWidget {
    Q_OBJECT
public:
    // What the window needs of the main window, read when it is used.
    struct Context {
        std::function<bool()> orders;         // " příkazy" chosen (else delivery notes)
        QString sessionFolder;                // this run's dokl.pdf; ends with '/'
        QString userIni;                      // the user's own INI: the vehicle chosen last
    };

    // The tour is measured and ordered through distances, whose store is
    // the header's.
    Tprehld(DbConnection &connection, Overview &overview, const DistanceService &distances, QWidget *parent = nullptr);
    ~Tprehld() override;

    void setContext(const Context &context);

    // Brought up by every marker click: to the front when it is the active
    // window, otherwise shown 50 px from the screen's top and right edges.
    void bringUp();
    // Refills the three lists from the overview and sets the header lock.
    void showLists();

    // "zrušit vše".
    void suiButton1Click();
    // "spočítat km".
    void suiButton3Click();
    // "optimalizovat pořadí": the places in the order of the shortest tour
    // store -> places -> store (locked places where they are), and that
    // tour's summary with what it saved.
    void optimizeOrder();
    // "vrátit pořadí": the order before the last optimisation, with its
    // total from the same distances, until the overview changes otherwise.
    void undoOrder();
    // Stops a measurement or an optimisation under way; the overview stays.
    void stopCalculation();
    // A command for the driver (the route sheet, the tour for navigation):
    // offered by the "…" button beside the three and in the context menu.
    void addDriverAction(QAction *action);
    // A double-click on the document list: the selected entry's stored PDF.
    void suiListBox2DblClick();
    // Writes the current row's obsah of ZQuery1 to the file.
    void zblobu(const QString &soubor);

    bool isMeasuring() const;

signals:
    // Kind, centres and store place are locked while the overview has entries.
    void headerLockChanged(bool locked);
    // "zrušit vše" wants the document set and the map rebuilt.
    void refreshRequested();
    // "náhled, tisk, uložení".
    void printRequested();
    // The places of the tour just measured, in visiting order; empty when
    // the tour shown is no longer the overview's (cleared, reordered).
    void tourChanged(const trasovka::TourStops &places);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void clearRouteSummary();
    void showRouteSummary(const QString &total, const QString &hint);
    // The summary's face shrinks until its text fits the room under the
    // progress bar, on two lines at most.
    void fitSummary();
    void updateUndo();
    void applyOrder(const QList<int> &order, const LegDistances &legs);
    // Any change of the overview: a run stops, what was measured goes.
    void overviewChanged();
    // The store as the tour starts and ends there: "ukázat" on, the store
    // place filled in and, for a provider that takes coordinates only,
    // located. Nothing, after saying what is missing, otherwise.
    std::optional<TourStop> tourStore();
    void setMeasuring(bool measuring);
    void showTotals();

    DbConnection &m_connection;
    Overview &m_overview;
    Context m_context;
    DbQuery ZQuery1;
    const DistanceService &m_distances;
    RouteMeasurement *m_route;
    TourOptimisation *m_tour;
    // The places handed to the optimisation, in the order it indexes them,
    // and the store it started from.
    QStringList m_tourPlaces;
    TourStop m_tourStore;
    // The distances of the last optimisation: they sum up the order it can
    // go back to.
    LegDistances m_tourLegs;
    // The overview is being put in the optimised order.
    bool m_arranging = false;

    QListWidget *suiListBox1; // quantities
    QListWidget *suiListBox2; // document labels
    QListWidget *suiListBox3; // places
    QList<QLabel *> m_totalLabels; // Label1 to Label4...: a total for each unit that has one
    QLabel *Label5;
    QProgressBar *suiProgressBar1;
    QPushButton *suiButton1;
    QPushButton *suiButton2;
    QPushButton *suiButton3;
    QToolButton *optimizeButton;
    // The commands of the context menu; stopAction is Escape too.
    QAction *measureAction;
    QAction *optimizeAction;
    QAction *stopAction;
    QList<QAction *> m_driverActions;
    QMenu *m_driverMenu;
    QAction *undoOrderAction;
    PlaceLocks *m_locks;
    QToolButton *driverButton; // the driver's commands beside the three buttons
    PlaceOrder *m_placeOrder;
    VehicleChoice *m_vehicleChoice;
    StoredPdf *m_pdf;
};

} // namespace trasovka
