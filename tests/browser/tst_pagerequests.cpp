// What pages ask of the main window, on the real engine against loopback
// servers: downloads with their progress, the page's file and folder
// choosers, certificate errors, client certificates and camera/microphone.

#include "app/ui/BrowserEngine.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "browser/MediaAccess.h"
#include "browser/ui/DirectorySelectorFrm.h"
#include "browser/ui/PageRequests.h"
#include "browser/ui/SelectCertForm.h"
#include "support/AppFixture.h"
#include "support/PageServer.h"
#include "support/Prompts.h"
#include "support/TestPki.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QWebEngineClientCertificateStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Four inputs, each 60px high, are stacked as blocks on a body with no margin, so every centre
// lies at a fixed spot. "one" carries an accept list, "many" takes several files, "dir" is a
// folder chooser, and "fresh" is a plain chooser used for the cancel case.
const char kChooserPage[] =
    "<html><body style=\"margin:0\">"
    "<input type=\"file\" id=\"one\" accept=\".pdf,image/png\" style=\"display:block;width:300px;height:60px\">"
    "<input type=\"file\" id=\"many\" multiple style=\"display:block;width:300px;height:60px\">"
    "<input type=\"file\" id=\"dir\" webkitdirectory style=\"display:block;width:300px;height:60px\">"
    "<input type=\"file\" id=\"fresh\" style=\"display:block;width:300px;height:60px\">"
    "</body></html>";

// An unreadable or missing file reads as an empty array, so a size comparison against it fails
// rather than throwing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On failure QVERIFY only returns from this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Standard error (the engine's log) into a file for a while.
class CapturedLog {
public:
    // Stderr is flushed first so earlier buffered output goes to the old target. A duplicate of fd
    // 2 is kept in m_saved, then fd 2 is pointed at the truncated file. The file's own descriptor
    // is closed because fd 2 now holds it.
    explicit CapturedLog(const QString &path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Puts stderr back if restore was not already called.
    ~CapturedLog() { restore(); }
    // Flushes before reading so lines still in stdio's buffer reach the file. The file can be read
    // while capturing goes on.
    QString text()
    {
        std::fflush(stderr);
        return QString::fromUtf8(readAll(m_path));
    }
    // Can be called more than once: after the first call m_saved is -1, so later calls, including
    // the destructor's, do nothing.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    QString m_path;
    // -1 means there is no saved descriptor to put back.
    int m_saved = -1;
};

} // namespace

// The engine, PKI and loopback server live for the whole case. Every test slot gets a new
// AppFixture from init, and cleanup closes and drops the window made from it.
class TestPageRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void downloadShowsProgressAndLandsWhereChosen_data();
    void downloadShowsProgressAndLandsWhereChosen();
    void cancelledDownloadWritesNothing();
    void fileChoosersOfThePage();
    void certificateErrorIsLoggedAndRefused();
    void clientCertificateChoice();
    void mediaAccessIsAskedInBitOrder();
    void otherPermissionsAreRefusedWithoutAQuestion();

private:
    bool showWindow();
    bool load(const QUrl &url);
    // Valid only after showWindow has created m_window.
    ChromiumBrowser *chromium() { return browser(m_window.get()); }
    // The view's focus proxy is the widget that takes the page's mouse events, so clicks are sent
    // there.
    QWidget *renderWidget() { return chromium()->mainView()->focusProxy(); }
    // Looked up by object name on each call, so it always finds the child of the current window.
    PageRequests *requests() { return m_window->findChild<PageRequests *>(QStringLiteral("pageRequests")); }
    void clickElement(const QString &id);

    // The engine is created first and reset last, since every window is made from its profile.
    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<TestPki> m_pki;
    std::unique_ptr<PageServer> m_server;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TRuzaZeduzovFrm> m_window;
};

