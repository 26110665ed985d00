/*
 * The main window builds the filter header, the embedded browser and the status bar, and restores
 * the stored header values before it is first shown. On the first show it creates the selection
 * table, builds the document set through DocumentSetBuilder and starts the browser, retrying
 * through a timer until the browser is made. Geocoding locates the places from ZQuery1. Its end
 * starts Timer2, which writes map.html from ZQuery2 and loads or reloads it in the browser. A left
 * click on the map starts Timer3, which asks the page for its report; the report comes back as a
 * console message, and Timer4 passes the latest one on through ukazRequested. Closing takes two
 * steps: the first close request hides the window and closes the browsers, and the window closes
 * only when FCanClose is set, once the main browser is gone or none was ever made.
 */
#include "app/ui/RuzaZeduzovFrm.h"

#include "app/Settings.h"
#include "app/TextHelpers.h"
#include "app/ui/FormStorage.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/StatusPanels.h"
#include "data/VarietyFilter.h"
#include "data/ui/Fhledat.h"
#include "data/ui/FilterHeader.h"
#include "data/ui/RadioGroup.h"
#include "map/MapPage.h"
#include "map/PageEvents.h"
#include "web/Geocoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>

namespace trasovka {

namespace {

// Creates a timer owned by parent, named so it can be found by object name. The interval is in
// milliseconds.
QTimer *makeTimer(QObject *parent, const char *name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    // Each timer acts once per start: its handler disables it first.
    timer->setSingleShot(true);
    return timer;
}

// Appends '/' only when it is missing: "a/b" becomes "a/b/", "a/b/" stays as it is, and an empty
// folder becomes "/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Each entry gives a key in the INI section, the object name of a header control and the property
// kind to store. The list is built on the first call and kept for the rest of the run.
const QList<FormStorage::StoredValue> &storedHeaderValues()
{
    using K = FormStorage::Kind;
    static const QList<FormStorage::StoredValue> values = {
        {QStringLiteral("suiEdit1_Text"), QStringLiteral("suiEdit1"), K::Text},
        {QStringLiteral("suiEdit2_Text"), QStringLiteral("suiEdit2"), K::Text},
        {QStringLiteral("suiCheckBox1_Checked"), QStringLiteral("suiCheckBox1"), K::Checked},
        {QStringLiteral("suiCheckBox2_Checked"), QStringLiteral("suiCheckBox2"), K::Checked},
        {QStringLiteral("suiCheckBox3_Checked"), QStringLiteral("suiCheckBox3"), K::Checked},
        {QStringLiteral("suiCheckBox4_Checked"), QStringLiteral("suiCheckBox4"), K::Checked},
        {QStringLiteral("suiCheckBox5_Checked"), QStringLiteral("suiCheckBox5"), K::Checked},
        {QStringLiteral("suiRadioButton1_Checked"), QStringLiteral("suiRadioButton1"), K::Checked},
        {QStringLiteral("suiRadioButton2_Checked"), QStringLiteral("suiRadioButton2"), K::Checked},
        {QStringLiteral("RadioGroup1_ItemIndex"), QStringLiteral("RadioGroup1"), K::ItemIndex},
    };
    return values;
}

} // namespace

// The working folder is the process's current directory at the time of the call, with its slash
// added. The other paths come from the settings helpers as they are.
StartupPaths StartupPaths::defaults()
{
    StartupPaths p;
    p.programFolder = ProgramFolder();
    p.enterpriseIni = enterpriseSettingsPath();
    p.programIni = programIniPath();
    p.workingFolder = withSlash(QDir::currentPath());
    return p;
}

// ZConnection1 is declared before the three queries, so it exists when they are constructed. The
// browser is made before buildControls because buildControls connects its signals. FormCreate runs
// last because it uses the header, the browser and the paths.
TRuzaZeduzovFrm::TRuzaZeduzovFrm(QWebEngineProfile *profile, const StartupPaths &paths, QWidget *parent)
    : QMainWindow(parent), ZQuery1(ZConnection1), ZQuery2(ZConnection1), ZQuery3(ZConnection1), m_paths(paths)
{
    // Paths handed in from outside may lack the slash, and every file name below is appended
    // directly to these folders.
    m_paths.programFolder = withSlash(m_paths.programFolder);
    m_paths.workingFolder = withSlash(m_paths.workingFolder);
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
    setMinimumSize(1200, 1000);
    resize(1200, 1000);
    // Centres the window on the free area of the primary screen; without a screen the position is
    // left as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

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

    CEFWindowParent1 = new BrowserWindowParent(central);
    layout->addWidget(CEFWindowParent1, 1);
    setCentralWidget(central);

    // There are five panels with these widths. The code below uses panel 0 for loading, 1 for
    // status text, 2 and 3 for the click position (3 also for the wait text) and 4 for the page's
    // report.
    StatusBar1 = new StatusPanels({100, 500, 100, 100, 50}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    unlocatedIndicator = new QLabel(StatusBar1);
    unlocatedIndicator->setObjectName(QStringLiteral("unlocatedIndicator"));
    unlocatedIndicator->setTextFormat(Qt::PlainText);
    unlocatedIndicator->hide();
    StatusBar1->addPermanentWidget(unlocatedIndicator);
    setStatusBar(StatusBar1);

    // Timer3 waits one second after a click; the other three wait 300 ms.
    Timer1 = makeTimer(this, "Timer1", 300);
    Timer2 = makeTimer(this, "Timer2", 300);
    Timer3 = makeTimer(this, "Timer3", 1000);
    Timer4 = makeTimer(this, "Timer4", 300);
    connect(Timer1, &QTimer::timeout, this, &TRuzaZeduzovFrm::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TRuzaZeduzovFrm::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TRuzaZeduzovFrm::Timer3Timer);
    connect(Timer4, &QTimer::timeout, this, &TRuzaZeduzovFrm::Timer4Timer);

    connect(header->suiButton1, &QPushButton::clicked, this, &TRuzaZeduzovFrm::suiButton1Click);
    connect(header->suiCheckBox1, &QCheckBox::toggled, this, &TRuzaZeduzovFrm::suiCheckBox1Click);

    connect(Chromium1, &ChromiumBrowser::AfterCreated, this, &TRuzaZeduzovFrm::Chromium1AfterCreated);
    connect(Chromium1, &ChromiumBrowser::Close, this, &TRuzaZeduzovFrm::Chromium1Close);
    connect(Chromium1, &ChromiumBrowser::BeforeClose, this, &TRuzaZeduzovFrm::Chromium1BeforeClose);
    connect(Chromium1, &ChromiumBrowser::RenderMousePress, this, &TRuzaZeduzovFrm::Chromium1RenderCompMsg);
    connect(Chromium1, &ChromiumBrowser::ConsoleMessage, this, &TRuzaZeduzovFrm::Chromium1ConsoleMessage);
    connect(Chromium1, &ChromiumBrowser::TitleChange, this, &TRuzaZeduzovFrm::Chromium1TitleChange);
    connect(Chromium1, &ChromiumBrowser::LoadingProgressChange, this,
            &TRuzaZeduzovFrm::Chromium1LoadingProgressChange);
    connect(Chromium1, &ChromiumBrowser::LoadingStateChange, this, &TRuzaZeduzovFrm::Chromium1LoadingStateChange);
    connect(Chromium1, &ChromiumBrowser::LoadEnd, this, &TRuzaZeduzovFrm::Chromium1LoadEnd);
    connect(Chromium1, &ChromiumBrowser::LoadError, this, &TRuzaZeduzovFrm::Chromium1LoadError);
    connect(Chromium1, &ChromiumBrowser::StatusMessage, this, &TRuzaZeduzovFrm::Chromium1StatusMessage);
    connect(Chromium1, &ChromiumBrowser::FocusedNodeChanged, this, &TRuzaZeduzovFrm::Chromium1FocusedNodeChanged);

    // The header values are stored in the program's INI under the class name. They are restored in
    // setVisible and saved once, from closeEvent or FormDestroy, whichever comes first.
    m_storage = std::make_unique<FormStorage>(this, m_paths.programIni, QStringLiteral("TRuzaZeduzovFrm"));
    m_storage->setStoredValues(storedHeaderValues());

    // The cast fails when the application is not a GUI application, and then nothing here reacts
    // to a session end.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            // The session may not end before the browser has closed: refuse
            // once and close in order.
            if (manager.allowsInteraction())
                manager.cancel();
            // endSession only queues a close, so the ordered close starts from the event loop
            // after this handler has returned.
            endSession();
        });
    }
}

