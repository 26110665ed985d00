#include "selection/ui/Prehld.h"

namespace trasovka {

Tprehld::Tprehld(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("prehld"));
    setWindowTitle(QStringLiteral("Trasovka"));
}

} // namespace trasovka