// The pages are registered once here and served to every test. The HTTPS servers in single tests
// are built from m_pki.
void TestPageRequests::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
    m_pki = std::make_unique<TestPki>();
    QVERIFY2(m_pki->isValid(), qPrintable(m_pki->error()));
    m_server = std::make_unique<PageServer>();
    QVERIFY(m_server->isRunning());
    m_server->addPage(QStringLiteral("/choosers.html"), kChooserPage);
    m_server->addPage(QStringLiteral("/media.html"), "<html><body>Kamera</body></html>");
}

// A new fixture per test, so paths from m_app and its window state start over for each slot.
void TestPageRequests::init()
{
    m_app = std::make_unique<AppFixture>();
}

// The window is closed and destroyed before the fixture it was made from.
void TestPageRequests::cleanup()
{
    if (m_window)
        QVERIFY(closeFully(*m_window));
    m_window.reset();
    m_app.reset();
}

// The server goes before the engine; m_pki is left to the destructor.
void TestPageRequests::cleanupTestCase()
{
    m_server.reset();
    m_engine.reset();
}

// Needs m_app from init. Returns whether the window was mapped on screen.
bool TestPageRequests::showWindow()
{
    m_window = m_app->makeWindow(m_engine->profile());
    m_window->show();
    return waitForMap(*m_window);
}

bool TestPageRequests::load(const QUrl &url)
{
    return loadPage(*m_window, url);
}

// A click of the user's on the element: the page may open a chooser on it.
void TestPageRequests::clickElement(const QString &id)
{
    // Asks the page for the element's centre in viewport coordinates. With the body margin at 0
    // and the page unscrolled, these serve directly as coordinates in the render widget.
    const QVariantList r = evalJs(chromium()->mainPage(),
                                  QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                 "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                      .arg(id))
                               .toList();
    // If the script gave no pair, QCOMPARE returns from this helper before the click.
    QCOMPARE(r.size(), 2);
    // A real input event: browsers open a file chooser only after a user gesture, not from script
    // alone.
    QTest::mouseClick(renderWidget(), Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
}

void TestPageRequests::downloadShowsProgressAndLandsWhereChosen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("lengthKnown");
    // The kind is part of the server path and picks the route that does or does not send a length.
    QTest::newRow("known length") << "known" << true;
    QTest::newRow("unknown length") << "unknown" << false;
}

void TestPageRequests::downloadShowsProgressAndLandsWhereChosen()
{
    QFETCH(QString, kind);
    QFETCH(bool, lengthKnown);
    // Collects the message boxes raised during the test.
    Prompts prompts;
    QVERIFY(showWindow());
    // The spy is attached before the load so no status text is missed.
    QSignalSpy texts(requests(), &PageRequests::statusText);

    // 3 * 1024 * 1024 + 17 = 3145745 bytes: large enough for several progress updates and not a
    // round size.
    const int size = 3 * 1024 * 1024 + 17;
    const QString target = m_app->path(QStringLiteral("stazeno-%1.bin").arg(kind));
    // The next save dialog answers with this target.
    FileDialog::setNextFileName(target);
    chromium()->LoadURL(m_server->url(QStringLiteral("/download/%1?size=%2&name=zasilka.bin").arg(kind).arg(size)));
    // Waits up to 30 s until the latest status text ends in " hotovo".
    QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty() && texts.last().first().toString().endsWith(QLatin1String(" hotovo")),
                             30000);
    QCOMPARE(readAll(target).size(), size);

    // Proposed in the documents folder under the server's name.
    QCOMPARE(FileDialog::answered().size(), 1);
    // The dialog's proposed path is the documents folder joined with the name the server sent in
    // name=.
    QCOMPARE(FileDialog::answered().first().kind, FileDialog::Save);
    const QString documents = PageRequests::GetDocumentsFolder();
    QCOMPARE(FileDialog::answered().first().folder, QDir(documents).filePath(QStringLiteral("zasilka.bin")));
    QVERIFY2(!QFile::exists(QDir(documents).filePath(QStringLiteral("zasilka.bin"))), "only the chosen file is written");

    QStringList all;
    for (const QList<QVariant> &t : texts)
        all << t.first().toString();
    // The last status text must be the finished one, with the chosen path.
    QCOMPARE(all.last(), target + QStringLiteral(" hotovo"));
    // While the size is not known the count of bytes shows, once it is the
    // percentage (the engine learns a chunked download's size at its end).
    const QString path = QRegularExpression::escape(target);
    const QRegularExpression percent(QStringLiteral("^%1 : (\\d{1,3})%$").arg(path));
    const QRegularExpression bytes(QStringLiteral("^%1 : (\\d+) bytů načteno$").arg(path));
    // Every text except the final one is a progress text.
    const QStringList during = all.mid(0, all.size() - 1);
    int percentTexts = 0, byteTexts = 0;
    for (const QString &text : during) {
        const QRegularExpressionMatch p = percent.match(text), b = bytes.match(text);
        // Each progress text must match one of the two forms.
        QVERIFY2(p.hasMatch() || b.hasMatch(), qPrintable(text));
        // Only percentages below 100 and byte counts above 0 are counted, so a closing 100% or an
        // opening 0 cannot pass as progress. A known length must show partial percentages and no
        // byte counts; an unknown length must show the reverse.
        if (p.hasMatch() && p.captured(1).toInt() < 100)
            ++percentTexts;
        if (b.hasMatch() && b.captured(1).toInt() > 0)
            ++byteTexts;
    }
    if (lengthKnown)
        QVERIFY2(percentTexts > 0 && byteTexts == 0, qPrintable(all.join(QLatin1Char('\n'))));
    else
        QVERIFY2(byteTexts > 0 && percentTexts == 0, qPrintable(all.join(QLatin1Char('\n'))));
    // The window's panel 1 shows the same finished text.
    QCOMPARE(panel(m_window.get(), 1), target + QStringLiteral(" hotovo"));
}

