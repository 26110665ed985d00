// Vehicles at a dispatcher's desk: the dialog "Vozidla…" opened from the
// overview window, two dispatchers changing the vehicles at once, the
// vehicle chosen for the tour (remembered per user), the totals' fill, and
// the question before an over-capacity tour is printed. Prompts are answered
// through the seams.

#include "app/DatabaseSession.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "selection/VehicleStore.h"
#include "shell/ProgramTables.h"
#include "support/Desk.h"
#include "support/Prompts.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Three documents of firm '12' for the over-capacity test: two in T (25 and 8, so 33 T together)
// and one of 1500 KG; the postcode rows give both destinations a GPS position.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES
(1201, '12', 5, 12345, '', 'D01', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava', ''),
(1202, '12', 5, 777, '', 'D02', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice', ''),
(1203, '12', 5, 778, '', 'D02', 'Oves Zorro', 1500, 'KG', 1, 'ZD Pardubice', '53002', 'Pardubice', '');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812');
)SQL";

using Capacities = QList<std::optional<long double>>;

// Builds an overview row from a quantity and unit; the id fills two fields, so removeFirst can
// find the row by it, and the dealer, place and GPS are fixed.
OverviewRow row(const QString &id, const QString &mnozstvi, const QString &mj)
{
    return OverviewRow{mnozstvi, mj, id, id, QStringLiteral("D01"), QString(), QStringLiteral("Jihlava"),
                       QStringLiteral("49.39,15.59")};
}

// The vehicles as the table holds them: "name|registration|T|VJ|L|KG".
QStringList stored(DbConnection &c)
{
    // Reads through the connection it is given, in these tests the other dispatcher's, so it shows
    // what another session sees rather than what the dialog holds in memory.
    DbQuery q(c);
    q.setSql(QStringLiteral("select * from mapa_vozidla order by nazev"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells{q.text(QStringLiteral("nazev")), q.text(QStringLiteral("spz"))};
        // One cell per unit in Units::totals() order, named by VehicleStore::capacityColumn; a
        // NULL is spelled out so that an empty capacity is told apart from zero.
        for (const TotalUnit &unit : Units::totals()) {
            const QString column = VehicleStore::capacityColumn(unit);
            cells.append(q.isNull(column) ? QStringLiteral("NULL") : q.text(column));
        }
        rows.append(cells.join(u'|'));
    }
    return rows;
}

QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// The dispatcher picks the item with this text, as a click in the box does.
void pick(QComboBox *box, const QString &text)
{
    // On a miss, QVERIFY2 prints the box's items and returns from this helper only; the calling
    // test is marked failed but runs on.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(items(box).join(u'|')));
    box->setCurrentIndex(index);
    // setCurrentIndex alone never emits activated, which Qt sends only for a user's pick, so it is
    // emitted by hand to reach the code that listens to it.
    emit box->activated(index);
}

// Types a vehicle into the dialog's form and saves it.
void type(QDialog *d, const QString &name, const QString &registration, const QStringList &capacities)
{
    // Only fills the fields; saving takes a separate click on "saveButton".
    part<QLineEdit>(d, "nameEdit")->setText(name);
    part<QLineEdit>(d, "registrationEdit")->setText(registration);
    // capacities.value returns an empty string past the list's end, so a short list clears the
    // remaining unit fields; each field is named "capacity" followed by the unit.
    for (int unit = 0; unit < Units::totals().size(); ++unit)
        d->findChild<QLineEdit *>(QStringLiteral("capacity") + Units::totals().at(unit).unit)
            ->setText(capacities.value(unit));
}

// Six texts: name, registration, then one per unit in Units::totals() order, matching the
// six-element lists the tests compare against.
QStringList form(QDialog *d)
{
    QStringList texts{part<QLineEdit>(d, "nameEdit")->text(), part<QLineEdit>(d, "registrationEdit")->text()};
    for (const TotalUnit &unit : Units::totals())
        texts.append(d->findChild<QLineEdit *>(QStringLiteral("capacity") + unit.unit)->text());
    return texts;
}

void click(QWidget *d, const char *button)
{
    part<QPushButton>(d, button)->click();
}

// Works the dialog "Vozidla…" once it is open; its checks fail the test.
void whenTheDialogOpens(const std::function<void(QDialog *)> &work)
{
    // The answer is used by the next modal dialog with this name; a failed check inside work
    // returns only from the lambda, so callers test QTest::currentTestFailed() once the dialog is
    // done.
    ModalDialogs::setNextAnswer(QStringLiteral("VehiclesDialog"), [work](QDialog *d) {
        work(d);
        return int(QDialog::Accepted);
    });
}

QString lastText()
{
    // Text of the most recent message box answered through the seam, or an empty string if none
    // was shown yet.
    return MessageBox::answered().isEmpty() ? QString() : MessageBox::answered().last().text;
}

Vehicle vehicle(const QString &name, const Capacities &capacities)
{
    // Id 0 and no registration; capacities are in Units::totals() order, so {24.0L} sets only the
    // first unit and leaves the rest unset.
    return Vehicle{0, name, QString(), capacities};
}

} // namespace

// Each slot gets a fresh database and prompt recorder from init(), torn down again by cleanup().
class TestVehicleDesk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogAddsChangesAndRemoves();
    void aUnitTheTableCannotKeepIsSaidOnce();
    void anotherDispatchersChangesAreNeitherLostNorMadeAgain();
    void totalsShowHowFullTheVehicleIs();
    void theChoiceIsEachUsersOwn();
    void anOverCapacityTourIsAskedAboutFirst_data();
    void anOverCapacityTourIsAskedAboutFirst();

private:
    // Opens a desk on the test database, optionally with a user's INI file, and returns it already
    // shown.
    std::unique_ptr<Desk> desk(const QString &userIni = QString());

    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<TestDatabase> m_db;
    // A second connection, set up like the program's own, used to make and see changes as another
    // dispatcher would.
    std::unique_ptr<DbConnection> m_other; // another dispatcher's connection
};

