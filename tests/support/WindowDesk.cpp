#include "support/WindowDesk.h"

#include "app/ui/FileDialogs.h"
#include "app/ui/ModalDialogs.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "support/Parts.h"
#include "support/PrintQuestions.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QWebEnginePage>
#include <QtTest>

namespace trasovka::test {

namespace {

const QString kSaveQuestion = QStringLiteral("Uložit seznam?");

// The button that leaves a question without doing what it asks.
MessageBox::Button escapeButton(const MessageBox::Request &box)
{
    // Cancel is preferred over No, and a box with neither gets its default button.
    for (const MessageBox::Button button : {MessageBox::Cancel, MessageBox::No})
        if (box.buttons & button)
            return button;
    return box.defaultButton;
}

} // namespace

QByteArray WindowDesk::ordersOfCentre12()
{
    return "suiEdit1_Text=12\nsuiRadioButton1_Checked=True";
}

WindowDesk::WindowDesk(QWebEngineProfile *profile) : m_profile(profile)
{
    for (const PrintQuestion &question : kPrintQuestions)
        m_answers.append({QString::fromUtf8(question.text), question.answer});
    MessageBox::setHandler([this](const MessageBox::Request &box) { return answerTo(box); });
    ModalDialogs::setStandingAnswer(QStringLiteral("ReportPreview"), [this](QDialog *dialog) {
        if (m_preview)
            m_preview(*static_cast<ReportPreview *>(dialog));
        return 0;
    });
}

WindowDesk::~WindowDesk()
{
    // The windows go before the stand-in and the database they use.
    m_windows.reset();
}

ServiceStub &WindowDesk::standIn()
{
    if (!m_standIn) {
        m_standIn = std::make_unique<ServiceStub>();
        if (m_standIn->start() <= 0)
            qFatal("the stand-in for the map services did not start");
    }
    return *m_standIn;
}

void WindowDesk::useShippedPage()
{
    app.writeTemplate(readFile(TestDatabase::sourceDir() + QStringLiteral("/resources/script.txt")));
    QVERIFY(QDir().mkpath(app.path(QStringLiteral("leaflet"))));
    for (const QString &name : {QStringLiteral("leaflet.js"), QStringLiteral("leaflet.css")})
        QVERIFY(QFile::copy(leafletDir() + u'/' + name, app.path(QStringLiteral("leaflet/") + name)));
}

void WindowDesk::open(const QByteArray &header)
{
    make(header);
    QVERIFY(show());
}

void WindowDesk::make(const QByteArray &header)
{
    QByteArray ini = "[TRuzaZeduzovFrm]\n" + header + "\n";
    if (m_standIn || m_services) {
        const ServiceSettings s = m_services ? *m_services
                                  : m_osrm   ? m_standIn->osrmSettings()
                                             : m_standIn->settings();
        ini += "[Services]\nGeocodingUrl=" + s.geocodingUrl.toUtf8() + "\nDistanceMatrixUrl="
               + s.distanceMatrixUrl.toUtf8() + "\nApiKey=" + s.apiKey.toUtf8() + "\nBrowserApiKey=" + s.apiKey.toUtf8()
               + "\nDistanceProvider=" + s.distanceProvider.toUtf8() + "\n";
    }
    app.writeProgramIni(ini);
    m_windows = app.makeWindows(m_profile);
}

bool WindowDesk::show()
{
    main()->show();
    // Ready means the NavControlPnl part is enabled; this waits up to 20 s.
    return QTest::qWaitFor([this] { return part(main(), "NavControlPnl")->isEnabled(); }, 20000);
}

bool WindowDesk::placesDrawn()
{
    return QTest::qWaitFor(
        [this] {
            // page() is checked first because the browser may have no page yet. The result turns
            // true once the page defines placesDone as true, and up to a minute is allowed.
            return page() && evalJs(page(), QStringLiteral("typeof placesDone !== 'undefined' && placesDone === true")).toBool();
        },
        60000);
}

bool WindowDesk::close()
{
    // With no windows there is nothing to close and the result is true; the windows are released
    // either way.
    const bool closed = !m_windows || closeFully(*main());
    m_windows.reset();
    return closed;
}

Tprehld *WindowDesk::overviewWindow() const
{
    return m_windows->prehld();
}

Overview &WindowDesk::overview() const
{
    return main()->overview();
}

QWebEnginePage *WindowDesk::page() const
{
    return browser(main())->mainPage();
}

void WindowDesk::answer(const QString &question, MessageBox::Button button)
{
    // An answer for the same text is replaced where it stands; a new text is added at the end,
    // which is where answerTo() looks first.
    for (auto &[text, given] : m_answers) {
        if (text == question) {
            given = button;
            return;
        }
    }
    m_answers.append({question, button});
}

MessageBox::Button WindowDesk::answerTo(const MessageBox::Request &box)
{
    if (box.buttons == MessageBox::Ok)
        return MessageBox::Ok;
    // The latest answer that fits: a test's longer text before a default's start.
    for (auto it = m_answers.crbegin(); it != m_answers.crend(); ++it)
        if (box.text.startsWith(it->first))
            return it->second;
    // An unknown question fails the test but still gets an answer, the escape button, so the
    // program is not left waiting.
    QTest::qFail(qPrintable(QStringLiteral("A question the desk has no answer for: \"%1\"").arg(box.text)), __FILE__,
                 __LINE__);
    return escapeButton(box);
}

void WindowDesk::refresh()
{
    part<QPushButton>(header(main()), "suiButton1")->click();
}

void WindowDesk::choosePlaces(const QStringList &ids)
{
    for (const QString &id : ids)
        main()->ukaz(QStringLiteral("A") + id);
    // Each id is shown with an A prefix, e.g. 12 becomes A12, and the overview must then hold
    // exactly as many places as there are ids.
    QCOMPARE(overview().count(), ids.size());
}

void WindowDesk::showingReports(const Preview &preview, const std::function<void()> &command)
{
    m_preview = preview;
    command();
    // The callback is cleared after the command, so later previews pass through without being
    // seen.
    m_preview = {};
}

void WindowDesk::printList(const Preview &preview)
{
    showingReports(preview, [this] { part<QPushButton>(overviewWindow(), "suiButton2")->click(); });
}

void WindowDesk::saveList(const Preview &preview)
{
    const auto before = std::find_if(m_answers.cbegin(), m_answers.cend(),
                                     [](const auto &a) { return a.first == kSaveQuestion; });
    // The earlier answer, or No when there was none, is put back after printing, so the Yes holds
    // only for this list.
    const MessageBox::Button asBefore = before == m_answers.cend() ? MessageBox::No : before->second;
    answer(kSaveQuestion, MessageBox::Yes);
    printList(preview);
    answer(kSaveQuestion, asBefore);
}

void WindowDesk::measure()
{
    part<QPushButton>(overviewWindow(), "suiButton3")->click();
}

QAction *WindowDesk::overviewAction(const char *name) const
{
    return part<QAction>(overviewWindow(), name);
}

void WindowDesk::printRouteSheet(const Preview &preview)
{
    showingReports(preview, [this] { overviewAction("routeSheetAction")->trigger(); });
}

void WindowDesk::saveGpx(const QString &path)
{
    // The name is queued before the trigger so the file dialog seam hands path to the action.
    FileDialog::setNextFileName(path);
    overviewAction("gpxAction")->trigger();
}

} // namespace trasovka::test