void TestPageRequests::cancelledDownloadWritesNothing()
{
    Prompts prompts;
    QVERIFY(showWindow());
    const QString documents = PageRequests::GetDocumentsFolder();
    const QString proposed = QDir(documents).filePath(QStringLiteral("zruseno.bin"));
    // A file left over from an earlier run would make the existence check below meaningless.
    QFile::remove(proposed);
    QSignalSpy texts(requests(), &PageRequests::statusText);
    // An empty name answers the save dialog as cancelled.
    FileDialog::setNextFileName(QString());
    chromium()->LoadURL(m_server->url(QStringLiteral("/download/known?size=1000&name=zruseno.bin")));
    // Waits for the one dialog answer, then gives any write 500 ms to appear.
    QTRY_COMPARE_WITH_TIMEOUT(FileDialog::answered().size(), 1, 20000);
    QTest::qWait(500);
    QVERIFY(!QFile::exists(proposed));
    // No .bin file of any name was written in the fixture's folder.
    QVERIFY(QDir(m_app->dir.path()).entryList({QStringLiteral("*.bin")}, QDir::Files).isEmpty());
    // Cancelling raises no box.
    QCOMPARE(prompts.count(), 0);
}

void TestPageRequests::fileChoosersOfThePage()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/choosers.html"))));
    const QString a = m_app->path(QStringLiteral("a.pdf"));
    const QString b = m_app->path(QStringLiteral("b.png"));
    writeFile(a, "%PDF-1.4");
    writeFile(b, "png");
    // The names of the files an input holds, joined with '|'; an empty string when it holds none.
    auto files = [&](const QString &id) {
        return evalJs(chromium()->mainPage(),
                      QStringLiteral("Array.from(document.getElementById('%1').files).map(f => f.name).join('|')").arg(id))
            .toString();
    };

    // One file, with the page's accept list as the filter.
    FileDialog::setNextFileName(a);
    clickElement(QStringLiteral("one"));
    QTRY_COMPARE_WITH_TIMEOUT(files(QStringLiteral("one")), QStringLiteral("a.pdf"), 15000);
    QCOMPARE(FileDialog::answered().last().kind, FileDialog::Open);
    // The filter comes in the Qt form built from ".pdf,image/png", with the catch-all last.
    const QString filter = FileDialog::answered().last().filter;
    QVERIFY2(filter.contains(QLatin1String("*.pdf")) && filter.contains(QLatin1String("*.png"))
                 && filter.endsWith(QLatin1String("All files (*)")),
             qPrintable(filter));

    // Several files: every one arrives.
    FileDialog::setNextFileNames({a, b});
    clickElement(QStringLiteral("many"));
    QTRY_COMPARE_WITH_TIMEOUT(files(QStringLiteral("many")), QStringLiteral("a.pdf|b.png"), 15000);
    QCOMPARE(FileDialog::answered().last().kind, FileDialog::OpenMany);

    // Cancelled: the page gets none, and the next chooser still works.
    FileDialog::setNextFileNames({});
    // The count is taken first, so the wait below is for exactly one more answer.
    const int before = int(FileDialog::answered().size());
    clickElement(QStringLiteral("fresh"));
    QTRY_COMPARE_WITH_TIMEOUT(int(FileDialog::answered().size()), before + 1, 15000);
    // A short grace period, so a late answer would have shown up before the check.
    QTest::qWait(300);
    QCOMPARE(files(QStringLiteral("fresh")), QString());

    // A folder, through the folder dialog; it comes back with a trailing '/'.
    const QString folder = m_app->path(QStringLiteral("slozka"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/x.txt"), "x");
    writeFile(folder + QStringLiteral("/y.txt"), "y");
    QString proposed;
    // Answers the next folder dialog by setting the folder and pressing OK. The dialog's result is
    // what the caller receives.
    ModalDialogs::setNextAnswer(QStringLiteral("DirectorySelectorFrm"), [&](QDialog *dialog) {
        auto *selector = static_cast<TDirectorySelectorFrm *>(dialog);
        proposed = selector->SelectedDir();
        selector->setSelectedDir(folder);
        part<QPushButton>(selector, "OkBtn")->click();
        return dialog->result();
    });
    clickElement(QStringLiteral("dir"));
    // The page gets the files inside the folder, not the folder itself.
    QTRY_COMPARE_WITH_TIMEOUT(files(QStringLiteral("dir")), QStringLiteral("x.txt|y.txt"), 15000);
    // answered() lists each folder dialog handled so far, by name.
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("DirectorySelectorFrm")});

    // Cancelled folder dialog: nothing chosen.
    ModalDialogs::setNextAnswer(QStringLiteral("DirectorySelectorFrm"), [](QDialog *dialog) {
        part<QPushButton>(dialog, "CancelBtn")->click();
        return dialog->result();
    });
    clickElement(QStringLiteral("dir"));
    // The second folder dialog has been answered; the page's input is not checked here.
    QTRY_COMPARE_WITH_TIMEOUT(ModalDialogs::answered().size(), 2, 15000);
    // The only boxes are the focus warnings with the inputs' values.
    for (const QString &text : prompts.texts())
        QVERIFY2(text.startsWith(QLatin1String("C:\\fakepath\\")), qPrintable(text));
}

