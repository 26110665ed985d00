#include "shell/RuzaZeduzovFrm.h"

#include "app/DatabaseSession.h"
#include "app/Error.h"
#include "app/Settings.h"
#include "app/TextHelpers.h"
#include "app/TourStop.h"
#include "app/UserFiles.h"
#include "app/Version.h"
#include "app/ui/AppIcon.h"
#include "app/ui/FormStorage.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ProgramEnd.h"
#include "app/ui/StatusPanels.h"
#include "browser/ui/BrowserTools.h"
#include "browser/ui/PageRequests.h"
#include "browser/ui/SimpleTextViewerFrm.h"
#include "data/ui/DocumentCommands.h"
#include "data/ui/FilterHeader.h"
#include "data/ui/RadioGroup.h"
#include "map/MapPage.h"
#include "map/ui/BrowserStatus.h"
#include "map/ui/ManualPlacement.h"
#include "map/ui/MapIndicators.h"
#include "map/ui/MapPageController.h"
#include "output/ui/ListPrintout.h"
#include "output/ui/TourOutputs.h"
#include "selection/Overview.h"
#include "selection/ui/Form2.h"
#include "selection/ui/MarkerSelection.h"
#include "selection/ui/Prehld.h"
#include "shell/AboutBox.h"
#include "shell/OverviewContexts.h"
#include "shell/ProgramTables.h"
#include "web/DistanceService.h"
#include "web/Geocoding.h"
#include "web/StoreLocation.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTextDocument>

#include <cstdio>

namespace trasovka {

namespace {

// The window is laid out for screens from 1024 × 700 up.
constexpr QSize kMinimumSize(1024, 700);
constexpr QSize kPreferredSize(1200, 1000);

} // namespace

TRuzaZeduzovFrm::TRuzaZeduzovFrm(QWebEngineProfile *profile, const StartupPaths &paths, QWidget *parent)
    : QMainWindow(parent), m_paths(paths.withSlashes())
{
    setObjectName(QStringLiteral("RuzaZeduzovFrm"));
    Chromium1 = new ChromiumBrowser(profile, this);
    buildControls();
    FormCreate();
}

TRuzaZeduzovFrm::~TRuzaZeduzovFrm()
{
    FormDestroy();
}

void TRuzaZeduzovFrm::buildControls()
{
    setWindowTitle(QStringLiteral("Trasovka"));
    setWindowIcon(applicationIcon());
    setMinimumSize(kMinimumSize);
    QSize size = kPreferredSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size()).expandedTo(kMinimumSize);
        resize(size);
        move(available.center() - rect().center());
    } else {
        resize(size);
    }

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    NavControlPnl = new QWidget(central);
    NavControlPnl->setObjectName(QStringLiteral("NavControlPnl"));
    auto *navLayout = new QVBoxLayout(NavControlPnl);
    navLayout->setContentsMargins(0, 0, 0, 0);
    header = new FilterHeader(NavControlPnl);
    navLayout->addWidget(header);
    NavControlPnl->setFixedHeight(FilterHeader::kHeight);
    // The header cannot be used before the browser exists.
    NavControlPnl->setEnabled(false);
    layout->addWidget(NavControlPnl);

    // The page, and at its right the developer tools when they are open.
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    CEFWindowParent1 = new BrowserWindowParent(Splitter1);
    DevTools = new QWidget(Splitter1);
    DevTools->setObjectName(QStringLiteral("DevTools"));
    auto *devToolsLayout = new QVBoxLayout(DevTools);
    devToolsLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1->addWidget(CEFWindowParent1);
    Splitter1->addWidget(DevTools);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    layout->addWidget(Splitter1, 1);
    setCentralWidget(central);

    StatusBar1 = new StatusPanels({100, 500, 100, 100, 50}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_indicators = new MapIndicators(StatusBar1);
    StatusBar1->addPermanentWidget(m_indicators);
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TRuzaZeduzovFrm::Timer1Timer);

    connect(Chromium1, &ChromiumBrowser::AfterCreated, this, &TRuzaZeduzovFrm::Chromium1AfterCreated);
    connect(Chromium1, &ChromiumBrowser::Close, this, &TRuzaZeduzovFrm::Chromium1Close);
    connect(Chromium1, &ChromiumBrowser::BeforeClose, this, &TRuzaZeduzovFrm::Chromium1BeforeClose);

    // The window's placement and the header's values are each user's own:
    // read from the program's INI until the user has stored them.
    m_storage = std::make_unique<FormStorage>(this, m_paths.programIni, QStringLiteral("TRuzaZeduzovFrm"));
    m_storage->setUserIni(m_paths.userIni());
    m_storage->setStoredValues(FilterHeader::storedValues());

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            // The session may not end before the browser has closed: refuse
            // once and close in order.
            if (manager.allowsInteraction())
                manager.cancel();
            endSession();
        });
    }
}

