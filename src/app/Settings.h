#pragma once
// Where the program's settings come from: the enterprise system's settings file
// (database address and credentials, read only) and the program's own INI file
// beside the executable (stored header values, window placement, web services).

#include "app/Database.h"
#include "app/ServiceSettings.h"

#include <QString>

namespace trasovka {

// "zemdat05.ini" in the folder above the program's folder.
QString enterpriseSettingsPath();
// The program's own INI: its file name with the extension replaced by ".INI".
QString programIniPath();

// Section "LogOn": IP, User, Password, SQLport, Database. Missing file, section
// or keys give the defaults; a port that is not a whole number gives 3306.
DbParams readEnterpriseSettings(const QString &path);

// Section "Services" of the program's INI.
ServiceSettings readServiceSettings(const QString &programIni);

} // namespace trasovka
