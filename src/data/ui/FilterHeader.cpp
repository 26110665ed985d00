/*
 * Builds the main window's header as one row: the program picture with its about button and a
 * hidden progress bar, four white captioned panels, the refresh button and the map type group. One
 * stylesheet set on the header gives every panel made by makePanel its look. The header keeps no
 * state of its own: filter() and the small getters read the controls when called, and its signals
 * only pass on clicks and the variety box. The state boxes follow the document kind through
 * suiRadioButton1Click, and setLockedByOverview disables the first three panels as a whole.
 */
#include "data/ui/FilterHeader.h"

#include "app/ui/AppIcon.h"
#include "data/ui/RadioGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trasovka {

namespace {

// Accent of the program's green window style.
const QColor kGreen(0x4f, 0x8a, 0x2b);

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Place names from the database are shown as the characters they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCheckBox *makeCheckBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// The whitePanel property is what the stylesheet's selectors match; a group box made without it
// keeps the default look.
QGroupBox *FilterHeader::makePanel(const char *name, const QString &caption)
{
    auto *panel = new QGroupBox(caption, this);
    panel->setObjectName(QLatin1String(name));
    panel->setProperty("whitePanel", true);
    return panel;
}

FilterHeader::FilterHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelHeader"));
    setFixedHeight(kHeight);
    // Set on the header, the sheet reaches every descendant, but its attribute selectors only pick
    // panels from makePanel; both %1 become the accent's #rrggbb name. The 19 px top padding
    // leaves room for the title drawn at the top left of the border, and a panel disabled by
    // setLockedByOverview gets the paler title.
    setStyleSheet(QStringLiteral(
                      "QGroupBox[whitePanel=\"true\"] { background-color: white; border: 1px solid %1;"
                      " margin: 0px; padding: 19px 3px 1px 3px; }"
                      "QGroupBox[whitePanel=\"true\"]::title { subcontrol-origin: border; subcontrol-position: top left;"
                      " left: 0px; top: 0px; padding: 1px 8px; color: white; background-color: %1; }"
                      "QGroupBox[whitePanel=\"true\"]::title:disabled { background-color: #a9b99f; }")
                      .arg(kGreen.name()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);

    // The progress bar of a geocoding run takes the room under the picture, so
    // the header keeps its width while the bar is shown.
    auto *emblem = new QVBoxLayout;
    emblem->setContentsMargins(0, 0, 0, 0);
    emblem->setSpacing(2);
    Image1 = makeLabel("Image1", QString(), this);
    Image1->setPixmap(applicationLogo(88));
    Image1->setFixedSize(92, 92);
    Image1->setAlignment(Qt::AlignCenter);
    emblem->addWidget(Image1);
    // The program's name and version, in the corner of its picture.
    aboutButton = new QToolButton(Image1);
    aboutButton->setObjectName(QStringLiteral("aboutButton"));
    aboutButton->setText(QStringLiteral("?"));
    aboutButton->setToolTip(QStringLiteral("O programu"));
    aboutButton->setAutoRaise(true);
    // An 18 px square at 74, 74 puts the button flush in the bottom-right corner of the 92 px
    // label, since 74 + 18 = 92.
    aboutButton->setGeometry(74, 74, 18, 18);
    // Same 92 px width as the picture, hidden until showProgress.
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    suiProgressBar1->setFixedSize(92, 14);
    suiProgressBar1->setTextVisible(false);
    suiProgressBar1->hide();
    emblem->addWidget(suiProgressBar1);
    // The stretch keeps picture and bar at the top of the header.
    emblem->addStretch();
    row->addLayout(emblem);

    // Document kind and the boxes that belong to each kind: stock under the
    // orders, the note states under the delivery notes.
    suiPanel1 = makePanel("suiPanel1", QStringLiteral("Výběr dokladu"));
    // Radio buttons with the same parent are auto-exclusive in Qt, so ticking one unticks the
    // other without a button group.
    suiRadioButton1 = new QRadioButton(QStringLiteral(" příkazy"), suiPanel1);
    suiRadioButton1->setObjectName(QStringLiteral("suiRadioButton1"));
    suiRadioButton2 = new QRadioButton(QStringLiteral(" DL"), suiPanel1);
    suiRadioButton2->setObjectName(QStringLiteral("suiRadioButton2"));
    suiCheckBox5 = makeCheckBox("suiCheckBox5", QStringLiteral(" stav skladu > 0"), suiPanel1);
    suiCheckBox2 = makeCheckBox("suiCheckBox2", QStringLiteral("stav 3"), suiPanel1);
    suiCheckBox3 = makeCheckBox("suiCheckBox3", QStringLiteral("stav 4"), suiPanel1);
    // What the document set does with the note states (states 5 and 6 never show).
    suiCheckBox2->setToolTip(QStringLiteral("Ukázat i dodací listy ve stavu 3; listy ve stavu 1 a 2 "
                                            "a řádky bez dodacího listu jsou vidět vždy."));
    suiCheckBox3->setToolTip(QStringLiteral("Ukázat i dodací listy ve stavu 4; listy ve stavu 1 a 2 "
                                            "a řádky bez dodacího listu jsou vidět vždy."));
    {
        // Orders sit in column 0 with their stock box, delivery notes in column 1 with states 3
        // and 4; the stretch in row 3 pushes them up.
        auto *grid = new QGridLayout(suiPanel1);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(2);
        grid->addWidget(suiRadioButton1, 0, 0);
        grid->addWidget(suiCheckBox5, 1, 0);
        grid->addWidget(suiRadioButton2, 0, 1);
        grid->addWidget(suiCheckBox2, 1, 1);
        grid->addWidget(suiCheckBox3, 2, 1);
        grid->setRowStretch(3, 1);
    }
    // This runs before the toggled connections at the end of the constructor, so
    // suiRadioButton1Click does not fire here; the state boxes are disabled by hand to match the
    // default kind, orders.
    suiRadioButton1->setChecked(true);
    suiCheckBox2->setEnabled(false);
    suiCheckBox3->setEnabled(false);
    row->addWidget(suiPanel1);

    suiPanel2 = makePanel("suiPanel2", QStringLiteral("Výběr středisek"));
    Label2 = makeLabel("Label2", QStringLiteral("Střediska oddělit čárkou"), suiPanel2);
    suiEdit1 = new QLineEdit(suiPanel2);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    {
        auto *column = new QVBoxLayout(suiPanel2);
        column->setContentsMargins(6, 2, 6, 2);
        column->setSpacing(2);
        column->addWidget(Label2);
        column->addWidget(suiEdit1);
        column->addStretch();
    }
    // Fixed widths keep the centre, store and variety panels steady; the kind panel takes its
    // preferred width.
    suiPanel2->setFixedWidth(180);
    row->addWidget(suiPanel2);

    suiPanel3 = makePanel("suiPanel3", QStringLiteral("Místo skladu"));
    Label3 = makeLabel("Label3", QStringLiteral("Název místa nebo PSČ"), suiPanel3);
    suiCheckBox4 = makeCheckBox("suiCheckBox4", QStringLiteral("ukázat"), suiPanel3);
    suiEdit2 = new QLineEdit(suiPanel3);
    suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
    {
        auto *grid = new QGridLayout(suiPanel3);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setSpacing(2);
        grid->addWidget(Label3, 0, 0, 1, 2);
        grid->addWidget(suiEdit2, 1, 0);
        grid->addWidget(suiCheckBox4, 1, 1);
        grid->setRowStretch(2, 1);
    }
    suiPanel3->setFixedWidth(210);
    row->addWidget(suiPanel3);

    suiPanel4 = makePanel("suiPanel4", QStringLiteral("Filtr odrůda"));
    suiCheckBox1 = makeCheckBox("suiCheckBox1", QStringLiteral("filtr"), suiPanel4);
    suiMemo1 = new QPlainTextEdit(suiPanel4);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    // The variety is chosen through the search dialog only.
    suiMemo1->setReadOnly(true);
    suiMemo1->setFixedHeight(48);
    {
        auto *column = new QVBoxLayout(suiPanel4);
        column->setContentsMargins(6, 2, 6, 2);
        column->setSpacing(2);
        column->addWidget(suiCheckBox1);
        column->addWidget(suiMemo1);
        column->addStretch();
    }
    suiPanel4->setFixedWidth(220);
    row->addWidget(suiPanel4);

    suiButton1 = new QPushButton(QStringLiteral("aktualizovat"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton1->setMinimumSize(96, 40);
    // Centred vertically so the button keeps its own height inside the fixed-height header.
    row->addWidget(suiButton1, 0, Qt::AlignVCenter);

    RadioGroup1 = new RadioGroup(QStringLiteral(" Typ "), {QStringLiteral("sliniční"), QStringLiteral("terénní")}, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The initial choice emits itemIndexChanged(0), but nothing is connected to the group yet.
    RadioGroup1->setItemIndex(0);
    RadioGroup1->setFixedWidth(100);
    row->addWidget(RadioGroup1);

    // Spare width collects at the right end instead of widening the controls.
    row->addStretch();
    // Without text these take no room in the row.
    Label4 = makeLabel("Label4", QString(), this);
    Label4->setGeometry(0, 0, 0, 0);
    Label5 = makeLabel("Label5", QString(), this);
    Label5->setGeometry(0, 0, 0, 0);
    Label1 = makeLabel("Label1", QStringLiteral("STRPENÍ - DOTAZY NA GOOGLE MAPY!"), this);
    Label1->hide();

    // Signal-to-signal connections: the header re-emits and leaves the work to whatever the main
    // window wires in.
    connect(suiButton1, &QPushButton::clicked, this, &FilterHeader::refreshClicked);
    // toggled carries the new state and fires only on a real change, whether by click or by
    // setChecked.
    connect(suiCheckBox1, &QCheckBox::toggled, this, &FilterHeader::varietyFilterToggled);
    connect(aboutButton, &QToolButton::clicked, this, &FilterHeader::aboutClicked);
    // A kind change toggles both buttons, one off and one on, so the slot runs twice; it reads
    // only suiRadioButton2, so both runs set the same state.
    connect(suiRadioButton1, &QRadioButton::toggled, this, &FilterHeader::suiRadioButton1Click);
    connect(suiRadioButton2, &QRadioButton::toggled, this, &FilterHeader::suiRadioButton1Click);
}

void FilterHeader::suiRadioButton1Click()
{
    // A box keeps its tick while disabled; the builder reads each box only for
    // the kind it belongs to.
    const bool notes = suiRadioButton2->isChecked();
    suiCheckBox2->setEnabled(notes);
    suiCheckBox3->setEnabled(notes);
    suiCheckBox5->setEnabled(!notes);
}

// Every box is read whatever the kind and whether enabled; the centres go over as typed, and the
// variety condition comes from the caller, not from suiMemo1.
DocumentFilter FilterHeader::filter(const QString &varietyCondition) const
{
    DocumentFilter f;
    f.deliveryNotes = suiRadioButton2->isChecked();
    f.centres = suiEdit1->text();
    f.stockOnly = suiCheckBox5->isChecked();
    f.state3 = suiCheckBox2->isChecked();
    f.state4 = suiCheckBox3->isChecked();
    f.varietyCondition = varietyCondition;
    return f;
}

// Disabling a group box disables all its children; the variety panel, the refresh button and the
// map type stay usable.
void FilterHeader::setLockedByOverview(bool locked)
{
    suiPanel1->setEnabled(!locked);
    suiPanel2->setEnabled(!locked);
    suiPanel3->setEnabled(!locked);
}

// The value goes back to 0 before the bar appears, so a new run never starts with the last run's
// fill; with maximum 40, setProgress(20) shows it half full.
void FilterHeader::showProgress(int maximum)
{
    suiProgressBar1->setMaximum(maximum);
    suiProgressBar1->setValue(0);
    suiProgressBar1->show();
}

void FilterHeader::setProgress(int value)
{
    suiProgressBar1->setValue(value);
}

void FilterHeader::hideProgress()
{
    // Hiding keeps maximum and value; the next showProgress resets both.
    suiProgressBar1->hide();
}

const QList<FormStorage::StoredValue> &FilterHeader::storedValues()
{
    using K = FormStorage::Kind;
    // Built once on first call and shared; the first field is the stored key, the second the
    // objectName the value is written to, matching the names set in the constructor.
    static const QList<FormStorage::StoredValue> values = {
        {QStringLiteral("suiEdit1_Text"), QStringLiteral("suiEdit1"), K::Text},
        {QStringLiteral("suiEdit2_Text"), QStringLiteral("suiEdit2"), K::Text},
        {QStringLiteral("suiCheckBox1_Checked"), QStringLiteral("suiCheckBox1"), K::Checked},
        {QStringLiteral("suiCheckBox2_Checked"), QStringLiteral("suiCheckBox2"), K::Checked},
        {QStringLiteral("suiCheckBox3_Checked"), QStringLiteral("suiCheckBox3"), K::Checked},
        {QStringLiteral("suiCheckBox4_Checked"), QStringLiteral("suiCheckBox4"), K::Checked},
        {QStringLiteral("suiCheckBox5_Checked"), QStringLiteral("suiCheckBox5"), K::Checked},
        {QStringLiteral("suiRadioButton1_Checked"), QStringLiteral("suiRadioButton1"), K::Checked},
        {QStringLiteral("suiRadioButton2_Checked"), QStringLiteral("suiRadioButton2"), K::Checked},
        {QStringLiteral("RadioGroup1_ItemIndex"), QStringLiteral("RadioGroup1"), K::ItemIndex},
    };
    return values;
}

QString FilterHeader::centres() const
{
    return suiEdit1->text();
}

QString FilterHeader::storeText() const
{
    return suiEdit2->text();
}

bool FilterHeader::storeShown() const
{
    return suiCheckBox4->isChecked();
}

bool FilterHeader::orders() const
{
    return suiRadioButton1->isChecked();
}

int FilterHeader::mapTypeIndex() const
{
    // -1 when no map type is chosen.
    return RadioGroup1->itemIndex();
}

bool FilterHeader::varietyFilterOn() const
{
    return suiCheckBox1->isChecked();
}

void FilterHeader::setVarietyFilterOn(bool on)
{
    // Setting the state it already has emits nothing, so varietyFilterToggled only follows real
    // changes.
    suiCheckBox1->setChecked(on);
}

void FilterHeader::showVariety(const QString &text)
{
    if (text.isEmpty())
        suiMemo1->clear();
    else
        suiMemo1->setPlainText(text);
}

void FilterHeader::setUnlocated(const QString &list, int count)
{
    // A count of 0 leaves the earlier text in place.
    if (count > 0)
        Label1->setText(list);
}

} // namespace trasovka
