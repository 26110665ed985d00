/*
 * Hands a file to the desktop's viewer and reports the outcome through handedOver or notOpened.
 * open() picks one way in a fixed order: the desktop opener when desktopOpenerSet() reports one,
 * then the launcher command shared by all instances, then xdg-open if it is on PATH, and last
 * QDesktopServices. A launcher or xdg-open runs as a child QProcess whose result is judged by how
 * and how soon it ends. The destructor kills openers still running.
 */
#include "app/DesktopDocument.h"

#include "app/TextHelpers.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace trasovka {

namespace {

// An opener that fails does so at once; one that ends later had a viewer up.
constexpr qint64 kSettledMs = 5000;

QStringList &launcher()
{
    // One command for the whole program: setLauncher changes it for every DesktopDocument,
    // including those already made.
    static QStringList command;
    return command;
}

} // namespace

DesktopDocument::DesktopDocument(QObject *parent) : QObject(parent) {}

DesktopDocument::~DesktopDocument()
{
    // Ending the opener leaves the viewer it started; waiting for it would
    // hold the program's end until the viewer closes.
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

void DesktopDocument::setLauncher(const QStringList &command)
{
    launcher() = command;
}

void DesktopDocument::open(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Each result goes through the event loop as a queued call. A caller that connects right after
    // open() still gets it, and never from inside open().
    const auto report = [this, path](bool shown, const QString &reason) {
        QMetaObject::invokeMethod(
            this,
            [this, path, shown, reason] {
                if (shown)
                    emit handedOver(path);
                else
                    emit notOpened(path, reason);
            },
            Qt::QueuedConnection);
    };
    // Only the first way that applies is tried. A refused desktop opener or a failed launcher does
    // not fall through to xdg-open.
    if (desktopOpenerSet()) {
        const bool shown = OpenInDesktop(url);
        report(shown, shown ? QString() : QStringLiteral("the desktop refused the file"));
        return;
    }
    if (!launcher().isEmpty()) {
        launch(path, launcher());
        return;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        launch(path, {xdgOpen});
        return;
    }
    const bool shown = QDesktopServices::openUrl(url);
    report(shown, shown ? QString() : QStringLiteral("no program of the desktop opens files"));
}

void DesktopDocument::launch(const QString &path, const QStringList &command)
{
    auto *process = new QProcess(this);
    process->setProgram(command.first());
    // The path goes last. For {"viewer", "--new"} and "a.pdf" this runs viewer --new
    // /abs/dir/a.pdf.
    process->setArguments(command.mid(1) << QFileInfo(path).absoluteFilePath());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What the opener says goes where the program's own warnings go (the log).
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Shared with the finished handler, which copies it. It starts just before the process, so
    // elapsed() measures the opener's whole run.
    auto clock = std::make_shared<QElapsedTimer>();
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end follows as finished()
        // deleteLater, not delete: this runs inside one of the process's own signals.
        process->deleteLater();
        emit notOpened(path, QStringLiteral("%1 did not start: %2").arg(process->program(), process->errorString()));
    });
    connect(process, &QProcess::finished, this,
            [this, process, path, clock](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                // An opener that ends after kSettledMs emits neither signal, whatever its exit
                // code.
                if (clock->elapsed() > kSettledMs)
                    return;
                if (status == QProcess::NormalExit && exitCode == 0)
                    emit handedOver(path);
                else if (status == QProcess::CrashExit)
                    emit notOpened(path, QStringLiteral("%1 crashed").arg(process->program()));
                else
                    emit notOpened(path, QStringLiteral("%1 ended with %2").arg(process->program()).arg(exitCode));
            });
    clock->start();
    process->start();
}

} // namespace trasovka
