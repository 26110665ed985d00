// The network fails in the middle of saving a list: the statement that
// writes the list may never reach the server, or the server may write it and
// its answer never come back. Either way the dispatcher learns what really
// happened, nothing is saved twice, and the session the network left behind
// on the server (holding the save lock) is ended at once.

#include "support/Desk.h"
#include "support/Prompts.h"
#include "support/TcpProxy.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta) VALUES
(1201, '12', 5, 12345, '', 'D01', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava'),
(1202, '12', 5, 777, '', 'D02', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812');
)SQL";

QStringList saved(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select identrad from mapa_vyber order by identrad"));
    q.open();
    QStringList ids;
    for (q.first(); !q.eof(); q.next())
        ids.append(q.text(QStringLiteral("identrad")));
    return ids;
}

QString saveLockHolder(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select IS_USED_LOCK('trasovka.mapa_vyber') as h"));
    q.open();
    return q.text(QStringLiteral("h"));
}

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anAnswerLostAfterTheSaveCountsAsSaved();
    void aStatementLostBeforeTheSaveSavesNothing();

private:
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<Desk> m_desk;
};

void TestSaveFaults::init()
{
    m_prompts = std::make_unique<Prompts>();
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    m_db->run(QString::fromUtf8(kDocuments));
    m_proxy = std::make_unique<TcpProxy>(m_db->params().port);
    DbParams params = m_db->params();
    params.port = m_proxy->port();
    m_desk = std::make_unique<Desk>(params);
    m_desk->refresh(QStringLiteral("12"));
    m_desk->choose({QStringLiteral("1201"), QStringLiteral("1202")});
    QCOMPARE(m_desk->overview.count(), 2);
}

void TestSaveFaults::cleanup()
{
    m_desk.reset();
    m_proxy.reset();
    m_db.reset();
    m_prompts.reset();
}

void TestSaveFaults::anAnswerLostAfterTheSaveCountsAsSaved()
{
    m_proxy->loseAnswerTo("insert into mapa_vyber");
    QVERIFY(m_desk->printAndSave());
    QVERIFY(m_proxy->struck());
    QCOMPARE(saved(*m_db), (QStringList{"1201", "1202"}));
    const QStringList said = m_prompts->texts();
    QVERIFY2(said.last() == QStringLiteral("Spojení s databází se při ukládání přerušilo, seznam však uložen byl."),
             qPrintable(said.join(u'|')));
    QVERIFY2(!said.join(u'|').contains(QStringLiteral("někdo jiný")), qPrintable(said.join(u'|')));
    // The saved list leaves the overview and the map, as any saved list does.
    QVERIFY(m_desk->overview.isEmpty());
    // The session left on the server with the lock is gone with it.
    QTRY_COMPARE_WITH_TIMEOUT(saveLockHolder(*m_db), QString(), 2000);
}

void TestSaveFaults::aStatementLostBeforeTheSaveSavesNothing()
{
    m_proxy->loseStatement("insert into mapa_vyber");
    QVERIFY(!m_desk->printAndSave());
    QVERIFY(m_proxy->struck());
    QVERIFY(saved(*m_db).isEmpty());
    QVERIFY2(m_prompts->texts().last().startsWith(QStringLiteral("Spojení s databází bylo přerušeno")),
             qPrintable(m_prompts->texts().join(u'|')));
    QCOMPARE(m_desk->overview.count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(saveLockHolder(*m_db), QString(), 2000);

    // Read again, the same list saves at once: nobody holds the lock.
    m_desk->refresh(QStringLiteral("12"));
    m_prompts->clear();
    QVERIFY(m_desk->printAndSave());
    QCOMPARE(saved(*m_db), (QStringList{"1201", "1202"}));
    QVERIFY(m_desk->overview.isEmpty());
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
