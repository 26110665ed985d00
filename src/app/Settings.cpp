/*
 * Works out which settings files the program uses and reads them into the database parameters and
 * the service settings. Each path prefers the program's own folder and takes the system settings
 * folder only when the file exists there alone. The readers go through IniFile, so a missing file,
 * section or key keeps the default that was passed in.
 */
#include "app/Settings.h"

#include "app/IniFile.h"
#include "app/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace trasovka {

namespace {

// The file in the first folder, unless only the system folder has it: the
// program's own place stays the one named when neither has it.
QString firstExisting(const QString &own, const QString &system)
{
    // Example: own file missing and system file present gives the system path; both missing or
    // both present gives the own path.
    return !QFileInfo::exists(own) && QFileInfo::exists(system) ? system : own;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QString enterpriseSettingsPath(const QString &programFolder, const QString &systemFolder)
{
    // The enterprise file sits one folder above the program's; cleanPath folds the "../" away, so
    // a program folder "/opt/trasovka" gives "/opt/zemdat05.ini".
    return firstExisting(QDir::cleanPath(withSlash(programFolder) + QStringLiteral("../zemdat05.ini")),
                         withSlash(systemFolder) + QStringLiteral("zemdat05.ini"));
}

QString enterpriseSettingsPath()
{
    return enterpriseSettingsPath(ProgramFolder(), QString::fromLatin1(kSystemSettingsFolder));
}

QString programIniPath(const QString &programFolder, const QString &programName, const QString &systemFolder)
{
    // An empty program name falls back to "trasovka", giving "trasovka.INI"; the upper-case
    // extension is appended as written.
    const QString name = (programName.isEmpty() ? QStringLiteral("trasovka") : programName) + QStringLiteral(".INI");
    return firstExisting(withSlash(programFolder) + name, withSlash(systemFolder) + name);
}

QString programIniPath()
{
    // completeBaseName drops only the last extension, so an executable "trasovka.bin" looks for
    // "trasovka.INI".
    return programIniPath(ProgramFolder(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                          QString::fromLatin1(kSystemSettingsFolder));
}

DbParams readEnterpriseSettings(const QString &path)
{
    const IniFile ini(path);
    const QString section = QStringLiteral("LogOn");
    DbParams p;
    p.host = ini.readString(section, QStringLiteral("IP"), QStringLiteral("0.0.0.0"));
    p.user = ini.readString(section, QStringLiteral("User"), QString());
    p.password = ini.readString(section, QStringLiteral("Password"), QString());
    p.port = ini.readInteger(section, QStringLiteral("SQLport"), 3306);
    p.database = ini.readString(section, QStringLiteral("Database"), QStringLiteral("zemdat"));
    return p;
}

ServiceSettings readServiceSettings(const QString &programIni)
{
    const IniFile ini(programIni);
    const QString section = QStringLiteral("Services");
    ServiceSettings s;
    s.geocodingUrl = ini.readString(section, QStringLiteral("GeocodingUrl"), s.geocodingUrl);
    // The provider name is trimmed and lower-cased so that " Google " compares as "google"; the
    // address is trimmed so that a value of blanks only counts as empty, i.e. the provider's own
    // address.
    s.distanceProvider = ini.readString(section, QStringLiteral("DistanceProvider"), s.distanceProvider).trimmed().toLower();
    s.distanceMatrixUrl = ini.readString(section, QStringLiteral("DistanceMatrixUrl"), s.distanceMatrixUrl).trimmed();
    s.apiKey = ini.readString(section, QStringLiteral("ApiKey"), s.apiKey);
    s.browserApiKey = ini.readString(section, QStringLiteral("BrowserApiKey"), s.browserApiKey);
    // qMax turns a negative day count into 0, which means asking the service every time.
    s.distanceCacheDays = qMax(0, ini.readInteger(section, QStringLiteral("DistanceCacheDays"), s.distanceCacheDays));
    return s;
}

} // namespace trasovka
