/*
 * A table view that turns a left press and release on the same cell into cellClicked and a bare
 * Space into tickKeyPressed, plus a delegate drawing a check box over the tick column. The press
 * is remembered in m_pressed, from a plain press or from the press half of a double click, and the
 * release compares against it after the view has handled the event.
 */
#include "selection/ui/ChoiceGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace trasovka {

ChoiceGrid::ChoiceGrid(QWidget *parent) : QTableView(parent) {}

void ChoiceGrid::mousePressEvent(QMouseEvent *event)
{
    // Any other button clears the remembered cell, so a right press followed by a left release
    // emits nothing.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTableView::mousePressEvent(event);
}

void ChoiceGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The item view swallows the release that ends a double click; for the
    // user it is a second click all the same.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTableView::mouseDoubleClickEvent(event);
}

void ChoiceGrid::keyPressEvent(QKeyEvent *event)
{
    // The view's own Space would only select the cell, which it already is.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit tickKeyPressed(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ChoiceGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // Base first, so the view has moved its current cell before cellClicked is emitted.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Taken and cleared before comparing, so each press yields at most one click; being
    // persistent, it follows its cell if rows move meanwhile.
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QModelIndex();
    const QModelIndex released = indexAt(event->position().toPoint());
    if (released.isValid() && released == pressed)
        emit cellClicked(released);
}

TickDelegate::TickDelegate(const QString &tickedText, QObject *parent)
    : QStyledItemDelegate(parent), m_tickedText(tickedText)
{
}

void TickDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionButton box;
    box.rect = option.rect;
    box.palette = option.palette;
    box.direction = option.direction;
    box.fontMetrics = option.fontMetrics;
    // Ticked only when the display text equals tickedText exactly; any other text, empty included,
    // draws unticked.
    box.state = QStyle::State_Enabled
                | (index.data(Qt::DisplayRole).toString() == m_tickedText ? QStyle::State_On : QStyle::State_Off);
    const QWidget *widget = option.widget;
    // Falls back to the application's style when the option names no widget.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

} // namespace trasovka
