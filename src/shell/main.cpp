// Trasovka: where the open dispatch orders and delivery notes of the chosen
// centres have to go, on a map, and which of them make up the next tour.

#include "app/Error.h"
#include "app/TerminationSignals.h"
#include "app/Version.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Application.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/CzechTexts.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/MetropolisStyle.h"
#include "app/ui/ProgramEnd.h"
#include "shell/ProgramWindows.h"

#include <QIcon>

using namespace trasovka;

int main(int argc, char *argv[])
{
    // The engine's switches must be in place before the application exists.
    CreateGlobalCEFApp();
    RedirectEngineLog();
    WriteEngineLog("INFO", QStringLiteral("Trasovka %1 (Qt %2)").arg(QString::fromLatin1(kVersion), QString::fromLatin1(qVersion())));

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trasovka"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    installCzechTexts(&app);
    QApplication::setOrganizationName(QStringLiteral("Trasovka"));
    QApplication::setWindowIcon(applicationIcon());
    // The main window decides when the program ends (after its browser has gone).
    QApplication::setQuitOnLastWindowClosed(false);

    // The folders the program writes to: without them nothing it does would
    // last (a read-only home, a full disk, XDG_DATA_HOME pointing nowhere).
    StartupPaths paths;
    try {
        paths = StartupPaths::defaults();
    } catch (const Error &e) {
        const QString text = QStringLiteral("Trasovku nelze spustit: %1\nZkontrolujte, že složku lze vytvořit a "
                                            "zapisovat do ní (místo na disku, práva, proměnné XDG_DATA_HOME a "
                                            "XDG_RUNTIME_DIR).")
                                 .arg(e.message());
        WriteEngineLog("ERROR", text);
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [] { ProgramEnd::begin(); });
        ShowError(text, QString::fromLatin1(kCaption));
        return 2;
    }

    BrowserEngine engine;

    if (!applyMetropolisStyle())
        ShowError(QStringLiteral("Styl vzhledu \"%1\" nelze použít.").arg(QString::fromLatin1(kStyleName)),
                  QString::fromLatin1(kCaption));

    int status = 0;
    {
        // A request to end may come at any time, even while the windows are
        // still being made and a box of the start-up is open.
        TRuzaZeduzovFrm *RuzaZeduzovFrm = nullptr;
        bool endRequested = false;
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&] {
            endRequested = true;
            if (RuzaZeduzovFrm)
                RuzaZeduzovFrm->endSession();
            else
                ProgramEnd::begin();
        });

        // The windows of the program, in the order they are made; they live for
        // the whole run and go in the reverse order.
        // Any argument at all opens the report designer at the printout.
        ProgramWindows windows(engine.profile(), paths, QCoreApplication::arguments().size() > 1);
        RuzaZeduzovFrm = windows.RuzaZeduzovFrm();

        QObject::connect(RuzaZeduzovFrm, &TRuzaZeduzovFrm::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);

        if (endRequested) {
            RuzaZeduzovFrm->endSession();
        } else {
            // Shown from the event loop: whatever the start-up asks (a database
            // that cannot be reached, say) is asked inside the loop, where a
            // request to end can still close it and end the program.
            QMetaObject::invokeMethod(RuzaZeduzovFrm, &QWidget::show, Qt::QueuedConnection);
        }
        status = app.exec();
    }
    return status;
}