// The controllers, and who hears what from whom.
void TRuzaZeduzovFrm::connectSubsystems()
{
    const ServiceSettings services = readServiceSettings(m_paths.programIni);
    const QString replyFile = m_paths.sessionFolder + QStringLiteral("google.txt");

    m_documents = new DocumentCommands(ZConnection1, header, this);
    m_geocoding = new Geocoding(ZConnection1, services, this);
    m_geocoding->setObjectName(QStringLiteral("geocoding"));
    m_geocoding->setReplyFile(replyFile);
    m_geocoding->setLogFile(m_paths.dataFolder + QStringLiteral("protokol_psc.txt"));
    m_store = std::make_unique<StoreLocation>(ZConnection1, services);
    m_store->setReplyFile(replyFile);
    // Every tour is measured and ordered through the one distance service.
    m_distances = std::make_unique<DistanceService>(services, &ZConnection1);
    m_distances->setReplyFile(replyFile);
    m_distances->setStoreSource(headerStore(header, m_store.get()));
    m_map = new MapPageController(ZConnection1, Chromium1, this);
    // The page is this run's own; Leaflet and the countries drawn without
    // tiles, which ship beside the program, are linked in beside it.
    for (const QString &folder : {QStringLiteral("leaflet"), QStringLiteral("topojson-client"), QStringLiteral("world-atlas")})
        UserFiles::linkInto(m_paths.sessionFolder, folder, m_paths.programFolder + folder);
    m_map->setPageFile(m_paths.sessionFolder + QStringLiteral("map.html"));
    m_map->setStoreLocation(m_store.get());
    m_map->setOptionsSource([this] {
        MapPage::Options options;
        options.mapTypeIndex = header->mapTypeIndex();
        options.showStore = header->storeShown();
        options.storeText = header->storeText();
        return options;
    });
    m_status = new BrowserStatus(Chromium1, this, this);
    m_overview = new Overview(this);
    m_overview->setObjectName(QStringLiteral("overview"));
    m_selection = new MarkerSelection(ZConnection1, *m_overview, this);
    m_printout = new ListPrintout(ZConnection1, *m_overview, this);
    m_tourOutputs = new TourOutputs(ZConnection1, *m_overview, *m_distances, this);
    m_selection->setPageScript(
        [this](const QString &script) { Chromium1->ExecuteJavaScript(script, Chromium1->currentUrl(), 0); });
    m_map->setChosenSource([this] { return m_overview->prehlos(); });
    // Places chosen stay on the map whatever the variety filter.
    m_documents->setChosenSource([this] { return m_overview->prehlos(); });

    // The refresh chain: rebuild, locate what has no coordinates, draw.
    connect(m_documents, &DocumentCommands::rebuildStarting, m_geocoding, &Geocoding::cancel);
    connect(m_documents, &DocumentCommands::rebuildStarting, m_map, &MapPageController::cancel);
    connect(m_documents, &DocumentCommands::rebuildStarting, header, &FilterHeader::hideProgress);
    connect(m_documents, &DocumentCommands::rebuildStarting, m_indicators, [this] { m_indicators->showServiceAnswering(true); });
    connect(m_documents, &DocumentCommands::placesToLocate, m_geocoding, &Geocoding::start);
    connect(m_documents, &DocumentCommands::mapDue, m_map, &MapPageController::schedule);
    connect(m_geocoding, &Geocoding::started, header, &FilterHeader::showProgress);
    connect(m_geocoding, &Geocoding::progressChanged, header, &FilterHeader::setProgress);
    connect(m_geocoding, &Geocoding::ended, header, &FilterHeader::hideProgress);
    connect(m_geocoding, &Geocoding::started, m_indicators, [this] { m_indicators->showServiceAnswering(true); });
    connect(m_geocoding, &Geocoding::finished, m_map, &MapPageController::schedule);
    // Without the service the map shows the places located so far.
    connect(m_geocoding, &Geocoding::stopped, m_indicators, [this] { m_indicators->showServiceAnswering(false); });
    connect(m_geocoding, &Geocoding::stopped, m_map, &MapPageController::schedule);
    connect(m_geocoding, &Geocoding::failed, this,
            [](const QString &message) { ShowError(message, QString::fromLatin1(kCaption)); });
    connect(m_geocoding, &Geocoding::statusText, this, &TRuzaZeduzovFrm::ShowStatusText);

    connect(header, &FilterHeader::aboutClicked, this, [this] { showAboutBox(this); });

    // The map page and what it reports.
    connect(m_map, &MapPageController::pageWritten, this, &TRuzaZeduzovFrm::mapPageWritten);
    connect(m_map, &MapPageController::unlocatedChanged, m_indicators, &MapIndicators::showUnlocated);
    connect(m_map, &MapPageController::unlocatedChanged, header, &FilterHeader::setUnlocated);
    connect(m_map, &MapPageController::selectionReported, this, &TRuzaZeduzovFrm::ukaz);
    // Places by hand: the list from the status bar, clicks and Ctrl-drags on the map.
    new ManualPlacement(ZConnection1, m_map, m_indicators, this);

    // The browser's own tools and what its pages ask for.
    BrowserTools::Widgets tools;
    tools.window = this;
    tools.header = NavControlPnl;
    tools.statusBar = StatusBar1;
    tools.splitter = Splitter1;
    tools.devTools = DevTools;
    m_tools = new BrowserTools(Chromium1, tools, this);
    m_pageRequests = new PageRequests(Chromium1, this, this);
    connect(m_pageRequests, &PageRequests::statusText, this, &TRuzaZeduzovFrm::ShowStatusText);
    connect(m_pageRequests, &PageRequests::panelText, StatusBar1, &StatusPanels::setPanelText);

    connect(m_documents, &DocumentCommands::panelText, StatusBar1, &StatusPanels::setPanelText);
    connect(m_map, &MapPageController::panelText, StatusBar1, &StatusPanels::setPanelText);
    connect(m_status, &BrowserStatus::panelText, StatusBar1, &StatusPanels::setPanelText);
}

