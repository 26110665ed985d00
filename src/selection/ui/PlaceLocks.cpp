/*
 * Lets the user lock a place's position in the order, from a list widget whose row i is taken to
 * show overview entry i. addTo puts a lock or an unlock action for the current row's place into a
 * context menu. The action sets the lock in the overview, and the overview's locksChanged signal
 * runs mark(), which puts a padlock icon and tooltip on each locked row.
 */
#include "selection/ui/PlaceLocks.h"

#include "selection/Overview.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace trasovka {

PlaceLocks::PlaceLocks(Overview &overview, QListWidget *places, QObject *parent)
    : QObject(parent), m_overview(overview), m_places(places)
{
    m_lock = new QAction(lockIcon(), QStringLiteral("zamknout pořadí"), this);
    m_lock->setObjectName(QStringLiteral("lockAction"));
    m_lock->setToolTip(QStringLiteral("Místo zůstane při optimalizaci pořadí na svém místě"));
    m_unlock = new QAction(QStringLiteral("odemknout pořadí"), this);
    m_unlock->setObjectName(QStringLiteral("unlockAction"));
    // 14 pixels, half the 28-pixel pixmap that lockIcon draws.
    m_places->setIconSize(QSize(14, 14));
    // A padlock makes a long name wider than the column: it is cut short
    // as any long name is, with no scroll bar for it.
    m_places->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_lock, &QAction::triggered, this, [this] { lockChosen(true); });
    connect(m_unlock, &QAction::triggered, this, [this] { lockChosen(false); });
    connect(&m_overview, &Overview::locksChanged, this, &PlaceLocks::mark);
}

QString PlaceLocks::chosenPlace() const
{
    const int row = m_places->currentRow();
    // No current row (-1) or a row past the overview's entries gives an empty place; lockChosen
    // and addTo then do nothing.
    return row >= 0 && row < m_overview.count() ? m_overview.entries().at(row).place : QString();
}

void PlaceLocks::lockChosen(bool locked)
{
    const QString place = chosenPlace();
    if (!place.isEmpty())
        m_overview.setLocked(place, locked);
}

void PlaceLocks::addTo(QMenu &menu) const
{
    const QString place = chosenPlace();
    if (place.isEmpty())
        return;
    // The menu gets only the action that changes the place's current state, followed by a
    // separator.
    menu.addAction(m_overview.isLocked(place) ? m_unlock : m_lock);
    menu.addSeparator();
}

void PlaceLocks::setEnabled(bool enabled)
{
    m_lock->setEnabled(enabled);
    m_unlock->setEnabled(enabled);
}

void PlaceLocks::mark()
{
    const QIcon icon = lockIcon();
    // Only rows present in both the list and the overview are marked; any extra list rows keep
    // their icons.
    const int rows = std::min(m_places->count(), m_overview.count());
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem *item = m_places->item(row);
        const bool locked = m_overview.isLocked(m_overview.entries().at(row).place);
        item->setIcon(locked ? icon : QIcon());
        item->setToolTip(locked ? QStringLiteral("pořadí zamknuto") : QString());
    }
}

QIcon PlaceLocks::lockIcon()
{
    // Drawn at twice the size it is shown, so it stays sharp when scaled.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dark(0x5a, 0x3b, 0x00);
    QPen shackle(dark, 3.2);
    shackle.setCapStyle(Qt::FlatCap);
    painter.setPen(shackle);
    QPainterPath arc;
    arc.moveTo(8.5, 14);
    arc.lineTo(8.5, 9);
    // The arc's rectangle spans x 8.5 to 19.5. Starting at 180 degrees and sweeping -180, it goes
    // over the top from the left leg to the right one at x = 19.5.
    arc.arcTo(QRectF(8.5, 3, 11, 12), 180, -180);
    arc.lineTo(19.5, 14);
    painter.drawPath(arc);
    painter.setPen(QPen(dark, 1.5));
    painter.setBrush(QColor(0xf2, 0xb1, 0x1b));
    // The body spans x 4.5 to 23.5, centred on x = 14 like the keyhole drawn below.
    painter.drawRoundedRect(QRectF(4.5, 13, 19, 13), 2.5, 2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawEllipse(QPointF(14, 18.5), 2.2, 2.2);
    painter.drawRect(QRectF(13.1, 19, 1.8, 4));
    painter.end();
    return QIcon(pixmap);
}

} // namespace trasovka