// --- start-up ---------------------------------------------------------------

void TRuzaZeduzovFrm::FormCreate()
{
    pendingSelection.clear();
    pageLoaded = false;
    pscErrorLog.clear();

    // The built-in template is set first. If the read of script.txt inside RunGuarded does not
    // complete, the assignment never happens and the default stays in place.
    services = readServiceSettings(m_paths.programIni);
    pageTemplate = MapPage::defaultTemplate(services.apiKey);
    RunGuarded([this] { pageTemplate = MapPage::readTemplate(m_paths.workingFolder + QStringLiteral("script.txt")); });

    setWindowState(windowState() | Qt::WindowMaximized);

    // The first statement sets the client character set to cp1250, the set the table below is
    // created with. If it fails, m_databaseFailed makes FormShow skip all database work.
    ZConnection1.setParams(readEnterpriseSettings(m_paths.enterpriseIni));
    m_databaseFailed = !RunGuarded([this] {
        ZQuery1.clear();
        ZQuery1.add(QStringLiteral("set names cp1250"));
        ZQuery1.execSql();
    });

    // FCanClose is set only when the main browser is gone or none exists; FClosing is set by the
    // first close request.
    FCanClose = false;
    FClosing = false;
    FResponse.clear();
    FRequest.clear();
    FNavigation.clear();
    // Linux desktops ask running programs before a session ends instead of
    // showing a registered reason; the reason is kept for the log only.
    FShutdownReason = QStringLiteral("RuzaZeduzov closing...");
    FHasShutdownReason = false;

    Chromium1->MultiBrowserMode = true;
    // The start page ships beside the program; a bare file:///titul.html would
    // mean the root of the file system here, where nobody installs anything.
    const QString start = m_paths.programFolder + QStringLiteral("titul.html");
    // The start page is given as a file URL built from the program folder, so it points into the
    // folder the program runs from.
    Chromium1->DefaultUrl = QUrl::fromLocalFile(start).toString();

    // Geocoding is given the connection, the error log list and the service settings; its reply
    // file and log file sit in the program folder.
    m_geocoding = std::make_unique<Geocoding>(ZConnection1, pscErrorLog, services);
    m_geocoding->setReplyFile(m_paths.programFolder + QStringLiteral("google.txt"));
    m_geocoding->setLogFile(m_paths.programFolder + QStringLiteral("protokol_psc.txt"));
    // Each located row moves the progress bar, which vyberdata has sized to the row count.
    connect(m_geocoding.get(), &Geocoding::progressChanged, this,
            [this](int row) { header->suiProgressBar1->setValue(row); });
    // When locating ends, the bar is hidden and Timer2 writes the map page 300 ms later.
    connect(m_geocoding.get(), &Geocoding::finished, this, [this] {
        header->suiProgressBar1->hide();
        Timer2->start();
    });
    connect(m_geocoding.get(), &Geocoding::failed, this,
            [](const QString &message) { ShowError(message, QString::fromLatin1(kCaption)); });
    connect(m_geocoding.get(), &Geocoding::statusText, this, &TRuzaZeduzovFrm::ShowStatusText);
}

