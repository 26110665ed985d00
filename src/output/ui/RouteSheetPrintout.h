#pragma once
// "trasový list…": the tour as the driver takes it along. The legs are
// measured first (from the cache where it has them) while a progress window
// can stop it; then the map is pictured with the tour, and the sheet shows
// in the preview. Nothing else happens meanwhile: the progress window is
// modal, so the tour measured is the tour printed.

#include "app/TourStop.h"
#include "output/ui/ReportWindows.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace trasovka {

class DistanceService;
class RouteMeasurement;
struct TourSheet;

class RouteSheetPrintout : public QObject {
    Q_OBJECT
public:
    struct Context {
        // A picture of the map with these stops drawn; done gets a null
        // image when there is none. Called back exactly once.
        std::function<void(const TourStops &, std::function<void(const QImage &)>)> mapPicture;
        ReportWindows::Template file{QString(), QString(), QStringLiteral("trasa.fr3")};
    };

    // The legs are measured through distances, from its store.
    explicit RouteSheetPrintout(const DistanceService &distances, QObject *parent = nullptr);
    ~RouteSheetPrintout() override;

    void setContext(const Context &context);
    void setWindow(QWidget *window) { m_window = window; }
    void setDesignerMode(bool designer) { m_designer = designer; }

    // Whether a load over the vehicle's capacity is asked about first; the
    // list's printout, which offers the sheet, has asked already.
    enum class LoadQuestion { Ask, AskedAlready };
    // The command for this tour; returns once the preview is closed, or the
    // run was stopped, declined or failed (said so).
    void run(const TourSheet &sheet, LoadQuestion question = LoadQuestion::Ask);

private:
    // Measures the tour in a modal progress window; false when it failed
    // (said so) or was stopped.
    bool measure(const TourStop &store, const TourStops &stops);
    QImage picture(const TourStops &stops);

    const DistanceService &m_distances;
    Context m_context;
    RouteMeasurement *m_route;
    QPointer<QWidget> m_window;
    bool m_designer = false;
};

} // namespace trasovka
