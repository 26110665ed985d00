// Shows its standard input in a window, as a terminal would show a command's
// output: the user guide's picture of what another program (gpsbabel) reads
// from the program's files is taken of it (scripts/screenshots.sh).
//   trasovka-text-window TITLE <text

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: trasovka-text-window TITLE <text\n");
        return 2;
    }
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    view.setFont(font);
    view.setPlainText(in.readAll());
    view.setWindowTitle(args.at(1));
    view.setGeometry(20, 20, 1000, 560);
    view.show();
    return app.exec();
}