// --- start-up ---------------------------------------------------------------

void TRuzaZeduzovFrm::FormCreate()
{
    connectSubsystems();

    m_map->setTemplate(MapPage::defaultTemplate(readServiceSettings(m_paths.programIni).browserApiKey));
    RunGuarded([this] { m_map->setTemplate(MapPage::readTemplate(m_paths.programFolder + QStringLiteral("script.txt"))); });

    setWindowState(windowState() | Qt::WindowMaximized);

    // Whenever the connection opens (now, later when the server was down at
    // start, or after a lost connection), the session is set up and the
    // program's tables made.
    ZConnection1.setParams(readEnterpriseSettings(m_paths.enterpriseIni));
    ZConnection1.setSessionSetup(DatabaseSession::setup(programTables()));
    RunGuarded([this] { ZConnection1.connect(); });

    FCanClose = false;
    FClosing = false;
    // Linux desktops ask running programs before a session ends instead of
    // showing a registered reason; the reason is kept for the log only.
    FShutdownReason = QStringLiteral("RuzaZeduzov closing...");
    FHasShutdownReason = false;

    Chromium1->MultiBrowserMode = true;
    // The start page ships beside the program; a bare file:///titul.html would
    // mean the root of the file system here, where nobody installs anything.
    const QString start = m_paths.programFolder + QStringLiteral("titul.html");
    Chromium1->DefaultUrl = QUrl::fromLocalFile(start).toString();
}

