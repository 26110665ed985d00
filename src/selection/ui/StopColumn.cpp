#include "selection/ui/StopColumn.h"

#include "selection/Overview.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace trasovka {

namespace {

// The map draws the tour's numbers so (white on purple).
const QColor kStopColour(0x9c, 0x27, 0xb0);

} // namespace

StopColumn::StopColumn(const Overview &overview, QListWidget *places, QWidget *parent)
    : QWidget(parent), m_overview(overview), m_places(places)
{
    setObjectName(QStringLiteral("stopColumn"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // The list's rows, wherever they have scrolled to; the overview is read
    // when painting, so a list filled anew is all it needs to hear of.
    const auto repaint = [this] { update(); };
    connect(places->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(places->model(), &QAbstractItemModel::rowsInserted, this, repaint);
    connect(places->model(), &QAbstractItemModel::rowsRemoved, this, repaint);
    connect(places->model(), &QAbstractItemModel::modelReset, this, repaint);
    connect(&overview, &Overview::changed, this, repaint);
}

QString StopColumn::textAt(int row) const
{
    const QList<int> numbers = m_overview.stopNumbers();
    if (row < 0 || row >= numbers.size())
        return QString();
    if (row > 0 && numbers.at(row - 1) == numbers.at(row))
        return QString();
    return QString::number(numbers.at(row));
}

void StopColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<int> numbers = m_overview.stopNumbers();
    const int rows = std::min(int(numbers.size()), m_places->count());
    // The list's rows are placed in its viewport; nothing is drawn beyond it.
    const QPoint origin = mapFromGlobal(m_places->viewport()->mapToGlobal(QPoint(0, 0)));
    const QRect shown(0, origin.y(), width(), m_places->viewport()->height());
    painter.setClipRect(shown);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    for (int row = 0; row < rows; ++row) {
        const QRect item = m_places->visualItemRect(m_places->item(row));
        const QRect line(0, origin.y() + item.top(), width(), item.height());
        if (!line.intersects(shown))
            continue;
        const bool begins = row == 0 || numbers.at(row - 1) != numbers.at(row);
        if (!begins) {
            // The stop goes on: a line down from its number.
            painter.fillRect(QRectF(width() / 2.0 - 1, line.top(), 2, line.height()), kStopColour);
            continue;
        }
        const QString text = QString::number(numbers.at(row));
        const qreal badgeWidth = std::max(16, painter.fontMetrics().horizontalAdvance(text) + 6);
        const QRectF badge((width() - badgeWidth) / 2, line.top() + 2, badgeWidth, line.height() - 4);
        const bool continues = row + 1 < rows && numbers.at(row + 1) == numbers.at(row);
        if (continues)
            painter.fillRect(QRectF(width() / 2.0 - 1, badge.center().y(), 2, line.bottom() + 1 - badge.center().y()),
                             kStopColour);
        painter.setPen(Qt::white);
        painter.setBrush(kStopColour);
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

} // namespace trasovka
