/*
 * Wraps Qt's open, save and folder dialogs so that queued test answers can take their place. Each
 * call asks the shared seam first and shows a real dialog only when no answer is queued.
 */
#include "app/ui/FileDialogs.h"

#include "app/ui/ProgramEnd.h"

#include <QFileDialog>
#include <QFileInfo>

#include <optional>

namespace trasovka {

namespace {

// next holds the queued answers, and the first one queued is used first; answered records, in
// order, each request that met a queued answer.
struct Seam {
    QList<QStringList> next;
    QList<FileDialog::Request> answered;
};

Seam &seam()
{
    static Seam s;
    return s;
}

std::optional<QStringList> seamAnswer(const FileDialog::Request &request)
{
    // While the program ends every chooser is cancelled unseen.
    if (ProgramEnd::isEnding())
        return QStringList();
    Seam &s = seam();
    // Nothing is queued, so the caller shows the real dialog.
    if (s.next.isEmpty())
        return std::nullopt;
    s.answered.append(request);
    return s.next.takeFirst();
}

QString firstOf(const QStringList &names)
{
    return names.isEmpty() ? QString() : names.first();
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    if (const auto answer = seamAnswer({Open, caption, folder, filter}))
        return firstOf(*answer);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList FileDialog::getOpenFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                         const QString &filter)
{
    if (const auto answer = seamAnswer({OpenMany, caption, folder, filter}))
        return *answer;
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                    const QString &filter, const QString &defaultSuffix)
{
    if (const auto answer = seamAnswer({Save, caption, proposed, filter})) {
        QString name = firstOf(*answer);
        // Mirrors the dialog's default suffix: "plan" with suffix "pdf" becomes "plan.pdf",
        // "plan.txt" stays as it is, and an empty, cancelled answer stays empty.
        if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + defaultSuffix;
        return name;
    }
    // A dialog object is used instead of the static call so that the default suffix can be set on
    // it.
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return firstOf(dialog.selectedFiles());
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder)
{
    if (const auto answer = seamAnswer({Folder, caption, folder, QString()}))
        return firstOf(*answer);
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void FileDialog::setNextFileNames(const QStringList &names)
{
    seam().next.append(names);
}

const QList<FileDialog::Request> &FileDialog::answered()
{
    return seam().answered;
}

void FileDialog::resetSeam()
{
    // Clears both the queue and the record, so that one test's leftovers cannot answer the next
    // test's dialogs.
    seam() = Seam{};
}

} // namespace trasovka
