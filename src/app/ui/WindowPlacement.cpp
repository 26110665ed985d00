#include "app/ui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace trasovka {

void centreOnScreen(QWidget *window)
{
    if (QScreen *s = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace trasovka
