// Saves the whole X screen as a PNG file: the screenshots of the user guide
// are taken with it from the demo on a virtual screen (scripts/screenshots.sh).
//   trasovka-screen-grab FILE.png [x y width height]

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fprintf(stderr, "usage: trasovka-screen-grab FILE.png [x y width height]\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "trasovka-screen-grab: no screen\n");
        return 1;
    }
    QPixmap shot = args.size() == 6 ? screen->grabWindow(0, args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt())
                                    : screen->grabWindow(0);
    if (shot.isNull() || !shot.save(args[1], "PNG")) {
        std::fprintf(stderr, "trasovka-screen-grab: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
