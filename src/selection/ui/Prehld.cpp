#include "selection/ui/Prehld.h"

#include "app/Error.h"
#include "app/NumberFormats.h"
#include "app/TextHelpers.h"
#include "app/ui/AppIcon.h"
#include "app/ui/MessageBoxes.h"
#include "selection/DocumentPdf.h"
#include "selection/Overview.h"
#include "selection/VehicleLoad.h"
#include "selection/ui/PlaceLocks.h"
#include "selection/ui/PlaceOrder.h"
#include "selection/ui/StopColumn.h"
#include "selection/ui/StoredPdf.h"
#include "selection/ui/VehicleChoice.h"
#include "selection/ui/VehicleFill.h"
#include "web/DistanceService.h"
#include "web/RouteDistances.h"
#include "web/TourOptimisation.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTextDocument>

#include <algorithm>

namespace trasovka {

namespace {

constexpr QSize kClientSize(456, 572);
// The row under the lists where the tour's vehicle is chosen.
constexpr int kVehicleRowHeight = 28;

QFont courier(int pixels)
{
    // Courier New where it is installed; Liberation Mono stands in for it with
    // the same metrics.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setPixelSize(pixels);
    return font;
}

QListWidget *makeList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFont(courier(16));
    list->setFrameShape(QFrame::Box);
    list->setFrameShadow(QFrame::Plain);
    list->setUniformItemSizes(true);
    list->setGeometry(geometry);
    return list;
}

// The totals' rows in the panel below the lists: four rows at 4, 22, 40
// and 59 px, more rows closer together (and in a smaller face) within the
// same height.
QLabel *makeTotal(QWidget *parent, int row, int rows, const QString &unit, const QString &text)
{
    constexpr int first = 4;
    constexpr int span = 55; // from the first row's top to the last one's
    const int top = rows > 1 ? first + row * span / (rows - 1) : first;
    const int pitch = rows > 1 ? span / (rows - 1) : 18;
    auto *label = new QLabel(text, parent);
    // Label1 to Label4 as the window has always named them; Label5 is the
    // tour's summary, so any further total is named after its unit.
    label->setObjectName(row < 4 ? QStringLiteral("Label%1").arg(row + 1) : QStringLiteral("Label") + unit);
    label->setFont(courier(std::min(16, pitch)));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(342, top, 80, std::min(18, pitch + 2));
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// A round trip through numbered stops, drawn for the narrow button beside
// "spočítat km".
QIcon orderIcon()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF stops[] = {{8, 31}, {13, 9}, {31, 8}, {32, 28}};
    QPen line(QColor(0x9c, 0x27, 0xb0), 3.5);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.drawPolygon(stops, 4);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
    painter.drawRect(QRectF(3, 26, 10, 10)); // the store
    painter.setBrush(QColor(0xc8, 0x37, 0x2d));
    for (int i = 1; i < 4; ++i)
        painter.drawEllipse(stops[i], 5.5, 5.5);
    painter.end();
    return QIcon(pixmap);
}

void fill(QListWidget *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
}

} // namespace