void TestPageRequests::certificateErrorIsLoggedAndRefused()
{
    Prompts prompts;
    QVERIFY(showWindow());
    // An HTTPS server signed by the test CA; it stops when this test returns.
    PageServer secure(PageServer::Mode::Https, m_pki.get());
    QVERIFY(secure.isRunning());
    secure.addPage(QStringLiteral("/tajne.html"), "<html><body>Neměl by se ukázat</body></html>");

    // Capture starts before the load, so the engine's log line lands in engine.log.
    CapturedLog log(m_app->path(QStringLiteral("engine.log")));
    QSignalSpy errors(chromium(), &ChromiumBrowser::LoadError);
    // The query holds a value that must not show up in the log.
    const QUrl url = secure.url(QStringLiteral("/tajne.html?key=tajny-klic"));
    chromium()->LoadURL(url);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 20000);
    // The second argument of LoadError carries the error code.
    const int code = errors.first().at(1).toInt();
    QVERIFY2(code <= -200 && code > -300, qPrintable(QString::number(code))); // the certificate range
    // The page keeps the refused address.
    QTRY_VERIFY(chromium()->mainPage()->url().path() == QLatin1String("/tajne.html"));
    const QString logged = log.text();
    // Stderr is restored before the checks, so their failure messages reach the real stderr.
    log.restore();
    // The expected line names the address without its query.
    const QString line = QStringLiteral("Certificate error code:%1 - URL:%2").arg(code).arg(secure.url(QStringLiteral("/tajne.html")).toString());
    QVERIFY2(logged.contains(QStringLiteral(":ERROR:trasovka] ") + line), qPrintable(logged));
    QVERIFY2(!logged.contains(QLatin1String("tajny-klic")), "the address's query stays out of the log");

    // The page never showed; the load error did, and nothing reached the server.
    QTRY_VERIFY(evalJs(chromium()->mainPage(), QStringLiteral("document.body.innerText")).toString().contains(QString::number(code)));
    // The TLS handshake was refused, so the server never saw a request.
    QVERIFY(secure.requests().isEmpty());
    QCOMPARE(prompts.count(), 0);
}

