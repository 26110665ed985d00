#pragma once
// The desk a test of the program's windows starts from: the five windows on a
// fresh database, the loopback stand-in for the map services, the program's
// questions answered by name, and the dispatcher's steps one call each.
//
// A question (a box with more buttons than OK) is answered from the desk's
// table: the question's text, or its start, and the button. The printing
// commands' usual questions have their answers in one place
// (PrintQuestions.h, kPrintQuestions); a test changes one by name,
// answer("Uložit seznam?", MessageBox::Yes). A question the table does not
// know fails the test with its text and is answered with its escape button,
// so the command ends instead of waiting for a screen. A box that only says
// something is answered OK. Every box is recorded (prompts.texts()), and the
// report preview, shown without its own loop, is handed to the step that
// printed (or closed at once).
//
// The loopback servers are reached without a proxy through the tests'
// environment (tests/CMakeLists.txt).

#include "app/ui/MessageBoxes.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"
#include "web/stub/ServiceStub.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QWebEngineProfile;
class QWebEnginePage;

namespace trasovka {
class Overview;
class ReportPreview;
class Tprehld;
} // namespace trasovka

namespace trasovka::test {

class WindowDesk {
public:
    // The header as the windows are opened by default: orders of centre 12.
    static QByteArray ordersOfCentre12();

    // A fresh database with the schema; nothing is shown until open(). The
    // windows' browser engine profile may come later, before make().
    explicit WindowDesk(QWebEngineProfile *profile = nullptr);
    void setProfile(QWebEngineProfile *profile) { m_profile = profile; }
    ~WindowDesk();
    WindowDesk(const WindowDesk &) = delete;
    WindowDesk &operator=(const WindowDesk &) = delete;

    Prompts prompts;
    AppFixture app;

    // --- what the windows are opened with --------------------------------
    // The stand-in for the map services, started at the first call; windows
    // opened after it send the services there.
    ServiceStub &standIn();
    // Road distances from the stand-in's OSRM table service instead.
    void useOsrm() { m_osrm = true; }
    // These services in place of the stand-in's as they are (one moved where
    // nobody listens, say).
    void useServices(const ServiceSettings &services) { m_services = services; }
    // The map page and its Leaflet as the program ships them.
    void useShippedPage();
    // Writes the program's INI (the header's values under [TRuzaZeduzovFrm],
    // the stand-in's services) and shows the main window; waits until the
    // header can be used.
    void open(const QByteArray &header = ordersOfCentre12());
    // open() in its two halves, for what a test does between them: the
    // windows made (the INI written), then shown, with whether the header
    // came to be usable.
    void make(const QByteArray &header = ordersOfCentre12());
    bool show();
    // Whether the shipped page has drawn its places (at most 60 s).
    bool placesDrawn();
    // Closes the main window as the user does, browser first, and lets the
    // windows go; the database stays for what the test reads afterwards.
    bool close();

    // --- the program's windows -------------------------------------------
    ProgramWindows &windows() { return *m_windows; }
    TRuzaZeduzovFrm *main() const { return m_windows->RuzaZeduzovFrm(); }
    Tprehld *overviewWindow() const;
    Overview &overview() const;
    QWebEnginePage *page() const;

    // --- named answers -----------------------------------------------------
    // The answer to the question that is, or starts with, this text, from now
    // on (until answered otherwise).
    void answer(const QString &question, MessageBox::Button button);

    // --- the dispatcher's steps --------------------------------------------
    using Preview = std::function<void(ReportPreview &)>;
    // "aktualizovat" in the header.
    void refresh();
    // A click on the marker of each document, one document a place; the
    // overview holds them all then.
    void choosePlaces(const QStringList &ids);
    // "náhled, tisk, uložení" in the overview window, its questions answered
    // from the table; preview gets each report shown meanwhile (the list's,
    // and the route sheet's when one is printed too).
    void printList(const Preview &preview = {});
    // The same, with "Uložit seznam?" answered yes for this once.
    void saveList(const Preview &preview = {});
    // "spočítat km" in the overview window.
    void measure();
    // "trasový list…" in the overview window.
    void printRouteSheet(const Preview &preview = {});
    // "Uložit trasu jako GPX…" in the overview window, into this file.
    void saveGpx(const QString &path);

private:
    QAction *overviewAction(const char *name) const;
    // Runs a command with preview handed the reports it shows.
    void showingReports(const Preview &preview, const std::function<void()> &command);
    MessageBox::Button answerTo(const MessageBox::Request &box);

    QWebEngineProfile *m_profile;
    std::unique_ptr<ServiceStub> m_standIn;
    bool m_osrm = false;
    std::optional<ServiceSettings> m_services;
    QList<std::pair<QString, MessageBox::Button>> m_answers;
    Preview m_preview;
    std::unique_ptr<ProgramWindows> m_windows;
};

} // namespace trasovka::test
