// The designer's canvas: the scene at a zoom, arrow keys moving and Delete
// removing what is selected, Ctrl and the wheel zooming.

#include "output/ui/DesignerScene.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trasovka::designer {

DesignerView::DesignerView(DesignerScene *scene, QWidget *parent) : QGraphicsView(scene, parent), m_scene(scene)
{
    setObjectName(QStringLiteral("canvas"));
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The view starts with an identity transform, which would show one millimetre as one pixel;
    // this call clamps the default 1.25 and sets the matching scale.
    setZoom(m_zoom);
}

void DesignerView::setZoom(double zoom)
{
    // Zoom stays between 0.5 and 6. Ctrl and the wheel can push past either end, but each step
    // comes back here and stops at the limit.
    m_zoom = std::clamp(zoom, 0.5, 6.0);
    // A zoom of 1 shows the page at its printed size on a common screen.
    const double pixelsPerMm = m_zoom * 96.0 / 25.4;
    // At the default 1.25 this gives 1.25 × 96 / 25.4 ≈ 4.72 pixels per millimetre, so a 210 mm
    // page is about 992 pixels wide.
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
}

void DesignerView::keyPressEvent(QKeyEvent *event)
{
    const double step = event->modifiers() & Qt::ShiftModifier ? kFineNudgeMm : kNudgeMm;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // The key is accepted only when something was removed. Otherwise it goes on to the base
        // view.
        if (m_scene->removeSelected()) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // nudge() returns false when no item is selected, so the arrows then reach QGraphicsView and
    // scroll the canvas.
    if (!delta.isNull() && m_scene->nudge(delta)) {
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 in angleDelta, which multiplies or divides the zoom by 1.15. For
        // example, 1.25 becomes 1.4375 one notch up.
        setZoom(m_zoom * std::pow(1.15, event->angleDelta().y() / 120.0));
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignerView::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The grey shows outside the page, which the scene draws as its own item.
    painter->fillRect(rect, QColor(0xd8, 0xd8, 0xd8));
}

} // namespace trasovka::designer
