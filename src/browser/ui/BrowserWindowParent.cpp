/*
 * Hosts the main browser with no margins; each resize, and each call to UpdateSize, sets every
 * direct child widget to the panel's whole rect.
 */
#include "browser/ui/BrowserWindowParent.h"

#include <QVBoxLayout>

namespace trasovka {

BrowserWindowParent::BrowserWindowParent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CEFWindowParent1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void BrowserWindowParent::UpdateSize()
{
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
}

void BrowserWindowParent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateSize();
}

} // namespace trasovka
