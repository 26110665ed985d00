/*
 * Adds one hidden progress bar for each total label, placed beside it on the panel, and keeps the
 * bars in step with the overview. refresh runs at construction and whenever the overview or its
 * vehicle changes. It asks VehicleLoad for each unit's fill and shows only the bars that get one.
 */
#include "selection/ui/VehicleFill.h"

#include "app/Units.h"
#include "selection/Overview.h"
#include "selection/VehicleLoad.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace trasovka {

namespace {

// The bar's resolution: a share of 0.5 becomes 500 steps, and 0.1234 rounds to 123.
constexpr int kSteps = 1000;
const QColor kWithin(0x2e, 0x8b, 0x57);
const QColor kOver(0xd0, 0x10, 0x10);

} // namespace

VehicleFill::VehicleFill(Overview &overview, const QList<QLabel *> &totals, QWidget *panel)
    : QObject(panel), m_overview(overview)
{
    setObjectName(QStringLiteral("vehicleFill"));
    const QList<TotalUnit> &units = Units::totals();
    // Labels and units are paired by position and the shorter list sets the count, so a bar's
    // index in m_bars is its unit's index in refresh.
    for (int row = 0; row < totals.size() && row < units.size(); ++row) {
        const QLabel *label = totals.at(row);
        auto *bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("fill") + units.at(row).unit);
        bar->setRange(0, kSteps);
        bar->setTextVisible(false);
        // In the margin right of the totals, whose right edge stays where it is.
        const int height = std::min(10, label->height() - 4);
        // The height is at most 10 px and 4 px less than the label, centred on it: a 20 px label
        // gives 10, a 12 px label gives 8 at y + 2. The width runs from 4 px past the label to 4
        // px short of the panel's right edge.
        bar->setGeometry(label->geometry().right() + 4, label->y() + (label->height() - height) / 2,
                         panel->width() - label->geometry().right() - 8, height);
        bar->hide();
        m_bars.append(bar);
    }
    connect(&m_overview, &Overview::changed, this, &VehicleFill::refresh);
    connect(&m_overview, &Overview::vehicleChanged, this, &VehicleFill::refresh);
    refresh();
}

void VehicleFill::refresh()
{
    for (int unit = 0; unit < m_bars.size(); ++unit) {
        QProgressBar *bar = m_bars.at(unit);
        const std::optional<VehicleLoad::Fill> fill = VehicleLoad::fill(m_overview, unit);
        if (!fill) {
            bar->hide();
            continue;
        }
        bar->setValue(int(std::lround(double(fill->share) * kSteps)));
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Highlight, fill->over ? kOver : kWithin);
        bar->setPalette(colours);
        // The state is also set as a dynamic property beside the colour, readable by name from the
        // bar.
        bar->setProperty("overCapacity", fill->over);
        const QString unitName = Units::totals().at(unit).unit;
        bar->setToolTip(QStringLiteral("%1: %2 z kapacity %3%4")
                            .arg(unitName, VehicleLoad::quantityText(fill->total),
                                 VehicleLoad::quantityText(fill->capacity),
                                 fill->over ? QStringLiteral(", kapacita překročena") : QString()));
        bar->show();
    }
}

} // namespace trasovka
