// The map page as bytes: the template filled from the places (values, as the
// place query gives them), the store marker line, the script-string escaping,
// the line ends of map.html, reading the template and writing the page. No
// database and no browser here; the place query and the pages in the browser
// are tested with the main window (tst_mapwindow).

#include "app/Error.h"
#include "map/MapPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace trasovka;

namespace {

using Places = QList<MapPage::Place>;

// Checks MapPage's byte work through data-driven rows. generate fills a template's #typ_mapy#, #0#
// and #1# placeholders from an Options value and a list of places, and reports the places it could
// not locate. storeLine builds the #0# line, jsString escapes a value for a script string literal
// and withCrLfLines sets the line ends. defaultTemplate builds the built-in page, and readTemplate
// and writeFile move bytes to and from files. Each *_data slot fills rows that its paired slot
// fetches by column name, so names and types must match in both; the file tests share one
// temporary directory made in initTestCase.
const QString kJihlavaGps = QStringLiteral("49.3961,15.5912");
const QString kTrebicGps = QStringLiteral("49.2149,15.8817");

// Builds an expected page: every line, the last one included, gets CR LF, as each expected page
// below ends all its lines that way.
QByteArray crlfLines(std::initializer_list<QByteArray> lines)
{
    QByteArray page;
    for (const QByteArray &line : lines)
        page += line + "\r\n";
    return page;
}

// Options for the store rows. Coordinates default to empty and the store to shown, so
// storeOptions(text) alone gives a ticked store with no coordinates.
MapPage::Options storeOptions(const QString &text, const QString &coordinates = QString(), bool shown = true)
{
    MapPage::Options options;
    options.showStore = shown;
    options.storeText = text;
    options.storeCoordinates = coordinates;
    return options;
}

} // namespace

// addColumn and QFETCH need these types registered as metatypes, or the Places and Options columns
// would not compile.
Q_DECLARE_METATYPE(Places)
Q_DECLARE_METATYPE(MapPage::Options)

class TestMapPage : public QObject {
    Q_OBJECT

private slots:
    // Runs before every other slot; a directory that cannot be made fails the whole test case
    // here.
    void initTestCase();

    void generate_data();
    void generate();
    void storeLine_data();
    void storeLine();
    void jsString_data();
    void jsString();
    void lineEnds_data();
    void lineEnds();
    void defaultTemplate_data();
    void defaultTemplate();
    void readTemplate_data();
    void readTemplate();
    void readTemplateMissing();
    void writeFile();
    void writeFileFailure();

private:
    // Lives for the whole run, so files left by one slot stay; slots use distinct names or
    // truncate before writing.
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestMapPage::initTestCase()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
}

// ---------------------------------------------------------------- generation

