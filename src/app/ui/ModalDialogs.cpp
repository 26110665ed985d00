/*
 * Runs a modal dialog through the first queued answer for its object name, then through a standing
 * answer, and only then with QDialog::exec. A dialog answered through the seam is shown without
 * its own event loop and recorded by name. If the answer leaves it open, it is closed with the
 * answer's result.
 */
#include "app/ui/ModalDialogs.h"

#include "app/ui/ProgramEnd.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace trasovka {

namespace {

struct Seam {
    QList<std::pair<QString, ModalDialogs::Answer>> next;
    QHash<QString, ModalDialogs::Answer> standing;
    QStringList answered;
};

Seam &seam()
{
    static Seam s;
    return s;
}

} // namespace

namespace {

int answerShown(QDialog *dialog, const ModalDialogs::Answer &answer)
{
    seam().answered.append(dialog->objectName());
    QPointer<QDialog> guard(dialog);
    dialog->show();
    const int result = answer(dialog);
    // The guard covers an answer that deletes the dialog. done is skipped when the answer already
    // closed it, so the dialog keeps the result it was closed with.
    if (guard && guard->isVisible())
        guard->done(result);
    return result;
}

} // namespace

int ModalDialogs::exec(QDialog *dialog)
{
    Seam &s = seam();
    // Matched by name, not by position: the first entry for this name is taken even when entries
    // queued earlier wait for other dialogs.
    for (qsizetype i = 0; i < s.next.size(); ++i) {
        if (s.next.at(i).first == dialog->objectName())
            return answerShown(dialog, s.next.takeAt(i).second);
    }
    // A copy: the answer may set another standing answer meanwhile.
    if (const Answer standing = s.standing.value(dialog->objectName()))
        return answerShown(dialog, standing);
    if (ProgramEnd::isEnding())
        return QDialog::Rejected;
    return dialog->exec();
}

void ModalDialogs::setNextAnswer(const QString &objectName, Answer answer)
{
    seam().next.append({objectName, std::move(answer)});
}

void ModalDialogs::setStandingAnswer(const QString &objectName, Answer answer)
{
    if (answer)
        seam().standing.insert(objectName, std::move(answer));
    else
        seam().standing.remove(objectName);
}

QStringList ModalDialogs::answered()
{
    return seam().answered;
}

void ModalDialogs::resetSeam()
{
    seam() = Seam{};
}

} // namespace trasovka