void TestVehicleDesk::init()
{
    // The prompts seam is set up first, before the database and connections that may raise prompts
    // exist.
    m_prompts = std::make_unique<Prompts>();
    m_db = std::make_unique<TestDatabase>();
    m_db->load(QStringLiteral("db/schema.sql"));
    // The documents are loaded after the schema, because they insert into its tables.
    m_db->run(QString::fromUtf8(kDocuments));
    m_other = std::make_unique<DbConnection>(m_db->params());
    // Same session setup as the program's tables, so this connection sees the tables as the desk
    // does.
    m_other->setSessionSetup(DatabaseSession::setup(programTables()));
}

void TestVehicleDesk::cleanup()
{
    // Released in reverse order of creation: the other connection before the database it connects
    // to.
    m_other.reset();
    m_db.reset();
    m_prompts.reset();
}

std::unique_ptr<Desk> TestVehicleDesk::desk(const QString &userIni)
{
    auto d = std::make_unique<Desk>(m_db->params());
    // With no INI given, the desk keeps its default context.
    if (!userIni.isEmpty()) {
        Tprehld::Context context;
        context.userIni = userIni;
        d->prehld->setContext(context);
    }
    d->prehld->show();
    // The box reads the vehicles once the showing is done.
    QCoreApplication::processEvents();
    return d;
}

