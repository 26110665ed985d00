#include "app/ui/ModalDialogs.h"

#include "app/ui/ProgramEnd.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace trasovka {

namespace {

struct Seam {
    QList<std::pair<QString, ModalDialogs::Answer>> next;
    QStringList answered;
};

Seam &seam()
{
    static Seam s;
    return s;
}

} // namespace

int ModalDialogs::exec(QDialog *dialog)
{
    Seam &s = seam();
    for (qsizetype i = 0; i < s.next.size(); ++i) {
        if (s.next.at(i).first != dialog->objectName())
            continue;
        const Answer answer = s.next.takeAt(i).second;
        s.answered.append(dialog->objectName());
        QPointer<QDialog> guard(dialog);
        dialog->show();
        const int result = answer(dialog);
        if (guard && guard->isVisible())
            guard->done(result);
        return result;
    }
    if (ProgramEnd::isEnding())
        return QDialog::Rejected;
    return dialog->exec();
}

void ModalDialogs::setNextAnswer(const QString &objectName, Answer answer)
{
    seam().next.append({objectName, std::move(answer)});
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
