#pragma once
// Asks the user for one line of text. Every such question of the program goes
// through here so that a test can give the answer in advance, as a user would
// type it; each question answered that way is recorded.

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace trasovka {

class InputQuery {
public:
    struct Request {
        QString caption;
        QString prompt;
        QString initial;
    };

    // True when the user confirmed; value holds the initial text on entry and
    // the answer on return (unchanged when cancelled).
    static bool ask(QWidget *parent, const QString &caption, const QString &prompt, QString &value);

    // --- the seam ----------------------------------------------------------
    // The next question is not shown: it is answered with this text, or
    // cancelled for std::nullopt.
    static void setNextAnswer(std::optional<QString> answer);
    static const QList<Request> &answered();
    static void resetSeam();
};

} // namespace trasovka