void TestVehicleDesk::dialogAddsChangesAndRemoves()
{
    auto d = desk();
    auto *box = part<QComboBox>(d->prehld.get(), "vehicleBox");
    // With no vehicles stored, the box holds only the entry for no vehicle.
    QCOMPARE(items(box), QStringList{"bez vozidla"});
    QCOMPARE(part<QAction>(d->prehld.get(), "vehiclesAction")->text(), QStringLiteral("Vozidla…"));

    whenTheDialogOpens([&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Vozidla"));
        auto *list = part<QListWidget>(dialog, "vehicleList");
        // Capacities by unit: 24 in T, VJ and L left empty, 1 000,5 in KG with a space for
        // grouping and a decimal comma.
        type(dialog, QStringLiteral("Avia"), QStringLiteral("1AB 2345"), {"24", "", "", "1 000,5"});
        click(dialog, "saveButton");
        // A successful save asks nothing.
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(items(list), QStringList{"Avia (1AB 2345)"});
        // The overview's box follows at once.
        QCOMPARE(items(box), (QStringList{"bez vozidla", "Avia (1AB 2345)"}));

        // Refusals say why and keep what was typed.
        click(dialog, "newButton");
        // A new vehicle starts from a completely empty form.
        QCOMPARE(form(dialog), (QStringList{"", "", "", "", "", ""}));
        type(dialog, QString(), QString(), {"24.5"});
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Zadejte název vozidla")), qPrintable(lastText()));
        // Lower case differs only in letter case from the stored name and is still refused as the
        // same name.
        type(dialog, QStringLiteral("avia"), QString(), {"24.5"});
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Vozidlo s názvem „Avia“ už v seznamu je")), qPrintable(lastText()));
        QCOMPARE(form(dialog), (QStringList{"avia", "", "24.5", "", "", ""}));
        part<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Tatra"));
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Kapacita v jednotce T „24.5“ má desetinnou tečku")),
                 qPrintable(lastText()));
        QCOMPARE(form(dialog), (QStringList{"Tatra", "", "24.5", "", "", ""}));
        // The refusals wrote nothing: the table still holds only the first vehicle.
        QCOMPARE(stored(*m_other).size(), 1);
        part<QLineEdit>(dialog, "capacityT")->setText(QStringLiteral("24,5"));
        click(dialog, "saveButton");
        QCOMPARE(items(list), (QStringList{"Avia (1AB 2345)", "Tatra"}));
        // Three prompts so far, one for each refusal; successful saves added none.
        QCOMPARE(m_prompts->count(), 3);

        // A vehicle chosen shows its values as they read back.
        list->setCurrentRow(0);
        // Values read back with three decimals: 24 becomes "24,000" and 1 000,5 becomes "1
        // 000,500".
        QCOMPARE(form(dialog), (QStringList{"Avia", "1AB 2345", "24,000", "", "", "1 000,500"}));
        part<QLineEdit>(dialog, "capacityT")->setText(QStringLiteral("25,5"));
        click(dialog, "saveButton");

        // Removing asks first.
        list->setCurrentRow(1);
        // Declined first, so the vehicle must stay in the list.
        MessageBox::setNextAnswer(MessageBox::No);
        click(dialog, "removeButton");
        QCOMPARE(lastText(), QStringLiteral("Odebrat vozidlo „Tatra“ ze seznamu vozidel? Zmizí ze seznamu všem dispečerům."));
        QCOMPARE(items(list).size(), 2);
        MessageBox::setNextAnswer(MessageBox::Yes);
        click(dialog, "removeButton");
        QCOMPARE(items(list), QStringList{"Avia (1AB 2345)"});
        // Five prompts: the three refusals plus the two removal questions.
        QCOMPARE(m_prompts->count(), 5);
    });
    // The click opens the dialog, which runs the work set above and is then accepted.
    part<QToolButton>(d->prehld.get(), "vehiclesButton")->click();
    // Catches any check that failed inside the dialog's lambda.
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(ModalDialogs::answered(), QStringList{"VehiclesDialog"});
    // The table stores a decimal point and three decimals: the change to 25,5 is kept, and 1 000,5
    // KG becomes 1000.500.
    QCOMPARE(stored(*m_other), QStringList{"Avia|1AB 2345|25.500|NULL|NULL|1000.500"});
    QCOMPARE(items(box), (QStringList{"bez vozidla", "Avia (1AB 2345)"}));
}