void TestPageRequests::clientCertificateChoice()
{
    Prompts prompts;
    // Both certificates are added to the profile's store before the window exists.
    QWebEngineClientCertificateStore *store = m_engine->profile()->clientCertificateStore();
    QVERIFY(store);
    for (int i = 0; i < 2; ++i) {
        QFile certFile(m_pki->clientCertificate(i)), keyFile(m_pki->clientKey(i));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate cert(&certFile, QSsl::Pem);
        // EC is tried first. On failure the stream is rewound, since the first attempt read it,
        // and the key is read again as RSA.
        QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
        if (key.isNull()) {
            keyFile.seek(0);
            key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        }
        QVERIFY(!cert.isNull() && !key.isNull());
        store->add(cert, key);
    }
    QVERIFY(showWindow());
    // The test CA is not the system's: its server certificate is let through
    // here, after the window has refused it, to come to the client certificate.
    connect(chromium(), &ChromiumBrowser::CertificateError, this,
            [](int, int, const QUrl &, bool *accept) { *accept = true; });

    // Each expected entry is "<common name> - Valid until : <expiry as a short date in the default
    // locale>".
    const QLocale locale;
    const QStringList expected = {
        m_pki->clientCommonName(0) + QStringLiteral(" - Valid until : ") + locale.toString(m_pki->clientExpiry(0), QLocale::ShortFormat),
        m_pki->clientCommonName(1) + QStringLiteral(" - Valid until : ") + locale.toString(m_pki->clientExpiry(1), QLocale::ShortFormat)};

    // Two passes, first choosing and then cancelling, each against its own server.
    for (const bool cancel : {false, true}) {
        PageServer server(PageServer::Mode::HttpsClientCertificate, m_pki.get());
        QVERIFY(server.isRunning());
        server.addPage(QStringLiteral("/klient.html"), "<html><body>Přihlášen</body></html>");
        QStringList shown;
        // Collects the texts the form shows, then either cancels or selects certificate 1 by its
        // text, so the row it sits in does not matter.
        ModalDialogs::setNextAnswer(QStringLiteral("SelectCertForm"), [&](QDialog *dialog) {
            auto *form = static_cast<TSelectCertForm *>(dialog);
            for (int i = 0; i < part<QListWidget>(form, "CertificatesLb")->count(); ++i)
                shown << part<QListWidget>(form, "CertificatesLb")->item(i)->text();
            if (cancel) {
                part<QPushButton>(form, "CancelBtn")->click();
            } else {
                const int row = int(shown.indexOf(expected[1]));
                part<QListWidget>(form, "CertificatesLb")->setCurrentRow(row);
                part<QPushButton>(form, "SelectBtn")->click();
            }
            return dialog->result();
        });
        QSignalSpy finished(chromium()->mainPage(), &QWebEnginePage::loadFinished);
        chromium()->LoadURL(server.url(QStringLiteral("/klient.html")));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        // answered() keeps counting across both passes: 1 after the first, 2 after the second.
        QTRY_COMPARE(ModalDialogs::answered().size(), cancel ? 2 : 1);
        // Both lists are sorted first, so only the set of entries is compared, not their order.
        shown.sort();
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(shown, sorted);
        if (cancel) {
            // Cancelled: the load fails and the server saw no client certificate.
            QVERIFY(!finished.last().first().toBool());
            QCOMPARE(server.lastClientCertificateName(), QString());
        } else {
            QVERIFY(finished.last().first().toBool());
            // Chosen: the load succeeds and the server saw certificate 1.
            QCOMPARE(server.lastClientCertificateName(), m_pki->clientCommonName(1));
        }
    }
}

