#pragma once
// Where the program's dialogs appear.

class QWidget;

namespace trasovka {

// Puts the window, frame included, in the middle of the screen it is on.
void centreOnScreen(QWidget *window);

} // namespace trasovka
