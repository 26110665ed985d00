#pragma once
// Where the map web services are and the key they are asked with. Kept in the
// program's own INI file, section "Services"; nothing of it is built in.

#include <QString>

namespace trasovka {

struct ServiceSettings {
    QString geocodingUrl = QStringLiteral("https://maps.googleapis.com/maps/api/geocode/xml");
    // Who measures road distances (a provider's name, "google" unless set)
    // and where it is asked; empty: the provider's own address.
    QString distanceProvider = QStringLiteral("google");
    QString distanceMatrixUrl;
    QString apiKey; // never logged or shown
    // The key the built-in map page loads the map with. The page shows it to
    // anyone who looks, so it is a key of its own, limited to the map in the
    // service's console, never the server key above.
    QString browserApiKey;
    // How long a road distance once asked stays good for, in days; 0 asks
    // the service every time.
    int distanceCacheDays = 30;
};

} // namespace trasovka
