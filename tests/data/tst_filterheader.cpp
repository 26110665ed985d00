/*
 * Checks the filter header that sits above the map by building a FilterHeader and examining its
 * named child controls through the shared part helper and findChild. Data-driven rows fix each
 * control's class, parent panel, caption, initial tick, enabled state and visibility, and other
 * slots check its one-row geometry and panel colours. Other slots trace how choosing a document
 * kind toggles the kind-specific check boxes, how values restored by control name and property
 * land, how the overview lock disables and re-enables controls, and what DocumentFilter the header
 * reports. The last slot exercises RadioGroup alone: its itemIndex property, setter, click
 * handling and change signal.
 */
#include "data/ui/FilterHeader.h"
#include "data/ui/RadioGroup.h"
#include "support/Parts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace trasovka;
using trasovka::test::part;

class TestFilterHeader : public QObject {
    Q_OBJECT

private slots:
    // Each slot with a _data partner runs once per row added there, with the row's columns read
    // back through QFETCH.
    void controls_data();
    void controls();
    void leftToRightInOneRow();
    void groupPanelsAreWhiteWithCaptionBandOnTop();

    void kindChange_data();
    void kindChange();
    void tickSurvivesKindChanges();

    void restoredValues_data();
    void restoredValues();

    void lockByOverview();
    void filterReadsTheHeader();

    void radioGroupItemIndex();
};

namespace {

// Sets a stored value the way the form storage does: by control name and property.
void restore(QWidget &form, const QString &key, const QString &value)
{
    // A key such as "RadioGroup1_ItemIndex" splits at its first underscore into the control name
    // "RadioGroup1" and the property "ItemIndex"; section(u'_', 1) keeps everything after that
    // first underscore.
    const QString name = key.section(u'_', 0, 0);
    const QString property = key.section(u'_', 1);
    QObject *control = form.findChild<QObject *>(name);
    // A failed QVERIFY2 here returns only from restore, so the caller has to check
    // QTest::currentTestFailed itself.
    QVERIFY2(control, qPrintable(name));
    QVariant v;
    // "True" becomes true and any other text false for Checked; "1" becomes the int 1 for
    // ItemIndex; anything else stays text.
    if (property == QLatin1String("Checked"))
        v = value == QLatin1String("True");
    else if (property == QLatin1String("ItemIndex"))
        v = value.toInt();
    else
        v = value;
    // setProperty returns true only for a property the class declares with Q_PROPERTY, so a
    // control without "checked", "itemIndex" or "text" fails here instead of silently gaining a
    // dynamic property.
    const char *qtProperty = property == QLatin1String("Checked") ? "checked"
        : property == QLatin1String("ItemIndex")                  ? "itemIndex"
                                                                  : "text";
    QVERIFY(control->setProperty(qtProperty, v));
}

// Returns the visible text of the control types used in the header, and an empty string for any
// other type, such as QProgressBar.
QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return {};
}

} // namespace

void TestFilterHeader::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // Holds the objectName of the control's direct parent widget, "PanelHeader" for controls
    // placed on the header itself.
    QTest::addColumn<QString>("panel"); // the group panel that holds it, or the header
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    const QString header = QStringLiteral("PanelHeader");
    QTest::newRow("Image1") << "Image1" << "QLabel" << header << "" << false << true << true;
    // The progress bar and Label1 are hidden at start, so their shown column is false.
    QTest::newRow("suiProgressBar1") << "suiProgressBar1" << "QProgressBar" << header << "" << false << true << false;
    QTest::newRow("suiPanel1") << "suiPanel1" << "QGroupBox" << header << "Výběr dokladu" << false << true << true;
    QTest::newRow("suiRadioButton1") << "suiRadioButton1" << "QRadioButton" << "suiPanel1" << " příkazy" << true << true << true;
    QTest::newRow("suiRadioButton2") << "suiRadioButton2" << "QRadioButton" << "suiPanel1" << " DL" << false << true << true;
    QTest::newRow("suiCheckBox5") << "suiCheckBox5" << "QCheckBox" << "suiPanel1" << " stav skladu > 0" << false << true << true;
    // suiCheckBox2 and suiCheckBox3 start disabled because suiRadioButton1 starts checked.
    QTest::newRow("suiCheckBox2") << "suiCheckBox2" << "QCheckBox" << "suiPanel1" << "stav 3" << false << false << true;
    QTest::newRow("suiCheckBox3") << "suiCheckBox3" << "QCheckBox" << "suiPanel1" << "stav 4" << false << false << true;
    QTest::newRow("suiPanel2") << "suiPanel2" << "QGroupBox" << header << "Výběr středisek" << false << true << true;
    QTest::newRow("Label2") << "Label2" << "QLabel" << "suiPanel2" << "Střediska oddělit čárkou" << false << true << true;
    QTest::newRow("suiEdit1") << "suiEdit1" << "QLineEdit" << "suiPanel2" << "" << false << true << true;
    QTest::newRow("suiPanel3") << "suiPanel3" << "QGroupBox" << header << "Místo skladu" << false << true << true;
    QTest::newRow("Label3") << "Label3" << "QLabel" << "suiPanel3" << "Název místa nebo PSČ" << false << true << true;
    QTest::newRow("suiCheckBox4") << "suiCheckBox4" << "QCheckBox" << "suiPanel3" << "ukázat" << false << true << true;
    QTest::newRow("suiEdit2") << "suiEdit2" << "QLineEdit" << "suiPanel3" << "" << false << true << true;
    QTest::newRow("suiPanel4") << "suiPanel4" << "QGroupBox" << header << "Filtr odrůda" << false << true << true;
    QTest::newRow("suiCheckBox1") << "suiCheckBox1" << "QCheckBox" << "suiPanel4" << "filtr" << false << true << true;
    QTest::newRow("suiMemo1") << "suiMemo1" << "QPlainTextEdit" << "suiPanel4" << "" << false << true << true;
    QTest::newRow("suiButton1") << "suiButton1" << "QPushButton" << header << "aktualizovat" << false << true << true;
    QTest::newRow("RadioGroup1") << "RadioGroup1" << "trasovka::RadioGroup" << header << " Typ " << false << true << true;
    QTest::newRow("Label1") << "Label1" << "QLabel" << header << "STRPENÍ - DOTAZY NA GOOGLE MAPY!" << false << true
                            << false;
}

