#include "app/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace trasovka {

namespace {

// What stays free around the point: the marker under it is about this size.
constexpr int kMargin = 16;

// Moves a span of that length into [low, high] where it fits; where it does
// not, its start goes to low.
int clampSpan(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length + 1));
}

} // namespace

void centreOnScreen(QWidget *window)
{
    if (QScreen *s = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

QPoint besidePoint(QSize frame, QPoint point, const QRect &available)
{
    const QRect keepFree(point - QPoint(kMargin, kMargin), QSize(2 * kMargin + 1, 2 * kMargin + 1));
    const int centredX = clampSpan(point.x() - frame.width() / 2, frame.width(), available.left(), available.right());
    const int centredY = clampSpan(point.y() - frame.height() / 2, frame.height(), available.top(), available.bottom());
    const QPoint candidates[] = {
        {centredX, keepFree.bottom() + 1},               // below
        {centredX, keepFree.top() - frame.height()},     // above
        {keepFree.right() + 1, centredY},                // right
        {keepFree.left() - frame.width(), centredY},     // left
    };
    for (const QPoint &corner : candidates) {
        const QRect placed(corner, frame);
        if (available.contains(placed) && !placed.intersects(keepFree))
            return corner;
    }
    QRect centred(QPoint(), frame);
    centred.moveCenter(available.center());
    return centred.topLeft();
}

void placeBeside(QWidget *window, QPoint point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    // The frame's size is known once the window system has framed the
    // window; until then the frame is taken to be the window alone.
    const QRect frame = window->frameGeometry();
    const QPoint corner = besidePoint(frame.size(), point, screen->availableGeometry());
    // move() places the frame's corner.
    window->move(corner);
}

} // namespace trasovka
