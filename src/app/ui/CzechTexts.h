#pragma once
// The dispatch office reads Czech everywhere: Qt's own texts (file and print
// dialogs, the standard buttons of its dialogs) come from Qt's Czech
// translations, and numbers and dates that no format of the program's fixes
// follow the Czech convention, whatever the machine's locale is.

class QCoreApplication;

namespace trasovka {

// Sets the Czech locale as the default and installs Qt's Czech translations
// (Debian's qt6-translations-l10n) into the application. False when they are
// not installed; the program then runs with Qt's English texts.
bool installCzechTexts(QCoreApplication *app);

} // namespace trasovka