void TRuzaZeduzovFrm::setVisible(bool visible)
{
    // The stored values are in place before the window's own show handler
    // runs, as if the user had set them.
    if (visible && !m_restored) {
        // m_restored limits the restore to the first show; later hide and show cycles keep what
        // the user has changed since.
        m_restored = true;
        m_storage->restore();
    }
    QMainWindow::setVisible(visible);
}

void TRuzaZeduzovFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show, and not at all when a close began before it.
    if (!m_shown && !FClosing) {
        m_shown = true;
        FormShow();
    }
}

void TRuzaZeduzovFrm::FormShow()
{
    // The overview lists and totals start empty on every first show.
    prehl.clear();
    prehlos.clear();
    prehldd.clear();
    prehlgps.clear();
    prehlmisto.clear();
    soucet = soucetvj = soucetl = soucetkg = 0;

    sklad.clear();
    const QString store = header->suiEdit2->text();
    // A blank or all-space field leaves sklad empty; otherwise the folded name gets ",Cesko"
    // appended.
    if (!store.trimmed().isEmpty())
        sklad = FoldDiacritics(store) + QStringLiteral(",Cesko");

    // Lets the window paint before the database work. A close requested meanwhile sets FClosing,
    // and then nothing further starts.
    QCoreApplication::processEvents();
    if (FClosing)
        return;
    ShowStatusText(QStringLiteral("Aktivace mapy, strpení..."));

    // Without a database nothing is selected, but the browser is still created. vyberdata runs
    // only when the table step succeeded.
    if (!m_databaseFailed) {
        if (RunGuarded([this] { createMapaVyber(); }))
            RunGuarded([this] { vyberdata(); });
    }

    if (FClosing)
        return;
    // If the browser cannot be made yet, Timer1 retries every 300 ms.
    if (!CreateBrowser())
        Timer1->start();
}

