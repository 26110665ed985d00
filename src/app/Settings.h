#pragma once
// Where the program's settings come from: the enterprise system's settings file
// (database address and credentials, read only) and the program's own INI file
// beside the executable (stored header values, window placement, web services).

#include "app/Database.h"
#include "app/ServiceSettings.h"

#include <QString>

namespace trasovka {

// Where an administrator puts the settings of an installed program when the
// folder above the program's folder is the system's own (/usr/lib).
constexpr const char *kSystemSettingsFolder = "/etc/trasovka/";

// "zemdat05.ini" in the folder above the program's folder, as the enterprise
// system keeps it; else in the system settings folder when it is there.
QString enterpriseSettingsPath();
QString enterpriseSettingsPath(const QString &programFolder, const QString &systemFolder);
// The program's own INI beside the program: its file name with the extension
// replaced by ".INI"; else the one in the system settings folder when it is there.
QString programIniPath();
QString programIniPath(const QString &programFolder, const QString &programName, const QString &systemFolder);

// Section "LogOn": IP, User, Password, SQLport, Database. Missing file, section
// or keys give the defaults; a port that is not a whole number gives 3306.
DbParams readEnterpriseSettings(const QString &path);

// Section "Services" of the program's INI.
ServiceSettings readServiceSettings(const QString &programIni);

} // namespace trasovka
