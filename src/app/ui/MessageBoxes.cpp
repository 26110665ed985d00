#include "app/ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace trasovka {

namespace {
QWidget *owner()
{
    QWidget *w = QApplication::activeWindow();
    return w && w->isVisible() ? w : nullptr;
}
} // namespace

int AskYesNoCancel(const QString &text, const QString &caption)
{
    const auto pressed = QMessageBox::question(owner(), caption, text,
                                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                               QMessageBox::Yes);
    switch (pressed) {
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    default:
        return IdCancel;
    }
}

void ShowError(const QString &text, const QString &caption)
{
    QMessageBox::critical(owner(), caption, text, QMessageBox::Ok);
}

void ShowException(const std::exception &error)
{
    ShowError(QString::fromUtf8(error.what()), QString::fromLatin1(kCaption));
}

bool RunGuarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
    }
    return false;
}

} // namespace trasovka