void TestPageRequests::mediaAccessIsAskedInBitOrder()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/media.html"))));
    // Scheme, host and port with no path; the question must start with this.
    const QString origin = m_server->url(QStringLiteral("/")).adjusted(QUrl::RemovePath).toString();

    const QString ask = QStringLiteral("navigator.mediaDevices.getUserMedia({video: true, audio: true})"
                                       ".then(function () { window.media = 'ok'; }, function (e) { window.media = e.name; });");
    // The answer is set before the request, so the box takes it when it comes up.
    MessageBox::setNextAnswer(MessageBox::No);
    chromium()->mainPage()->runJavaScript(ask);
    // Exactly one box for both devices.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, 15000);
    const QString text = prompts.texts().first();
    QVERIFY2(text.startsWith(origin), qPrintable(text));
    QCOMPARE(text.mid(text.indexOf(QLatin1String(" is asking"))),
             QStringLiteral(" is asking for permission to access : \r\nDevice audio\r\nDevice video\r\n\r\nDo you want allow it?"));
    // The whole text equals what mediaAccessQuestion builds from the origin found in the text
    // itself and the audio and video flags.
    QCOMPARE(text, mediaAccessQuestion(text.left(text.indexOf(QLatin1String(" is asking"))), MediaDeviceAudio | MediaDeviceVideo));
    QTRY_COMPARE(evalJs(chromium()->mainPage(), QStringLiteral("window.media")).toString(), QStringLiteral("NotAllowedError"));
    // A refusal shows False for both devices in panel 1.
    QCOMPARE(panel(m_window.get(), 1), QStringLiteral("Video access : False - Audio access : False"));

    // Yes grants both (there may be no device here: the page then hears that, not a refusal).
    QVERIFY(load(m_server->url(QStringLiteral("/media.html?znovu"))));
    MessageBox::setNextAnswer(MessageBox::Yes);
    chromium()->mainPage()->runJavaScript(ask);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 2, 15000);
    QTRY_COMPARE(panel(m_window.get(), 1), QStringLiteral("Video access : True - Audio access : True"));
    // Waits until the page's promise has settled one way or the other.
    QTRY_VERIFY(!evalJs(chromium()->mainPage(), QStringLiteral("window.media")).toString().isEmpty());
    QVERIFY(evalJs(chromium()->mainPage(), QStringLiteral("window.media")).toString() != QLatin1String("NotAllowedError"));
}

void TestPageRequests::otherPermissionsAreRefusedWithoutAQuestion()
{
    Prompts prompts;
    QVERIFY(showWindow());
    QVERIFY(load(m_server->url(QStringLiteral("/media.html"))));
    chromium()->mainPage()->runJavaScript(QStringLiteral(
        "navigator.geolocation.getCurrentPosition(function () { window.geo = 'ok'; }, function (e) { window.geo = 'code ' + e.code; });"));
    // Geolocation error code 1 is PERMISSION_DENIED.
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(chromium()->mainPage(), QStringLiteral("window.geo")).toString(), QStringLiteral("code 1"), 15000);
    QCOMPARE(prompts.count(), 0);
}

// The machine running the tests has no camera or microphone; the engine's
// stand-in devices let a page's request come as far as the question.
int main(int argc, char **argv)
{
    // Any flags already set are kept, and the fake-device flag is appended before the engine
    // starts.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --use-fake-device-for-media-stream");
    // Qt WebEngine needs this attribute set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPageRequests test;
    // Lets QFINDTESTDATA find files relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pagerequests.moc"
