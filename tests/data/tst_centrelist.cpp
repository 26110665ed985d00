// The centres box as a refresh reads it: what passes (and as what), and what
// is refused with which message.

#include "data/CentreList.h"

#include <QtTest>

using namespace trasovka;

// Runs without an application object, hence QTEST_APPLESS_MAIN below; QtTest calls parse once for
// each row that parse_data adds.
class TestCentreList : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestCentreList::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("joined"); // what the document set gets; empty when refused
    QTest::addColumn<QString>("problem");

    // The one message for every input that holds no centre at all, used by the last four rows.
    const QString none = QStringLiteral("Zadejte alespoň jedno středisko.");
    QTest::newRow("one centre") << "12" << "12" << "";
    QTest::newRow("two centres") << "12,13" << "12,13" << "";
    // Trimming removes blanks, tabs and the no-break space. Empty places between, before or after
    // commas are dropped, and a repeated centre keeps only its first position.
    QTest::newRow("blanks around them") << " 12 , 13 " << "12,13" << "";
    QTest::newRow("tab and no-break blank") << "\t12,\u00a013" << "12,13" << "";
    QTest::newRow("empty place between commas") << "12,,13" << "12,13" << "";
    QTest::newRow("comma at the end") << "12," << "12" << "";
    QTest::newRow("comma at the start") << ",12" << "12" << "";
    // Centres stay text, so 012 and 12 are two different centres.
    QTest::newRow("leading zero kept") << "012,12" << "012,12" << "";
    QTest::newRow("a centre twice") << "12,13,12" << "12,13" << "";
    QTest::newRow("the demo's three") << "12,15,21" << "12,15,21" << "";

    // A refusal names only the first entry that is not all digits, with its inner text kept as
    // typed. The Arabic-Indic row shows that only ASCII digits count, and %1 comes back literally
    // in the message.
    QTest::newRow("letters") << "abc" << "" << QStringLiteral("Středisko „abc“ není číslo.");
    QTest::newRow("a number and letters") << "12,abc" << "" << QStringLiteral("Středisko „abc“ není číslo.");
    QTest::newRow("the first bad one is named") << "x,12,y" << "" << QStringLiteral("Středisko „x“ není číslo.");
    QTest::newRow("blank inside a centre") << "12 13" << "" << QStringLiteral("Středisko „12 13“ není číslo.");
    QTest::newRow("semicolon") << "12;13" << "" << QStringLiteral("Středisko „12;13“ není číslo.");
    QTest::newRow("minus") << "-12" << "" << QStringLiteral("Středisko „-12“ není číslo.");
    QTest::newRow("decimal") << "12.5" << "" << QStringLiteral("Středisko „12.5“ není číslo.");
    QTest::newRow("quote") << "12\"" << "" << QStringLiteral("Středisko „12\"“ není číslo.");
    QTest::newRow("placeholder text") << "%1" << "" << QStringLiteral("Středisko „%1“ není číslo.");
    QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << "" << QStringLiteral("Středisko „\u0661\u0662“ není číslo.");

    QTest::newRow("empty") << "" << "" << none;
    QTest::newRow("blanks only") << "   " << "" << none;
    QTest::newRow("a comma") << "," << "" << none;
    QTest::newRow("commas and blanks") << " , ,, " << "" << none;
}

void TestCentreList::parse()
{
    QFETCH(QString, typed);
    QFETCH(QString, joined);
    QFETCH(QString, problem);

    // ok() must agree with an empty problem, and a refused list joins to an empty string.
    const CentreList list = CentreList::parse(typed);
    QCOMPARE(list.problem, problem);
    QCOMPARE(list.ok(), problem.isEmpty());
    QCOMPARE(list.joined(), joined);
}

QTEST_APPLESS_MAIN(TestCentreList)
#include "tst_centrelist.moc"
