// The plainest Qt WebEngine program that shows a page: the yardstick the
// start-up and memory benchmarks hold the program against.
//
//   minimal-browser FILE WIDTH HEIGHT
//
// One view of the given size showing the local file, nothing else: the
// default profile, no settings, no handlers.

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: minimal-browser FILE WIDTH HEIGHT\n");
        return 2;
    }
    QWebEngineView view;
    view.resize(args.at(2).toInt(), args.at(3).toInt());
    view.load(QUrl::fromLocalFile(args.at(1)));
    view.show();
    return app.exec();
}
