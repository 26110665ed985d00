#pragma once
// The main window: the filter header, the map in the embedded browser and the
// status bar. It owns the one database connection with its three queries, the
// overview lists and the state of the browser, and it closes in an order that
// lets the browser go before the panel it lives in.

#include "app/Database.h"
#include "app/ServiceSettings.h"
#include "browser/ui/ChromiumBrowser.h"

#include <QByteArray>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;
class QTimer;
class QWebEngineProfile;

namespace trasovka {

class FilterHeader;
class FormStorage;
class Geocoding;
class StatusPanels;
class TFhledat;

// Where the window finds its files. The defaults are the program's own places;
// tests point them elsewhere.
struct StartupPaths {
    QString programFolder;   // map.html, google.txt, protokol_psc.txt; ends with '/'
    QString enterpriseIni;   // zemdat05.ini of the enterprise system
    QString programIni;      // the program's own INI
    QString workingFolder;   // where script.txt is read from; ends with '/'
    static StartupPaths defaults();
};

class TRuzaZeduzovFrm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QEvent::Type UM_BROWSER_CREATED = QEvent::Type(0x8A03);
    static constexpr QEvent::Type UM_DESTROY_BROWSER_WINDOW = QEvent::Type(0x8A06);

    TRuzaZeduzovFrm(QWebEngineProfile *profile, const StartupPaths &paths = StartupPaths::defaults(),
                    QWidget *parent = nullptr);
    ~TRuzaZeduzovFrm() override;

    // The variety search dialog is created after this window; it is handed in then.
    void setVarietyDialog(TFhledat *dialog) { Fhledat = dialog; }

    // --- controls ---------------------------------------------------------
    QWidget *NavControlPnl;
    FilterHeader *header;
    QPointer<BrowserWindowParent> CEFWindowParent1;
    StatusPanels *StatusBar1;
    QLabel *unlocatedIndicator;
    ChromiumBrowser *Chromium1;
    QTimer *Timer1; // browser creation retry
    QTimer *Timer2; // map page
    QTimer *Timer3; // ask the page for its marker report
    QTimer *Timer4; // hand the report to the marker selection
    TFhledat *Fhledat = nullptr;

    // --- database ---------------------------------------------------------
    DbConnection ZConnection1;
    DbQuery ZQuery1; // geocoding query
    DbQuery ZQuery2; // map query
    DbQuery ZQuery3; // variety list

    // --- browser state ----------------------------------------------------
    bool FCanClose = false;
    bool FClosing = false;
    QString FShutdownReason;
    bool FHasShutdownReason = false;
    QStringList FResponse, FRequest, FNavigation;

    // --- overview ---------------------------------------------------------
    QStringList prehl, prehlos, prehldd, prehlgps, prehlmisto;
    long double soucet = 0, soucetvj = 0, soucetl = 0, soucetkg = 0;
    QString sklad;

    // --- program-wide state -----------------------------------------------
    QByteArray pageTemplate;       // Windows-1250 bytes
    QStringList pscErrorLog;
    QString pendingSelection;
    bool pageLoaded = false;
    QString varietyCondition;
    ServiceSettings services;
    QStringList ukazCalls;         // every selection handed over, in order

    // --- commands ---------------------------------------------------------
    void ShowStatusText(const QString &text);
    void suiButton1Click();
    void suiCheckBox1Click();
    bool UdelejFiltr();
    void vyberdata();
    void zobraz(bool aktual);
    void ukaz(const QString &text);
    Geocoding *geocoding() const { return m_geocoding.get(); }
    const StartupPaths &paths() const { return m_paths; }

    // True when creating the window could not open the database.
    bool databaseFailed() const { return m_databaseFailed; }

public slots:
    // Asks the window to close, as the user's close box does, from the event loop.
    void postClose();
    // The desktop session is ending or the process was asked to stop.
    void endSession();

signals:
    void ukazRequested(const QString &text);
    // The window has closed; the program ends with it, whatever else is open.
    void closed();
    void mapPageWritten();

protected:
    void setVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);
    void FormDestroy();
    bool CreateBrowser();
    void createMapaVyber();
    void saveStoredValues();

    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Chromium1AfterCreated(int browserId);
    void Chromium1Close(int browserId, ChromiumBrowser::CloseAction *action);
    void Chromium1BeforeClose(int browserId);
    void Chromium1RenderCompMsg(int browserId, Qt::MouseButton button, const QPoint &position);
    void Chromium1ConsoleMessage(int browserId, const QString &message);
    void Chromium1TitleChange(int browserId, const QString &title);
    void Chromium1LoadingProgressChange(int browserId, double progress);
    void Chromium1LoadingStateChange(int browserId, bool isLoading);
    void Chromium1LoadEnd(int browserId, const QString &frameName, bool frameValid);
    void Chromium1LoadError(int browserId, int errorCode, const QString &errorText, const QUrl &failedUrl);
    void Chromium1StatusMessage(int browserId, const QString &value);
    void Chromium1FocusedNodeChanged(int browserId, const QString &value);
    void showUnlocated(const QString &list, int count);

    StartupPaths m_paths;
    std::unique_ptr<FormStorage> m_storage;
    std::unique_ptr<Geocoding> m_geocoding;
    bool m_restored = false;
    bool m_shown = false;
    bool m_databaseFailed = false;
    bool m_endingSession = false;
    bool m_destroyed = false;
};

} // namespace trasovka