void TestMapPage::generate_data()
{
    // unlocated is the text generate reports for places without coordinates: '|', postal code, two
    // blanks and post office, per place; unlocatedCount is their number.
    QTest::addColumn<Places>("places");
    QTest::addColumn<QByteArray>("pageTemplate");
    QTest::addColumn<MapPage::Options>("options");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("unlocated");
    QTest::addColumn<int>("unlocatedCount");

    // Three placeholders on separate lines: #typ_mapy# takes the map type word, #0# the store line
    // and #1# one line per located place. The bare LF breaks come out as CR LF.
    const QByteArray tmpl = "<p>#typ_mapy#</p>\n#0#\n#1#\nend";
    // Default Options: store not shown and the road map type, which the rows show as roadmap.
    const MapPage::Options road;
    // Place fields in order: ids, postal code, post office, optional coordinates and lines, where
    // '|' separates the parts of a line and '@' separates lines.
    const MapPage::Place jihlava{"1", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"};
    // Coordinates are split at the comma into two arguments. The title is the post office, an
    // escaped newline and the lines with '|' turned into a blank, followed by the post office and
    // the ids.
    const QByteArray jihlavaLine = R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t", "Jihlava", "1");)";

    // With no located place, #0# and #1# become empty lines and their line breaks remain; the
    // unlocated place is reported as |58601  Jihlava with a count of 1.
    QTest::newRow("no located place: #1# simply removed")
        << Places{{"1", "58601", "Jihlava", std::nullopt, "A1/D1|Oves 2 t"}} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "", "", "end"}) << QStringLiteral("|58601  Jihlava") << 1;

    // Coordinates of chyba and no value at all both count as unlocated, listed in the order given,
    // and the located place between them is the one marker.
    QTest::newRow("chyba and NULL places are unlocated")
        << Places{{"1", "11000", "Praha 1", QStringLiteral("chyba"), "x"},
                  {"2", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"},
                  {"3", "67401", "Třebíč", std::nullopt, "y"}}
        << tmpl << road
        << crlfLines({"<p>roadmap</p>", "",
                      R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t", "Jihlava", "2");)", "end"})
        << QStringLiteral("|11000  Praha 1|67401  Třebíč") << 2;

    // What a run leaves for a postal code the service gave no place for.
    QTest::newRow("a lone comma is a place with empty coordinates, not unlocated")
        << Places{{"1", "58601", "Jihlava", QStringLiteral(","), "a|b"}} << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("", "", "Jihlava\na b", "Jihlava", "1");)"}) << QString() << 0;

    // The list order is kept, Třebíč before Jihlava, and not sorted by postal code.
    QTest::newRow("places in the order given, UTF-8 values")
        << Places{{"7", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}, jihlava} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "",
                      R"(    codeAddress2("49.2149", "15.8817", "Třebíč\nB1/D2 Pšenice 5 t", "Třebíč", "7");)",
                      jihlavaLine, "end"})
        << QString() << 0;

    // Joined ids 1|2 stay one argument, while each '@' in the lines becomes one more escaped
    // newline in the title.
    QTest::newRow("two document lines of one place")
        << Places{{"1|2", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t@A2/D1|Jecmen 1 t"}} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "",
                      R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t\nA2/D1 Jecmen 1 t", "Jihlava", "1|2");)",
                      "end"})
        << QString() << 0;

    // Without a comma the whole text becomes the latitude and the longitude is empty.
    QTest::newRow("coordinates without a comma")
        << Places{{"1", "58601", "Jihlava", QStringLiteral("49.5"), "a|b"}} << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.5", "", "Jihlava\na b", "Jihlava", "1");)"}) << QString() << 0;

    // Store text loses its diacritics but keeps its trailing blank, and ',Cesko' is appended; the
    // second argument is always Sklad in these rows.
    QTest::newRow("store marker, folded")
        << Places{jihlava} << tmpl << storeOptions(QStringLiteral("Žďár nad Sázavou "))
        << crlfLines({"<p>roadmap</p>", R"(    codeAddress("Zdar nad Sazavou ,Cesko", "Sklad");)", jihlavaLine, "end"})
        << QString() << 0;

    // Store coordinates, when given, are one third argument and are not split like a place's.
    QTest::newRow("store marker with its coordinates")
        << Places{jihlava} << tmpl << storeOptions(QStringLiteral("Žďár nad Sázavou"), QStringLiteral("49.5630,15.9390"))
        << crlfLines({"<p>roadmap</p>", R"(    codeAddress("Zdar nad Sazavou,Cesko", "Sklad", "49.5630,15.9390");)",
                      jihlavaLine, "end"})
        << QString() << 0;

    // Text of blanks only gives no store line, even when ticked with coordinates set.
    QTest::newRow("store ticked but blank")
        << Places{jihlava} << tmpl << storeOptions(QStringLiteral("   "), QStringLiteral("49.5,15.9"))
        << crlfLines({"<p>roadmap</p>", "", jihlavaLine, "end"}) << QString() << 0;

    QTest::newRow("store not ticked")
        << Places{jihlava} << tmpl << storeOptions(QStringLiteral("Jihlava"), QStringLiteral("49.5,15.9"), false)
        << crlfLines({"<p>roadmap</p>", "", jihlavaLine, "end"}) << QString() << 0;

    // Options initialised by position: map type index, store shown, store text, store coordinates;
    // index 1 gives terrain.
    QTest::newRow("terrain") << Places{} << tmpl << MapPage::Options{1, false, {}, {}}
                             << crlfLines({"<p>terrain</p>", "", "", "end"}) << QString() << 0;
    // An index of -1 gives terrain as well.
    QTest::newRow("no map type item is terrain") << Places{} << tmpl << MapPage::Options{-1, false, {}, {}}
                                                 << crlfLines({"<p>terrain</p>", "", "", "end"}) << QString() << 0;

    // Template bytes are copied unchanged while place text is written as UTF-8, so one page holds
    // both encodings and the expected bytes are spelled out.
    QTest::newRow("template letters stay Windows-1250, place letters become UTF-8")
        << Places{{"7", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}} << QByteArray("\xD8\xE1\n#1#") << road
        << crlfLines({"\xD8\xE1", "    codeAddress2(\"49.2149\", \"15.8817\", \"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\\nB1/D2 "
                                  "P\xC5\xA1" "enice 5 t\", \"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\", \"7\");"})
        << QString() << 0;

    // The last letter of the name has no Windows-1250 form and becomes '?', in the title and in
    // the place argument alike, while the other letters come out as UTF-8.
    QTest::newRow("place letters outside Windows-1250 become '?'")
        << Places{{"7", "67401", "Třebíč €Ж", kTrebicGps, "a|b"}} << QByteArray("#1#") << road
        << crlfLines({"    codeAddress2(\"49.2149\", \"15.8817\", \"T\xC5\x99" "eb\xC3\xAD\xC4\x8D \xE2\x82\xAC?\\na b\", "
                      "\"T\xC5\x99" "eb\xC3\xAD\xC4\x8D \xE2\x82\xAC?\", \"7\");"})
        << QString() << 0;

    // Placeholder names match in any letter case, and every occurrence is filled: #1# twice here.
    QTest::newRow("placeholders in any case, every occurrence")
        << Places{jihlava} << QByteArray("#TYP_Mapy#|#typ_mapy#\n#1#\n#1#") << road
        << crlfLines({"roadmap|roadmap", jihlavaLine, jihlavaLine}) << QString() << 0;

    // Quotes, apostrophes and backslashes in names and lines are escaped, so codeAddress2 still
    // gets exactly five string arguments.
    QTest::newRow("quotes and backslashes stay inside their strings")
        << Places{{"5", "60200", R"(Brno"); alert(1); (")", QStringLiteral("49.1951,16.6068"),
                   R"(X1/D1|Oves "extra" \ 2 t@it's)"}}
        << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.1951", "16.6068", "Brno\"); alert(1); (\"\nX1/D1 Oves \"extra\" \\ 2 t\nit\'s", "Brno\"); alert(1); (\"", "5");)"})
        << QString() << 0;

    // Ids and coordinates go through the same escaping as names; the trailing backslash of the
    // longitude becomes two.
    QTest::newRow("hostile coordinates and ids stay inside their strings")
        << Places{{R"(5"); alert(2); (")", "60200", "Brno", QStringLiteral(R"(49.1"); x(",16.6\)"), "a|b"}}
        << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.1\"); x(\"", "16.6\\", "Brno\na b", "Brno", "5\"); alert(2); (\"");)"})
        << QString() << 0;

    // A </script> in a value is written as <\/script>, so the script element cannot end inside the
    // string.
    QTest::newRow("script end tag in a value")
        << Places{{"5", "60200", "</script><b>", QStringLiteral("49.1951,16.6068"), "a|b"}} << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.1951", "16.6068", "<\/script><b>\na b", "<\/script><b>", "5");)"})
        << QString() << 0;

    // Text put in for #1# is not searched again: the first name keeps its #1# and the second place
    // appears once.
    QTest::newRow("#1# inside data is data")
        << Places{{"1", "10000", "Obec #1#", kJihlavaGps, "a|b"}, {"2", "20000", "B", kTrebicGps, "c|d"}}
        << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.3961", "15.5912", "Obec #1#\na b", "Obec #1#", "1");)",
                      R"(    codeAddress2("49.2149", "15.8817", "B\nc d", "B", "2");)"})
        << QString() << 0;

    // The store line writes the '#' of #1# as \x23, so the template's own #1# is the only one
    // filled with places.
    QTest::newRow("#1# typed as the store is data")
        << Places{jihlava} << QByteArray("#0#\n#1#") << storeOptions(QStringLiteral("#1#"))
        << crlfLines({R"(    codeAddress("\x231#,Cesko", "Sklad");)", jihlavaLine}) << QString() << 0;
    // In #1#1# both '#1' pairs are escaped, leaving no #1# in the store text.
    QTest::newRow("#1# overlapping in the store text is data")
        << Places{jihlava} << QByteArray("#0#\n#1#") << storeOptions(QStringLiteral("#1#1#"))
        << crlfLines({R"(    codeAddress("\x231\x231#,Cesko", "Sklad");)", jihlavaLine}) << QString() << 0;
    // The same escaping applies to the store coordinates in the third argument.
    QTest::newRow("#1# in the store's coordinates is data")
        << Places{jihlava} << QByteArray("#0#\n#1#") << storeOptions(QStringLiteral("Jihlava"), QStringLiteral("49.1#1#"))
        << crlfLines({R"(    codeAddress("Jihlava,Cesko", "Sklad", "49.1\x231#");)", jihlavaLine}) << QString() << 0;
}

void TestMapPage::generate()
{
    QFETCH(Places, places);
    QFETCH(QByteArray, pageTemplate);
    QFETCH(MapPage::Options, options);
    QFETCH(QByteArray, page);
    QFETCH(QString, unlocated);
    QFETCH(int, unlocatedCount);

    // generate takes the template as bytes and returns the page as bytes with the unlocated list
    // and count; all three are compared for each row.
    const MapPage::Result result = MapPage::generate(pageTemplate, options, places);
    QCOMPARE(result.page, page);
    QCOMPARE(result.unlocated, unlocated);
    QCOMPARE(result.unlocatedCount, unlocatedCount);
}

void TestMapPage::storeLine_data()
{
    QTest::addColumn<MapPage::Options>("options");
    QTest::addColumn<QString>("line");

    // Not ticked outweighs a filled text and coordinates: the line is an empty string.
    QTest::newRow("not ticked") << storeOptions(QStringLiteral("Jihlava"), QStringLiteral("49.3961,15.5912"), false)
                                << QString();
    QTest::newRow("ticked, empty") << storeOptions(QString()) << QString();
    // Empty and blank-only text, tabs included, give no line either.
    QTest::newRow("ticked, blanks only") << storeOptions(QStringLiteral(" \t ")) << QString();
    QTest::newRow("place name") << storeOptions(QStringLiteral("Jihlava"))
                                << QStringLiteral(R"(    codeAddress("Jihlava,Cesko", "Sklad");)");
    // Leading and trailing blanks survive the folding, so the address starts with a blank.
    QTest::newRow("diacritics folded, blanks kept") << storeOptions(QStringLiteral(" Žďár nad Sázavou "))
                                                   << QStringLiteral(R"(    codeAddress(" Zdar nad Sazavou ,Cesko", "Sklad");)");
    QTest::newRow("coordinates as a third argument")
        << storeOptions(QStringLiteral("Žďár nad Sázavou"), QStringLiteral("49.5630,15.9390"))
        << QStringLiteral(R"(    codeAddress("Zdar nad Sazavou,Cesko", "Sklad", "49.5630,15.9390");)");
    QTest::newRow("quotes in the store text")
        << storeOptions(QStringLiteral(R"(Sklad"); alert(3); (")"))
        << QStringLiteral(R"(    codeAddress("Sklad\"); alert(3); (\",Cesko", "Sklad");)");
    // Coordinates get the jsString escaping: quotes are escaped and </script> becomes <\/script>.
    QTest::newRow("coordinates from a reply are escaped too")
        << storeOptions(QStringLiteral("Jihlava"), QStringLiteral(R"(49.1"); alert(4); ("</script>)"))
        << QStringLiteral(R"(    codeAddress("Jihlava,Cesko", "Sklad", "49.1\"); alert(4); (\"<\/script>");)");
    // A '#' followed by 1 is written as \x23; a '#' that follows it stays.
    QTest::newRow("#1# in the store text") << storeOptions(QStringLiteral("A#1#B"))
                                           << QStringLiteral(R"(    codeAddress("A\x231#B,Cesko", "Sklad");)");
    QTest::newRow("#1# overlapping in the store text") << storeOptions(QStringLiteral("#1#1#"))
                                                       << QStringLiteral(R"(    codeAddress("\x231\x231#,Cesko", "Sklad");)");
    QTest::newRow("#1# in the store's coordinates")
        << storeOptions(QStringLiteral("Jihlava"), QStringLiteral("#1#"))
        << QStringLiteral(R"(    codeAddress("Jihlava,Cesko", "Sklad", "\x231#");)");
}

void TestMapPage::storeLine()
{
    QFETCH(MapPage::Options, options);
    QFETCH(QString, line);
    QCOMPARE(MapPage::storeLine(options), line);
}

void TestMapPage::jsString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");

    // Characters that cannot end a string or a script pass unchanged, among them '<', '&', '#' and
    // letters beyond ASCII.
    QTest::newRow("plain") << QStringLiteral("Žďár n. S., 591 01 <3 & #1#") << QStringLiteral("Žďár n. S., 591 01 <3 & #1#");
    // Both quote kinds are escaped, so the result fits either kind of literal.
    QTest::newRow("quotes") << QStringLiteral(R"(a"b'c)") << QStringLiteral(R"(a\"b\'c)");
    // Backslashes already in the text are doubled, so the two characters \n stay two characters
    // once the literal is evaluated.
    QTest::newRow("backslash") << QStringLiteral(R"(a\nb\)") << QStringLiteral(R"(a\\nb\\)");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb") << QStringLiteral(R"(a\r\nb)");
    QTest::newRow("unicode line breaks") << QStringLiteral("a\u2028b\u2029") << QStringLiteral(R"(a\u2028b\u2029)");
    // Script end tags are escaped in any letter case.
    QTest::newRow("script end") << QStringLiteral("</script></SCRIPT>") << QStringLiteral(R"(<\/script><\/SCRIPT>)");
    // <!-- is written with \x3C, since an HTML parser gives <!-- followed by <script> a special
    // meaning inside a script element.
    QTest::newRow("comment start") << QStringLiteral("<!--<script>") << QStringLiteral(R"(\x3C!--<script>)");
}

void TestMapPage::jsString()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(MapPage::jsString(value), escaped);
}

void TestMapPage::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lines");

    // Empty input stays empty, with no line end added.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // A last line without a break still gets CR LF.
    QTest::newRow("last line without a break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    // LF then CR counts as two breaks and yields an empty line between a and b; only CR then LF is
    // one break.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("empty lines kept") << QByteArray("\n\nx") << QByteArray("\r\n\r\nx\r\n");
}

void TestMapPage::lineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, lines);
    QCOMPARE(MapPage::withCrLfLines(text), lines);
}

// The built-in page keeps the template contract, and the key cannot leave the
// address it stands in.
void TestMapPage::defaultTemplate_data()
{
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("keyInPage");

    // The key follows &amp;key= and ends at the closing quote of the src attribute; characters
    // that could leave the attribute are percent-encoded.
    QTest::newRow("plain key") << QStringLiteral("AIzaSy-abc_9") << QByteArray("&amp;key=AIzaSy-abc_9\"");
    // No key leaves the parameter present but empty.
    QTest::newRow("no key") << QString() << QByteArray("&amp;key=\"");
    QTest::newRow("hostile key") << QStringLiteral(R"(k"</script>&x)") << QByteArray("&amp;key=k%22%3C%2Fscript%3E%26x\"");
    // Letters beyond ASCII are percent-encoded from their UTF-8 bytes.
    QTest::newRow("letters outside ASCII") << QStringLiteral("klíč") << QByteArray("&amp;key=kl%C3%AD%C4%8D\"");
}

void TestMapPage::defaultTemplate()
{
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, keyInPage);

    const QByteArray pageTemplate = MapPage::defaultTemplate(apiKey);
    // On failure the first 700 bytes of the template are printed to show what was built.
    QVERIFY2(pageTemplate.contains("<script src=\"https://maps.googleapis.com/maps/api/js?" ) && pageTemplate.contains(keyInPage),
             pageTemplate.left(700).constData());
    // Two script elements: the library include and one inline script, which holds the
    // placeholders.
    QCOMPARE(pageTemplate.count("<script"), 2);
    QCOMPARE(pageTemplate.count("</script>"), 2);
    // Parts of the template contract: both placeholders, the two functions the generated lines
    // call, the identrad element and the UTF-8 charset the place bytes need.
    for (const char *part : {"#0#", "#1#", "function codeAddress(address, kind)",
                             "function codeAddress2(lat, lng, title, place, ids)", "id=\"identrad\"", "charset=utf-8"})
        QVERIFY2(pageTemplate.contains(part), part);

    // Both markers land inside the script, and nothing of the placeholders is left.
    const MapPage::Result result =
        MapPage::generate(pageTemplate, storeOptions(QStringLiteral("Jihlava")),
                          Places{{"1", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"}});
    const QByteArray &page = result.page;
    // Only the inline script opens with a bare <script>, since the library include carries a src
    // attribute.
    const qsizetype scriptStart = page.lastIndexOf("<script>");
    const qsizetype scriptEnd = page.lastIndexOf("</script>");
    const qsizetype store = page.indexOf("    codeAddress(\"Jihlava,Cesko\", \"Sklad\");\r\n");
    const qsizetype marker = page.indexOf("    codeAddress2(\"49.3961\", \"15.5912\", ");
    // The store line lies inside the inline script and the place marker after it, so the store is
    // set up before the places.
    QVERIFY(store > scriptStart && store < scriptEnd);
    QVERIFY(marker > store && marker < scriptEnd);
    QVERIFY(!page.contains("#0#") && !page.contains("#1#"));
    // Every LF belongs to a CR LF, the template's own lines included.
    QCOMPARE(page.count("\n"), page.count("\r\n"));
}

void TestMapPage::readTemplate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("bytes");

    // Files without a byte order mark are returned byte for byte, whatever their encoding.
    QTest::newRow("no mark: Windows-1250 as it is") << QByteArray("\xD8\x9A\x81 #1#") << QByteArray("\xD8\x9A\x81 #1#");
    QTest::newRow("UTF-8 without mark: as it is") << QByteArray("<p>Třebíč #1#</p>") << QByteArray("<p>Třebíč #1#</p>");
    QTest::newRow("ASCII as it is") << QByteArray("<p>#0#</p>\r\n#1#") << QByteArray("<p>#0#</p>\r\n#1#");
    // With a mark, the mark is dropped and the text is written as Windows-1250; a character
    // Windows-1250 lacks becomes '?'.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFŘš €Ж") << QByteArray("\xD8\x9A \x80?");
    QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE\x58\x01\x61\x01\x16\x04", 8) << QByteArray("\xD8\x9A?");
    // The given length keeps the zero byte inside the data.
    QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\x01\x58\x01\x61\x00\x41", 8) << QByteArray("\xD8\x9A" "A");
}

void TestMapPage::readTemplate()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, bytes);
    // Each row rewrites the same file truncated, so no bytes of an earlier row remain.
    const QString path = m_temp->filePath(QStringLiteral("script.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    QCOMPARE(MapPage::readTemplate(path), bytes);
}

void TestMapPage::readTemplateMissing()
{
    // A path inside a folder that does not exist.
    const QString path = m_temp->filePath(QStringLiteral("chybi/script.txt"));
    try {
        MapPage::readTemplate(path);
        // Reached only when readTemplate returns instead of throwing.
        QFAIL("no error for a missing template");
    } catch (const FileError &e) {
        // The message must name the file with native separators, backslashes on Windows.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

void TestMapPage::writeFile()
{
    const QString path = m_temp->filePath(QStringLiteral("map.html"));
    // A long write, then a short one: the file must hold only the second, so writeFile truncates.
    MapPage::writeFile(path, QByteArray(5000, 'x'));
    // CR LF and a byte beyond ASCII must come back unchanged, with no text-mode conversion.
    const QByteArray bytes("a\r\n\xD8\r\n");
    MapPage::writeFile(path, bytes);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), bytes);
}

void TestMapPage::writeFileFailure()
{
    const QString path = m_temp->filePath(QStringLiteral("neni/map.html"));
    // The folder neni does not exist, so the write throws FileError and must leave no file behind.
    QVERIFY_THROWS_EXCEPTION(FileError, MapPage::writeFile(path, "x"));
    QVERIFY(!QFile::exists(path));
}

// Nothing here needs widgets, so QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMapPage)
#include "tst_mappage.moc"
