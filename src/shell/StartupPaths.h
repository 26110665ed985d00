#pragma once
// Where the main window finds its files. The defaults are the program's own
// places; tests point them elsewhere.

#include <QString>

namespace trasovka {

struct StartupPaths {
    QString programFolder;   // script.txt, titul.html, seznam.fr3, Leaflet; ends with '/'
    QString enterpriseIni;   // zemdat05.ini of the enterprise system
    QString programIni;      // the program's own INI (read only)
    QString sessionFolder;   // this run's map.html, google.txt, dokl.pdf; ends with '/'
    QString dataFolder;      // the user's protokol_psc.txt, window placement, template; ends with '/'
    // The user's own copy of the program's INI in the data folder: what each
    // dispatcher stores for himself (window placement, header values, vehicle).
    QString userIni() const;
    // Throws FileError when the user's folders cannot be made.
    static StartupPaths defaults();
    // The same with every folder ending in '/'.
    StartupPaths withSlashes() const;
};

} // namespace trasovka
