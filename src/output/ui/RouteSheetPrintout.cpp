/*
 * Runs the route-sheet command: checks the tour, asks about an overload when told to, finds the
 * store end, loads the template, measures the legs, pictures the map, and hands the report data to
 * ReportWindows::show. A failing step ends the run, most of them with an error message. measure
 * and picture both wait in a local QEventLoop behind an application-modal progress dialog, so run
 * returns only after the preview or designer is closed. The RouteMeasurement is owned by this
 * object and reused across runs, which is why measure connects to it only for the time of one run.
 */
#include "output/ui/RouteSheetPrintout.h"

#include "app/Clock.h"
#include "app/Error.h"
#include "app/ui/MessageBoxes.h"
#include "output/ReportFile.h"
#include "output/RouteSheetReport.h"
#include "selection/TourSheet.h"
#include "selection/VehicleLoad.h"
#include "web/DistanceService.h"
#include "web/RouteDistances.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

namespace trasovka {

namespace {

const QString kSheetCaption = QStringLiteral("Trasový list");

} // namespace

RouteSheetPrintout::RouteSheetPrintout(const DistanceService &distances, QObject *parent)
    : QObject(parent), m_distances(distances), m_route(new RouteMeasurement(distances, this))
{
    m_route->setObjectName(QStringLiteral("routeSheetMeasurement"));
}

RouteSheetPrintout::~RouteSheetPrintout() = default;

void RouteSheetPrintout::setContext(const Context &context)
{
    m_context = context;
}

void RouteSheetPrintout::run(const TourSheet &sheet, LoadQuestion question)
{
    if (sheet.stops.isEmpty()) {
        ShowError(QStringLiteral("Přehled je prázdný, trasa nemá žádné zastávky."), kSheetCaption);
        return;
    }
    // Asked only when the sheet has a vehicle and something exceeds its capacity; No is the
    // default, and declining ends the run without a message.
    if (question == LoadQuestion::Ask && sheet.vehicle) {
        const QList<VehicleLoad::Excess> excess = VehicleLoad::overCapacity(*sheet.vehicle, sheet.totals());
        if (!excess.isEmpty()
            && MessageBox::question(m_window, kSheetCaption, VehicleLoad::question(*sheet.vehicle, excess),
                                    MessageBox::Yes | MessageBox::No, MessageBox::No)
                   != MessageBox::Yes)
            return;
    }
    QString problem;
    const std::optional<TourStop> store = m_distances.storeEnd(&problem);
    if (!store) {
        ShowError(problem, kSheetCaption);
        return;
    }
    // The template first: a sheet that cannot be shown needs no measuring.
    ReportTemplate report;
    try {
        // Without its file the engine would fall back on the list's layout.
        const QString path = ReportWindows::readPath(m_context.file);
        // Checked here so that a missing file gets its own message instead of a template from the
        // engine's fallback.
        if (!QFileInfo::exists(path))
            throw Error(QStringLiteral("soubor %1 chybí.").arg(QDir::toNativeSeparators(path)));
        report = ReportFile::load(path);
    } catch (const Error &e) {
        ShowError(QStringLiteral("Šablonu trasového listu nelze použít: ") + e.message(), kSheetCaption);
        return;
    }
    const TourStops stops = sheet.tourStops();
    if (!measure(*store, stops))
        return;

    // Only the map gets the store, first and with order 0; the measurement gets the store
    // separately from the stops.
    TourStops pictured{sheet.store};
    pictured[0].order = 0;
    pictured.append(stops);
    RouteSheetReport::Input input;
    input.sheet = sheet;
    // Read only after measure has returned true, so the summary belongs to this tour.
    input.legKm = m_route->summary().legKm;
    input.totalKm = m_route->summary().totalKm;
    input.map = picture(pictured);
    input.printed = Clock::now();
    ReportWindows::show(m_window, report, RouteSheetReport::data(input), m_context.file, m_designer);
}

bool RouteSheetPrintout::measure(const TourStop &store, const TourStops &stops)
{
    // A maximum of 0 shows a busy indicator until started sets the real maximum; with auto close
    // and reset off, reaching the maximum does not hide or reset the dialog before ended arrives.
    QProgressDialog progress(QStringLiteral("Zjišťuji vzdálenosti trasy…"), QStringLiteral("Storno"), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("routeSheetProgress"));
    progress.setWindowTitle(kSheetCaption);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QString failure;
    bool done = false;
    // The connections are kept and removed after the wait, because m_route outlives this call
    // while the handlers capture locals by reference.
    const QList<QMetaObject::Connection> connections{
        connect(m_route, &RouteMeasurement::started, &progress, &QProgressDialog::setMaximum),
        connect(m_route, &RouteMeasurement::progressChanged, &progress, &QProgressDialog::setValue),
        connect(m_route, &RouteMeasurement::failed, &progress, [&failure](const QString &message) { failure = message; }),
        connect(m_route, &RouteMeasurement::ended, &loop, [&] {
            done = true;
            loop.quit();
        }),
        connect(&progress, &QProgressDialog::canceled, m_route, &RouteMeasurement::cancel),
    };
    m_route->start(store, stops);
    // ended may fire within start itself; the loop is then skipped, since it would otherwise wait
    // for a signal that has already come.
    if (!done) {
        progress.show();
        loop.exec();
    }
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    progress.hide();
    if (!failure.isEmpty()) {
        ShowError(failure, kSheetCaption);
        return false;
    }
    // Without a failure message, a false summary means the measurement was stopped, which returns
    // false silently.
    return m_route->summary().ok;
}

QImage RouteSheetPrintout::picture(const TourStops &stops)
{
    // Without a picture callback the sheet gets a null image.
    if (!m_context.mapPicture)
        return {};
    // An empty cancel text gives the dialog no cancel button, so this wait lasts until the
    // callback answers or the loop is ended.
    QProgressDialog progress(QStringLiteral("Připravuji mapu trasy…"), QString(), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("routeSheetPicture"));
    progress.setWindowTitle(kSheetCaption);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // The answer may come after this wait has ended (the program closing
    // ends every loop): it then finds the wait gone, not a dead frame.
    struct Wait {
        QImage image;
        bool done = false;
        QEventLoop *loop = nullptr;
    };
    const auto wait = std::make_shared<Wait>();
    m_context.mapPicture(stops, [wait](const QImage &picture) {
        wait->image = picture;
        wait->done = true;
        if (wait->loop)
            wait->loop->quit();
    });
    if (!wait->done) {
        QEventLoop loop;
        wait->loop = &loop;
        progress.show();
        loop.exec();
        // Cleared so that an answer arriving later does not call quit on a loop that no longer
        // exists.
        wait->loop = nullptr;
    }
    return wait->image;
}

} // namespace trasovka