void TRuzaZeduzovFrm::setVisible(bool visible)
{
    // The stored values are in place before the window's own show handler
    // runs, as if the user had set them.
    if (visible && !m_restored) {
        m_restored = true;
        m_storage->restore();
    }
    QMainWindow::setVisible(visible);
}

void TRuzaZeduzovFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown && !FClosing) {
        m_shown = true;
        FormShow();
    }
}

void TRuzaZeduzovFrm::FormShow()
{
    QCoreApplication::processEvents();
    if (FClosing)
        return;
    ShowStatusText(QStringLiteral("Aktivace mapy, strpení..."));

    // A database that could not be reached at creation has been reported then;
    // the refresh command tries again.
    if (ZConnection1.isConnected())
        RunGuarded([this] { vyberdata(); });

    if (FClosing)
        return;
    if (!CreateBrowser())
        Timer1->start();
}

bool TRuzaZeduzovFrm::CreateBrowser()
{
    if (!CEFWindowParent1)
        return false;
    return Chromium1->CreateBrowser(CEFWindowParent1);
}

void TRuzaZeduzovFrm::Timer1Timer()
{
    Timer1->stop();
    if (FClosing)
        return;
    if (!CreateBrowser() && !Chromium1->Initialized())
        Timer1->start();
}

void TRuzaZeduzovFrm::Chromium1AfterCreated(int browserId)
{
    if (Chromium1->IsSameBrowser(browserId)) {
        QCoreApplication::postEvent(this, new QEvent(UM_BROWSER_CREATED));
    } else if (QWidget *host = Chromium1->hostWindowOf(browserId)) {
        host->setWindowIcon(windowIcon());
    }
}

bool TRuzaZeduzovFrm::event(QEvent *event)
{
    if (event->type() == UM_BROWSER_CREATED) {
        if (CEFWindowParent1)
            CEFWindowParent1->UpdateSize();
        NavControlPnl->setEnabled(true);
        return true;
    }
    if (event->type() == UM_DESTROY_BROWSER_WINDOW) {
        // Clear the field first so that nothing reaches the panel while it goes;
        // the panel itself goes once no page is inside one of its dialogs.
        BrowserWindowParent *panel = CEFWindowParent1;
        CEFWindowParent1 = nullptr;
        Chromium1->releaseHost(panel);
        return true;
    }
    return QMainWindow::event(event);
}

// --- closing ----------------------------------------------------------------

void TRuzaZeduzovFrm::postClose()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TRuzaZeduzovFrm::endSession()
{
    m_endingSession = true;
    // Whatever box or dialog is open (at start-up, in a refresh, the choice
    // dialog, the preview) is closed as cancelled, and no other opens.
    ProgramEnd::begin();
    postClose();
}

void TRuzaZeduzovFrm::closeEvent(QCloseEvent *event)
{
    bool CanClose = false;
    FormCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    saveStoredValues();
    event->accept();
    emit closed();
}

void TRuzaZeduzovFrm::FormCloseQuery(bool &CanClose)
{
    CanClose = FCanClose;
    if (FClosing)
        return;
    FClosing = true;
    Timer1->stop();
    m_map->setClosing();
    m_status->setClosing();
    m_tools->setClosing();
    m_geocoding->cancel();
    hide();
    Chromium1->CloseAllBrowsers();
    if (Chromium1->browserCount() == 0) {
        // No browser was ever made (or start-up stopped before): nothing will
        // report back, so the window may close at once.
        FCanClose = true;
        postClose();
    }
}