void TestFilterHeader::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, panel);
    QFETCH(QString, caption);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);

    FilterHeader header;
    header.show();
    // The header must be shown first: a child's isVisible is true only while all of its ancestors
    // are visible, so the shown column could not be checked otherwise.
    QVERIFY(QTest::qWaitForWindowExposed(&header));

    auto *control = header.findChild<QWidget *>(name);
    QVERIFY(control);
    // inherits compares full class names, which is why the RadioGroup row names it with its
    // namespace.
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
    QCOMPARE(control->parentWidget()->objectName(), panel);
    QCOMPARE(captionOf(control), caption);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->isChecked(), checked);
    QCOMPARE(control->isEnabled(), enabled);
    QCOMPARE(control->isVisible(), shown);
}

void TestFilterHeader::leftToRightInOneRow()
{
    FilterHeader header;
    header.resize(1200, 200);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    // The header was asked for 200 px but keeps a height of 121, so its height does not follow the
    // requested size.
    QCOMPARE(header.height(), 121);
    QVERIFY(!part<QLabel>(&header, "Image1")->pixmap().isNull());

    const QList<QWidget *> row = {part<QLabel>(&header, "Image1"), part<QGroupBox>(&header, "suiPanel1"), part<QGroupBox>(&header, "suiPanel2"), part<QGroupBox>(&header, "suiPanel3"),
                                  part<QGroupBox>(&header, "suiPanel4"), part<QPushButton>(&header, "suiButton1"), part<RadioGroup>(&header, "RadioGroup1")};
    for (int i = 1; i < row.size(); ++i) {
        // For each neighbouring pair, the left control's right() must lie strictly before the next
        // one's left(), so no two controls overlap; for example, a panel ending at x=300 requires
        // the next one to start at 301 or later.
        QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(), qPrintable(row[i]->objectName()));
        QVERIFY(row[i]->geometry().bottom() < 121);
    }
    // The last control of the row must end within the 1200 px width.
    QVERIFY(part<RadioGroup>(&header, "RadioGroup1")->geometry().right() <= 1200);
    // The two document kinds share one group.
    QCOMPARE(part<QRadioButton>(&header, "suiRadioButton1")->parentWidget(), part<QRadioButton>(&header, "suiRadioButton2")->parentWidget());
}

void TestFilterHeader::groupPanelsAreWhiteWithCaptionBandOnTop()
{
    FilterHeader header;
    header.resize(1200, 121);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    for (QGroupBox *panel : {part<QGroupBox>(&header, "suiPanel1"), part<QGroupBox>(&header, "suiPanel2"), part<QGroupBox>(&header, "suiPanel3"), part<QGroupBox>(&header, "suiPanel4")}) {
        const QImage image = panel->grab().toImage();
        // The point 5 px in from the bottom-right corner lies in the panel body, which must be
        // white.
        QCOMPARE(image.pixelColor(image.width() - 5, image.height() - 5), QColor(Qt::white));
        // The caption sits in a coloured band at the top.
        const QColor band = image.pixelColor(2, 3);
        // The point at (2, 3) lies in the caption band and must be a non-white colour whose green
        // exceeds its red.
        QVERIFY2(band != QColor(Qt::white) && band.green() > band.red(), qPrintable(panel->objectName()));
    }
}

