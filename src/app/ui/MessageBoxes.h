#pragma once
// The program's message boxes. Every box the program shows goes through here,
// so that they all carry the application's caption and owner, and so that a
// test can answer them without a window: the next answer can be set in
// advance, or a handler can take every box in place of the screen, and each
// box answered that way is recorded with its caption and text.

#include <QList>
#include <QString>

#include <exception>
#include <functional>

class QMessageBox;
class QWidget;

namespace trasovka {

constexpr const char *kCaption = "Trasovka";

class MessageBox {
public:
    enum Button { NoButton = 0, Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
    using Buttons = int;
    enum Icon { Information, Warning, Critical, Question };

    struct Request {
        Icon icon = Information;
        QString caption;
        QString text;
        Buttons buttons = Ok;
        Button defaultButton = Ok;
        bool modal = true;
    };

    // A modal box; returns the button pressed (the escape button, Cancel or
    // Ok, when the box was closed otherwise).
    static Button ask(QWidget *parent, const Request &request);
    static Button critical(QWidget *parent, const QString &caption, const QString &text);
    static Button warning(QWidget *parent, const QString &caption, const QString &text);
    static Button information(QWidget *parent, const QString &caption, const QString &text);
    static Button question(QWidget *parent, const QString &caption, const QString &text, Buttons buttons,
                           Button defaultButton);

    // A box that stays open while the program goes on; it deletes itself when
    // closed. Null when the seam took it.
    static QMessageBox *showNonModal(QWidget *parent, const Request &request);

    // Closes the modal boxes open over owner (or inside it) as if cancelled.
    static void rejectBoxesOf(QWidget *owner);

    // --- the seam ----------------------------------------------------------
    // The next box (after those already queued) is not shown: it is answered
    // with this button.
    static void setNextAnswer(Button answer);
    // Every box without a queued answer goes to the handler, which answers it,
    // instead of the screen. An empty handler puts the screen back.
    using Handler = std::function<Button(const Request &)>;
    static void setHandler(Handler handler);
    // The boxes answered through the seam, oldest first.
    static const QList<Request> &answered();
    static void clearAnswered();
    // Queued answers, handler and record all gone.
    static void resetSeam();
};

// The Windows-style helpers the windows use.
enum MessageButton { IdYes = 6, IdNo = 7, IdCancel = 2 };

int AskYesNoCancel(const QString &text, const QString &caption);
void ShowError(const QString &text, const QString &caption);

// The application's standard error box for an error that ended a command.
void ShowException(const std::exception &error);

// Runs a command; an error it raises ends it and is shown in the standard error
// box instead of leaving the event loop. Returns whether it finished.
bool RunGuarded(const std::function<void()> &command);

} // namespace trasovka
