#pragma once
// The program's emblem, a map pin standing in a sown field: the header's
// picture and the icon of every window.

#include <QIcon>
#include <QPixmap>

namespace trasovka {

QPixmap applicationLogo(int size);
QIcon applicationIcon();

} // namespace trasovka