void TestFilterHeader::kindChange_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("clicked") << true;
    // Setting the property by name bypasses the mouse, so the kind handler has to react to the
    // toggle itself rather than to a click.
    QTest::newRow("set by name") << false; // as the stored values do
}

void TestFilterHeader::kindChange()
{
    QFETCH(bool, byMouse);
    FilterHeader header;
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    const auto choose = [&](QRadioButton *button) {
        if (byMouse)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        else
            button->setProperty("checked", true);
    };

    choose(part<QRadioButton>(&header, "suiRadioButton2"));
    QVERIFY(part<QRadioButton>(&header, "suiRadioButton2")->isChecked());
    QVERIFY(!part<QRadioButton>(&header, "suiRadioButton1")->isChecked());
    // Choosing suiRadioButton2 enables the two state boxes and disables the stock box
    // suiCheckBox5; choosing suiRadioButton1 below reverses all three.
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox2")->isEnabled());
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox3")->isEnabled());
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox5")->isEnabled());

    choose(part<QRadioButton>(&header, "suiRadioButton1"));
    QVERIFY(!part<QRadioButton>(&header, "suiRadioButton2")->isChecked());
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox2")->isEnabled());
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox3")->isEnabled());
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox5")->isEnabled());
}

void TestFilterHeader::tickSurvivesKindChanges()
{
    FilterHeader header;
    // The header is never shown here, since enabled and checked states do not depend on
    // visibility.
    part<QRadioButton>(&header, "suiRadioButton2")->setChecked(true);
    part<QCheckBox>(&header, "suiCheckBox2")->setChecked(true);
    part<QRadioButton>(&header, "suiRadioButton1")->setChecked(true);
    // A tick set under suiRadioButton2 stays through a switch to suiRadioButton1 and back, only
    // its enabled state following the kind; suiCheckBox3, never ticked, stays unticked.
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox2")->isChecked());
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox2")->isEnabled());
    part<QRadioButton>(&header, "suiRadioButton2")->setChecked(true);
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox2")->isChecked());
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox2")->isEnabled());
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox3")->isChecked());
}

void TestFilterHeader::restoredValues_data()
{
    QTest::addColumn<QStringList>("stored"); // "key=value" in the storage's order
    QTest::addColumn<bool>("notes");

    const QStringList common = {"suiEdit1_Text=12,15", "suiEdit2_Text=Pardubice", "suiCheckBox1_Checked=False",
                                "suiCheckBox2_Checked=True", "suiCheckBox3_Checked=False",
                                "suiCheckBox4_Checked=True", "suiCheckBox5_Checked=True"};
    // Each row is the common entries followed by the kind-specific ones, so the kind is restored
    // after the check boxes.
    QTest::newRow("delivery notes") << common + QStringList{"suiRadioButton1_Checked=False", "suiRadioButton2_Checked=True",
                                                            "RadioGroup1_ItemIndex=1"}
                                    << true;
    QTest::newRow("orders") << common + QStringList{"suiRadioButton1_Checked=True", "suiRadioButton2_Checked=False",
                                                    "RadioGroup1_ItemIndex=0"}
                            << false;
}

void TestFilterHeader::restoredValues()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, notes);

    QWidget window; // the stored values are looked up in the main window by name
    // The header is a child of window, which deletes it, and findChild in restore searches
    // recursively, so it reaches the header's controls.
    FilterHeader *header = new FilterHeader(&window);
    for (const QString &entry : stored) {
        // The entry splits at its first '='; "suiEdit1_Text=12,15" gives the key "suiEdit1_Text"
        // and the value "12,15".
        restore(window, entry.section(u'=', 0, 0), entry.section(u'=', 1));
        if (QTest::currentTestFailed())
            return;
    }

    // The kind handler ran for the restored kind before any refresh.
    QCOMPARE(part<QRadioButton>(header, "suiRadioButton2")->isChecked(), notes);
    QCOMPARE(part<QRadioButton>(header, "suiRadioButton1")->isChecked(), !notes);
    QCOMPARE(part<QCheckBox>(header, "suiCheckBox2")->isEnabled(), notes);
    QCOMPARE(part<QCheckBox>(header, "suiCheckBox3")->isEnabled(), notes);
    QCOMPARE(part<QCheckBox>(header, "suiCheckBox5")->isEnabled(), !notes);

    QCOMPARE(part<QLineEdit>(header, "suiEdit1")->text(), QStringLiteral("12,15"));
    QCOMPARE(part<QLineEdit>(header, "suiEdit2")->text(), QStringLiteral("Pardubice"));
    QVERIFY(part<QCheckBox>(header, "suiCheckBox2")->isChecked());
    QVERIFY(part<QCheckBox>(header, "suiCheckBox4")->isChecked());
    QVERIFY(part<QCheckBox>(header, "suiCheckBox5")->isChecked());
    // The getter and the itemIndex property must report the same value.
    QCOMPARE(part<RadioGroup>(header, "RadioGroup1")->itemIndex(), notes ? 1 : 0);
    QCOMPARE(part<RadioGroup>(header, "RadioGroup1")->property("itemIndex").toInt(), notes ? 1 : 0);
}