// A dispatcher who may not change tables, on a table made before the L
// unit had a total: the dialog says once that it cannot keep capacities in
// L, offers no field for them, and adds and changes vehicles all the same.
void TestVehicleDesk::aUnitTheTableCannotKeepIsSaidOnce()
{
    DbConnection admin(m_db->params());
    admin.execute("drop table if exists mapa_vozidla");
    // Rebuilt without a kapacita_l column, as a table made before L had a total.
    admin.execute("CREATE TABLE mapa_vozidla (id int(11) NOT NULL AUTO_INCREMENT, nazev varchar(40) NOT NULL, "
                  "spz varchar(15) NOT NULL DEFAULT '', kapacita_t decimal(12,3) DEFAULT NULL, "
                  "kapacita_vj decimal(12,3) DEFAULT NULL, kapacita_kg decimal(12,3) DEFAULT NULL, "
                  "PRIMARY KEY (id), UNIQUE KEY nazev (nazev)) ENGINE=InnoDB DEFAULT CHARSET=cp1250");
    // The clerk's grants leave out ALTER, so this user cannot add the missing column.
    DbParams clerk = m_db->params();
    clerk.user = QStringLiteral("d_%1").arg(QCoreApplication::applicationPid());
    clerk.password = QStringLiteral("Heslo-1");
    admin.execute(QStringLiteral("create or replace user '%1'@'127.0.0.1' identified by '%2'").arg(clerk.user, clerk.password));
    admin.execute(QStringLiteral("grant select, insert, update, delete, create, drop, create temporary tables, "
                                 "lock tables on `%1`.* to '%2'@'127.0.0.1'")
                      .arg(m_db->name(), clerk.user));
    // The user is dropped on leaving the test, even when a check returns early.
    const auto dropUser = qScopeGuard([&] { admin.execute(QStringLiteral("drop user '%1'@'127.0.0.1'").arg(clerk.user)); });

    // Built directly with the clerk's parameters rather than through desk(), which would use the
    // test database's own user.
    auto d = std::make_unique<Desk>(clerk);
    d->prehld->show();
    QCoreApplication::processEvents();
    whenTheDialogOpens([&](QDialog *dialog) {
        auto *said = part<QLabel>(dialog, "unitsWithoutColumn");
        QVERIFY(said->isVisibleTo(dialog));
        QCOMPARE(said->text(), QStringLiteral("Kapacitu v jednotce L nelze uložit: tabulka vozidel nemá sloupec kapacita_l."));
        // The field for L is disabled, and the other units stay usable.
        QVERIFY(!part<QLineEdit>(dialog, "capacityL")->isEnabled());
        QVERIFY(part<QLineEdit>(dialog, "capacityT")->isEnabled());
        // The empty L entry goes into the disabled field and is not saved anywhere.
        type(dialog, QStringLiteral("Avia"), QStringLiteral("1AB 2345"), {"24", "", "", "1 000,5"});
        click(dialog, "saveButton");
        part<QListWidget>(dialog, "vehicleList")->setCurrentRow(0);
        part<QLineEdit>(dialog, "capacityT")->setText(QStringLiteral("25,5"));
        click(dialog, "saveButton");
        QCOMPARE(items(part<QListWidget>(dialog, "vehicleList")), QStringList{"Avia (1AB 2345)"});
    });
    part<QToolButton>(d->prehld.get(), "vehiclesButton")->click();
    QVERIFY(!QTest::currentTestFailed());
    // The missing column is said only by the dialog's label, so no message box was shown.
    QCOMPARE(m_prompts->count(), 0);
    DbQuery q(admin);
    // concat_ws skips NULLs, so ifnull keeps the place of the empty VJ capacity; T and KG are set
    // here.
    q.setSql(QStringLiteral("select concat_ws('|', nazev, spz, kapacita_t, ifnull(kapacita_vj, 'NULL'), kapacita_kg) "
                            "as v from mapa_vozidla"));
    q.open();
    QCOMPARE(q.text(QStringLiteral("v")), QStringLiteral("Avia|1AB 2345|25.500|NULL|1000.500"));
}

