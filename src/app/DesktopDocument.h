#pragma once
// Hands a file the program wrote to the desktop's program for its kind, and
// says when that came to nothing. The desktop's opener (xdg-open) starts at
// once and tells only by how it ends: with no program for the kind it ends
// with an error (3) and says so on standard error alone. So the opener runs
// as a process of ours: one that cannot start, ends with an error or crashes
// within its first seconds has shown nothing; one that ends well, or still
// runs then (a viewer xdg-open keeps in the foreground), has.

#include <QObject>
#include <QString>
#include <QStringList>

namespace trasovka {

class DesktopDocument : public QObject {
    Q_OBJECT
public:
    explicit DesktopDocument(QObject *parent = nullptr);
    // Openers still running are left to their viewers.
    ~DesktopDocument() override;

    // Reports later, through one of the signals, never from within.
    void open(const QString &path);

    // --- the seam -----------------------------------------------------------
    // The opener's command; the file's path is added as its last argument.
    // Empty: the desktop's (xdg-open, or Qt's own way without it). While a
    // desktop opener is set (setDesktopOpener), that one is used instead.
    static void setLauncher(const QStringList &command);

signals:
    // The desktop took the file.
    void handedOver(const QString &path);
    // Nothing of the desktop's shows the file; reason is for the log.
    void notOpened(const QString &path, const QString &reason);

private:
    void launch(const QString &path, const QStringList &command);
};

} // namespace trasovka
