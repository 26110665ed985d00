// What the map page and the browser report, as the texts the main window shows
// and the selection it hands on: marker reports, the caption, the loading
// progress, the load end, the error page and which load errors are none.

#include "map/PageEvents.h"

#include <QtTest>

#include <optional>

using namespace trasovka;

// Data-driven fixture: each *_data slot fills a table of rows, and the slot of the same name
// fetches one row's columns at a time and compares what pageevents returns with the expected
// column.
class TestPageEventTexts : public QObject {
    Q_OBJECT

private slots:
    void acceptConsoleReport_data();
    void acceptConsoleReport();
    void placeReports_data();
    void placeReports();
    void caption_data();
    void caption();
    void progressText_data();
    void progressText();
    void loadEndText_data();
    void loadEndText();
    void errorPage_data();
    void errorPage();
    void abortedNavigation_data();
    void abortedNavigation();
};

// The marker report must start with the lower-case prefix "osivo" at the very first character. The
// selection is the text between the first and second colon, untraced and untrimmed, so
// "osivo:A1:Z2" gives "A1". A message with the prefix but no colon is accepted with an empty
// selection. A value that is empty, blank or made only of prefixes in any case is rejected.
void TestPageEventTexts::acceptConsoleReport_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("selection");

    QTest::newRow("marker chosen") << "osivo:A1201|1202" << true << "A1201|1202";
    QTest::newRow("marker released") << "osivo:Z1201" << true << "Z1201";
    QTest::newRow("no colon: accepted, empty selection") << "osivoA1201" << true << "";
    QTest::newRow("prefix alone without colon") << "osivo" << true << "";
    QTest::newRow("second colon ends the selection") << "osivo:A1:Z2" << true << "A1";
    QTest::newRow("value is not trimmed") << "osivo: A1 " << true << " A1 ";
    QTest::newRow("repeated prefix is the selection") << "osivo:osivo:A5" << true << "osivo";
    QTest::newRow("empty value") << "osivo:" << false << "";
    QTest::newRow("blank value") << "osivo:   " << false << "";
    QTest::newRow("only prefixes, any case") << "osivo:OSIVO:Osivo:" << false << "";
    QTest::newRow("upper-case prefix") << "OSIVO:A1" << false << "";
    QTest::newRow("capitalised prefix") << "Osivo:A1" << false << "";
    QTest::newRow("prefix not at the start") << "x osivo:A1" << false << "";
    QTest::newRow("leading blank") << " osivo:A1" << false << "";
    QTest::newRow("other message") << "Uncaught ReferenceError: x is not defined" << false << "";
    QTest::newRow("empty message") << "" << false << "";
}

void TestPageEventTexts::acceptConsoleReport()
{
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    QFETCH(QString, selection);
    const std::optional<QString> result = pageevents::acceptConsoleReport(message);
    // has_value is compared first; if it differs, QCOMPARE leaves the slot, so *result is only
    // read when a value exists.
    QCOMPARE(result.has_value(), accepted);
    if (accepted)
        QCOMPARE(*result, selection);
}

// What the page tells of a click while placing and of a marker dragged with
// Ctrl: a point of the globe, ids that are numbers; anything else is void.
void TestPageEventTexts::placeReports_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("click");  // "lat lng", or empty for nothing
    QTest::addColumn<QString>("move");   // "ids lat lng", or empty for nothing

    // Rows pin the rules: the "mapa klik" prefix is case-sensitive, a click has exactly two finite
    // numbers, and latitude 91 is off the globe. A move has "|"-separated ids that must each be a
    // non-empty number, followed by a point that passes the same checks, so latitude 200 or a
    // missing point refuses it.
    QTest::newRow("click") << "mapa klik: 49.396100,15.591200" << "49.3961 15.5912" << "";
    QTest::newRow("click, negative") << "mapa klik: -33.5,-70.25" << "-33.5 -70.25" << "";
    QTest::newRow("click off the globe") << "mapa klik: 91,15" << "" << "";
    QTest::newRow("click, no number") << "mapa klik: NaN,15" << "" << "";
    QTest::newRow("click, infinity") << "mapa klik: Infinity,15" << "" << "";
    QTest::newRow("click, three parts") << "mapa klik: 49,15,3" << "" << "";
    QTest::newRow("click, other prefix") << "Mapa klik: 49,15" << "" << "";
    QTest::newRow("move") << "misto presunuto: 101|102 49.5,15.25" << "" << "101|102 49.5 15.25";
    QTest::newRow("move, one id") << "misto presunuto: 7 49.5,15.25" << "" << "7 49.5 15.25";
    QTest::newRow("move, id no number") << "misto presunuto: 101|x 49.5,15.25" << "" << "";
    QTest::newRow("move, empty id") << "misto presunuto: 101| 49.5,15.25" << "" << "";
    QTest::newRow("move, sql in id") << "misto presunuto: 1\"or 1=1 49.5,15.25" << "" << "";
    QTest::newRow("move, no point") << "misto presunuto: 101" << "" << "";
    QTest::newRow("move, bad point") << "misto presunuto: 101 200,15" << "" << "";
    QTest::newRow("marker report") << "osivo:A101" << "" << "";
}

