#pragma once
// Where the map web services are and the key they are asked with. Kept in the
// program's own INI file, section "Services"; nothing of it is built in.

#include <QString>

namespace trasovka {

struct ServiceSettings {
    QString geocodingUrl = QStringLiteral("https://maps.googleapis.com/maps/api/geocode/xml");
    QString distanceMatrixUrl = QStringLiteral("https://maps.googleapis.com/maps/api/distancematrix/json");
    QString apiKey; // never logged or shown
};

} // namespace trasovka