Tprehld::Tprehld(DbConnection &connection, Overview &overview, const DistanceService &distances, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_connection(connection), m_overview(overview), ZQuery1(connection), m_distances(distances)
{
    setObjectName(QStringLiteral("prehld"));
    setWindowTitle(QStringLiteral("Trasovka - vybráno"));
    setWindowIcon(applicationIcon());
    setFixedSize(kClientSize);

    // The lists lie over each other so that they read as three columns:
    // document (9 to 149), place and quantity. Each scrolls on its own.
    const int listHeight = kClientSize.height() - 85 - 46 - 6 - kVehicleRowHeight;
    suiListBox2 = makeList(this, "suiListBox2", QRect(9, 3, 422, listHeight));
    suiListBox3 = makeList(this, "suiListBox3", QRect(149, 3, 136, listHeight));
    suiListBox1 = makeList(this, "suiListBox1", QRect(284, 3, 158, listHeight));
    suiListBox3->viewport()->installEventFilter(this);
    m_vehicleChoice = new VehicleChoice(m_connection, m_overview, this);
    m_vehicleChoice->setGeometry(9, 3 + listHeight + 2, 433, kVehicleRowHeight - 4);

    // Moving a stop: beside the lists, and Alt+Up / Alt+Down in the place
    // list. The stops' numbers stand where the document column has room to
    // spare: its labels end well before the place column.
    m_placeOrder = new PlaceOrder(m_overview, suiListBox3, this);
    m_placeOrder->upButton()->setGeometry(443, 160, 12, 26);
    m_placeOrder->downButton()->setGeometry(443, 190, 12, 26);
    m_placeOrder->column()->setGeometry(125, 4, 24, listHeight - 2);
    connect(m_placeOrder, &PlaceOrder::moved, this, &Tprehld::showLists);

    auto *buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("Panel2"));
    buttons->setGeometry(0, kClientSize.height() - 85 - 46, kClientSize.width(), 46);
    suiButton3 = makeButton(buttons, "suiButton3", QStringLiteral("spočítat km"), QRect(32, 9, 133, 27));
    suiButton2 = makeButton(buttons, "suiButton2", QStringLiteral("náhled, tisk, uložení"), QRect(177, 9, 133, 27));
    suiButton1 = makeButton(buttons, "suiButton1", QStringLiteral("zrušit vše"), QRect(319, 9, 109, 27));
    // The three buttons keep their places; the narrow margin beside
    // "spočítat km" holds the reordering, which is about the same tour.
    optimizeButton = new QToolButton(buttons);
    optimizeButton->setObjectName(QStringLiteral("optimizeButton"));
    optimizeButton->setText(QStringLiteral("optimalizovat pořadí"));
    optimizeButton->setToolTip(
        QStringLiteral("optimalizovat pořadí: místa v pořadí nejkratší trasy sklad \u2192 místa \u2192 sklad"));
    optimizeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    optimizeButton->setIcon(orderIcon());
    optimizeButton->setIconSize(QSize(20, 20));
    optimizeButton->setGeometry(2, 9, 28, 27);

    measureAction = new QAction(QStringLiteral("spočítat km"), this);
    measureAction->setObjectName(QStringLiteral("measureAction"));
    optimizeAction = new QAction(orderIcon(), QStringLiteral("optimalizovat pořadí"), this);
    optimizeAction->setObjectName(QStringLiteral("optimizeAction"));
    // What leaves the office with the driver: the commands come from the
    // outputs that make it (addDriverAction).
    m_driverMenu = new QMenu(this);
    driverButton = new QToolButton(buttons);
    driverButton->setObjectName(QStringLiteral("driverButton"));
    driverButton->setText(QStringLiteral("…"));
    driverButton->setToolTip(QStringLiteral("Pro řidiče: trasový list, trasa jako GPX"));
    driverButton->setPopupMode(QToolButton::InstantPopup);
    driverButton->setMenu(m_driverMenu);
    driverButton->setGeometry(430, 9, 24, 27);
    undoOrderAction = new QAction(QStringLiteral("vrátit pořadí"), this);
    undoOrderAction->setObjectName(QStringLiteral("undoOrderAction"));
    undoOrderAction->setToolTip(QStringLiteral("Vrátit pořadí míst, jaké bylo před poslední optimalizací"));
    undoOrderAction->setShortcut(QKeySequence::Undo);
    undoOrderAction->setShortcutContext(Qt::WindowShortcut);
    undoOrderAction->setEnabled(false);
    addAction(undoOrderAction);
    m_locks = new PlaceLocks(m_overview, suiListBox3, this);
    m_pdf = new StoredPdf(this);
    stopAction = new QAction(QStringLiteral("zastavit výpočet"), this);
    stopAction->setObjectName(QStringLiteral("stopAction"));
    stopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    stopAction->setShortcutContext(Qt::WindowShortcut);
    stopAction->setEnabled(false);
    addAction(stopAction);

    auto *totals = new QFrame(this);
    totals->setObjectName(QStringLiteral("Panel1"));
    totals->setGeometry(0, kClientSize.height() - 85, kClientSize.width(), 85);
    // A row for each unit that has a total, Label1 and on.
    const int units = int(Overview::totalUnits().size());
    for (int row = 0; row < units; ++row)
        m_totalLabels.append(makeTotal(totals, row, units, Overview::totalUnits().at(row).unit, m_overview.totalLabel(row)));
    new VehicleFill(m_overview, m_totalLabels, totals);
    // The fill widens the totals: the summary beside them makes room, once
    // the labels show the new texts.
    connect(&m_overview, &Overview::vehicleChanged, this, &Tprehld::fitSummary, Qt::QueuedConnection);
    showTotals();
    Label5 = new QLabel(totals);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(courier(27));
    Label5->setTextFormat(Qt::PlainText);
    Label5->setWordWrap(true);
    // Below the progress bar, down to the panel's edge: room for a total and
    // what an optimisation saved.
    Label5->setGeometry(32, 30, 300, 52);
    suiProgressBar1 = new QProgressBar(totals);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    suiProgressBar1->setGeometry(32, 9, 278, 19);
    suiProgressBar1->setTextVisible(false);
    suiProgressBar1->hide();

    m_route = new RouteMeasurement(m_distances, this);
    m_route->setObjectName(QStringLiteral("routeMeasurement"));
    connect(m_route, &RouteMeasurement::started, this, [this](int maximum) {
        suiProgressBar1->setMaximum(maximum);
        suiProgressBar1->setValue(0);
        suiProgressBar1->show();
        setMeasuring(true);
    });
    connect(m_route, &RouteMeasurement::progressChanged, suiProgressBar1, &QProgressBar::setValue);
    connect(m_route, &RouteMeasurement::finished, this, [this](const QString &total, const QString &hint) {
        showRouteSummary(total, hint);
        emit tourChanged(m_overview.tourStops());
    });
    connect(m_route, &RouteMeasurement::failed, this,
            [](const QString &message) { ShowError(message, QString::fromLatin1(kCaption)); });
    connect(m_route, &RouteMeasurement::ended, this, [this] {
        suiProgressBar1->hide();
        setMeasuring(false);
    });

    m_tour = new TourOptimisation(m_distances, this);
    m_tour->setObjectName(QStringLiteral("tourOptimisation"));
    connect(m_tour, &TourOptimisation::started, this, [this](int requests) {
        suiProgressBar1->setMaximum(qMax(1, requests));
        suiProgressBar1->setValue(0);
        suiProgressBar1->show();
        setMeasuring(true);
    });
    connect(m_tour, &TourOptimisation::progressChanged, suiProgressBar1, &QProgressBar::setValue);
    connect(m_tour, &TourOptimisation::finished, this, &Tprehld::applyOrder);
    connect(m_tour, &TourOptimisation::failed, this,
            [](const QString &message) { ShowError(message, QString::fromLatin1(kCaption)); });
    connect(m_tour, &TourOptimisation::ended, this, [this] {
        suiProgressBar1->hide();
        setMeasuring(false);
    });

    connect(suiButton1, &QPushButton::clicked, this, &Tprehld::suiButton1Click);
    connect(optimizeButton, &QToolButton::clicked, this, &Tprehld::optimizeOrder);
    connect(measureAction, &QAction::triggered, this, &Tprehld::suiButton3Click);
    connect(optimizeAction, &QAction::triggered, this, &Tprehld::optimizeOrder);
    connect(undoOrderAction, &QAction::triggered, this, &Tprehld::undoOrder);
    connect(stopAction, &QAction::triggered, this, &Tprehld::stopCalculation);
    connect(suiButton2, &QPushButton::clicked, this, &Tprehld::printRequested);
    connect(suiButton3, &QPushButton::clicked, this, &Tprehld::suiButton3Click);
    connect(suiListBox2, &QListWidget::itemDoubleClicked, this, &Tprehld::suiListBox2DblClick);
    connect(&m_overview, &Overview::changed, this, &Tprehld::showTotals);
    connect(&m_overview, &Overview::vehicleChanged, this, &Tprehld::showTotals);
    connect(&m_overview, &Overview::changed, this, &Tprehld::overviewChanged);
}

