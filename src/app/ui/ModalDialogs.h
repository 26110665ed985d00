#pragma once
// Every modal dialog of the program that a test has to answer is run through
// here. Without a queued answer the dialog runs as usual (exec). A test queues
// an answer for a dialog by its objectName: the dialog is then shown without
// its own event loop, the answer function works it as a user would (clicks,
// keys) and returns the dialog's result. A standing answer takes every dialog
// of its name that comes without a queued one, however many come.

#include <QString>

#include <functional>

class QDialog;

namespace trasovka {

class ModalDialogs {
public:
    static int exec(QDialog *dialog);

    // --- the seam ----------------------------------------------------------
    using Answer = std::function<int(QDialog *dialog)>;
    static void setNextAnswer(const QString &objectName, Answer answer);
    // An empty answer takes the standing one back.
    static void setStandingAnswer(const QString &objectName, Answer answer);
    // Dialogs answered through the seam, by objectName, oldest first.
    static QStringList answered();
    static void resetSeam();
};

} // namespace trasovka