void TestVehicleDesk::anotherDispatchersChangesAreNeitherLostNorMadeAgain()
{
    VehicleStore other(*m_other);
    // add returns the id the table gave the vehicle, used later to remove and to compare.
    const qint64 avia = other.add(vehicle(QStringLiteral("Avia"), {24.0L}));
    auto d = desk();
    whenTheDialogOpens([&](QDialog *dialog) {
        auto *list = part<QListWidget>(dialog, "vehicleList");
        list->setCurrentRow(0);
        // Removed by the other dispatcher while this one changes it.
        QVERIFY(other.remove(avia));
        part<QLineEdit>(dialog, "capacityT")->setText(QStringLiteral("30"));
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Vozidlo „Avia“ už v seznamu není: mezitím ho odebral jiný "
                                                      "dispečer. Změny nebyly uloženy")),
                 qPrintable(lastText()));
        // The failed change did not bring the vehicle back.
        QCOMPARE(stored(*m_other), QStringList());
        QCOMPARE(items(list), QStringList());
        // The list is refreshed but the form keeps what was typed, and with nothing selected
        // removing is disabled.
        QCOMPARE(form(dialog), (QStringList{"Avia", "", "30", "", "", ""}));
        QVERIFY(!part<QPushButton>(dialog, "removeButton")->isEnabled());
        // Saved again, it is a new vehicle, by the dispatcher's own choice.
        click(dialog, "saveButton");
        QCOMPARE(stored(*m_other), QStringList{"Avia||30.000|NULL|NULL|NULL"});
        // Saved again, the vehicle gets a new id, not the removed one's.
        QVERIFY(other.list().first().id != avia);

        // Renamed by the other meanwhile: not changed back without a word.
        const Vehicle read = other.list().first();
        Vehicle renamed = read;
        renamed.name = QStringLiteral("Avia D90");
        // update takes the vehicle as it was read and as it should become.
        other.update(read, renamed);
        part<QLineEdit>(dialog, "capacityT")->setText(QStringLiteral("31"));
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Vozidlo „Avia“ mezitím změnil jiný dispečer (teď je to „Avia D90“)")),
                 qPrintable(lastText()));
        // The other dispatcher's rename stands: the table, list and form show that nothing was
        // overwritten.
        QCOMPARE(stored(*m_other), QStringList{"Avia D90||30.000|NULL|NULL|NULL"});
        QCOMPARE(items(list), QStringList{"Avia D90"});
        QCOMPARE(form(dialog), (QStringList{"Avia", "", "31", "", "", ""}));
        // Saved again, knowing it, the dispatcher's own values stand.
        click(dialog, "saveButton");
        // The second save writes the dispatcher's own name and capacity over the rename.
        QCOMPARE(stored(*m_other), QStringList{"Avia||31.000|NULL|NULL|NULL"});

        // A name the other dispatcher has just taken is refused by the table.
        other.add(vehicle(QStringLiteral("Liaz"), {}));
        click(dialog, "newButton");
        // The dialog's list does not yet hold the other's new vehicle, so this name, differing
        // only in letter case, is refused on saving.
        type(dialog, QStringLiteral("LIAZ"), QString(), {});
        click(dialog, "saveButton");
        QVERIFY2(lastText().startsWith(QStringLiteral("Vozidlo s názvem „LIAZ“ už v seznamu je")), qPrintable(lastText()));
        QCOMPARE(stored(*m_other), (QStringList{"Avia||31.000|NULL|NULL|NULL", "Liaz||NULL|NULL|NULL|NULL"}));
        // After the refusal the list shows the other's vehicle, while the form keeps the typed
        // name.
        QCOMPARE(items(list), (QStringList{"Avia", "Liaz"}));
        QCOMPARE(form(dialog).first(), QStringLiteral("LIAZ"));

        // Removing what the other has removed already says so.
        list->setCurrentRow(1);
        // Removed by the other while selected here; the answer Yes lets the removal reach the
        // store.
        QVERIFY(other.remove(other.list().last().id));
        MessageBox::setNextAnswer(MessageBox::Yes);
        click(dialog, "removeButton");
        QCOMPARE(lastText(), QStringLiteral("Vozidlo „Liaz“ už mezitím odebral jiný dispečer."));
        QCOMPARE(items(list), QStringList{"Avia"});
    });
    // The menu action opens the same dialog as the tool button.
    part<QAction>(d->prehld.get(), "vehiclesAction")->trigger();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(ModalDialogs::answered(), QStringList{"VehiclesDialog"});
}

