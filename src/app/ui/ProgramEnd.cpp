#include "app/ui/ProgramEnd.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace trasovka::ProgramEnd {

namespace {
bool g_ending = false;
}

void begin()
{
    g_ending = true;
    // Innermost first: a box opened over a dialog goes before the dialog, so
    // each nested loop ends as its caller expects.
    QList<QPointer<QWidget>> open;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || qobject_cast<QMenu *>(widget)))
            open.prepend(widget);
    if (QWidget *modal = QApplication::activeModalWidget())
        open.prepend(modal);
    for (const QPointer<QWidget> &widget : std::as_const(open)) {
        if (!widget || !widget->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(widget.data()))
            dialog->reject();
        else
            widget->close();
    }
}

bool isEnding()
{
    return g_ending;
}

void reset()
{
    g_ending = false;
}

} // namespace trasovka::ProgramEnd