Tprehld::~Tprehld() = default;

void Tprehld::setContext(const Context &context)
{
    m_context = context;
    m_context.sessionFolder = QDir(context.sessionFolder).absolutePath() + QLatin1Char('/');
    m_vehicleChoice->setUserIni(context.userIni);
}

bool Tprehld::isMeasuring() const
{
    return m_route->isRunning() || m_tour->isRunning();
}

void Tprehld::bringUp()
{
    if (isActiveWindow()) {
        show();
        raise();
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect frame = frameGeometry();
        move(screen->geometry().width() - frame.width() - 50, 50);
    }
    show();
}

void Tprehld::showTotals()
{
    for (int row = 0; row < m_totalLabels.size(); ++row) {
        QLabel *label = m_totalLabels.at(row);
        label->setText(VehicleLoad::totalCaption(m_overview, row));
        // The label grows to the left: its right edge stays under the list.
        const int right = label->geometry().right();
        const int width = qMax(80, label->fontMetrics().horizontalAdvance(label->text()) + 2);
        label->setGeometry(right - width + 1, label->y(), width, label->height());
    }
}

void Tprehld::showLists()
{
    emit headerLockChanged(!m_overview.isEmpty());
    fill(suiListBox1, m_overview.prehl());
    fill(suiListBox2, m_overview.prehldd());
    fill(suiListBox3, m_overview.prehlmisto());
    m_locks->mark();
}

void Tprehld::clearRouteSummary()
{
    Label5->clear();
    Label5->setToolTip(QString());
    emit tourChanged({});
}

