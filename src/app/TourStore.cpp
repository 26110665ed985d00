/*
 * Locates the store only when its coordinates are asked for, and keeps the answer in a cache
 * shared by every copy, so one lookup serves them all.
 */
#include "app/TourStore.h"

namespace trasovka {

TourStore::TourStore(bool shown, const QString &text, std::function<QString()> locate)
    : m_shown(shown), m_box(text), m_locate(std::move(locate))
{
}

QString TourStore::coordinates() const
{
    if (!defined() || !m_locate)
        return {};
    if (!m_located->has_value())
        *m_located = m_locate();
    return **m_located;
}

TourStop TourStore::stop() const
{
    if (!defined())
        return {};
    return TourStop{text(), coordinates()};
}

} // namespace trasovka