void TRuzaZeduzovFrm::Chromium1Close(int browserId, ChromiumBrowser::CloseAction *action)
{
    if (browserId != 0 && browserId == Chromium1->BrowserId() && CEFWindowParent1) {
        QCoreApplication::postEvent(this, new QEvent(UM_DESTROY_BROWSER_WINDOW));
        *action = ChromiumBrowser::CloseAction::cbaDelay;
    }
}

void TRuzaZeduzovFrm::Chromium1BeforeClose(int)
{
    if (Chromium1->BrowserId() == 0 && FClosing) {
        FCanClose = true;
        postClose();
    }
}

void TRuzaZeduzovFrm::saveStoredValues()
{
    if (m_storage->saveAttempted())
        return;
    QString error;
    if (!m_storage->save(&error)) {
        const QString text = QStringLiteral("Nastavení okna nelze uložit do souboru %1: %2")
                                 .arg(QDir::toNativeSeparators(m_paths.programIni), error);
        // Nobody is there to answer a box when the session ends or the process
        // was told to stop.
        if (m_endingSession)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        else
            ShowError(text, QString::fromLatin1(kCaption));
    }
}

void TRuzaZeduzovFrm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    saveStoredValues();
}

// --- forwards to the subsystems -----------------------------------------------

VarietyList &TRuzaZeduzovFrm::varietyList()
{
    return m_documents->varietyList();
}

void TRuzaZeduzovFrm::setVarietyDialog(TFhledat *dialog)
{
    m_documents->setVarietyDialog(dialog);
}

QString TRuzaZeduzovFrm::sklad() const
{
    return storePlace(header->storeText());
}

void TRuzaZeduzovFrm::ShowStatusText(const QString &text)
{
    m_status->ShowStatusText(text);
}

void TRuzaZeduzovFrm::vyberdata()
{
    m_documents->vyberdata();
}

void TRuzaZeduzovFrm::zobraz(bool aktual)
{
    m_map->zobraz(aktual);
}

void TRuzaZeduzovFrm::ukaz(const QString &text)
{
    emit ukazRequested(text);
    m_selection->ukaz(text);
}

void TRuzaZeduzovFrm::attachSelectionWindows(TForm2 *form2, Tprehld *prehld)
{
    m_prehld = prehld;
    m_selection->setWindows(form2, prehld);
    if (!prehld)
        return;
    OverviewContexts contexts = makeOverviewContexts(header, m_map, m_paths);
    prehld->setContext(contexts.overview);
    connect(prehld, &Tprehld::headerLockChanged, header, &FilterHeader::setLockedByOverview);
    connect(prehld, &Tprehld::refreshRequested, m_documents, &DocumentCommands::suiButton1Click);
    connect(prehld, &Tprehld::tourChanged, m_map, &MapPageController::drawTour);

    contexts.printout.routeSheet = [this] { m_tourOutputs->routeSheetAfterList(); };
    m_printout->setContext(contexts.printout);
    m_printout->setWindow(prehld);
    connect(prehld, &Tprehld::printRequested, m_printout, &ListPrintout::suiButton2Click);
    // A saved list leaves the overview as "zrušit vše" does.
    connect(m_printout, &ListPrintout::listSaved, prehld, &Tprehld::suiButton1Click);

    m_tourOutputs->setContext(contexts.tour);
    for (QAction *command : m_tourOutputs->commandsFor(prehld))
        prehld->addDriverAction(command);
}

void TRuzaZeduzovFrm::setDesignerMode(bool designer)
{
    m_printout->setDesignerMode(designer);
    m_tourOutputs->setDesignerMode(designer);
}

void TRuzaZeduzovFrm::setTextViewer(TSimpleTextViewerFrm *viewer)
{
    m_tools->setTextViewer(viewer);
}

} // namespace trasovka