void Tprehld::showRouteSummary(const QString &total, const QString &hint)
{
    Label5->setText(total);
    Label5->setToolTip(hint.isEmpty() ? QString() : Qt::convertFromPlainText(hint));
    fitSummary();
}

void Tprehld::fitSummary()
{
    // The totals beside it (wider with a vehicle's capacities) keep their room.
    int right = Label5->x() + 300;
    for (const QLabel *label : std::as_const(m_totalLabels)) {
        if (label->isHidden() || label->text().isEmpty())
            continue;
        const int textLeft = label->geometry().right() - label->fontMetrics().horizontalAdvance(label->text());
        right = std::min(right, textLeft - 8);
    }
    Label5->resize(std::max(120, right - Label5->x()), Label5->height());
    QFont font = Label5->font();
    for (int pixels = 27; pixels > 12; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const QRect room(0, 0, Label5->width(), Label5->height());
        const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, Label5->text());
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
    }
    Label5->setFont(font);
}

void Tprehld::updateUndo()
{
    undoOrderAction->setEnabled(m_overview.canRestoreOrder() && !isMeasuring());
}

void Tprehld::overviewChanged()
{
    updateUndo();
    if (m_arranging)
        return; // the new order's own summary follows
    // A total, a hint or a tour on the map of another list would mislead:
    // whatever the change (a click on the map, a move, an entry gone), a run
    // under way stops and what was measured goes.
    const bool wasMeasuring = isMeasuring();
    const bool hadSummary = !Label5->text().isEmpty();
    if (wasMeasuring) {
        m_route->cancel();
        m_tour->cancel();
    }
    clearRouteSummary();
    if (m_overview.isEmpty())
        return;
    if (wasMeasuring) {
        showRouteSummary(QStringLiteral("výpočet zrušen"),
                         QStringLiteral("Přehled se během výpočtu změnil, výpočet byl zrušen. Spočítejte km znovu."));
    } else if (hadSummary) {
        showRouteSummary(QStringLiteral("přehled změněn"),
                         QStringLiteral("Přehled se změnil: součet km a trasa na mapě už neplatí. Spočítejte km znovu."));
    }
}

std::optional<TourStop> Tprehld::tourStore()
{
    QString problem;
    const auto store = m_distances.storeEnd(&problem);
    if (!store)
        ShowError(problem, QString::fromLatin1(kCaption));
    return store;
}

void Tprehld::suiButton1Click()
{
    // A measurement of the list being cleared is of no use any more.
    m_route->cancel();
    m_tour->cancel();
    m_overview.clear(); // the route summary goes with the change
    suiListBox1->clear();
    suiListBox2->clear();
    suiListBox3->clear();
    emit headerLockChanged(false);
    emit refreshRequested();
}

void Tprehld::suiButton3Click()
{
    if (isMeasuring())
        return;
    if (const std::optional<TourStop> store = tourStore())
        m_route->start(*store, m_overview.tourStops());
}

void Tprehld::optimizeOrder()
{
    if (isMeasuring())
        return;
    // Each place once, as the order is made of places; a locked place is
    // kept at its position among them.
    TourStops places;
    QStringList names;
    QList<bool> locked;
    for (const TourStop &stop : m_overview.tourStops()) {
        if (!names.contains(stop.place)) {
            names.append(stop.place);
            places.append(stop);
            locked.append(m_overview.isLocked(stop.place));
        }
    }
    if (places.size() <= 1)
        return; // one place or none: every order is the same
    const std::optional<TourStop> store = tourStore();
    if (!store)
        return;
    m_tourPlaces = names;
    m_tourStore = *store;
    m_tour->start(*store, places, locked);
}

void Tprehld::applyOrder(const QList<int> &order, const LegDistances &legs)
{
    QStringList places;
    for (int index : order)
        places.append(m_tourPlaces.value(index));
    // The order before is measured with the very legs the new one is, so
    // what the new order saved is no artefact of other distances.
    const RouteDistances::Summary before = RouteDistances::summarise(m_tourStore, m_overview.tourStops(), legs);
    m_tourLegs = legs;
    m_arranging = true;
    const bool arranged = m_overview.arrangeOptimised(places);
    m_arranging = false;
    updateUndo();
    if (arranged) {
        clearRouteSummary();
        showLists();
    }

    // The summary of the new order comes from the distances just had: no
    // request more.
    const TourStops stops = m_overview.tourStops();
    const RouteDistances::Summary summary = RouteDistances::summarise(m_tourStore, stops, legs);
    if (!summary.ok) {
        ShowError(summary.message, QString::fromLatin1(kCaption));
        return;
    }
    showRouteSummary(RouteDistances::optimisedTotal(before.ok ? before.totalKm : 0.0, summary.totalKm), summary.hint);
    emit tourChanged(stops);
}

