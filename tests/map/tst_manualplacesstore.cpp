// The statements of the places put on the map by hand: a postal code, a
// document and a dispatcher's name are values of any kind, and each stays
// one value, also under a session whose backslashes are no escape.

#include "app/Cp1250.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/DocumentSet.h"
#include "map/ManualPlaces.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {

QString single(DbConnection &c, const QString &sql)
{
    DbQuery q(c);
    q.setSql(sql);
    q.open();
    return q.isNull(q.fieldNames().first()) ? QStringLiteral("<NULL>") : q.text(q.fieldNames().first());
}

// A value as a hexadecimal literal: what the test writes does not depend on
// the escaping it checks.
QString literal(const QString &value)
{
    return QStringLiteral("X'") + QString::fromLatin1(cp1250::fromUnicode(value).toHex()) + QLatin1Char('\'');
}

} // namespace

class TestManualPlacesStore : public QObject {
    Q_OBJECT

private slots:
    void valuesWithQuotesAndBackslashesStayWhole_data();
    void valuesWithQuotesAndBackslashesStayWhole();
};

void TestManualPlacesStore::valuesWithQuotesAndBackslashesStayWhole_data()
{
    QTest::addColumn<bool>("noBackslashEscapes");
    // The session refuses the mode when it opens; a mode set on the way must
    // still not split a value (a literal of the other kind would).
    QTest::newRow("the session's own modes") << false;
    QTest::newRow("backslashes no escape") << true;
}

void TestManualPlacesStore::valuesWithQuotesAndBackslashesStayWhole()
{
    QFETCH(bool, noBackslashEscapes);
    const QString psc = QStringLiteral("6'7\"4\\01");
    const QString who = QStringLiteral("O'Brien \"Bob\" (C:\\dispečink\\)");
    const QString other = QStringLiteral("67401");
    TestDatabase db;
    DbConnection c(db.params());
    DatabaseSession::start(c, {ManualPlaces::table()});
    c.execute(QStringLiteral("create table if not exists psc_gps (psc varchar(10), gps varchar(40)) default charset cp1250"));
    c.execute(MapObj::sql(u"create temporary table {table} (") + MapObj::columnDefinitions()
              + QStringLiteral(") default charset cp1250"));
    c.execute(MapObj::sql(u"insert into {table} ({identrad}, {odb_psc}) values ('1201', ") + literal(psc)
              + QStringLiteral("), ('1202', ") + literal(other) + QStringLiteral(")"));
    c.execute(QStringLiteral("insert into psc_gps values (") + literal(psc) + QStringLiteral(", '49.1,15.1')"));
    if (noBackslashEscapes)
        c.execute(QStringLiteral("set session sql_mode = concat(@@session.sql_mode, ',NO_BACKSLASH_ESCAPES')"));

    ManualPlaces::store(c, psc, 49.2149, 15.8817, who, QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    QCOMPARE(single(c, QStringLiteral("select concat_ws('|', psc, gps, umistil, umisteno) from mapa_psc_rucne")),
             QStringList({psc, QStringLiteral("49.214900,15.881700"), who, QStringLiteral("2026-12-14 09:30:00")})
                 .join(u'|'));
    QCOMPARE(single(c, MapObj::sql(u"select group_concat(concat({identrad}, '=', ifnull({gps}, '-')) order by "
                                   u"{identrad}) from {table}")),
             QStringLiteral("1201=49.214900,15.881700,1202=-"));
    QCOMPARE(ManualPlaces::placedBy(c), (QHash<QString, QString>{{psc, who + QStringLiteral(", 14.12.2026")}}));
    const std::optional<ManualPlaces::PlaceOf> place = ManualPlaces::placeOf(c, QStringLiteral("1201"));
    QVERIFY(place);
    QCOMPARE(place->psc, psc);

    ManualPlaces::revert(c, psc);
    QCOMPARE(single(c, QStringLiteral("select count(*) from mapa_psc_rucne")), QStringLiteral("0"));
    QCOMPARE(single(c, MapObj::sql(u"select group_concat(concat({identrad}, '=', ifnull({gps}, '-')) order by "
                                   u"{identrad}) from {table}")),
             QStringLiteral("1201=49.1,15.1,1202=-"));
}

QTEST_GUILESS_MAIN(TestManualPlacesStore)
#include "tst_manualplacesstore.moc"