void TestVehicleDesk::totalsShowHowFullTheVehicleIs()
{
    // Capacities of 24 T and 2000 KG; VJ and L are left without one.
    VehicleStore(*m_other).add(vehicle(QStringLiteral("Avia"), {24.0L, std::nullopt, std::nullopt, 2000.0L}));
    auto d = desk();
    Tprehld *w = d->prehld.get();
    // The overview holds 25 T and 1500 KG.
    d->overview.append(row(QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("T")));
    d->overview.append(row(QStringLiteral("2"), QStringLiteral("1500"), QStringLiteral("KG")));
    // Label1 to Label4 show the totals in T, VJ, L and KG order.
    const auto labels = [w] {
        QStringList texts;
        for (const char *name : {"Label1", "Label2", "Label3", "Label4"})
            texts.append(part<QLabel>(w, name)->text());
        return texts;
    };
    // Lists each visible bar by unit, marked "red" when its overCapacity property is set.
    const auto bars = [w] {
        QStringList shown;
        for (const TotalUnit &unit : Units::totals()) {
            auto *bar = w->findChild<QProgressBar *>(QStringLiteral("fill") + unit.unit);
            if (!bar->isHidden())
                shown.append(unit.unit + (bar->property("overCapacity").toBool() ? QStringLiteral(" red") : QString()));
        }
        return shown;
    };
    const QStringList without = labels();
    QCOMPARE(without, (QStringList{" 25,000 T ", "0,000 VJ", "0,000 L ", "1 500,000 KG"}));
    // Without a vehicle no bar is shown.
    QCOMPARE(bars(), QStringList());

    auto *box = part<QComboBox>(w, "vehicleBox");
    pick(box, QStringLiteral("Avia"));
    // Only units with a capacity gain "/ capacity"; VJ and L keep their texts.
    QCOMPARE(labels(), (QStringList{"25,000 / 24,000 T ", without.at(1), without.at(2), "1 500,000 / 2 000,000 KG"}));
    // 25 T is over 24 T, so the T bar is marked; 1500 of 2000 KG is not.
    QCOMPARE(bars(), (QStringList{"T red", "KG"}));
    auto *fillT = part<QProgressBar>(w, "fillT");
    QCOMPARE(fillT->palette().color(QPalette::Highlight), QColor(0xd0, 0x10, 0x10));
    // An over-full bar stops at its maximum.
    QCOMPARE(fillT->value(), fillT->maximum());
    auto *fillKG = part<QProgressBar>(w, "fillKG");
    // 1 500 of 2 000 KG is three quarters, and the bar reads 750.
    QCOMPARE(fillKG->value(), 750);
    QVERIFY(fillKG->palette().color(QPalette::Highlight) != QColor(0xd0, 0x10, 0x10));
    // The labels keep their place: right-aligned under the lists, bars beside them.
    auto *label1 = part<QLabel>(w, "Label1");
    QCOMPARE(label1->geometry().right(), 421);
    // The label is wide enough for its whole text, and the bar sits to its right.
    QVERIFY(label1->width() >= label1->fontMetrics().horizontalAdvance(label1->text()));
    QVERIFY(fillT->x() > label1->geometry().right());

    // A change of the overview shows at once.
    QVERIFY(d->overview.removeFirst(QStringLiteral("1")));
    QCOMPARE(labels().first(), QStringLiteral("0,000 / 24,000 T "));
    QCOMPARE(bars(), (QStringList{"T", "KG"}));
    QVERIFY(fillT->palette().color(QPalette::Highlight) != QColor(0xd0, 0x10, 0x10));
    // 24 T equals the capacity exactly: full, yet not over.
    d->overview.append(row(QStringLiteral("3"), QStringLiteral("24"), QStringLiteral("T")));
    QCOMPARE(bars(), (QStringList{"T", "KG"})); // full, not over

    // Without a vehicle the totals are as they were.
    pick(box, QStringLiteral("bez vozidla"));
    // The T total is now the 24 from the last row, shown without a capacity.
    QCOMPARE(labels(), (QStringList{" 24,000 T ", without.at(1), without.at(2), without.at(3)}));
    QCOMPARE(bars(), QStringList());
}