void TestFilterHeader::lockByOverview()
{
    FilterHeader header;
    part<QRadioButton>(&header, "suiRadioButton2")->setChecked(true);

    // The lock is applied while suiRadioButton2 is checked, so unlocking can be checked against
    // that kind's rules.
    header.setLockedByOverview(true);
    for (QWidget *w : {static_cast<QWidget *>(part<QRadioButton>(&header, "suiRadioButton1")), static_cast<QWidget *>(part<QCheckBox>(&header, "suiCheckBox2")),
                       static_cast<QWidget *>(part<QLineEdit>(&header, "suiEdit1")), static_cast<QWidget *>(part<QLineEdit>(&header, "suiEdit2")),
                       static_cast<QWidget *>(part<QCheckBox>(&header, "suiCheckBox4"))})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // Map type, variety filter and the refresh command stay usable.
    QVERIFY(part<QGroupBox>(&header, "suiPanel4")->isEnabled());
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox1")->isEnabled());
    QVERIFY(part<QPushButton>(&header, "suiButton1")->isEnabled());
    QVERIFY(part<RadioGroup>(&header, "RadioGroup1")->isEnabled());

    header.setLockedByOverview(false);
    QVERIFY(part<QLineEdit>(&header, "suiEdit1")->isEnabled());
    QVERIFY(part<QCheckBox>(&header, "suiCheckBox2")->isEnabled());
    // Unlocking keeps the kind rules: the stock box is still off for notes.
    QVERIFY(!part<QCheckBox>(&header, "suiCheckBox5")->isEnabled());
}

void TestFilterHeader::filterReadsTheHeader()
{
    FilterHeader header;
    // The centres are passed on exactly as typed, space included, with no parsing at this stage.
    part<QLineEdit>(&header, "suiEdit1")->setText(QStringLiteral("12, 15"));
    part<QCheckBox>(&header, "suiCheckBox5")->setChecked(true);
    part<QRadioButton>(&header, "suiRadioButton2")->setChecked(true);
    part<QCheckBox>(&header, "suiCheckBox3")->setChecked(true);

    // The variety condition argument comes back unchanged, including its leading and trailing
    // spaces.
    const DocumentFilter f = header.filter(QStringLiteral(" druh = 1 "));
    QVERIFY(f.deliveryNotes);
    QCOMPARE(f.centres, QStringLiteral("12, 15"));
    QVERIFY(f.stockOnly); // kept while disabled; the builder ignores it for notes
    // Only suiCheckBox3 was ticked, so state3 is false and state4 true.
    QVERIFY(!f.state3);
    QVERIFY(f.state4);
    QCOMPARE(f.varietyCondition, QStringLiteral(" druh = 1 "));
}

void TestFilterHeader::radioGroupItemIndex()
{
    // The group is built from a caption and item texts, in button order, and starts with no item
    // chosen, index -1.
    RadioGroup group(QStringLiteral(" Typ "), {QStringLiteral("sliniční"), QStringLiteral("terénní")});
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QCOMPARE(group.itemIndex(), -1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);

    // Setting the value through the property system must emit itemIndexChanged exactly once,
    // carrying the new index.
    group.setProperty("itemIndex", 1);
    QCOMPARE(group.itemIndex(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 1);

    group.setItemIndex(1); // no change, no signal
    QCOMPARE(changed.size(), 0);

    // A real click on button 0 moves the index from 1 to 0 and emits once more.
    QTest::mouseClick(group.button(0), Qt::LeftButton, {}, QPoint(8, group.button(0)->height() / 2));
    QCOMPARE(group.itemIndex(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 0);

    // Index -1 leaves both buttons unchecked and counts as a change, so it emits a third signal.
    group.setItemIndex(-1);
    QCOMPARE(group.itemIndex(), -1);
    QVERIFY(!group.button(0)->isChecked() && !group.button(1)->isChecked());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(group.button(1)->text(), QStringLiteral("terénní"));
}

// QTEST_MAIN supplies main with an application object, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFilterHeader)
#include "tst_filterheader.moc"
