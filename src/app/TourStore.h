#pragma once
// The store a tour starts at and comes back to, as the header shows it at the
// moment of asking: whether "ukázat" is on, the store box's text, and where
// the place lies. Locating it may ask the geocoding service (once ever: the
// place is kept in the database), so the coordinates are looked up only
// when someone needs them, and once per value.

#include "app/TourStop.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace trasovka {

class TourStore {
public:
    TourStore() = default;
    // locate: the store's coordinates "lat,lng" for the place, empty when it
    // cannot be located.
    TourStore(bool shown, const QString &text, std::function<QString()> locate);

    bool shown() const { return m_shown; }
    // The store box's text, trimmed.
    QString text() const { return m_box.trimmed(); }
    // The place as the map services are asked about it ("Trebic,Cesko").
    QString sklad() const { return storePlace(m_box); }
    // "ukázat" on and a place filled in.
    bool defined() const { return m_shown && !text().isEmpty(); }
    // "lat,lng", or empty when the store is not defined or cannot be located.
    QString coordinates() const;

    // The store as a tour's first and last stop: its text and coordinates;
    // an empty stop when it is not defined.
    TourStop stop() const;

private:
    bool m_shown = false;
    QString m_box; // as typed
    std::function<QString()> m_locate;
    // Shared by the copies of one value: looked up once.
    std::shared_ptr<std::optional<QString>> m_located = std::make_shared<std::optional<QString>>();
};

} // namespace trasovka
