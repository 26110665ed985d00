/*
 * Switches the default locale to Czech and installs Qt's Czech translations when they can be
 * found.
 */
#include "app/ui/CzechTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace trasovka {

bool installCzechTexts(QCoreApplication *app)
{
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    QLocale::setDefault(czech);
    // Parented to the application, which then owns it; when loading fails it is deleted at once,
    // because nothing has installed it.
    auto *translator = new QTranslator(app);
    if (!translator->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        qWarning("Trasovka: Qt's Czech translations (qtbase_cs.qm) are not installed; Qt's own texts stay English");
        return false;
    }
    app->installTranslator(translator);
    return true;
}

} // namespace trasovka