// ZQuery1 is closed and cleared first because the statement text replaces whatever query it held.
// "if not exists" leaves an existing table and its rows as they are.
void TRuzaZeduzovFrm::createMapaVyber()
{
    ZQuery1.close();
    ZQuery1.clear();
    ZQuery1.add(QStringLiteral("CREATE TABLE if not exists `mapa_vyber` ("));
    ZQuery1.add(QStringLiteral("  `id` int(6) NOT NULL AUTO_INCREMENT,"));
    ZQuery1.add(QStringLiteral("  `identrad` char(10) DEFAULT NULL,"));
    ZQuery1.add(QStringLiteral("  `typ` varchar(3) DEFAULT NULL,"));
    ZQuery1.add(QStringLiteral("  `cislodokla` char(10) DEFAULT NULL,"));
    // Saving a list writes the entry stamp and the barcode too; a table made
    // here must take them.
    ZQuery1.add(QStringLiteral("  `vlozil` char(19) DEFAULT NULL,"));
    ZQuery1.add(QStringLiteral("  `carkod` varchar(20) DEFAULT NULL,"));
    ZQuery1.add(QStringLiteral("  PRIMARY KEY (`id`),"));
    ZQuery1.add(QStringLiteral("  KEY `identrad` (`identrad`)"));
    ZQuery1.add(QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"));
    ZQuery1.execSql();
}

// Returns false when the panel is already gone (it is deleted during closing) or when the browser
// reports that it could not be created.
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
    // Keeps retrying only while the browser has been neither created nor initialized; a close
    // stops the retries.
    if (!CreateBrowser() && !Chromium1->Initialized())
        Timer1->start();
}

void TRuzaZeduzovFrm::Chromium1AfterCreated(int browserId)
{
    // For the main browser the rest is posted, so it runs from the event loop after creation has
    // completed. For any other browser only its host window gets the program icon.
    if (Chromium1->IsSameBrowser(browserId)) {
        QCoreApplication::postEvent(this, new QEvent(UM_BROWSER_CREATED));
    } else if (QWidget *host = Chromium1->hostWindowOf(browserId)) {
        host->setWindowIcon(QApplication::windowIcon());
    }
}

bool TRuzaZeduzovFrm::event(QEvent *event)
{
    if (event->type() == UM_BROWSER_CREATED) {
        // The panel may already be gone. The header becomes usable only at this point.
        if (CEFWindowParent1)
            CEFWindowParent1->UpdateSize();
        NavControlPnl->setEnabled(true);
        return true;
    }
    if (event->type() == UM_DESTROY_BROWSER_WINDOW) {
        // Clear the field first so that nothing reaches the panel while it goes.
        BrowserWindowParent *panel = CEFWindowParent1;
        CEFWindowParent1 = nullptr;
        delete panel;
        return true;
    }
    return QMainWindow::event(event);
}

// --- closing ----------------------------------------------------------------

