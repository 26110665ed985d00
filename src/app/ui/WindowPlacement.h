#pragma once
// Where the program's dialogs appear.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace trasovka {

// Puts the window, frame included, in the middle of the screen it is on.
void centreOnScreen(QWidget *window);

// Puts the window, frame included, beside the point (in screen coordinates)
// on the screen that holds the point, so that the point and a small margin
// around it stay uncovered: below it, else above, else right, else left of
// it. Where none of these fits, the window is centred on that screen.
void placeBeside(QWidget *window, QPoint point);

// The top left corner of a frame of that size beside the point within the
// available area, as placeBeside chooses it.
QPoint besidePoint(QSize frame, QPoint point, const QRect &available);

} // namespace trasovka
