#include "app/ui/Application.h"

#include "app/ui/MessageBoxes.h"

namespace trasovka {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

void Application::reportEscapedError(const char *what)
{
    const QString text = QString::fromUtf8(what ? what : "");
    qWarning("Trasovka: a command ended with an error: %s", qPrintable(text));
    ShowError(text.isEmpty() ? QStringLiteral("Příkaz skončil neočekávanou chybou.") : text, QString::fromLatin1(kCaption));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        report(e.what());
    } catch (...) {
        report(nullptr);
    }
    return false;
}

void Application::report(const char *what)
{
    // A second error while the first one's box is up is only logged: the
    // box's own loop must not stack boxes without end.
    if (m_reporting) {
        qWarning("Trasovka: a command ended with an error: %s", what ? what : "(unknown)");
        return;
    }
    m_reporting = true;
    try {
        reportEscapedError(what);
    } catch (...) {
        qWarning("Trasovka: an error could not be shown: %s", what ? what : "(unknown)");
    }
    m_reporting = false;
}

} // namespace trasovka
