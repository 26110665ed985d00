/*
 * Polls the top-level widgets every 20 ms and clicks each newly shown message box away, recording
 * its text and caption first.
 */
#include "support/MessageBoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace trasovka::test {

MessageBoxCatcher::MessageBoxCatcher(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCatcher::poll);
    m_timer.start(20);
}

void MessageBoxCatcher::poll()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible() || box->property("caught").toBool())
            continue;
        // The mark keeps a box whose queued click has not run yet from being recorded and pressed
        // a second time.
        box->setProperty("caught", true);
        texts.append(box->text());
        captions.append(box->windowTitle());
        QAbstractButton *button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
    }
}

} // namespace trasovka::test