void TRuzaZeduzovFrm::postClose()
{
    // The close is queued so that it runs after the current handler returns, not inside a browser
    // callback or the session handler.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TRuzaZeduzovFrm::endSession()
{
    // Marks that nobody can answer a box, so a failed save goes to stderr instead.
    m_endingSession = true;
    postClose();
}

void TRuzaZeduzovFrm::closeEvent(QCloseEvent *event)
{
    // The first close only starts the browser shutdown and is ignored. The window really closes on
    // a later close, queued once FCanClose is set, and stored values are saved before closed() is
    // emitted.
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
    // Each call reports the current permission. Only the first call starts the shutdown; later
    // calls just report.
    CanClose = FCanClose;
    if (FClosing)
        return;
    FClosing = true;
    Timer1->stop();
    Timer3->stop();
    Timer4->stop();
    if (m_geocoding)
        m_geocoding->cancel();
    // The window is hidden at once, so it disappears while the browsers are still closing.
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
    // Only the main browser, with its panel still present, delays its close. The panel is then
    // deleted from the event loop through UM_DESTROY_BROWSER_WINDOW, and any other browser closes
    // with the default action.
    if (browserId != 0 && browserId == Chromium1->BrowserId() && CEFWindowParent1) {
        QCoreApplication::postEvent(this, new QEvent(UM_DESTROY_BROWSER_WINDOW));
        *action = ChromiumBrowser::CloseAction::cbaDelay;
    }
}

void TRuzaZeduzovFrm::Chromium1BeforeClose(int)
{
    // A BrowserId of 0 means the main browser is gone. Only during a close does that allow the
    // window to close.
    if (Chromium1->BrowserId() == 0 && FClosing) {
        FCanClose = true;
        postClose();
    }
}

void TRuzaZeduzovFrm::saveStoredValues()
{
    // closeEvent and FormDestroy both call this. Once the storage reports that a save was
    // attempted, the second call returns at once, even if that save failed.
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
    // The destructor may run after closeEvent has already saved, so the guard keeps this to one
    // pass.
    if (m_destroyed)
        return;
    m_destroyed = true;
    saveStoredValues();
    FResponse.clear();
    FRequest.clear();
    FNavigation.clear();
}

// --- header commands --------------------------------------------------------

void TRuzaZeduzovFrm::suiButton1Click()
{
    // Panel 3 shows the wait text while vyberdata runs; processEvents lets the text paint before
    // the work starts and after it is cleared.
    StatusBar1->setPanelText(3, QStringLiteral("STRPENÍ - GENERACE"));
    QCoreApplication::processEvents();
    RunGuarded([this] { vyberdata(); });
    StatusBar1->setPanelText(3, QString());
    QCoreApplication::processEvents();
}

void TRuzaZeduzovFrm::vyberdata()
{
    QCoreApplication::processEvents();
    // A run still locating the previous set must not touch the new one, and a
    // page still due from it would show the old places.
    m_geocoding->cancel();
    Timer2->stop();

    // The header filter, together with the chosen variety condition, decides the set; ZQuery1 then
    // holds the rows to locate.
    DocumentSetBuilder builder(ZConnection1);
    builder.build(header->filter(varietyCondition), ZQuery1, ZQuery2);

    // When there are rows, the bar spans them all, starts at the current record and shows progress
    // until finished starts Timer2. When there are none, Timer2 writes the map straight away.
    if (ZQuery1.recordCount() > 0) {
        header->suiProgressBar1->setMaximum(ZQuery1.recordCount());
        header->suiProgressBar1->setValue(ZQuery1.recNo());
        header->suiProgressBar1->show();
        pscErrorLog.clear();
        m_geocoding->start(ZQuery1);
    } else {
        Timer2->start();
    }
}

bool TRuzaZeduzovFrm::UdelejFiltr()
{
    // The centres field must be filled. When it is, ZQuery3 receives the variety list for the
    // filter, and the result of buildList is returned.
    if (header->suiEdit1->text().isEmpty()) {
        ShowError(QStringLiteral("Nejsou vyplněná střediska!"), QString::fromLatin1(kCaption));
        return false;
    }
    return VarietyFilter::buildList(header->filter(varietyCondition), ZQuery3);
}

void TRuzaZeduzovFrm::suiCheckBox1Click()
{
    // Unchecking drops the condition and empties the memo; ZQuery3 is closed in both branches.
    if (!header->suiCheckBox1->isChecked()) {
        ZQuery3.close();
        varietyCondition.clear();
        header->suiMemo1->clear();
        return;
    }

    ZQuery3.close();
    // The list is filled before the dialog opens. The returned flag is ignored; the state of
    // ZQuery3 decides below.
    RunGuarded([this] { UdelejFiltr(); });
    QString display;
    bool taken = false;
    if (Fhledat) {
        Fhledat->Tag = 1;
        taken = Fhledat->exec() == QDialog::Accepted;
    }
    // A pick from an empty list (no centres, or none of their lines) is no
    // pick: the filter stays off so that the next refresh is not broken.
    if (taken && ZQuery3.isOpen() && !ZQuery3.isEmpty() && !ZQuery3.eof()) {
        RunGuarded([&] {
            const auto condition = VarietyFilter::conditionFor(ZQuery3.text(QStringLiteral("druh")),
                                                               ZQuery3.text(QStringLiteral("odruda")),
                                                               ZQuery3.text(QStringLiteral("gener")), ZConnection1);
            // conditionFor returns no value when the species and variety have no numeric code. In
            // that case the filter is cleared and the user is told why.
            if (condition) {
                varietyCondition = *condition;
                display = ZQuery3.text(QStringLiteral("nodruda"));
            } else {
                varietyCondition.clear();
                ShowError(QStringLiteral("Odrůdu \"%1\" nelze použít jako filtr: druh a odrůda nemají číselný kód.")
                              .arg(ZQuery3.text(QStringLiteral("nodruda"))),
                          QString::fromLatin1(kCaption));
            }
        });
    } else {
        varietyCondition.clear();
    }
    ZQuery3.close();
    // Every path that left no condition also unchecks the box. That emits toggled again, which
    // re-enters suiCheckBox1Click through its clearing branch before the memo is set to the empty
    // text.
    if (varietyCondition.isEmpty()) {
        display.clear();
        header->suiCheckBox1->setChecked(false);
    }
    header->suiMemo1->setPlainText(display);
}

// --- map page ---------------------------------------------------------------

void TRuzaZeduzovFrm::Timer2Timer()
{
    Timer2->stop();
    // The parameter of zobraz is not used, so passing true changes nothing.
    RunGuarded([this] { zobraz(true); });
}

void TRuzaZeduzovFrm::zobraz(bool)
{
    // The map type, the store switch and the store text are taken from the header at the moment
    // the page is written.
    MapPage::Options options;
    options.mapTypeIndex = header->RadioGroup1->itemIndex();
    options.showStore = header->suiCheckBox4->isChecked();
    options.storeText = header->suiEdit2->text();

    ZQuery2.open();
    const MapPage::Result page = MapPage::generate(pageTemplate, options, ZQuery2);
    // Label1 is updated only when some places are missing, so it keeps the last non-empty list.
    if (page.unlocatedCount > 0)
        header->Label1->setText(page.unlocated);
    ZQuery2.close();
    showUnlocated(page.unlocated, page.unlocatedCount);

    MapPage::writeFile(m_paths.programFolder + QStringLiteral("map.html"), page.page);
    // ZQuery1 stays open while geocoding is still reading from it.
    if (!m_geocoding->isRunning())
        ZQuery1.close();
    emit mapPageWritten();
    QCoreApplication::processEvents();

    // The first page is loaded by URL and later ones by reload, since the file name is always
    // map.html.
    if (pageLoaded) {
        Chromium1->Reload();
    } else {
        Chromium1->LoadURL(QUrl::fromLocalFile(m_paths.programFolder + QStringLiteral("map.html")));
        pageLoaded = true;
    }
}

void TRuzaZeduzovFrm::showUnlocated(const QString &list, int count)
{
    if (count <= 0) {
        unlocatedIndicator->hide();
        unlocatedIndicator->clear();
        return;
    }
    // The list is separated by '|'. For example, "A||B" with count 2 shows 2 and a tooltip of A
    // and B on separate lines, with the empty part dropped. The number shown is count, not the
    // number of parts.
    QStringList places = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    unlocatedIndicator->setText(QStringLiteral("Nenalezená místa: %1").arg(count));
    unlocatedIndicator->setToolTip(QStringLiteral("Místa bez souřadnic (nejsou na mapě):\n") + places.join(QLatin1Char('\n')));
    unlocatedIndicator->show();
}

// --- page events ------------------------------------------------------------

void TRuzaZeduzovFrm::ShowStatusText(const QString &text)
{
    // Panel 1 stays as it is once a close has begun.
    if (!FClosing)
        StatusBar1->setPanelText(1, text);
}

void TRuzaZeduzovFrm::Chromium1RenderCompMsg(int browserId, Qt::MouseButton button, const QPoint &position)
{
    if (FClosing || button != Qt::LeftButton || !Chromium1->IsSameBrowser(browserId))
        return;
    // The coordinates come from the browser's press event, as whole numbers.
    StatusBar1->setPanelText(2, QStringLiteral("x : ") + QString::number(position.x()));
    StatusBar1->setPanelText(3, QStringLiteral("y : ") + QString::number(position.y()));
    // A press while the page is about to be asked changes nothing: the page is
    // asked one second after the first press (starting an active QTimer would
    // put the question off again).
    if (!Timer3->isActive())
        Timer3->start();
}

void TRuzaZeduzovFrm::Timer3Timer()
{
    Timer3->stop();
    // The report script runs in the current page, and its answer comes back as a console message.
    Chromium1->ExecuteJavaScript(pageevents::reportScript(), Chromium1->currentUrl(), 0);
}

void TRuzaZeduzovFrm::Chromium1ConsoleMessage(int, const QString &message)
{
    // Only messages that parse as a report count; every other console line is ignored.
    const auto selection = pageevents::acceptConsoleReport(message);
    if (!selection)
        return;
    StatusBar1->setPanelText(4, message);
    // A later report within the delay only replaces the pending text; the
    // hand-over stays due 300 ms after the first one.
    if (!Timer4->isActive())
        Timer4->start();
    // Only the latest report is kept; Timer4 hands it over.
    pendingSelection = *selection;
}

void TRuzaZeduzovFrm::Timer4Timer()
{
    Timer4->stop();
    ukaz(pendingSelection);
}

void TRuzaZeduzovFrm::ukaz(const QString &text)
{
    // Every selection is recorded in order in ukazCalls before it is passed on through
    // ukazRequested.
    ukazCalls.append(text);
    emit ukazRequested(text);
}

void TRuzaZeduzovFrm::Chromium1TitleChange(int browserId, const QString &title)
{
    // Only the main browser's title sets the window caption.
    if (Chromium1->IsSameBrowser(browserId))
        setWindowTitle(pageevents::captionFor(title));
}

void TRuzaZeduzovFrm::Chromium1LoadingProgressChange(int, double progress)
{
    // Progress from any browser is shown in panel 0.
    StatusBar1->setPanelText(0, pageevents::loadingProgressText(progress));
}

void TRuzaZeduzovFrm::Chromium1LoadingStateChange(int browserId, bool isLoading)
{
    if (FClosing || !Chromium1->IsSameBrowser(browserId))
        return;
    StatusBar1->setPanelText(0, isLoading ? QStringLiteral("Načítání...") : QStringLiteral("Hotovo"));
}

void TRuzaZeduzovFrm::Chromium1LoadEnd(int browserId, const QString &frameName, bool frameValid)
{
    if (FClosing || !frameValid)
        return;
    // For another browser, its host window is brought forward and focused, unless that host lies
    // in this window.
    if (Chromium1->IsSameBrowser(browserId)) {
        StatusBar1->setPanelText(1, pageevents::loadEndText(frameName));
    } else if (QWidget *host = Chromium1->hostWindowOf(browserId)) {
        QWidget *owner = host->window();
        if (owner != this) {
            owner->activateWindow();
            host->setFocus();
        }
    }
}

void TRuzaZeduzovFrm::Chromium1LoadError(int browserId, int errorCode, const QString &errorText, const QUrl &failedUrl)
{
    // Aborted navigations show nothing. Other failures replace the page with an error page under
    // the failed URL, so a reload tries that URL again.
    if (pageevents::isAbortedNavigation(errorCode))
        return;
    if (QWebEnginePage *page = Chromium1->pageOf(browserId))
        page->setHtml(pageevents::loadErrorPage(failedUrl, errorText, errorCode), failedUrl);
}

void TRuzaZeduzovFrm::Chromium1StatusMessage(int browserId, const QString &value)
{
    if (Chromium1->IsSameBrowser(browserId))
        ShowStatusText(value);
}

void TRuzaZeduzovFrm::Chromium1FocusedNodeChanged(int, const QString &value)
{
    // Nothing to show for a field without a value (or a password field, whose
    // value never leaves the page).
    if (value.isEmpty())
        return;
    // The box is modeless and deleted when closed, so it does not block the page. Plain text keeps
    // any markup in the value from being rendered.
    auto *box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kCaption), value, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->show();
    if (const QScreen *screen = box->screen())
        box->move(screen->availableGeometry().center() - box->rect().center());
}

} // namespace trasovka
