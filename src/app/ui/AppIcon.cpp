/*
 * Paints the program's emblem at any pixel size, placing every shape at a fraction of that size,
 * and gathers several sizes into one icon that is built on first use.
 */
#include "app/ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace trasovka {

namespace {
// Accent of the program's green window style.
const QColor kGreen(0x4f, 0x8a, 0x2b);
} // namespace

QPixmap applicationLogo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    // Field with furrows.
    QPainterPath field;
    field.moveTo(0.05 * s, 0.95 * s);
    field.lineTo(0.30 * s, 0.62 * s);
    field.lineTo(0.70 * s, 0.62 * s);
    field.lineTo(0.95 * s, 0.95 * s);
    field.closeSubpath();
    p.fillPath(field, QColor(0x9c, 0xc7, 0x5a));
    // Line widths grow with the size but never fall below one pixel, so small icons keep their
    // furrows.
    p.setPen(QPen(QColor(0x5d, 0x8a, 0x2a), qMax<qreal>(1.0, s / 60)));
    for (int i = 1; i < 6; ++i) {
        // Five furrows fan out from the field's top edge to its wider bottom edge; at size 60 the
        // first runs from x 22 down to x 12.
        const qreal x = 0.30 * s + i * 0.4 * s / 6;
        const qreal xb = 0.05 * s + i * 0.9 * s / 6;
        p.drawLine(QPointF(x, 0.62 * s), QPointF(xb, 0.95 * s));
    }

    // Pin.
    const QPointF tip(0.5 * s, 0.80 * s);
    const QPointF centre(0.5 * s, 0.34 * s);
    const qreal r = 0.24 * s;
    QPainterPath pin;
    pin.moveTo(tip);
    // The arc runs from -30 to 210 degrees around the eye, and the lines to and from the tip close
    // it into a pin.
    pin.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -30, 240);
    pin.closeSubpath();
    p.setPen(QPen(QColor(0x2e, 0x5a, 0x17), qMax<qreal>(1.0, s / 45)));
    p.setBrush(kGreen);
    p.drawPath(pin);

    // A seed in the pin's eye.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 0.13 * s, 0.13 * s);
    p.setBrush(QColor(0xc8, 0x9b, 0x3c));
    // Saved and restored so that the rotation tilts only the seed.
    p.save();
    p.translate(centre);
    p.rotate(-30);
    p.drawEllipse(QPointF(0, 0), 0.055 * s, 0.095 * s);
    p.restore();
    return pixmap;
}

QIcon applicationIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            made.addPixmap(applicationLogo(size));
        return made;
    }();
    return icon;
}

} // namespace trasovka
