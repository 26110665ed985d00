#include "web/DistanceService.h"

#include "app/UserFiles.h"
#include "web/DistanceCache.h"

namespace trasovka {

DistanceService::DistanceService(const ServiceSettings &settings, DbConnection *connection)
    : m_replyFile(UserFiles::sessionFolder() + QStringLiteral("google.txt"))
{
    if (connection) {
        m_ownCache = std::make_unique<DistanceCache>(*connection);
        m_cache = m_ownCache.get();
    }
    setSettings(settings);
}

DistanceService::~DistanceService() = default;

void DistanceService::setSettings(const ServiceSettings &settings)
{
    m_settings = settings;
    m_provider = makeDistanceProvider(settings);
    if (m_ownCache)
        m_ownCache->setDays(settings.distanceCacheDays);
}

std::optional<TourStop> DistanceService::storeEnd(QString *problem) const
{
    return storeEnd(store(), *m_provider, problem);
}

std::optional<TourStop> DistanceService::storeEnd(const TourStore &store, const DistanceProvider &provider,
                                                  QString *problem)
{
    const auto refuse = [problem](const QString &text) -> std::optional<TourStop> {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    if (!store.shown())
        return refuse(QStringLiteral("Není definice místa skladu!"));
    const QString place = store.sklad();
    if (place.isEmpty())
        return refuse(QStringLiteral("Není zadáno místo skladu: vyplňte ho v záhlaví vedle „ukázat“, odkud trasa "
                                     "začíná a kam se vrací."));
    TourStop end{place, place};
    if (!provider.takesPlaceNames()) {
        // The provider knows places by their coordinates only.
        end.gps = store.coordinates();
        if (end.gps.isEmpty())
            return refuse(QStringLiteral("Místo skladu „%1“ se nepodařilo najít na mapě, vzdálenosti proto nelze "
                                         "zjistit.")
                              .arg(place));
    }
    return end;
}

QString DistanceService::unlocated(const TourStops &places)
{
    for (const TourStop &place : places) {
        if (place.gps.trimmed().isEmpty())
            return QStringLiteral("Není GPS místa: ( ") + place.place + QStringLiteral(")!");
    }
    return {};
}

} // namespace trasovka
