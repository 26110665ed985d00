/*
 * Moves the overview's entries by hand, from the arrow buttons or from Alt/Shift+Alt with Up/Down
 * in the place list. moveStop moves the chosen row's whole stop, and the overview returns the row
 * to choose. moveLine moves a single entry, which lands one row further on. Both paths go through
 * choose, which signals the refill before choosing the row. setEnabled gates both the buttons and
 * the keys.
 */
#include "selection/ui/PlaceOrder.h"

#include "selection/Overview.h"
#include "selection/ui/StopColumn.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QToolButton>

namespace trasovka {

PlaceOrder::PlaceOrder(Overview &overview, QListWidget *places, QWidget *window)
    : QObject(window), m_overview(overview), m_places(places)
{
    setObjectName(QStringLiteral("placeOrder"));
    m_up = new QToolButton(window);
    m_up->setObjectName(QStringLiteral("moveUpButton"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setToolTip(QStringLiteral("Posunout vybrané místo se všemi jeho řádky o zastávku výš (Alt+šipka nahoru; "
                                    "jen vybraný řádek Shift+Alt+šipka nahoru)"));
    m_down = new QToolButton(window);
    m_down->setObjectName(QStringLiteral("moveDownButton"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setToolTip(QStringLiteral("Posunout vybrané místo se všemi jeho řádky o zastávku níž (Alt+šipka dolů; "
                                      "jen vybraný řádek Shift+Alt+šipka dolů)"));
    m_column = new StopColumn(overview, places, window);
    connect(m_up, &QToolButton::clicked, this, [this] { moveStop(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { moveStop(+1); });
    // The filter sees key presses before the list does, so Alt+Up/Down never reach the list's own
    // navigation.
    places->installEventFilter(this);
}

void PlaceOrder::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_up->setEnabled(enabled);
    m_down->setEnabled(enabled);
}

void PlaceOrder::moveStop(int direction)
{
    // Disabled buttons cannot call this, but the key filter still can; this flag is what blocks
    // it.
    if (!m_enabled)
        return;
    const int row = m_places->currentRow();
    // The overview's answer is the moved entry's new row, or below zero when the stop is already
    // at the edge.
    choose(direction < 0 ? m_overview.moveStopUp(row) : m_overview.moveStopDown(row));
}

void PlaceOrder::moveLine(int direction)
{
    if (!m_enabled)
        return;
    const int row = m_places->currentRow();
    const bool moved = direction < 0 ? m_overview.moveUp(row) : m_overview.moveDown(row);
    // Only a bool comes back, so the new row is derived here: row 3 moved up lands on row 2.
    choose(moved ? row + direction : -1);
}

void PlaceOrder::choose(int row)
{
    if (row < 0)
        return; // at the edge nothing moved
    // The refill clears the list, so the row can only be chosen afterwards.
    emit moved();
    m_places->setCurrentRow(row);
}

bool PlaceOrder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_places && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int direction = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? +1 : 0;
        // Masking out the keypad flag lets the keypad's arrow keys count as the plain ones.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (direction != 0 && modifiers == Qt::AltModifier) {
            moveStop(direction);
            return true;
        }
        if (direction != 0 && modifiers == (Qt::AltModifier | Qt::ShiftModifier)) {
            moveLine(direction);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trasovka
