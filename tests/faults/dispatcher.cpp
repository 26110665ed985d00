// One dispatcher as a process of its own, for the tests of several
// dispatchers at once: a desk (the program's header, document set, choice,
// overview and printout) on its own connection, driven line by line.
//
//   trasovka-test-dispatcher HOST PORT USER PASSWORD DATABASE
//
// Commands on standard input, one answer line each on standard output:
//   refresh CENTRES     "ok"                      the document set read anew
//   choose ID,ID,...    "ok N"                    a marker click for each; N entries
//   save                "saved" | "refused\tTEXT" the printout answered: save
//   clear               "ok"                      "zrušit vše"
//   overview            "overview\tID,ID,..."
// A command that fails answers "error\tTEXT". Prompts are answered through
// the seams; what the save said besides its questions is in TEXT, joined by " | ".

#include "support/Desk.h"
#include "support/Prompts.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace trasovka;
using namespace trasovka::test;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE\n", argv[0]);
        return 2;
    }
    DbParams params;
    params.host = args.at(1);
    params.port = args.at(2).toInt();
    params.user = args.at(3);
    params.password = args.at(4);
    params.database = args.at(5);

    Prompts prompts;
    Desk desk(params);
    const auto answer = [](const QString &line) {
        std::cout << line.toStdString() << std::endl;
    };
    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw).trimmed();
        const QString command = line.section(u' ', 0, 0);
        const QString argument = line.section(u' ', 1);
        prompts.clear();
        try {
            if (command == QLatin1String("refresh")) {
                desk.refresh(argument);
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("choose")) {
                desk.choose(argument.split(u',', Qt::SkipEmptyParts));
                answer(QStringLiteral("ok %1").arg(desk.overview.count()));
            } else if (command == QLatin1String("save")) {
                const bool saved = desk.printAndSave();
                answer(saved ? QStringLiteral("saved")
                             : QStringLiteral("refused\t") + desk.said.join(QStringLiteral(" | ")).replace(u'\n', u' '));
            } else if (command == QLatin1String("clear")) {
                desk.prehld->suiButton1Click();
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("overview")) {
                answer(QStringLiteral("overview\t") + desk.overview.prehlos().join(u','));
            } else {
                answer(QStringLiteral("error\tunknown command ") + command);
            }
        } catch (const std::exception &e) {
            answer(QStringLiteral("error\t") + QString::fromUtf8(e.what()).replace(u'\n', u' '));
        }
        QCoreApplication::processEvents();
    }
    return 0;
}
