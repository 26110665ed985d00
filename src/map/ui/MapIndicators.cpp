/*
 * Shows two plain-text labels in a row, both hidden until they have something to show. One says
 * that the locating service does not answer. The other shows the count of places without
 * coordinates, and its tooltip lists them. A left-button release on the count label is turned into
 * unlocatedClicked by the event filter.
 */
#include "map/ui/MapIndicators.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocument>

namespace trasovka {

MapIndicators::MapIndicators(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mapIndicators"));
    auto *layout = new QHBoxLayout(this);
    // With zero margins, the row adds no space around the labels in the status bar.
    layout->setContentsMargins(0, 0, 0, 0);
    serviceIndicator = new QLabel(this);
    serviceIndicator->setObjectName(QStringLiteral("serviceIndicator"));
    // Plain-text format keeps markup in any text from being interpreted.
    serviceIndicator->setTextFormat(Qt::PlainText);
    serviceIndicator->hide();
    layout->addWidget(serviceIndicator);
    unlocatedIndicator = new QLabel(this);
    unlocatedIndicator->setObjectName(QStringLiteral("unlocatedIndicator"));
    unlocatedIndicator->setTextFormat(Qt::PlainText);
    unlocatedIndicator->hide();
    unlocatedIndicator->setCursor(Qt::PointingHandCursor);
    // Clicks on the label reach this widget's eventFilter.
    unlocatedIndicator->installEventFilter(this);
    layout->addWidget(unlocatedIndicator);
}

bool MapIndicators::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the count label counts. The cast holds because only mouse
    // button releases pass the type check.
    if (watched == unlocatedIndicator && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit unlocatedClicked();
        // Returning true consumes the release, so the label does not handle it again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MapIndicators::showUnlocated(const QString &list, int count)
{
    // A count of zero or less hides and clears the label; the list is not read.
    if (count <= 0) {
        unlocatedIndicator->hide();
        unlocatedIndicator->clear();
        return;
    }
    // Empty parts are skipped, so "|a|b" gives two lines. The label shows the count passed in, not
    // the number of parts.
    const QStringList places = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    unlocatedIndicator->setText(QStringLiteral("Nenalezená místa: %1").arg(count));
    // The places come from the database: shown as text, whatever they hold.
    unlocatedIndicator->setToolTip(
        Qt::convertFromPlainText(QStringLiteral("Místa bez souřadnic (nejsou na mapě; kliknutím je umístíte ručně):\n")
                                 + places.join(QLatin1Char('\n'))));
    unlocatedIndicator->show();
}

void MapIndicators::showServiceAnswering(bool answering)
{
    // While the service answers, the label is emptied and hidden.
    serviceIndicator->setText(answering ? QString() : QStringLiteral("Služba pro určení polohy neodpovídá"));
    serviceIndicator->setVisible(!answering);
}

} // namespace trasovka
