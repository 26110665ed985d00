#pragma once
// Road distances as the whole program gets them: which provider is asked and
// where, the leg cache, the file each reply is kept in, how long a request
// may take, and the store every tour starts and ends at. Made once, by the
// main window, and handed to everyone who measures or orders a tour; each
// run (LegFetch) reads what it needs from here when it starts.

#include "app/ServiceSettings.h"
#include "app/TourStop.h"
#include "app/TourStore.h"
#include "web/DistanceProvider.h"
#include "web/UncachedFetch.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace trasovka {

class DbConnection;
class DistanceCache;

class DistanceService {
public:
    // Without a connection there is no cache: every leg is asked for.
    explicit DistanceService(const ServiceSettings &settings, DbConnection *connection = nullptr);
    ~DistanceService();
    DistanceService(const DistanceService &) = delete;
    DistanceService &operator=(const DistanceService &) = delete;

    // The provider is made anew; a run under way keeps the one it started with.
    void setSettings(const ServiceSettings &settings);
    const ServiceSettings &settings() const { return m_settings; }
    std::shared_ptr<const DistanceProvider> provider() const { return m_provider; }

    // The cache the legs are looked up in and kept in; none: every leg asked.
    DistanceCache *cache() const { return m_cache; }
    // Another cache in place of the service's own (it must outlive the service).
    void setCache(DistanceCache *cache) { m_cache = cache; }

    // Where each reply is stored (google.txt in the session folder); after a
    // run it holds the last reply.
    const QString &replyFile() const { return m_replyFile; }
    void setReplyFile(const QString &path) { m_replyFile = path; }
    const FetchTimeouts &fetchTimeouts() const { return m_timeouts; }
    void setFetchTimeouts(const FetchTimeouts &timeouts) { m_timeouts = timeouts; }

    // The store as it is at the moment of asking (the header's).
    void setStoreSource(std::function<TourStore()> source) { m_storeSource = std::move(source); }
    TourStore store() const { return m_storeSource ? m_storeSource() : TourStore(); }

    // The store as a tour's end is asked about: its place text or, for a
    // provider that takes coordinates only, its located coordinates. Nothing
    // when "ukázat" is off, no store is filled in or it cannot be located;
    // *problem then says so (in Czech).
    std::optional<TourStop> storeEnd(QString *problem) const;
    static std::optional<TourStop> storeEnd(const TourStore &store, const DistanceProvider &provider,
                                            QString *problem);

    // Why a tour of these places cannot be asked about: the first place
    // without coordinates, named; empty when every place has them.
    static QString unlocated(const TourStops &places);

private:
    ServiceSettings m_settings;
    std::shared_ptr<const DistanceProvider> m_provider;
    std::unique_ptr<DistanceCache> m_ownCache;
    DistanceCache *m_cache = nullptr;
    QString m_replyFile;
    FetchTimeouts m_timeouts;
    std::function<TourStore()> m_storeSource;
};

} // namespace trasovka
