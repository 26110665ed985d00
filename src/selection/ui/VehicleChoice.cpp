#include "selection/ui/VehicleChoice.h"

#include "app/IniFile.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "selection/Overview.h"
#include "selection/VehicleStore.h"
#include "selection/ui/VehiclesDialog.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace trasovka {

namespace {

// Kept as FormStorage keeps the window's controls: "<control>_<property>".
const QString kSection = QStringLiteral("prehld");
const QString kKey = QStringLiteral("vehicleBox_vehicleId");

} // namespace

VehicleChoice::VehicleChoice(DbConnection &connection, Overview &overview, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_overview(overview)
{
    setObjectName(QStringLiteral("vehicleChoice"));
    auto *caption = new QLabel(QStringLiteral("&vozidlo:"), this);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("vehicleBox"));
    m_box->addItem(QStringLiteral("bez vozidla"), qint64(0));
    m_box->setToolTip(QStringLiteral("Vozidlo této trasy: součty ukazují, kolik z jeho kapacity náklad zabere."));
    caption->setBuddy(m_box);
    m_edit = new QAction(QStringLiteral("Vozidla…"), this);
    m_edit->setObjectName(QStringLiteral("vehiclesAction"));
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("vehiclesButton"));
    button->setDefaultAction(m_edit);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_box, 1);
    layout->addWidget(button);

    connect(m_box, &QComboBox::activated, this, &VehicleChoice::choose);
    connect(m_edit, &QAction::triggered, this, &VehicleChoice::editVehicles);
}

void VehicleChoice::setUserIni(const QString &path)
{
    m_userIni = path;
    if (!path.isEmpty() && !m_overview.vehicle())
        m_chosen = IniFile(path).readString(kSection, kKey, QString()).toLongLong();
}

void VehicleChoice::reload()
{
    QList<Vehicle> vehicles;
    try {
        vehicles = VehicleStore(m_connection).list();
    } catch (const Error &e) {
        // Asked for by showing the window, not by the dispatcher: the box
        // keeps what it had, and the next showing reads again.
        qWarning("Trasovka: the vehicles could not be read: %s", qPrintable(e.message()));
        return;
    }
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    m_box->addItem(QStringLiteral("bez vozidla"), qint64(0));
    std::optional<Vehicle> chosen;
    for (const Vehicle &v : std::as_const(vehicles)) {
        m_box->addItem(v.caption(), v.id);
        if (v.id == m_chosen) {
            chosen = v;
            m_box->setCurrentIndex(m_box->count() - 1);
        }
    }
    if (!chosen) {
        m_box->setCurrentIndex(0);
        m_chosen = 0;
    }
    m_overview.setVehicle(chosen);
}

void VehicleChoice::choose(int index)
{
    m_chosen = m_box->itemData(index).toLongLong();
    const QString caption = m_box->itemText(index);
    std::optional<Vehicle> chosen;
    try {
        // Read now: the values another dispatcher may have changed count.
        if (m_chosen != 0)
            chosen = VehicleStore(m_connection).find(m_chosen);
    } catch (const Error &e) {
        qWarning("Trasovka: the vehicle could not be read again: %s", qPrintable(e.message()));
        if (m_overview.vehicle() && m_overview.vehicle()->id == m_chosen)
            chosen = m_overview.vehicle();
    }
    if (m_chosen != 0 && !chosen) {
        // Gone meanwhile: the box shows what is there, the tour has no vehicle.
        reload();
        MessageBox::information(window(), QString::fromLatin1(kCaption),
                                QStringLiteral("Vozidlo „%1“ už v seznamu není: mezitím ho odebral jiný dispečer. "
                                               "Trasa je bez vozidla.")
                                    .arg(caption));
        return;
    }
    m_overview.setVehicle(chosen);
    if (m_userIni.isEmpty())
        return;
    IniFile ini(m_userIni);
    ini.setValue(kSection, kKey, QString::number(m_chosen));
    QString error;
    if (!ini.save(&error))
        qWarning("Trasovka: the vehicle chosen is not remembered in %s: %s", qPrintable(m_userIni), qPrintable(error));
}

void VehicleChoice::editVehicles()
{
    VehiclesDialog dialog(m_connection, window());
    dialog.reload(m_chosen);
    connect(&dialog, &VehiclesDialog::vehiclesChanged, this, &VehicleChoice::reload);
    ModalDialogs::exec(&dialog);
    reload();
}

void VehicleChoice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Queued: a command that shows the window (a marker's click) reads the
    // database first, so that a connection lost meanwhile is its to report,
    // not swallowed here by a read nobody asked for.
    QMetaObject::invokeMethod(this, &VehicleChoice::reload, Qt::QueuedConnection);
}

} // namespace trasovka
