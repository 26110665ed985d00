// The database server dies in the middle of the program's work: a refresh, a
// geocoding run, a list save and a route measurement. Each time the
// dispatcher gets one clear message, nothing is half-written, the window
// still closes, and once the server is back the program works on it again.
//
// The server is this test's own (scripts/mariadb-private.sh in a temporary
// folder), since it is killed: the shared test servers stay untouched. A
// statement is caught "in the middle" by making it wait for a lock that
// another connection holds; a thread kills the server (SIGKILL) as soon as
// the statement waits.

#include "app/Error.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "data/ui/FilterHeader.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "support/AppFixture.h"
#include "support/PrivateServer.h"
#include "support/Prompts.h"
#include "web/Geocoding.h"
#include "web/RouteDistances.h"
#include "web/stub/ServiceStub.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Orders of centre 12 at cached postal codes; orders of centre 13 at postal
// codes the geocoding service has to locate.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES
(1201, '12', 5, 12345, '', 'D01', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava', 'Sklad Jihlava'),
(1202, '12', 5, 777, '', 'D02', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice', 'Sklad Pardubice'),
(1203, '12', 5, 888, '', 'D03', 'Hrách Eso', 2, 'T', 3, 'Farma Třebíč', '67401', 'Třebíč', ''),
(1301, '13', 5, 1001, '', 'D05', 'Pšenice Bohemia', 25, 'T', 12, 'Statek', '50002', 'Hradec Králové', ''),
(1305, '13', 5, 1005, '', 'D07', 'Ječmen Bojos', 8, 'T', 1, 'Mlýn', '53003', 'Pardubice 3', ''),
(1307, '13', 5, 1007, '', 'D07', 'Ječmen Bojos', 2, 'T', 1, 'Sýpka', '60200', 'Brno 2', '');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'), ('67401', '49.2149,15.8817');
)SQL";

const QString kLost = QStringLiteral("Spojení s databází bylo přerušeno");
const QString kNoServer = QStringLiteral("Nelze se připojit k databázi");

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Kills the server as soon as a statement waits for a lock (table, row or
// named lock) that another connection holds.
class KillWhenWaiting {
public:
    explicit KillWhenWaiting(PrivateServer &server)
    {
        m_thread = std::thread([this, &server] {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<DbConnection> watcher;
            while (!m_stop && clock.elapsed() < 60000) {
                try {
                    if (!watcher)
                        watcher = std::make_unique<DbConnection>(TestDatabase::serverParams());
                    DbQuery q(*watcher);
                    // The server is this test's alone: any statement waiting is the program's.
                    q.setSql(QStringLiteral(
                        "select (select count(*) from information_schema.processlist "
                        "where state like 'Waiting for table%lock' or state = 'User lock') + (select count(*) from "
                        "information_schema.innodb_trx where trx_state = 'LOCK WAIT') as n"));
                    q.open();
                    if (q.text(QStringLiteral("n")).toInt() > 0) {
                        m_killed = server.kill();
                        if (!m_killed)
                            m_error = server.problem();
                        return;
                    }
                } catch (const Error &e) {
                    watcher.reset();
                    m_error = e.message();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // For the failure's message: what the database's statements were doing.
            try {
                DbConnection look(TestDatabase::serverParams());
                DbQuery q(look);
                q.setSql(QStringLiteral("select concat_ws(' | ', id, db, command, state, info) as s from "
                                        "information_schema.processlist"));
                q.open();
                for (q.first(); !q.eof(); q.next())
                    m_error += QStringLiteral("\n") + q.text(QStringLiteral("s"));
            } catch (const Error &e) {
                m_error += QStringLiteral("\n") + e.message();
            }
        });
    }
    ~KillWhenWaiting() { join(); }
    // After the statement came back: whether the server was killed under it.
    bool killed()
    {
        join();
        if (!m_error.isEmpty())
            qWarning("watcher: %s", qPrintable(m_error));
        return m_killed;
    }

private:
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_killed{false};
    QString m_error;
};

QStringList column(TestDatabase &db, const QString &sql)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values.append(q.cellText(q.recNo() - 1, 0));
    return values;
}

} // namespace

class TestFaultInjection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void killedRefresh();
    void killedGeocodingRun_data();
    void killedGeocodingRun();
    void killedListSave();
    void killedRouteMeasurement();
    void tourWorkWhileTheServerIsDown_data();
    void tourWorkWhileTheServerIsDown();

private:
    void start(const QByteArray &header = QByteArray());
    void refresh(const QString &centres = QStringLiteral("12"));
    void choose(const QStringList &ids);
    void print();
    TRuzaZeduzovFrm *window() { return m_windows->RuzaZeduzovFrm(); }
    Tprehld *prehld() { return m_windows->prehld(); }

    // The two runs of this test (default and enterprise settings) go side by side.
    PrivateServer m_server{qEnvironmentVariable("TRASOVKA_TEST_SERVER_MODES") == QLatin1String("enterprise") ? 33550 : 33500};
    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<ServiceStub> m_stub;
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ProgramWindows> m_windows;
};

void TestFaultInjection::initTestCase()
{
    QVERIFY(m_server.start());
    // Every test database of this run lives on the server it kills.
    qputenv("TRASOVKA_TEST_DB_PORT", QByteArray::number(m_server.port()));
    m_engine = std::make_unique<BrowserEngine>();
}

void TestFaultInjection::cleanupTestCase()
{
    m_engine.reset();
    m_server.stop();
}

void TestFaultInjection::init()
{
    m_stub = std::make_unique<ServiceStub>();
    QVERIFY(m_stub->start() > 0);
    m_stub->setPlace(QStringLiteral("50002"), QStringLiteral("50.2092113"), QStringLiteral("15.8327512"));
    m_stub->setPlace(QStringLiteral("53003"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"));
    m_stub->setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"), QStringLiteral("Brno"));
    m_prompts = std::make_unique<Prompts>();
    m_app = std::make_unique<AppFixture>();
    m_app->db.run(QString::fromUtf8(kDocuments));
}

void TestFaultInjection::cleanup()
{
    if (m_windows)
        QVERIFY(closeFully(*window()));
    m_windows.reset();
    // The next case and the test database's removal need the server.
    if (!answers(m_server.port()))
        QVERIFY(m_server.start());
    m_app.reset();
    m_prompts.reset();
    m_stub.reset();
}

void TestFaultInjection::start(const QByteArray &header)
{
    const ServiceSettings s = m_stub->settings();
    m_app->writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiRadioButton1_Checked=True\n" + header
                           + "\n[Services]\nGeocodingUrl=" + s.geocodingUrl.toUtf8() + "\nDistanceMatrixUrl="
                           + s.distanceMatrixUrl.toUtf8() + "\nApiKey=" + s.apiKey.toUtf8() + "\n");
    m_windows = m_app->makeWindows(m_engine->profile());
    window()->show();
    QVERIFY(waitForMap(*window()));
}

void TestFaultInjection::refresh(const QString &centres)
{
    part<QLineEdit>(header(window()), "suiEdit1")->setText(centres);
    part<QPushButton>(header(window()), "suiButton1")->click();
}

void TestFaultInjection::choose(const QStringList &ids)
{
    for (const QString &id : ids)
        window()->ukaz(QStringLiteral("A") + id);
}

void TestFaultInjection::print()
{
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton2"))->click();
}

// The refresh is cut while it builds the document set. The loss is told
// once; with the server still down the next refresh says it cannot connect
// (not the loss again), and the window closes.
void TestFaultInjection::killedRefresh()
{
    start();
    QVERIFY(readAll(m_app->path(QStringLiteral("map.html"))).contains("49.3961"));
    m_prompts->clear();

    auto holder = m_app->db.connect();
    holder->execute(QStringLiteral("lock tables obj write"));
    {
        KillWhenWaiting killer(m_server);
        refresh();
        QVERIFY2(killer.killed(), qPrintable(m_prompts->texts().join(QStringLiteral(" / "))));
    }
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY2(m_prompts->texts().at(0).startsWith(kLost), qPrintable(m_prompts->texts().at(0)));
    QVERIFY(m_prompts->texts().at(0).contains(QStringLiteral("aktualizovat")));

    refresh();
    QCOMPARE(m_prompts->count(), 2);
    QVERIFY2(m_prompts->texts().at(1).startsWith(kNoServer), qPrintable(m_prompts->texts().at(1)));

    QSignalSpy closed(window(), &TRuzaZeduzovFrm::closed);
    QVERIFY(closeFully(*window()));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_prompts->count(), 2);
    m_windows.reset();
}

// Who meets the loss: the run's own write to the cache, or a marker click
// while the run waits between two places. Either way the run stops, the
// cache holds the places located before the loss and nothing of the place
// under way, and a refresh on the restarted server locates the rest and
// draws every place.
void TestFaultInjection::killedGeocodingRun_data()
{
    QTest::addColumn<bool>("ownWrite");
    QTest::newRow("the run's own write") << true;
    QTest::newRow("a marker click in its pause") << false;
}

void TestFaultInjection::killedGeocodingRun()
{
    QFETCH(bool, ownWrite);
    start();
    m_prompts->clear();
    auto *geo = window()->findChild<Geocoding *>(QStringLiteral("geocoding"));
    QSignalSpy failed(geo, &Geocoding::failed);
    QSignalSpy cancelled(geo, &Geocoding::cancelled);
    QSignalSpy ended(geo, &Geocoding::ended);
    std::unique_ptr<DbConnection> holder;
    std::unique_ptr<KillWhenWaiting> killer;
    bool killedInPause = false;
    QMetaObject::Connection atSecondPlace = connect(geo, &Geocoding::progressChanged, this, [&](int place) {
        if (place != 2)
            return;
        if (ownWrite) {
            // The first place is in the cache; the second one's write waits.
            holder = m_app->db.connect();
            holder->execute(QStringLiteral("lock tables psc_gps write"));
            killer = std::make_unique<KillWhenWaiting>(m_server);
        } else {
            killedInPause = m_server.kill();
            window()->ukaz(QStringLiteral("A1301"));
            // Back before the run's next step, which must not take the new
            // session for its own.
            QVERIFY(m_server.start());
        }
    });
    refresh(QStringLiteral("13"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    disconnect(atSecondPlace);
    QVERIFY(ownWrite ? killer->killed() : killedInPause);
    QCOMPARE(failed.count(), ownWrite ? 1 : 0);
    QCOMPARE(cancelled.count(), ownWrite ? 0 : 1);
    QVERIFY(!geo->isRunning());
    QVERIFY(!window()->findChild<QProgressBar *>(QStringLiteral("suiProgressBar1"))->isVisible());
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY2(m_prompts->texts().at(0).startsWith(kLost), qPrintable(m_prompts->texts().at(0)));
    // Longer than the pause: nothing more of the run, and no second message.
    QTest::qWait(Geocoding::PauseMs + 300);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(m_prompts->count(), 1);

    if (ownWrite)
        QVERIFY(m_server.start());
    // The place located before the loss; nothing of the one under way.
    QCOMPARE(column(m_app->db, QStringLiteral("select psc from psc_gps where psc in ('50002', '53003', '60200')")).size(),
             1);

    QSignalSpy written(window(), &TRuzaZeduzovFrm::mapPageWritten);
    QSignalSpy finished(geo, &Geocoding::finished);
    m_stub->clearRequests();
    refresh(QStringLiteral("13"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 20000);
    QCOMPARE(m_stub->requests().size(), 2);
    const QByteArray page = readAll(m_app->path(QStringLiteral("map.html")));
    for (const char *gps : {"50.2092113", "50.0343092", "49.1950602"})
        QVERIFY2(page.contains(gps), gps);
    QCOMPARE(column(m_app->db, QStringLiteral("select psc from psc_gps where psc in ('50002', '53003', '60200') "
                                              "order by psc")),
             (QStringList{QStringLiteral("50002"), QStringLiteral("53003"), QStringLiteral("60200")}));
    QCOMPARE(m_prompts->count(), 1);
}

// The save is cut while its insert has written the first entry and waits
// for the second (held up by a trigger that waits for the test's lock). No entry of the list stays saved; the overview keeps
// both; the list cannot be printed, a marker chosen or the map drawn from
// the lost document set, and after a refresh on the restarted server the
// whole list is saved.
void TestFaultInjection::killedListSave()
{
    start();
    // The second entry's row waits, inside the insert, for a lock the test
    // holds: the first entry's row is written by then.
    m_app->db.connect()->execute(QStringLiteral(
        "CREATE TRIGGER zdrzet BEFORE INSERT ON mapa_vyber FOR EACH ROW BEGIN IF NEW.identrad = '1203' THEN "
        "DO GET_LOCK('trasovka.test.zdrzet', 60); DO RELEASE_LOCK('trasovka.test.zdrzet'); END IF; END"));
    // A list saved before, which stays as it was.
    m_app->db.run(QStringLiteral("INSERT INTO mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) VALUES "
                                 "('1202', 'DL', '777/D02', '2023-11-01 08:00:00', '030777');"));
    choose({QStringLiteral("1201"), QStringLiteral("1203")});
    QCOMPARE(window()->overview().count(), 2);
    m_prompts->clear();

    auto holder = m_app->db.connect();
    DbQuery lock(*holder);
    lock.setSql(QStringLiteral("select GET_LOCK('trasovka.test.zdrzet', 0) as locked"));
    lock.open();
    QCOMPARE(lock.text(QStringLiteral("locked")), QStringLiteral("1"));
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    {
        KillWhenWaiting killer(m_server);
        print();
        QVERIFY2(killer.killed(), qPrintable(m_prompts->texts().join(QStringLiteral(" / "))));
    }
    QCOMPARE(m_prompts->count(), 4);
    QCOMPARE(m_prompts->texts().at(2), QStringLiteral("Uložit seznam?"));
    // Whether the server wrote the list before it went cannot be known
    // until it is back: the dispatcher is told so, and how to see.
    QVERIFY2(m_prompts->texts().at(3).startsWith(QStringLiteral("Spojení s databází se při ukládání seznamu přerušilo "
                                                                "a nelze ověřit, zda byl uložen.")),
             qPrintable(m_prompts->texts().at(3)));
    QCOMPARE(window()->overview().count(), 2);

    QVERIFY(m_server.start());
    const QString saved = QStringLiteral("select concat(identrad, ' ', typ) from mapa_vyber order by identrad, typ");
    QCOMPARE(column(m_app->db, saved), QStringList{QStringLiteral("1202 DL")});

    // The report reads the document set, which the loss took along.
    print();
    QCOMPARE(m_prompts->count(), 5);
    QVERIFY2(m_prompts->texts().at(4).contains(QStringLiteral("aktualizovat")), qPrintable(m_prompts->texts().at(4)));
    QCOMPARE(window()->overview().count(), 2);
    // So do the markers still drawn.
    window()->ukaz(QStringLiteral("A1202"));
    QCOMPARE(m_prompts->count(), 6);
    QVERIFY2(m_prompts->texts().at(5).contains(QStringLiteral("aktualizovat")), qPrintable(m_prompts->texts().at(5)));
    QCOMPARE(window()->overview().count(), 2);
    // And the map is not drawn again from a set that is not there.
    try {
        window()->zobraz(true);
        QFAIL("the map was drawn from the lost document set");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("aktualizovat")), qPrintable(e.message()));
    }

    QSignalSpy written(window(), &TRuzaZeduzovFrm::mapPageWritten);
    refresh();
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 20000);
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    MessageBox::setNextAnswer(MessageBox::No);
    MessageBox::setNextAnswer(MessageBox::No); // no route sheet
    MessageBox::setNextAnswer(MessageBox::Yes);
    print();
    QCOMPARE(m_prompts->count(), 9);
    QCOMPARE(column(m_app->db, saved),
             (QStringList{QStringLiteral("1201 OBJ"), QStringLiteral("1202 DL"), QStringLiteral("1203 OBJ")}));
    QVERIFY(window()->overview().isEmpty());
}

// A route measurement needs the database only to keep its legs in mapa_km:
// the server dies under it and the tour is measured all the same, the legs
// not kept (the log says so). That write met the loss, so the next statement
// (the entry's PDF) finds no server and says so once; after the restart the
// PDF comes.
void TestFaultInjection::killedRouteMeasurement()
{
    m_app->db.run(QStringLiteral("INSERT INTO doklady (cislodokladu, typ, obsah) VALUES ('12345/D01', 2, 'PDF-obsah');"));
    start("suiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    choose({QStringLiteral("1201"), QStringLiteral("1202")});
    QCOMPARE(window()->overview().count(), 2);
    m_stub->setDistance(QStringLiteral("Brno,Cesko"), QStringLiteral("49.3961,15.5912"), 90.0);
    m_stub->setDistance(QStringLiteral("49.3961,15.5912"), QStringLiteral("50.0343,15.7812"), 92.4);
    m_stub->setDistance(QStringLiteral("50.0343,15.7812"), QStringLiteral("Brno,Cesko"), 150.0);
    m_prompts->clear();

    auto *route = prehld()->findChild<RouteMeasurement *>(QStringLiteral("routeMeasurement"));
    bool killed = false;
    connect(route, &RouteMeasurement::progressChanged, this, [&](int value) {
        if (value == 1)
            killed = m_server.kill();
    });
    QSignalSpy ended(route, &RouteMeasurement::ended);
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QVERIFY(killed);
    QCOMPARE(prehld()->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("cca:  332 km"));
    QCOMPARE(m_prompts->count(), 0);

    const QString pdf = m_app->path(QStringLiteral("dokl.pdf"));
    auto *documents = prehld()->findChild<QListWidget *>(QStringLiteral("suiListBox2"));
    const auto openEntry = [&] {
        const QRect r = documents->visualItemRect(documents->item(0));
        QTest::mouseClick(documents->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(documents->viewport(), Qt::LeftButton, {}, r.center());
    };
    openEntry();
    QCOMPARE(m_prompts->count(), 1);
    QVERIFY2(m_prompts->texts().at(0).startsWith(kNoServer),
             qPrintable(m_prompts->texts().at(0)));
    QVERIFY(m_prompts->opened.isEmpty());

    QVERIFY(m_server.start());
    openEntry();
    QCOMPARE(m_prompts->count(), 1);
    QCOMPARE(m_prompts->opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    QCOMPARE(readAll(pdf), QByteArray("PDF-obsah"));
}

void TestFaultInjection::tourWorkWhileTheServerIsDown_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("spočítat km") << "suiButton3";
    QTest::newRow("optimalizovat pořadí") << "optimizeButton";
}

// The server is gone before the command: the legs cannot be looked up in
// mapa_km nor kept there, which only means they are asked of the service.
// The tour is measured, nothing escapes, and the program goes on.
void TestFaultInjection::tourWorkWhileTheServerIsDown()
{
    QFETCH(QString, command);
    start("suiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    choose({QStringLiteral("1201"), QStringLiteral("1202")});
    m_stub->setDistance(QStringLiteral("Brno,Cesko"), QStringLiteral("49.3961,15.5912"), 90.0);
    m_stub->setDistance(QStringLiteral("49.3961,15.5912"), QStringLiteral("50.0343,15.7812"), 92.4);
    m_stub->setDistance(QStringLiteral("50.0343,15.7812"), QStringLiteral("Brno,Cesko"), 150.0);
    m_prompts->clear();
    QVERIFY(m_server.kill());

    auto *button = prehld()->findChild<QAbstractButton *>(command);
    QVERIFY(button);
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(prehld()->findChild<QLabel *>(QStringLiteral("Label5"))->text().startsWith(QStringLiteral("cca: ")),
                             20000);
    QTRY_VERIFY(!prehld()->isMeasuring());
    QCOMPARE(m_prompts->count(), 0);
    // Once the server is back the window works on it again.
    QVERIFY(m_server.start());
    refresh();
    QCOMPARE(m_prompts->count(), 0);
}

QTEST_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
