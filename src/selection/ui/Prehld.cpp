#include "selection/ui/Prehld.h"

#include "app/ui/AppIcon.h"

namespace trasovka {

Tprehld::Tprehld(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("prehld"));
    setWindowTitle(QStringLiteral("Trasovka"));
    setWindowIcon(applicationIcon());
}

} // namespace trasovka