void Tprehld::undoOrder()
{
    if (isMeasuring() || !m_overview.canRestoreOrder())
        return;
    m_arranging = true;
    m_overview.restoreOrder();
    m_arranging = false;
    updateUndo();
    clearRouteSummary();
    showLists();
    // Any order of the same places sums up from the legs the optimisation had.
    const TourStops stops = m_overview.tourStops();
    const RouteDistances::Summary summary = RouteDistances::summarise(m_tourStore, stops, m_tourLegs);
    if (!summary.ok) {
        showRouteSummary(QStringLiteral("přehled změněn"),
                         QStringLiteral("Přehled se změnil: součet km a trasa na mapě už neplatí. Spočítejte km znovu."));
        return;
    }
    showRouteSummary(summary.total, summary.hint);
    emit tourChanged(stops);
}

void Tprehld::stopCalculation()
{
    m_route->cancel();
    m_tour->cancel();
}

void Tprehld::setMeasuring(bool measuring)
{
    // "zrušit vše" stays: it cancels the measurement.
    for (QWidget *command : {static_cast<QWidget *>(suiButton2), static_cast<QWidget *>(suiButton3),
                             static_cast<QWidget *>(optimizeButton)})
        command->setEnabled(!measuring);
    m_placeOrder->setEnabled(!measuring);
    measureAction->setEnabled(!measuring);
    optimizeAction->setEnabled(!measuring);
    stopAction->setEnabled(measuring);
    m_locks->setEnabled(!measuring);
    updateUndo();
}

void Tprehld::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Over the place list (or from the keyboard while it has the focus),
    // the lock of the place chosen comes first.
    const QWidget *under = event->reason() == QContextMenuEvent::Mouse ? childAt(event->pos()) : focusWidget();
    if (under == suiListBox3 || under == suiListBox3->viewport())
        m_locks->addTo(menu);
    menu.addAction(measureAction);
    menu.addAction(optimizeAction);
    menu.addAction(undoOrderAction);
    menu.addSeparator();
    if (!m_driverActions.isEmpty()) {
        menu.addActions(m_driverActions);
        menu.addSeparator();
    }
    menu.addAction(stopAction);
    menu.addSeparator();
    menu.addAction(m_vehicleChoice->editAction());
    menu.exec(event->globalPos());
}

void Tprehld::addDriverAction(QAction *action)
{
    m_driverActions.append(action);
    m_driverMenu->addAction(action);
}

void Tprehld::zblobu(const QString &soubor)
{
    QFile file(soubor);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(QDir::toNativeSeparators(soubor), file.errorString()));
    const QByteArray content = ZQuery1.bytes(QStringLiteral("obsah"));
    if (file.write(content) != content.size())
        throw FileError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(QDir::toNativeSeparators(soubor), file.errorString()));
}

void Tprehld::suiListBox2DblClick()
{
    // Nothing is fetched without a chosen entry, nor while the tour is measured.
    const QListWidgetItem *item = suiListBox2->currentItem();
    if (!item || !item->isSelected() || isMeasuring())
        return;
    const QString label = item->text();
    const bool orders = !m_context.orders || m_context.orders();
    const QString path = m_context.sessionFolder + QStringLiteral("dokl.pdf");

    const bool fetched = RunGuarded([&] {
        ZQuery1.close();
        ZQuery1.clear();
        ZQuery1.add(DocumentPdf::statement(label, orders, m_connection));
        ZQuery1.open();
        QFile::remove(path);
        if (!ZQuery1.isEmpty())
            zblobu(path);
        ZQuery1.close();
    });
    ZQuery1.close();
    if (!fetched)
        return;
    if (!QFile::exists(path)) {
        ShowError(QStringLiteral("Doklad PDF nebyl nalezen!"), QString::fromLatin1(kCaption));
        return;
    }
    m_pdf->show(path, label);
}

void Tprehld::closeEvent(QCloseEvent *event)
{
    // The close box only hides the window; the overview keeps its entries. A
    // measurement under way ends with it.
    m_route->cancel();
    m_tour->cancel();
    event->accept();
}

bool Tprehld::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == suiListBox3->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button chooses the entry under the pointer.
        if (suiListBox3->count() > 0) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (QListWidgetItem *item = suiListBox3->itemAt(at))
                suiListBox3->setCurrentItem(item);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace trasovka
