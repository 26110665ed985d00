// Two dispatchers, two program processes, one database: they read the same
// map, choose lists that overlap and save them at the same moment, round
// after round. Nothing is saved twice, nothing chosen is lost, and every
// refusal names the documents the other one saved. A dispatcher whose
// program dies in the middle of a save holds the other one up no longer than
// the server needs to notice.
//
// Each dispatcher is trasovka-test-dispatcher, the program's own desk
// (header, document set, choice, overview, printout) in a process of its own.

#include "support/Prompts.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <signal.h>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

constexpr int kDocuments = 24;
constexpr int kRounds = 50;

// Document i (1..24): line 3000 + i, order 50000 + i of dealer D0x, at one of
// eight places.
QString documentId(int i)
{
    return QString::number(3000 + i);
}

QString documentLabel(int i)
{
    return QStringLiteral("%1/D0%2").arg(50000 + i).arg(i % 8);
}

QString documentsSql()
{
    static const char *const places[8][3] = {
        {"58601", "Jihlava", "49.3961,15.5912"},     {"53002", "Pardubice", "50.0343,15.7812"},
        {"67401", "Třebíč", "49.2149,15.8817"},      {"50002", "Hradec Králové", "50.2092,15.8328"},
        {"60200", "Brno 2", "49.1951,16.6068"},      {"37001", "České Budějovice", "48.9745,14.4743"},
        {"77900", "Olomouc", "49.5938,17.2509"},     {"70200", "Ostrava", "49.8347,18.2820"}};
    QStringList rows;
    for (int i = 1; i <= kDocuments; ++i)
        rows << QStringLiteral("(%1, '12', 5, %2, '', 'D0%3', 'Pšenice', %4, 'T', 5, 'Odběratel %1', '%5', '%6')")
                    .arg(documentId(i))
                    .arg(50000 + i)
                    .arg(i % 8)
                    .arg(i)
                    .arg(QLatin1String(places[i % 8][0]), QString::fromUtf8(places[i % 8][1]));
    QStringList cache;
    for (const auto &place : places)
        cache << QStringLiteral("('%1', '%2')").arg(QLatin1String(place[0]), QLatin1String(place[2]));
    return QStringLiteral("INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, "
                          "mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta) VALUES %1;\n"
                          "INSERT INTO psc_gps (psc, gps) VALUES %2;\n")
        .arg(rows.join(QStringLiteral(",\n")), cache.join(QStringLiteral(", ")));
}

class Dispatcher {
public:
    explicit Dispatcher(const DbParams &params)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/trasovka-test-dispatcher"),
                        {params.host, QString::number(params.port), params.user, params.password, params.database});
    }
    ~Dispatcher()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool started() { return m_process.waitForStarted(10000); }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    void send(const QString &command) { m_process.write(command.toUtf8() + '\n'); }
    // The next answer line; empty after 60 s without one.
    QString reply()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 60000)
            if (!m_process.waitForReadyRead(100) && m_process.state() != QProcess::Running)
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString ask(const QString &command)
    {
        send(command);
        return reply();
    }

private:
    QProcess m_process;
};

QStringList column(DbConnection &c, const QString &sql)
{
    DbQuery q(c);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (int row = 0; row < q.recordCount(); ++row)
        values << q.cellText(row, 0);
    return values;
}

} // namespace

class TestDispatchers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void overlappingListsSavedAtTheSameMoment();
    void aProgramKilledInTheMiddleOfASaveHoldsNobodyUp();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestDispatchers::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_db->run(documentsSql());
}

void TestDispatchers::cleanup()
{
    m_db.reset();
}

