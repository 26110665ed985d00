#pragma once
// The program's file choosers. Every open, save or folder dialog goes through
// here so that a test can give the next answer in advance, as a user would
// pick it: each dialog answered that way is recorded with its caption, folder
// and filter. An empty answer is a cancelled dialog.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace trasovka {

class FileDialog {
public:
    enum Kind { Open, OpenMany, Save, Folder };

    struct Request {
        Kind kind = Open;
        QString caption;
        QString folder;  // the folder or file proposed
        QString filter;  // "Bitmapy (*.bmp)" style, ";;" between filters
    };

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter = QString());
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                        const QString &filter = QString());
    // defaultSuffix is added to a typed name without one.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                   const QString &filter = QString(), const QString &defaultSuffix = QString());
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder);

    // --- the seam ----------------------------------------------------------
    // The next dialog is not shown; it answers with these names (one for the
    // single-file and folder dialogs; none for a cancelled dialog).
    static void setNextFileNames(const QStringList &names);
    static void setNextFileName(const QString &name) { setNextFileNames(name.isEmpty() ? QStringList() : QStringList{name}); }
    static const QList<Request> &answered();
    static void resetSeam();
};

} // namespace trasovka
