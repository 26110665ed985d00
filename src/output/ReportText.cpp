#include "output/ReportText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace trasovka::ReportText {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;
// Measured widths differ in their last bits between the ways of measuring.
constexpr double kSlack = 0.5; // units
const QChar kEllipsis(0x2026);

// The lines of a text are broken at "\n", as the text layout breaks them at
// its own line separator; a "\r\n" or a lone "\r" is one break too.
QString normalised(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    return plain;
}

QString forLayout(const QString &normal)
{
    QString text = normal;
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// The width of the box the text is set in: its own less the inset on either
// side, unless the box is too narrow for one.
double innerWidth(double width)
{
    const double inset = kInsetMm * kUnitsPerMm;
    return width > 2 * inset ? width - 2 * inset : width;
}

// Breaks the text into lines one under another from y = 0, the same way for
// measuring and for painting.
void breakLines(QTextLayout &layout, double width, Qt::Alignment alignment, bool wordWrap)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    const double leading = std::max(0.0, QFontMetricsF(layout.font()).leading());
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    layout.endLayout();
}

Qt::TextElideMode elideMode(Qt::Alignment alignment)
{
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
        return Qt::ElideLeft;
    case Qt::AlignHCenter:
        return Qt::ElideMiddle;
    default:
        return Qt::ElideRight;
    }
}

QString withoutLineEnd(QString line)
{
    while (line.endsWith(u'\n') || line.endsWith(QChar::LineSeparator))
        line.chop(1);
    return line;
}

// One line well narrower than the width: nothing to break, cut or measure
// further.
bool isShortLine(const QString &text, const QFontMetricsF &metrics, double width)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar::LineSeparator)
        && metrics.horizontalAdvance(text) < width - kUnitsPerMm;
}

} // namespace

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

const QFont &Fonts::font(const ReportFont &f)
{
    if (m_last && m_lastKey == f)
        return *m_last;
    for (const auto &[key, font] : m_fonts)
        if (key == f) {
            m_lastKey = f;
            m_last = &font;
            return font;
        }
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(std::lround(f.pointSize * kMmPerPoint * kUnitsPerMm))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Unhinted glyphs keep the same widths on the screen, the printer and in PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_fonts.emplace_back(f, font);
    m_lastKey = f;
    m_last = &m_fonts.back().second;
    return *m_last;
}

QString fit(const QString &text, const QFont &font, const QSizeF &boxMm, Qt::Alignment alignment, bool wordWrap)
{
    if (text.isEmpty())
        return text;
    const double width = innerWidth(boxMm.width() * kUnitsPerMm);
    // Most cells hold one line well narrower than their box: that needs no
    // breaking into lines (the first line always shows).
    if (isShortLine(text, QFontMetricsF(font), width))
        return text;
    const QString normal = normalised(text);
    const double height = boxMm.height() * kUnitsPerMm;
    QTextLayout layout(forLayout(normal), font);
    breakLines(layout, width, alignment, wordWrap);
    const int count = layout.lineCount();
    if (count == 0)
        return text;

    // The lines whose foot is inside the box; the first one always, even in a
    // box too low for it (the painter's clip cuts it).
    int shown = 1;
    while (shown < count) {
        const QTextLine line = layout.lineAt(shown);
        if (line.y() + line.height() > height + kSlack)
            break;
        ++shown;
    }
    const bool dropped = shown < count;
    bool tooWide = false;
    for (int i = 0; i < shown; ++i)
        tooWide = tooWide || layout.lineAt(i).naturalTextWidth() > width + kSlack;
    if (!dropped && !tooWide)
        return normal == text ? text : normal;

    const QFontMetricsF metrics(font);
    const auto lineText = [&](int i) {
        const qsizetype start = layout.lineAt(i).textStart();
        const qsizetype end = i + 1 < count ? layout.lineAt(i + 1).textStart() : normal.size();
        return normal.mid(start, end - start);
    };
    QString printed;
    for (int i = 0; i < shown; ++i) {
        const QString line = lineText(i);
        const QString content = withoutLineEnd(line);
        const bool last = i == shown - 1;
        if (last && dropped) {
            // The text goes on below the box: "…" says so at the end of what
            // shows. A line broken only for want of room is filled up to the
            // box's edge with what follows, as far as the next line break.
            QString kept = content;
            const qsizetype next = layout.lineAt(shown).textStart();
            if (next > 0 && normal.at(next - 1) != u'\n') {
                const qsizetype lineEnd = normal.indexOf(u'\n', next);
                kept = normal.mid(layout.lineAt(i).textStart(),
                                  (lineEnd < 0 ? normal.size() : lineEnd) - layout.lineAt(i).textStart());
            }
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            QString shownPart = metrics.elidedText(kept, Qt::ElideRight, std::max(0.0, width - kSlack));
            if (!shownPart.endsWith(kEllipsis))
                shownPart = metrics.elidedText(kept + kEllipsis, Qt::ElideRight, std::max(0.0, width - kSlack));
            printed += shownPart;
        } else if (layout.lineAt(i).naturalTextWidth() > width + kSlack) {
            printed += metrics.elidedText(content, elideMode(alignment), std::max(0.0, width - kSlack));
            printed += line.mid(content.size()); // its line break
        } else {
            printed += line;
        }
    }
    return printed;
}

void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
          bool wordWrap)
{
    if (text.isEmpty() || box.isEmpty())
        return;
    const double width = innerWidth(box.width());
    // A short line inside its box is drawn as it stands, without a clip
    // (which every PDF page would carry for each text otherwise).
    if (const QFontMetricsF metrics(font); metrics.height() <= box.height() && isShortLine(text, metrics, width)) {
        painter.setFont(font);
        const QRectF inner(box.left() + (box.width() - width) / 2, box.top(), width, box.height());
        painter.drawText(inner, int(alignment) | Qt::TextSingleLine, text);
        return;
    }
    QTextLayout layout(forLayout(normalised(text)), font);
    breakLines(layout, width, alignment, wordWrap);
    if (layout.lineCount() == 0)
        return;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const double height = last.y() + last.height();
    double top = box.top();
    if (alignment & Qt::AlignBottom)
        top = box.bottom() - height;
    else if (alignment & Qt::AlignVCenter)
        top = box.top() + (box.height() - height) / 2;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, QPointF(box.left() + (box.width() - width) / 2, top));
    painter.restore();
}

} // namespace trasovka::ReportText
