#pragma once
// The report's texts as the layout measures them and the painter draws them:
// fonts set by their pixel size in hundredths of a millimetre, unhinted, and
// one way of breaking a text into lines for both, so that what the layout
// decided fits is what is painted, on the screen, the printer and in PDF.
//
// A text that does not fit its box is cut where the box ends and marked with
// "…": a single-line text loses its end (its start when right-aligned, its
// middle when centred), a word-wrapped one keeps the lines that fit and ends
// the last of them with "…". The painter clips every text to its box besides.

#include "output/ReportTemplate.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <list>
#include <utility>

class QPainter;

namespace trasovka::ReportText {

// Painting works in hundredths of a millimetre: fine enough that fonts set by
// their (whole) pixel size in these units keep their sizes.
constexpr double kUnitsPerMm = 100;
// Text keeps this distance from the sides of its box, clear of its frame.
constexpr double kInsetMm = 0.5;

QRectF units(const QRectF &mm);

// The fonts of a report, made once each.
class Fonts {
public:
    const QFont &font(const ReportFont &font);

private:
    std::list<std::pair<ReportFont, QFont>> m_fonts;
    ReportFont m_lastKey;
    const QFont *m_last = nullptr;
};

// The text as it is printed in a box of this size (mm): itself when it fits,
// else cut and marked as above. Line breaks in the text ("\n", "\r\n") are
// kept as "\n".
QString fit(const QString &text, const QFont &font, const QSizeF &boxMm, Qt::Alignment alignment, bool wordWrap);

// Draws a text fitted by fit() into its box (in the painter's units, i.e.
// hundredths of a millimetre), clipped to the box.
void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
          bool wordWrap);

} // namespace trasovka::ReportText