void TestDispatchers::overlappingListsSavedAtTheSameMoment()
{
    Dispatcher a(m_db->params());
    Dispatcher b(m_db->params());
    QVERIFY(a.started() && b.started());
    auto check = m_db->connect();
    QRandomGenerator random(20261214);
    int refusals = 0;

    for (int round = 1; round <= kRounds; ++round) {
        const QString where = QStringLiteral("round %1: ").arg(round);
        QCOMPARE(a.ask(QStringLiteral("refresh 12")), QStringLiteral("ok"));
        QCOMPARE(b.ask(QStringLiteral("refresh 12")), QStringLiteral("ok"));

        // Two lists of two to six documents; the second takes some of the first's.
        QList<int> pool;
        for (int i = 1; i <= kDocuments; ++i)
            pool << i;
        std::shuffle(pool.begin(), pool.end(), random);
        const int sizeA = 2 + int(random.bounded(5));
        const QList<int> listA = pool.mid(0, sizeA);
        const int shared = int(random.bounded(std::min(sizeA, 3) + 1));
        const int own = std::max(shared == 0 ? 2 : 0, 2 + int(random.bounded(4)) - shared);
        QList<int> listB = listA.mid(0, shared) + pool.mid(sizeA, own);
        std::shuffle(listB.begin(), listB.end(), random);
        QList<Dispatcher *> who{&a, &b};
        QList<QList<int>> lists{listA, listB};
        for (int d = 0; d < 2; ++d) {
            QStringList ids;
            for (int i : lists[d])
                ids << documentId(i);
            QCOMPARE(who[d]->ask(QStringLiteral("choose ") + ids.join(u',')), QStringLiteral("ok %1").arg(ids.size()));
        }

        // At the same moment.
        a.send(QStringLiteral("save"));
        b.send(QStringLiteral("save"));
        const QStringList answers{a.reply(), b.reply()};

        const QStringList savedIds = column(*check, QStringLiteral("select identrad from mapa_vyber"));
        const QSet<QString> saved(savedIds.cbegin(), savedIds.cend());
        QVERIFY2(saved.size() == savedIds.size(), qPrintable(where + QStringLiteral("a document saved twice")));
        int savedLists = 0;
        for (int d = 0; d < 2; ++d) {
            const QString &answer = answers[d];
            QStringList mine;
            QStringList takenLabels;
            for (int i : lists[d]) {
                mine << documentId(i);
                if (saved.contains(documentId(i)) && answer != QLatin1String("saved"))
                    takenLabels << documentLabel(i);
            }
            const QString overview = who[d]->ask(QStringLiteral("overview")).section(u'\t', 1);
            if (answer == QLatin1String("saved")) {
                ++savedLists;
                for (const QString &id : mine)
                    QVERIFY2(saved.contains(id), qPrintable(where + id + QStringLiteral(" not saved")));
                QCOMPARE(overview, QString());
            } else {
                QVERIFY2(answer.startsWith(QStringLiteral("refused\tTyto doklady už uložil někdo jiný: ")),
                         qPrintable(where + answer));
                // Named: exactly the documents the other one saved.
                const QString named = answer.section(QStringLiteral(": "), 1).section(u'.', 0, 0);
                QStringList namedList = named.split(QStringLiteral(", "));
                namedList.sort();
                takenLabels.sort();
                QCOMPARE(namedList, takenLabels);
                // Nothing of this list was saved, and all of it is still chosen.
                QCOMPARE(overview, mine.join(u','));
                QCOMPARE(who[d]->ask(QStringLiteral("clear")), QStringLiteral("ok"));
            }
        }
        QVERIFY2(savedLists >= 1, qPrintable(where + answers.join(u'|')));
        // Two lists without a common document both go through.
        QSet<int> common(listA.cbegin(), listA.cend());
        common.intersect(QSet<int>(listB.cbegin(), listB.cend()));
        if (common.isEmpty())
            QCOMPARE(savedLists, 2);
        else
            QCOMPARE(savedLists, 1);
        refusals += 2 - savedLists;
        check->execute(QStringLiteral("delete from mapa_vyber"));
    }
    // The rounds had both: lists that met and lists that did not.
    QVERIFY2(refusals > kRounds / 5 && refusals < kRounds - kRounds / 5, qPrintable(QString::number(refusals)));
}

void TestDispatchers::aProgramKilledInTheMiddleOfASaveHoldsNobodyUp()
{
    Dispatcher a(m_db->params());
    Dispatcher b(m_db->params());
    QVERIFY(a.started() && b.started());
    QCOMPARE(a.ask(QStringLiteral("refresh 12")), QStringLiteral("ok"));
    QCOMPARE(b.ask(QStringLiteral("refresh 12")), QStringLiteral("ok"));
    QCOMPARE(a.ask(QStringLiteral("choose 3001,3002")), QStringLiteral("ok 2"));
    QCOMPARE(b.ask(QStringLiteral("choose 3003,3004")), QStringLiteral("ok 2"));

    // Somebody else's transaction holds the end of the table: the first
    // dispatcher's save takes the save lock and then waits inside it, at
    // the statement that writes the list.
    auto holder = m_db->connect();
    holder->execute(QStringLiteral("start transaction"));
    column(*holder, QStringLiteral("select id from mapa_vyber where id >= 0 for update"));
    a.send(QStringLiteral("save"));
    auto look = m_db->connect();
    QTRY_VERIFY_WITH_TIMEOUT(!column(*look, QStringLiteral("select IS_USED_LOCK('trasovka.mapa_vyber')")).value(0).isEmpty(),
                             20000);
    b.send(QStringLiteral("save"));
    QTest::qWait(300); // the second one waits for the lock now

    ::kill(pid_t(a.pid()), SIGKILL);
    QVERIFY(a.process().waitForFinished(10000));
    QElapsedTimer clock;
    clock.start();
    holder->execute(QStringLiteral("commit"));
    QCOMPARE(b.reply(), QStringLiteral("saved"));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // The dead one's list was written whole by the server or not at all.
    const QStringList saved = column(*look, QStringLiteral("select identrad from mapa_vyber order by identrad"));
    QVERIFY2(saved == (QStringList{"3003", "3004"}) || saved == (QStringList{"3001", "3002", "3003", "3004"}),
             qPrintable(saved.join(u',')));
}

QTEST_GUILESS_MAIN(TestDispatchers)
#include "tst_dispatchers.moc"
