/*
 * Answers each one-line text question from a queue of prepared answers when it is not empty, and
 * otherwise with QInputDialog. The queue and the record of the questions it answered live in one
 * function-local static, shared by all four functions. A test queues answers with setNextAnswer
 * before the question comes and clears everything with resetSeam.
 */
#include "app/ui/InputQuery.h"

#include "app/ui/ProgramEnd.h"

#include <QInputDialog>

namespace trasovka {

namespace {

struct Seam {
    QList<std::optional<QString>> next;
    QList<InputQuery::Request> answered;
};

Seam &seam()
{
    static Seam s;
    return s;
}

} // namespace

bool InputQuery::ask(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    Seam &s = seam();
    if (!s.next.isEmpty()) {
        // The text passed in is recorded as the initial value, before any answer replaces it.
        s.answered.append({caption, prompt, value});
        const std::optional<QString> answer = s.next.takeFirst();
        // An empty optional stands for a cancel: value keeps the text it came in with.
        if (!answer)
            return false;
        value = *answer;
        return true;
    }
    if (ProgramEnd::isEnding())
        return false;
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

void InputQuery::setNextAnswer(std::optional<QString> answer)
{
    seam().next.append(std::move(answer));
}

const QList<InputQuery::Request> &InputQuery::answered()
{
    return seam().answered;
}

void InputQuery::resetSeam()
{
    seam() = Seam();
}

} // namespace trasovka
