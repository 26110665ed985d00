#include "app/Settings.h"

#include "app/IniFile.h"
#include "app/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace trasovka {

QString enterpriseSettingsPath()
{
    return QDir::cleanPath(ProgramFolder() + QStringLiteral("../zemdat05.ini"));
}

QString programIniPath()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("trasovka");
    return ProgramFolder() + name + QStringLiteral(".INI");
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
    s.distanceMatrixUrl = ini.readString(section, QStringLiteral("DistanceMatrixUrl"), s.distanceMatrixUrl);
    s.apiKey = ini.readString(section, QStringLiteral("ApiKey"), s.apiKey);
    s.browserApiKey = ini.readString(section, QStringLiteral("BrowserApiKey"), s.browserApiKey);
    s.distanceCacheDays = qMax(0, ini.readInteger(section, QStringLiteral("DistanceCacheDays"), s.distanceCacheDays));
    return s;
}

} // namespace trasovka
