// The distance request and the reading of the distance service's replies.

#include "web/RouteDistances.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace trasovka;
using RouteDistances::zpracuj;

namespace {

// A reply of the service for one origin and one destination, in its layout.
QString okReply(const QString &distanceText, const QString &destination = QStringLiteral("Brno, Czechia"))
{
    return QStringLiteral("{\n"
                          "   \"destination_addresses\" : [ \"%2\" ],\n"
                          "   \"origin_addresses\" : [ \"Třebíč, Czechia\" ],\n"
                          "   \"rows\" : [\n"
                          "      {\n"
                          "         \"elements\" : [\n"
                          "            {\n"
                          "               \"distance\" : {\n"
                          "                  \"text\" : \"%1\",\n"
                          "                  \"value\" : 61022\n"
                          "               },\n"
                          "               \"duration\" : {\n"
                          "                  \"text\" : \"52 mins\",\n"
                          "                  \"value\" : 3127\n"
                          "               },\n"
                          "               \"status\" : \"OK\"\n"
                          "            }\n"
                          "         ]\n"
                          "      }\n"
                          "   ],\n"
                          "   \"status\" : \"OK\"\n"
                          "}\n")
        .arg(distanceText, destination);
}

QString elementReply(const QString &elementStatus)
{
    return QStringLiteral("{\n"
                          "   \"destination_addresses\" : [ \"\" ],\n"
                          "   \"origin_addresses\" : [ \"Třebíč, Czechia\" ],\n"
                          "   \"rows\" : [\n"
                          "      {\n"
                          "         \"elements\" : [\n"
                          "            {\n"
                          "               \"status\" : \"%1\"\n"
                          "            }\n"
                          "         ]\n"
                          "      }\n"
                          "   ],\n"
                          "   \"status\" : \"OK\"\n"
                          "}\n")
        .arg(elementStatus);
}

QString requestFailedReply(const QString &status)
{
    return QStringLiteral("{\n"
                          "   \"destination_addresses\" : [],\n"
                          "   \"error_message\" : \"The provided API key is invalid.\",\n"
                          "   \"origin_addresses\" : [],\n"
                          "   \"rows\" : [],\n"
                          "   \"status\" : \"%1\"\n"
                          "}\n")
        .arg(status);
}

// The request for one leg, as the provider the settings name builds it.
QString requestUrl(ServiceSettings settings, const QString &origin, const QString &destination)
{
    return makeDistanceProvider(settings)->requestUrl({{origin}, {destination}});
}

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class TestRouteDistances : public QObject {
    Q_OBJECT

private slots:
    void requestUrl_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("url");
        const QString head = QStringLiteral("https://maps.googleapis.com/maps/api/distancematrix/json?units=metrics");
        // Ordinary coordinates and place texts go out exactly as the old unescaped URL had them.
        QTest::newRow("store to coordinates")
            << "Trebic,Cesko" << "49.2455,15.7696" << "AIzaSyA-0123456789_abcdefghijklmnopqrst"
            << head + "&origins=Trebic,Cesko&destinations=49.2455,15.7696&key=AIzaSyA-0123456789_abcdefghijklmnopqrst";
        QTest::newRow("coordinates to coordinates, negative")
            << "-33.8688,151.2093" << "49.1951,-16.6068" << "K"
            << head + "&origins=-33.8688,151.2093&destinations=49.1951,-16.6068&key=K";
        QTest::newRow("blank in a place") << "Velke Mezirici,Cesko" << "49.1951,16.6068" << "K"
                                          << head + "&origins=Velke%20Mezirici,Cesko&destinations=49.1951,16.6068&key=K";
        QTest::newRow("characters of the query") << "A&b=c#d+e,Cesko" << "49.1,16.2" << "k&y"
                                                 << head + "&origins=A%26b%3Dc%23d%2Be,Cesko&destinations=49.1,16.2&key=k%26y";
        QTest::newRow("diacritics as UTF-8") << "Třebíč,Cesko" << "49.1,16.2" << "K"
                                             << head + "&origins=T%C5%99eb%C3%AD%C4%8D,Cesko&destinations=49.1,16.2&key=K";
    }
    void requestUrl()
    {
        QFETCH(QString, origin);
        QFETCH(QString, destination);
        QFETCH(QString, key);
        QFETCH(QString, url);
        ServiceSettings settings;
        settings.apiKey = key;
        const QString built = ::requestUrl(settings, origin, destination);
        QCOMPARE(built, url);
        // Whatever the texts, the service reads back exactly them.
        const QUrlQuery query(QUrl(built, QUrl::StrictMode));
        QCOMPARE(query.queryItemValue(QStringLiteral("origins"), QUrl::FullyDecoded), origin);
        QCOMPARE(query.queryItemValue(QStringLiteral("destinations"), QUrl::FullyDecoded), destination);
        QCOMPARE(query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), key);
    }

    void requestGoesToTheConfiguredService()
    {
        ServiceSettings settings;
        settings.distanceMatrixUrl = QStringLiteral("http://127.0.0.1:8765/maps/api/distancematrix/json");
        settings.apiKey = QStringLiteral("offline-demo");
        QCOMPARE(::requestUrl(settings, QStringLiteral("49.2,15.8"), QStringLiteral("Trebic,Cesko")),
                 QStringLiteral("http://127.0.0.1:8765/maps/api/distancematrix/json?units=metrics&origins=49.2,15.8"
                                "&destinations=Trebic,Cesko&key=offline-demo"));
    }

    void distanceOfAReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("km");
        QTest::newRow("one decimal") << "12.3 km" << std::optional(12.3);
        QTest::newRow("below one km") << "0.9 km" << std::optional(0.9);
        QTest::newRow("metres") << "45 m" << std::optional(0.045);
        QTest::newRow("the same point") << "1 m" << std::optional(0.001);
        QTest::newRow("whole km") << "206 km" << std::optional(206.0);
        QTest::newRow("thousands comma") << "3,670 km" << std::optional(3670.0);
        QTest::newRow("zero") << "0 km" << std::optional(0.0);
        // No road is longer: a reply that says so is wrong (and would not
        // even fit the metres it is kept in).
        QTest::newRow("the longest road") << "5,000 km" << std::optional(5000.0);
        QTest::newRow("beyond any road") << "5,001 km" << std::optional<double>();
        QTest::newRow("two thousands commas") << "1,234,567 km" << std::optional<double>();
        QTest::newRow("beyond the metres") << "2,147,484 km" << std::optional<double>();
        // Not the service's way of writing a number: no guessing.
        QTest::newRow("decimal comma") << "12,3 km" << std::optional<double>();
        QTest::newRow("comma not before thousands") << "1,23 km" << std::optional<double>();
        QTest::newRow("regional grouping") << "1 234,5 km" << std::optional<double>();
        QTest::newRow("miles") << "7.6 mi" << std::optional<double>();
        QTest::newRow("no unit") << "12.3" << std::optional<double>();
        QTest::newRow("no number") << "km" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
        QTest::newRow("negative") << "-5 km" << std::optional<double>();
    }
    void distanceOfAReply()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, km);
        const std::optional<double> read = zpracuj(okReply(text));
        QCOMPARE(read.has_value(), km.has_value());
        if (km)
            QCOMPARE(*read, *km);
        // The leg kept and summed up is read the same way, and one that is
        // not read is said to have failed.
        const DistanceBlock block{{QStringLiteral("A")}, {QStringLiteral("B")}};
        const auto reply = makeDistanceProvider(ServiceSettings{})->legs(okReply(text).toUtf8(), block);
        QVERIFY(reply);
        QCOMPARE(reply->legs.size() + reply->failures.size(), 1);
        QCOMPARE(reply->legs.contains({QStringLiteral("A"), QStringLiteral("B")}), km.has_value());
        if (km)
            QCOMPARE(reply->legs.value({QStringLiteral("A"), QStringLiteral("B")}).metres, int(std::lround(*km * 1000)));
    }

    // The number is the service's, so the user's regional settings play no part.
    void distanceWhateverTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("Czech") << QLocale(QLocale::Czech, QLocale::Czechia);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void distanceWhateverTheLocale()
    {
        QFETCH(QLocale, locale);
        const QLocale before;
        QLocale::setDefault(locale);
        const auto decimal = zpracuj(okReply(QStringLiteral("12.3 km")));
        const auto grouped = zpracuj(okReply(QStringLiteral("1,234 km")));
        const auto comma = zpracuj(okReply(QStringLiteral("12,3 km")));
        QLocale::setDefault(before);
        QCOMPARE(decimal, std::optional(12.3));
        QCOMPARE(grouped, std::optional(1234.0));
        QCOMPARE(comma, std::optional<double>());
    }

    void replyWithoutADistance_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("place not found") << elementReply(QStringLiteral("NOT_FOUND"));
        QTest::newRow("no route") << elementReply(QStringLiteral("ZERO_RESULTS"));
        QTest::newRow("over the limit") << requestFailedReply(QStringLiteral("OVER_QUERY_LIMIT"));
        QTest::newRow("key refused") << requestFailedReply(QStringLiteral("REQUEST_DENIED"));
        QTest::newRow("error page") << QStringLiteral("<!DOCTYPE html>\n<html lang=en>\n<title>Error 500 (Server Error)!!1</title>\n");
        QTest::newRow("broken off") << okReply(QStringLiteral("12.3 km")).left(200);
        QTest::newRow("empty") << QString();
        // The element's distance is there, but the request as a whole failed.
        QString otherStatus = okReply(QStringLiteral("12.3 km"));
        otherStatus.replace(otherStatus.lastIndexOf(QStringLiteral("\"OK\"")), 4, QStringLiteral("\"UNKNOWN_ERROR\""));
        QTest::newRow("request not OK") << otherStatus;
    }
    void replyWithoutADistance()
    {
        QFETCH(QString, reply);
        QCOMPARE(zpracuj(reply), std::optional<double>());
    }

    // A provider the settings give no address is asked at its own: each
    // provider's entry carries it, and an address set wins.
    void providersAskTheirOwnAddressUnlessSet()
    {
        const DistanceBlock block{{QStringLiteral("49.2149,15.8817")}, {QStringLiteral("49.2455,15.7696")}};
        for (const DistanceProviderEntry *entry : distanceProviderEntries()) {
            ServiceSettings settings;
            settings.distanceProvider = QString::fromLatin1(entry->name);
            QVERIFY(settings.distanceMatrixUrl.isEmpty());
            const QString own = makeDistanceProvider(settings)->requestUrl(block);
            QVERIFY2(own.startsWith(QString::fromLatin1(entry->defaultUrl)), qPrintable(own));
            settings.distanceMatrixUrl = QStringLiteral("http://127.0.0.1:9/x");
            const QString set = makeDistanceProvider(settings)->requestUrl(block);
            QVERIFY2(set.startsWith(settings.distanceMatrixUrl), qPrintable(set));
        }
        QVERIFY(distanceProviderEntries().size() >= 2);
    }

    // An OSRM server's table: every end by its coordinates (longitude first)
    // in the path, the origins and destinations by their places among them.
    void osrmTable()
    {
        ServiceSettings settings;
        settings.distanceProvider = QStringLiteral("osrm");
        settings.distanceMatrixUrl = QStringLiteral("http://127.0.0.1:5000/");
        settings.apiKey = QStringLiteral("never-sent");
        const auto provider = makeDistanceProvider(settings);
        QCOMPARE(provider->name(), QStringLiteral("osrm"));
        QVERIFY(!provider->takesPlaceNames());
        const DistanceBlock block{{QStringLiteral("49.2149,15.8817"), QStringLiteral("49.2455,15.7696")},
                                  {QStringLiteral("49.2455,15.7696"), QStringLiteral("-33.8688,151.2093")}};
        QCOMPARE(provider->requestUrl(block),
                 QStringLiteral("http://127.0.0.1:5000/table/v1/driving/15.8817,49.2149;15.7696,49.2455;151.2093,-33.8688"
                                "?annotations=distance&sources=0;1&destinations=1;2"));

        const QByteArray reply = "{\"code\":\"Ok\",\"distances\":[[10234.6,null],[0,7200000.5]],"
                                 "\"sources\":[],\"destinations\":[]}";
        const auto legs = provider->legs(reply, block);
        QVERIFY(legs);
        QCOMPARE(legs->legs.size(), 1);
        QCOMPARE(legs->legs.value({block.origins.at(0), block.destinations.at(0)}).metres, 10235);
        // No route, and a distance no road has; the leg from an end to itself is none.
        QCOMPARE(legs->failures.size(), 2);
        QVERIFY(legs->failures.contains({block.origins.at(0), block.destinations.at(1)}));
        QVERIFY(legs->failures.contains({block.origins.at(1), block.destinations.at(1)}));

        for (const QByteArray &wrong : {QByteArray("{\"code\":\"InvalidQuery\",\"message\":\"x\"}"),
                                        QByteArray("{\"code\":\"Ok\",\"distances\":[[1,2]]}"),
                                        QByteArray("<html>502</html>")})
            QVERIFY2(!provider->legs(wrong, block), wrong.constData());
    }

    // A provider no file declares is the Distance Matrix.
    void unknownProviderIsTheDistanceMatrix()
    {
        ServiceSettings settings;
        settings.distanceProvider = QStringLiteral("nic");
        QCOMPARE(makeDistanceProvider(settings)->name(), QStringLiteral("google"));
        QStringList names;
        for (const DistanceProviderEntry *entry : distanceProviderEntries())
            names << QString::fromLatin1(entry->name);
        QVERIFY2(names.contains(QStringLiteral("google")) && names.contains(QStringLiteral("osrm")), qPrintable(names.join(u',')));
    }

    // Place names in the reply may hold the words the old text search cut at.
    // What an optimisation saved: km and share rounded as a person reads
    // them, never "o 0 km", nothing saved said as such.
    void savingOfAnOptimisedOrder_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("a saving") << 469.0 << 412.0 << "cca:  412 km, o 57 km (12 %) kratší";
        QTest::newRow("thousands on both sides") << 2480.4 << 1234.6 << "cca: 1 235 km, o 1 246 km (50 %) kratší";
        QTest::newRow("half a per cent rounds up") << 200.0 << 199.0 << "cca:  199 km, o 1 km (1 %) kratší";
        QTest::newRow("under half a per cent") << 1000.0 << 997.0 << "cca:  997 km, o 3 km (< 1 %) kratší";
        QTest::newRow("under half a km") << 100.3 << 100.0 << "cca:  100 km, o méně než 1 km (< 1 %) kratší";
        QTest::newRow("nothing saved") << 412.0 << 412.0 << "cca:  412 km, pořadí už bylo nejkratší";
        QTest::newRow("rounding of the sums is no saving") << 412.0000001 << 412.0 << "cca:  412 km, pořadí už bylo nejkratší";
        QTest::newRow("no length before") << 0.0 << 412.0 << "cca:  412 km";
        QTest::newRow("no number before") << std::nan("") << 412.0 << "cca:  412 km";
    }
    void savingOfAnOptimisedOrder()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(QString, text);
        QString shown = RouteDistances::optimisedTotal(before, after);
        // What was saved stays on one line when the label wraps.
        QVERIFY2(!shown.section(QStringLiteral(", "), 1).contains(QLatin1Char(' ')), qPrintable(shown));
        QCOMPARE(shown.replace(QChar(0x00a0), QLatin1Char(' ')), text);
    }

    void addressesDoNotConfuseTheReading()
    {
        QCOMPARE(zpracuj(okReply(QStringLiteral("61.0 km"), QStringLiteral("Distance \\\"status\\\" km, Czechia"))),
                 std::optional(61.0));
    }
};

QTEST_GUILESS_MAIN(TestRouteDistances)
#include "tst_routedistances.moc"
