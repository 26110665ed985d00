#pragma once
// The baselines of the printout benchmarks: a page drawn by bare QPainter
// calls at positions written into the benchmark, with no template, layout or
// expressions. Positions in millimetres from the page's corner; the painter
// is scaled to hundredths of one.

#include "output/Barcodes.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

class BaselinePainter {
public:
    explicit BaselinePainter(QPainter &painter) : m_painter(painter) {}

    struct Style {
        double points = 10;
        bool bold = false;
        int flags = Qt::AlignLeft | Qt::AlignVCenter;
        bool italic = false;
        bool narrow = false; // Liberation Sans Narrow instead of DejaVu Sans
    };

    void text(double x, double y, double w, double h, const QString &text, const Style &style)
    {
        if (text.isEmpty())
            return;
        m_painter.setFont(font(style));
        m_painter.drawText(QRectF((x + 0.5) * 100, y * 100, (w - 1) * 100, h * 100), style.flags, text);
    }
    void text(double x, double y, double w, double h, const QString &text, double points, bool bold = false,
              int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        this->text(x, y, w, h, text, Style{points, bold, flags});
    }
    // A table's cell whose text may not fit: clipped to its box, as a bare
    // loop would keep a long text from the next cell.
    void cell(double x, double y, double w, double h, const QString &text, const Style &style)
    {
        if (text.isEmpty())
            return;
        const QRectF box((x + 0.5) * 100, y * 100, (w - 1) * 100, h * 100);
        m_painter.setFont(font(style));
        if (m_painter.fontMetrics().horizontalAdvance(text) <= box.width()) {
            m_painter.drawText(box, style.flags, text);
            return;
        }
        m_painter.save();
        m_painter.setClipRect(box);
        m_painter.drawText(box, style.flags, text);
        m_painter.restore();
    }
    void line(double x1, double y1, double x2, double y2, double width)
    {
        QPen pen(Qt::black, width * 100);
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(QLineF(x1 * 100, y1 * 100, x2 * 100, y2 * 100));
        m_painter.setPen(Qt::black);
    }
    // A code 128 with its readable line under it.
    void barcode(double x, double y, double w, double h, const QString &value)
    {
        const double textHeight = 7 * 1.2 * 25.4 / 72;
        bars(trasovka::Barcodes::bars(QStringLiteral("code128"), value, QRectF(x, y, w, h - textHeight)));
        text(x, y + h - textHeight, w, textHeight, value, 7, false, Qt::AlignCenter);
    }
    void qr(double x, double y, double w, double h, const QString &value)
    {
        bars(trasovka::Barcodes::bars(QStringLiteral("qrcode"), value, QRectF(x, y, w, h)));
    }
    // Scaled into the box keeping its aspect, centred.
    void image(double x, double y, double w, double h, const QImage &image)
    {
        const QSizeF size = QSizeF(image.size()).scaled(w * 100, h * 100, Qt::KeepAspectRatio);
        m_painter.drawImage(QRectF(x * 100 + (w * 100 - size.width()) / 2, y * 100 + (h * 100 - size.height()) / 2,
                                   size.width(), size.height()),
                            image);
    }

private:
    void bars(const std::optional<QList<QRectF>> &modules)
    {
        if (!modules)
            return;
        for (const QRectF &bar : *modules)
            m_painter.fillRect(QRectF(bar.x() * 100, bar.y() * 100, bar.width() * 100, bar.height() * 100), Qt::black);
    }
    const QFont &font(const Style &style)
    {
        const int key = int(style.points * 10) * 8 + (style.bold ? 1 : 0) + (style.narrow ? 2 : 0) + (style.italic ? 4 : 0);
        auto it = m_fonts.find(key);
        if (it == m_fonts.end()) {
            QFont f(style.narrow ? QStringLiteral("Liberation Sans Narrow") : QStringLiteral("DejaVu Sans"));
            f.setPixelSize(int(std::lround(style.points * 25.4 / 72 * 100)));
            f.setBold(style.bold);
            f.setItalic(style.italic);
            f.setHintingPreference(QFont::PreferNoHinting);
            it = m_fonts.insert(key, f);
        }
        return *it;
    }

    QPainter &m_painter;
    QHash<int, QFont> m_fonts;
};
