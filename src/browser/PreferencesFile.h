#pragma once
// The browser's whole effective configuration as one JSON document, for a
// support call: every page setting, fonts, the default encoding and the
// profile (storage, paths, cache, cookies, user agent, languages, spell check,
// downloads).

#include <QJsonObject>
#include <QString>

class QWebEngineProfile;
class QWebEngineSettings;

namespace trasovka {

// settings: the page's own settings (they fall back to the profile's).
QJsonObject browserPreferences(const QWebEngineProfile &profile, const QWebEngineSettings &settings);

// Writes the document into fileName in one step: a reader never sees half a
// file, and a failed write leaves an existing file as it was. False on failure,
// with the reason in *error.
bool saveBrowserPreferences(const QJsonObject &preferences, const QString &fileName, QString *error = nullptr);

} // namespace trasovka