void TestVehicleDesk::theChoiceIsEachUsersOwn()
{
    VehicleStore other(*m_other);
    const qint64 avia = other.add(vehicle(QStringLiteral("Avia"), {24.0L}));
    other.add(vehicle(QStringLiteral("Tatra"), {30.0L}));
    // Each user's INI file is in its own directory under a temporary home; the directories must
    // exist first.
    QTemporaryDir home;
    const QString mine = home.filePath(QStringLiteral("mine/trasovka.INI"));
    const QString theirs = home.filePath(QStringLiteral("theirs/trasovka.INI"));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("mine")) && QDir(home.path()).mkpath(QStringLiteral("theirs")));
    {
        // Each block destroys its desk before the next one starts, as between program starts.
        auto d = desk(mine);
        pick(part<QComboBox>(d->prehld.get(), "vehicleBox"), QStringLiteral("Tatra"));
        QCOMPARE(d->overview.vehicle()->name, QStringLiteral("Tatra"));
    }
    {
        auto d = desk(theirs);
        pick(part<QComboBox>(d->prehld.get(), "vehicleBox"), QStringLiteral("Avia"));
    }
    {
        // The next start: each has the vehicle chosen last, by its id, with
        // its name and values as they are now.
        Vehicle renamed = *other.find(avia);
        renamed.name = QStringLiteral("Avia D90");
        renamed.capacities = {20.0L};
        other.update(*other.find(avia), renamed);
        auto me = desk(mine);
        auto they = desk(theirs);
        QCOMPARE(part<QComboBox>(me->prehld.get(), "vehicleBox")->currentText(), QStringLiteral("Tatra"));
        QCOMPARE(part<QComboBox>(they->prehld.get(), "vehicleBox")->currentText(), QStringLiteral("Avia D90"));
        // The remembered choice is found again by id and holds the vehicle as it is stored now.
        QCOMPARE(they->overview.vehicle(), std::optional<Vehicle>(*other.find(avia)));
    }
    {
        // Gone meanwhile: no vehicle.
        QVERIFY(other.remove(avia));
        auto they = desk(theirs);
        QCOMPARE(part<QComboBox>(they->prehld.get(), "vehicleBox")->currentText(), QStringLiteral("bez vozidla"));
        QCOMPARE(they->overview.vehicle(), std::nullopt);
        QCOMPARE(part<QLabel>(they->prehld.get(), "Label1")->text(), QStringLiteral("0,000 T "));
    }
    // A remembered vehicle that has disappeared is dropped without any prompt.
    QCOMPARE(m_prompts->count(), 0);
    {
        // Chosen from a list that is no longer so: said, and no vehicle.
        auto me = desk(mine);
        auto *box = part<QComboBox>(me->prehld.get(), "vehicleBox");
        QCOMPARE(box->currentText(), QStringLiteral("Tatra"));
        // Removed after the box was filled, so the box still offers it.
        QVERIFY(other.remove(other.list().first().id));
        pick(box, QStringLiteral("Tatra"));
        QCOMPARE(lastText(), QStringLiteral("Vozidlo „Tatra“ už v seznamu není: mezitím ho odebral jiný dispečer. "
                                            "Trasa je bez vozidla."));
        // The box is reloaded and now offers only the entry for no vehicle.
        QCOMPARE(items(box), QStringList{"bez vozidla"});
        QCOMPARE(me->overview.vehicle(), std::nullopt);
    }
}

