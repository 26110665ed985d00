/*
 * Runs the modal variety search over a VarietyList it only references, so the list must outlive
 * the dialog. Each show started by the program centres the dialog, clears the phrase, installs
 * FDQuery2FilterRecord as the list's filter and reloads the grid through VarietyListModel. Key
 * presses in the phrase box stop a half-second single-shot timer and key releases restart it; its
 * timeout re-reads the list and reloads the grid. Enter, a double click and "převzít" all end in
 * Button1Click, and every ending passes through done, which removes the filter and reloads before
 * QDialog reports the result.
 */
#include "data/ui/Fhledat.h"

#include "app/ui/AppIcon.h"

#include "app/TextHelpers.h"
#include "app/ui/MessageBoxes.h"
#include "data/VarietyList.h"
#include "data/ui/VarietyListModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace trasovka {

TFhledat::TFhledat(VarietyList &list, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_list(list)
{
    setObjectName(QStringLiteral("Fhledat"));
    setWindowTitle(QStringLiteral(" Trasovka - vyhledat odrůdu"));
    setWindowIcon(applicationIcon());
    setModal(true);
    setFixedSize(564, 340);

    Label1 = new QLabel(QStringLiteral("Vyhledat frázi v odrůdě"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->hide();
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->setShowGrid(false);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setWordWrap(false);
    m_model = new VarietyListModel(m_list, this);
    m_model->attachView(DBGrid1);

    Button1 = new QPushButton(QStringLiteral("převzít"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("storno"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter is the dialog's own (it always takes the row), not the focused button's.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Half a second of quiet triggers one re-query: keys released at 0, 150 and 300 ms each
    // restart the timer, so the only timeout fires at about 800 ms.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    layout->addLayout(bottom);

    connect(Timer1, &QTimer::timeout, this, &TFhledat::Timer1Timer);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFhledat::DBGrid1DblClick);
    connect(Button1, &QPushButton::clicked, this, &TFhledat::Button1Click);
    // "storno" goes through reject and so through done, which also removes the filter.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Enter and Escape pressed in any of these controls reach FormKeyDown here before the control
    // handles them; for Edit1 the filter also drives the re-query timer.
    for (QWidget *control : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(DBGrid1),
                             static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button2)})
        control->installEventFilter(this);
}

bool TFhledat::FDQuery2FilterRecord(const QString &displayText) const
{
    const QString phrase = Edit1->text();
    if (phrase.isEmpty())
        return true;
    return ContainsText(UpperText(phrase), UpperText(displayText));
}

void TFhledat::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the dialog, keeps its place, phrase
    // and filter; only a show from the program resets them.
    if (!event->spontaneous()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
        FormShow();
    }
}

void TFhledat::FormShow()
{
    // The edit is cleared first because the filter reads Edit1 live: the reload below then passes
    // every row.
    Edit1->clear();
    m_list.setFilter([this](const QString &displayText) { return FDQuery2FilterRecord(displayText); });
    showList();
    Edit1->setFocus();
}

void TFhledat::done(int result)
{
    // Stops a re-read still pending from the last key.
    Timer1->stop();
    // The list is unfiltered before anyone hears that the dialog ended.
    setResult(result);
    // The result is set first because FormClose reads result() to decide whether m_vyhl survives.
    FormClose();
    QDialog::done(result);
}

void TFhledat::FormClose()
{
    // The caller reads the chosen row of the whole list.
    m_list.setFilter({});
    showList();
    if (result() != QDialog::Accepted)
        m_vyhl.clear();
}

bool TFhledat::FormKeyDown(int key)
{
    // Both Enter keys act as "převzít" wherever the focus is, even on "storno".
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Button1->click();
        return true;
    }
    // No key closes the dialog without a decision.
    return key == Qt::Key_Escape;
}

void TFhledat::keyPressEvent(QKeyEvent *event)
{
    if (FormKeyDown(event->key()))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

bool TFhledat::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
        // Other presses in the phrase box stop the timer; the key is not used up here.
        if (watched == Edit1)
            Edit1KeyDown();
    } else if (event->type() == QEvent::KeyRelease && watched == Edit1) {
        Edit1KeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

void TFhledat::Edit1KeyDown()
{
    Timer1->stop();
}

void TFhledat::Edit1KeyUp()
{
    if (isVisible())
        Timer1->start();
}

void TFhledat::Timer1Timer()
{
    Timer1->stop();
    // A timeout arriving after the dialog closed finds it hidden and does nothing.
    if (!isVisible() || !m_list.isOpen())
        return;
    // The list is re-read inside RunGuarded and the grid reloaded, so the rows follow the phrase
    // typed so far.
    RunGuarded([this] { m_list.reread(); });
    showList();
}

void TFhledat::DBGrid1DblClick()
{
    Button1->click();
}

void TFhledat::Button1Click()
{
    // Without a row (no centres, or a phrase that nothing matches) there is
    // nothing to take: the dialog ends as "storno" does, so the caller drops the
    // filter instead of building a condition from nothing.
    const std::optional<Variety> row = m_list.current();
    if (!row) {
        reject();
        return;
    }
    // With any other tag the dialog still ends Accepted, and m_vyhl keeps whatever it held before.
    if (m_tag == 1)
        m_vyhl = row->nodruda;
    accept();
}

void TFhledat::showList()
{
    m_model->reload();
}

} // namespace trasovka