// Both parsers see every message, so each row also proves the other parser refuses it; the marker
// report row expects neither to accept.
void TestPageEventTexts::placeReports()
{
    QFETCH(QString, message);
    QFETCH(QString, click);
    QFETCH(QString, move);
    const auto clicked = pageevents::acceptMapClickReport(message);
    // Coordinates are printed through QString::arg, so trailing zeros drop and "49.396100"
    // compares as "49.3961"; an empty string stands for a refused message.
    QCOMPARE(clicked ? QStringLiteral("%1 %2").arg(clicked->lat).arg(clicked->lng) : QString(), click);
    const auto moved = pageevents::acceptPlaceMoveReport(message);
    QCOMPARE(moved ? QStringLiteral("%1 %2 %3").arg(moved->ids.join(u'|')).arg(moved->to.lat).arg(moved->to.lng) : QString(),
             move);
}

// An empty title gives the bare name. Any other title, even a single blank, is appended after " -
// " as it stands, and markup is not escaped.
void TestPageEventTexts::caption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title") << "Mapa" << "Trasovka - Mapa";
    QTest::newRow("empty") << "" << "Trasovka";
    QTest::newRow("blank is a title") << " " << "Trasovka -  ";
    QTest::newRow("markup stays text") << "<b>Mapa</b>" << "Trasovka - <b>Mapa</b>";
}

void TestPageEventTexts::caption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QCOMPARE(pageevents::captionFor(title), caption);
}

// The fraction is scaled to a percent and rounded to nearest: 0.456 gives 46 and 0.454 gives 45.
// 0.29 * 100 is slightly below 29 in binary floating point, so cutting off the fraction instead of
// rounding would show 28.
void TestPageEventTexts::progressText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.456 rounds up") << 0.456 << "Načítání... 46%";
    QTest::newRow("whole") << 1.0 << "Načítání... 100%";
    QTest::newRow("nothing yet") << 0.0 << "Načítání... 0%";
    QTest::newRow("0.1 is 10 despite binary fractions") << 0.1 << "Načítání... 10%";
    QTest::newRow("0.29 is 29 despite binary fractions") << 0.29 << "Načítání... 29%";
    QTest::newRow("0.454 rounds down") << 0.454 << "Načítání... 45%";
}

void TestPageEventTexts::progressText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    QCOMPARE(pageevents::loadingProgressText(progress), text);
}

// The frame name is wrapped in single quotes with each inner quote doubled: "it's" becomes
// 'it''s', and two quotes become six in all.
void TestPageEventTexts::loadEndText_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("text");
    QTest::newRow("main frame without a name") << "" << "načteno : ''";
    QTest::newRow("named frame") << "mapa" << "načteno : 'mapa'";
    QTest::newRow("quote doubled") << "it's" << "načteno : 'it''s'";
    QTest::newRow("two quotes") << "''" << "načteno : ''''''";
}

void TestPageEventTexts::loadEndText()
{
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QCOMPARE(pageevents::loadEndText(frame), text);
}

// The page is head + URL + " s chybour " + error text + " (" + code + tail. Both the URL and the
// error text are HTML-escaped exactly once, so "&lt;" already in a URL turns into "&amp;lt;" and
// "<script>" turns into "&lt;script&gt;".
void TestPageEventTexts::errorPage_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("page");

    const QString head = QStringLiteral("<html><body bgcolor=\"white\"><h2>Problém natažení ");
    const QString tail = QStringLiteral(").</h2></body></html>");
    QTest::newRow("refused") << QUrl("http://127.0.0.1:9/mapa.html") << "net::ERR_CONNECTION_REFUSED" << -102
                             << head + "http://127.0.0.1:9/mapa.html s chybour net::ERR_CONNECTION_REFUSED (-102"
                                    + tail;
    QTest::newRow("url with markup and entities")
        << QUrl("http://example.invalid/?a=1&b=&lt;i&gt;") << "Not found" << 404
        << head + "http://example.invalid/?a=1&amp;b=&amp;lt;i&amp;gt; s chybour Not found (404" + tail;
    QTest::newRow("error text with markup") << QUrl("file:///tmp/x.html") << "<script>x</script> & co" << -6
                                            << head + "file:///tmp/x.html s chybour &lt;script&gt;x&lt;/script&gt; "
                                                      "&amp; co (-6"
                                                   + tail;
}

void TestPageEventTexts::errorPage()
{
    QFETCH(QUrl, url);
    QFETCH(QString, errorText);
    QFETCH(int, code);
    QFETCH(QString, page);
    QCOMPARE(pageevents::loadErrorPage(url, errorText, code), page);
}

// Only -3 counts as an aborted navigation. Other negative codes, zero and the positive 3 do not,
// so the sign matters.
void TestPageEventTexts::abortedNavigation_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("aborted") << -3 << true;
    QTest::newRow("failed") << -2 << false;
    QTest::newRow("file not found") << -6 << false;
    QTest::newRow("positive 3") << 3 << false;
    QTest::newRow("no error") << 0 << false;
}

void TestPageEventTexts::abortedNavigation()
{
    QFETCH(int, code);
    QFETCH(bool, aborted);
    QCOMPARE(pageevents::isAbortedNavigation(code), aborted);
}

// QTEST_MAIN builds a main that runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp rather than in a header.
QTEST_MAIN(TestPageEventTexts)
#include "tst_pageeventtexts.moc"
