/*
 * Fills the program's default folders and INI paths from the settings and user-file helpers, and
 * places the user's own INI in the data folder. withSlashes makes folders end in '/', so file
 * names can be appended to them directly.
 */
#include "shell/StartupPaths.h"

#include "app/Settings.h"
#include "app/TextHelpers.h"
#include "app/UserFiles.h"

#include <QFileInfo>

namespace trasovka {

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

StartupPaths StartupPaths::defaults()
{
    StartupPaths p;
    p.programFolder = ProgramFolder();
    p.enterpriseIni = enterpriseSettingsPath();
    p.programIni = programIniPath();
    p.sessionFolder = UserFiles::sessionFolder();
    p.dataFolder = UserFiles::dataFolder();
    return p;
}

QString StartupPaths::userIni() const
{
    // Example: programIni "/opt/t/t.ini" and dataFolder "/home/u/d" give "/home/u/d/t.ini".
    return withSlash(dataFolder) + QFileInfo(programIni).fileName();
}

StartupPaths StartupPaths::withSlashes() const
{
    StartupPaths p = *this;
    p.programFolder = withSlash(p.programFolder);
    p.sessionFolder = withSlash(p.sessionFolder);
    p.dataFolder = withSlash(p.dataFolder);
    return p;
}

} // namespace trasovka
