#include "selection/ui/Form2.h"

#include "app/ui/AppIcon.h"

namespace trasovka {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Trasovka"));
    setWindowIcon(applicationIcon());
}

} // namespace trasovka
