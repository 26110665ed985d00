// Writes the program's emblem as PNG files of the sizes the desktop's icon
// theme wants: <folder>/<size>x<size>/apps/trasovka.png. Run at build time,
// offscreen.

#include "app/ui/AppIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trasovka-icon-files FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + QStringLiteral("/trasovka.png");
        if (!QDir().mkpath(dir) || !trasovka::applicationLogo(size).save(file, "PNG")) {
            std::fprintf(stderr, "trasovka-icon-files: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
