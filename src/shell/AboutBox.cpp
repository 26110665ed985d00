/*
 * Shows the About box with the program's version and the Qt and Chromium versions read at run
 * time.
 */
#include "shell/AboutBox.h"

#include "app/Version.h"
#include "app/ui/MessageBoxes.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace trasovka {

void showAboutBox(QWidget *parent)
{
    // The three arguments fill %1, %2 and %3 in that order, each a Latin-1 C string turned into a
    // QString.
    MessageBox::information(parent, QStringLiteral("O programu"),
                            QStringLiteral("Trasovka %1\n\n"
                                           "Otevřené příkazy a dodací listy středisek na mapě, výběr míst do "
                                           "přehledu, trasa ze skladu a zpět, tisk a uložení seznamu.\n\n"
                                           "Qt %2, Chromium %3")
                                .arg(QString::fromLatin1(kVersion), QString::fromLatin1(qVersion()),
                                     QString::fromLatin1(qWebEngineChromiumVersion())));
}

} // namespace trasovka
