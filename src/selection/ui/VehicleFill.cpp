#include "selection/ui/VehicleFill.h"

#include "app/Units.h"
#include "selection/Overview.h"
#include "selection/VehicleLoad.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace trasovka {

namespace {

constexpr int kSteps = 1000;
const QColor kWithin(0x2e, 0x8b, 0x57);
const QColor kOver(0xd0, 0x10, 0x10);

} // namespace

VehicleFill::VehicleFill(Overview &overview, const QList<QLabel *> &totals, QWidget *panel)
    : QObject(panel), m_overview(overview)
{
    setObjectName(QStringLiteral("vehicleFill"));
    const QList<TotalUnit> &units = Units::totals();
    for (int row = 0; row < totals.size() && row < units.size(); ++row) {
        const QLabel *label = totals.at(row);
        auto *bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("fill") + units.at(row).unit);
        bar->setRange(0, kSteps);
        bar->setTextVisible(false);
        // In the margin right of the totals, whose right edge stays where it is.
        const int height = std::min(10, label->height() - 4);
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
    const std::optional<Vehicle> &vehicle = m_overview.vehicle();
    for (int unit = 0; unit < m_bars.size(); ++unit) {
        QProgressBar *bar = m_bars.at(unit);
        const std::optional<long double> capacity = vehicle ? vehicle->capacity(unit) : std::nullopt;
        if (!capacity) {
            bar->hide();
            continue;
        }
        const long double total = m_overview.total(unit);
        const bool over = VehicleLoad::isOver(total, *capacity);
        const long double share = *capacity > 0 ? total / *capacity : (total > 0 ? 1 : 0);
        bar->setValue(int(std::clamp<long double>(share * kSteps, 0, kSteps)));
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Highlight, over ? kOver : kWithin);
        bar->setPalette(colours);
        bar->setProperty("overCapacity", over);
        const QString unitName = Units::totals().at(unit).unit;
        bar->setToolTip(QStringLiteral("%1: %2 z kapacity %3%4")
                            .arg(unitName, VehicleLoad::quantityText(total), VehicleLoad::quantityText(*capacity),
                                 over ? QStringLiteral(", kapacita překročena") : QString()));
        bar->show();
    }
}

} // namespace trasovka
