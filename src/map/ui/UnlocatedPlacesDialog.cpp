/*
 * Shows a list of places in a read-only five-column table, one row per place, so that the dialog
 * can end with the place the dispatcher picked. setPlaces keeps its own copy of the list and fills
 * the rows in the same order, so the table's current row is also the index into that copy.
 * updateButtons runs on every selection change and enables "place" only for a row with a postal
 * code, and "revert" only for a place set by hand. The place button, a double-click and the revert
 * button store the row's place for chosen() and end the dialog with Place or Revert; Close ends it
 * with 0, which is Closed.
 */
#include "map/ui/UnlocatedPlacesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trasovka {

UnlocatedPlacesDialog::UnlocatedPlacesDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnlocatedPlacesDialog"));
    setWindowTitle(QStringLiteral("Nenalezená místa"));
    resize(820, 360);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Vyberte místo a klikněte na „Umístit na mapě“, pak na mapě tam, kde místo "
                                           "leží. Místo umístěné ručně platí pro všechny dispečery."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // The table starts empty; setPlaces sets its row count.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("placesTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Doklady"), QStringLiteral("Odběratelé"), QStringLiteral("PSČ"),
                                        QStringLiteral("Pošta"), QStringLiteral("Proč není na mapě")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(this);
    m_place = buttons->addButton(QStringLiteral("Umístit na mapě"), QDialogButtonBox::ActionRole);
    m_place->setObjectName(QStringLiteral("placeButton"));
    m_revert = buttons->addButton(QStringLiteral("vrátit automatické umístění"), QDialogButtonBox::ActionRole);
    m_revert->setObjectName(QStringLiteral("revertButton"));
    QPushButton *close = buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(buttons);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &UnlocatedPlacesDialog::updateButtons);
    // A double-click counts as Place only while the button is enabled, so a row without a postal
    // code cannot be placed this way.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_place->isEnabled())
            finish(Place);
    });
    connect(m_place, &QPushButton::clicked, this, [this] { finish(Place); });
    connect(m_revert, &QPushButton::clicked, this, [this] { finish(Revert); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // There are no rows yet, so both action buttons start disabled.
    updateButtons();
}

void UnlocatedPlacesDialog::setPlaces(const QList<ManualPlaces::Place> &places)
{
    m_places = places;
    // Setting the row count also drops the rows of an earlier, longer list.
    m_table->setRowCount(int(places.size()));
    for (int row = 0; row < places.size(); ++row) {
        const ManualPlaces::Place &p = places.at(row);
        // Texts from the database are shown as text, whatever they hold.
        const QStringList cells{p.documents, p.customers, p.psc, p.postOffice, p.reason};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            item->setToolTip(cells.at(column));
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // Selecting the first row fires itemSelectionChanged; the call below still covers an empty
    // list, where nothing is selected.
    if (!places.isEmpty())
        m_table->selectRow(0);
    updateButtons();
}

void UnlocatedPlacesDialog::updateButtons()
{
    const int row = m_table->currentRow();
    // The current row can stay set while nothing is selected, so the selection is checked too; the
    // range check keeps at() inside m_places.
    const bool chosen = row >= 0 && row < m_places.size() && !m_table->selectedItems().isEmpty();
    m_place->setEnabled(chosen && !m_places.at(row).psc.isEmpty());
    m_revert->setEnabled(chosen && m_places.at(row).byHand);
}

void UnlocatedPlacesDialog::finish(Result result)
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_places.size())
        return;
    // The place is copied before done(), so chosen() still holds it after exec() returns.
    m_chosen = m_places.at(row);
    done(result);
}

} // namespace trasovka