void TestVehicleDesk::anOverCapacityTourIsAskedAboutFirst_data()
{
    // Ano and Ne are answered through the seam; Escape goes to the real box from the keyboard.
    QTest::addColumn<QString>("answer"); // how the question is answered
    // Whether the tour's list should end up saved.
    QTest::addColumn<bool>("saved");
    QTest::newRow("Ne") << "Ne" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Ano") << "Ano" << true;
}

void TestVehicleDesk::anOverCapacityTourIsAskedAboutFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    // Capacities of 30 T and 1000 KG, against loads of 33 T and 1500 KG.
    VehicleStore(*m_other).add(vehicle(QStringLiteral("Avia"), {30.0L, std::nullopt, std::nullopt, 1000.0L}));
    auto d = desk();
    // Loads firm '12''s documents, then chooses all three for the tour.
    d->refresh(QStringLiteral("12"));
    d->choose({QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1203")});
    pick(part<QComboBox>(d->prehld.get(), "vehicleBox"), QStringLiteral("Avia"));
    const QString question =
        QStringLiteral("Náklad překračuje kapacitu vozidla Avia: T 33,000 z 30,000, KG 1 500,000 z 1 000,000. Pokračovat?");
    // Cleared so that only the print command's prompts are counted.
    m_prompts->clear();

    if (answer == QLatin1String("Escape")) {
        // The box itself, answered from the keyboard.
        MessageBox::setHandler({});
        QString shown;
        // Runs once the box's modal loop is processing events.
        QTimer::singleShot(0, [&shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            // The box is made active so that the key press reaches it.
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, Qt::Key_Escape);
            // If Escape does not close the box, it is closed after two seconds so that the test
            // cannot hang; the timer belongs to the box and goes with it.
            QTimer::singleShot(2000, box, [box] { box->done(-1); });
        });
        // The print button's handler itself, which waits while the box is open.
        d->printout->suiButton2Click();
        // Later boxes are again answered with their default button.
        MessageBox::setHandler([](const MessageBox::Request &box) { return box.defaultButton; });
        QCOMPARE(shown, question);
    } else {
        // printAndSave returns whether the list was saved.
        MessageBox::setNextAnswer(answer == QLatin1String("Ano") ? MessageBox::Yes : MessageBox::No);
        QCOMPARE(d->printAndSave(), saved);
        QCOMPARE(m_prompts->texts().first(), question);
        // No is the default, so pressing Enter declines.
        QCOMPARE(MessageBox::answered().first().defaultButton, MessageBox::No);
    }
    if (saved) {
        // Going on, the command goes on to ask whether to save the list.
        QVERIFY(m_prompts->texts().contains(QStringLiteral("Uložit seznam?")));
    } else {
        // The command ended there: nothing else asked, nothing of the list
        // written (no temporary table, nothing saved).
        QCOMPARE(m_prompts->texts(), answer == QLatin1String("Escape") ? QStringList() : QStringList{question});
        // The temporary table would belong to the desk's own connection, so it is queried there
        // and must not exist.
        QVERIFY_THROWS_EXCEPTION(DbError, d->connection.execute(QStringLiteral("select * from _mapa_vyber")));
        // The three documents are still in the overview.
        QCOMPARE(d->overview.count(), 3);
    }
    // Read through the other connection, so this counts only rows the desk actually saved.
    DbQuery rows(*m_other);
    rows.setSql(QStringLiteral("select count(*) from mapa_vyber"));
    rows.open();
    QCOMPARE(rows.cellText(0, 0), saved ? QStringLiteral("3") : QStringLiteral("0"));
}

QTEST_MAIN(TestVehicleDesk)
#include "tst_vehicledesk.moc"
