#pragma once
// The main window, where the subsystems meet: the filter header, the map in
// the embedded browser and the status bar. It owns the one database
// connection and the browser, creates the subsystems' controllers and wires
// them together, and closes in an order that lets the browser go before the
// panel it lives in. The work itself is the controllers'.

#include "app/Database.h"
#include "browser/ui/BrowserWindowParent.h"
#include "browser/ui/ChromiumBrowser.h"
#include "shell/StartupPaths.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QSplitter;
class QTimer;
class QWebEngineProfile;

namespace trasovka {

class BrowserStatus;
class BrowserTools;
class PageRequests;
class DistanceService;
class DocumentCommands;
class ListPrintout;
class MapIndicators;
class MarkerSelection;
class Overview;
class TForm2;
class Tprehld;
class FilterHeader;
class FormStorage;
class Geocoding;
class MapPageController;
class StatusPanels;
class StoreLocation;
class TFhledat;
class TSimpleTextViewerFrm;
class TourOutputs;
class VarietyList;

class TRuzaZeduzovFrm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QEvent::Type UM_BROWSER_CREATED = QEvent::Type(0x8A03);
    static constexpr QEvent::Type UM_DESTROY_BROWSER_WINDOW = QEvent::Type(0x8A06);

    TRuzaZeduzovFrm(QWebEngineProfile *profile, const StartupPaths &paths = StartupPaths::defaults(),
                    QWidget *parent = nullptr);
    ~TRuzaZeduzovFrm() override;

    // The variety search dialog is created after this window and shows the
    // list the filter command builds.
    VarietyList &varietyList();
    void setVarietyDialog(TFhledat *dialog);
    // The one connection, for the windows made after this one that read the
    // enterprise database through it (the overview window's PDFs).
    DbConnection &connection() { return ZConnection1; }
    // The overview of chosen documents (prehl, prehldd, ... and the totals).
    Overview &overview() { return *m_overview; }
    // Road distances for every tour, with the header's store.
    DistanceService &distances() { return *m_distances; }
    // The choice dialog and the overview window, made after this window.
    void attachSelectionWindows(TForm2 *form2, Tprehld *prehld);
    // Started with an argument: the printout opens the report designer
    // instead of the preview.
    void setDesignerMode(bool designer);
    // The text viewer, made after this window, shows headers and navigation entries.
    void setTextViewer(TSimpleTextViewerFrm *viewer);

    // The store place as the map services get it, from the header as it is
    // now (the header cannot change while the overview has entries), so that
    // the tour is measured and drawn from the same store.
    QString sklad() const;

    void ShowStatusText(const QString &text);
    void vyberdata();
    void zobraz(bool aktual);
    void ukaz(const QString &text);

public slots:
    // Asks the window to close, as the user's close box does, from the event loop.
    void postClose();
    // The desktop session is ending or the process was asked to stop.
    void endSession();

signals:
    // A marker report handed over for the marker selection.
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
    void connectSubsystems();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);
    void FormDestroy();
    bool CreateBrowser();
    void saveStoredValues();

    void Timer1Timer();
    void Chromium1AfterCreated(int browserId);
    void Chromium1Close(int browserId, ChromiumBrowser::CloseAction *action);
    void Chromium1BeforeClose(int browserId);

    StartupPaths m_paths;

    // --- controls ---------------------------------------------------------
    QWidget *NavControlPnl;
    FilterHeader *header;
    QSplitter *Splitter1;
    QPointer<BrowserWindowParent> CEFWindowParent1;
    QWidget *DevTools;
    StatusPanels *StatusBar1;
    MapIndicators *m_indicators;
    ChromiumBrowser *Chromium1;
    QTimer *Timer1; // browser creation retry

    // --- the subsystems ---------------------------------------------------
    DbConnection ZConnection1;
    DocumentCommands *m_documents;
    Geocoding *m_geocoding;
    std::unique_ptr<StoreLocation> m_store;
    std::unique_ptr<DistanceService> m_distances;
    MapPageController *m_map;
    BrowserStatus *m_status;
    BrowserTools *m_tools;
    PageRequests *m_pageRequests;
    Overview *m_overview;
    MarkerSelection *m_selection;
    ListPrintout *m_printout;
    TourOutputs *m_tourOutputs;
    QPointer<Tprehld> m_prehld;
    std::unique_ptr<FormStorage> m_storage;

    // --- browser state ----------------------------------------------------
    bool FCanClose = false;
    bool FClosing = false;
    QString FShutdownReason;
    bool FHasShutdownReason = false;

    bool m_restored = false;
    bool m_shown = false;
    bool m_endingSession = false;
    bool m_destroyed = false;
};

} // namespace trasovka
