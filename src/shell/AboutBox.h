#pragma once
// The About box: the program's name and version and the libraries it runs on.

class QWidget;

namespace trasovka {

void showAboutBox(QWidget *parent);

} // namespace trasovka
