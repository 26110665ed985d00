/*
 * Builds the modal choice dialog: a fixed-size window with a grid over a ChoiceRowsModel above a
 * panel with two buttons. open() fills the model from the choice table through a query that the
 * dialog keeps. A click on a tick, the grid's tick key, a click on the tick column's heading and
 * Ctrl+A all pass through toggleRow or toggleAll. Those run the model's writes inside RunGuarded,
 * and its result decides whether the grid's current row moves. done() turns every way of ending
 * into Confirmed or Cancelled.
 */
#include "selection/ui/Form2.h"

#include "app/Database.h"
#include "app/ui/AppIcon.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/WindowPlacement.h"
#include "selection/ui/ChoiceGrid.h"
#include "selection/ui/ChoiceRowsModel.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>

namespace trasovka {

namespace {

// The grid takes the window's height less the panel's, 380 - 55 = 325 pixels, and the panel fills
// the rest from y = 325.
constexpr int kWidth = 960;
constexpr int kHeight = 380;
constexpr int kPanelHeight = 55;

// Fixed widths of the columns; the postal code's is the grid's own for its
// field (see pscWidth).
constexpr int kColumnWidths[ChoiceRowsModel::ColumnCount] = {100, 28, 183, -1, 133, 213, 68, 70, 27, 20};
// The enterprise table's postal code field holds ten characters.
constexpr int kPscFieldSize = 10;

// Text colour of the grid's cells; kFixedCells below is the background of the column headings and
// the corner button.
const QColor kCellText(101, 101, 101);
const QColor kFixedCells(11, 200, 175);

// A data grid sizes a text column by its field: as many digits as the field
// holds, and never narrower than its title.
int pscWidth(const QFontMetrics &metrics, const QString &title)
{
    // A 10-character field whose '0' is 9 pixels wide gives 10 * 9 + 4 = 94 pixels, unless the
    // title plus 4 pixels is wider.
    return qMax(kPscFieldSize * metrics.horizontalAdvance(QLatin1Char('0')) + 4,
                metrics.horizontalAdvance(title) + 4);
}

} // namespace

// CustomizeWindowHint with only the title and close hints leaves the window without minimise or
// maximise buttons.
TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Trasovka - vyber dokladů"));
    setWindowIcon(applicationIcon());
    setModal(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(16);
    setFont(tahoma);
    // Fixed size, because every child below is placed by absolute geometry derived from kWidth and
    // kHeight.
    setFixedSize(kWidth, kHeight);

    // The dialog is the model's parent and owner; the model lives as long as the dialog.
    m_model = new ChoiceRowsModel(this);

    // Kept as a ChoiceGrid so its cellClicked and tickKeyPressed signals can be connected; the
    // member holds it as a plain QTableView.
    auto *grid = new ChoiceGrid(this);
    suiDBGrid1 = grid;
    suiDBGrid1->setObjectName(QStringLiteral("suiDBGrid1"));
    suiDBGrid1->setGeometry(0, 0, kWidth, kHeight - kPanelHeight);
    suiDBGrid1->setFrameShape(QFrame::NoFrame);
    QPalette colours = suiDBGrid1->palette();
    // The same colours are set for every colour group, so the grid looks the same when the dialog
    // is inactive or disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, kCellText);
    }
    suiDBGrid1->setPalette(colours);
    suiDBGrid1->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; border: none;"
                       " border-right: 1px solid white; border-bottom: 1px solid white; padding: 0px 2px; }"
                       " QTableCornerButton::section { background-color: %1; border: none; }")
            .arg(kFixedCells.name()));
    suiDBGrid1->setShowGrid(true);
    suiDBGrid1->setWordWrap(false);
    suiDBGrid1->setTextElideMode(Qt::ElideNone);
    suiDBGrid1->setTabKeyNavigation(true);
    suiDBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    suiDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; ticks change only through toggleRow and toggleAll, which
    // write to the table first.
    suiDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    suiDBGrid1->setModel(m_model);
    // The tick column gets its own delegate, which is given the value "A" that means ticked.
    suiDBGrid1->setItemDelegateForColumn(ChoiceRowsModel::Vybral,
                                         new TickDelegate(QLatin1String(ChoiceRowsModel::kTicked), suiDBGrid1));

    QHeaderView *titles = suiDBGrid1->horizontalHeader();
    titles->setSectionsMovable(false);
    // The tick column's heading ticks or clears every row; the others do nothing.
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setTextElideMode(Qt::ElideNone);
    // The style's least width would widen the narrow columns.
    titles->setMinimumSectionSize(1);
    // A negative entry in kColumnWidths marks the postal code column, which is sized from the font
    // and its heading text.
    for (int c = 0; c < ChoiceRowsModel::ColumnCount; ++c) {
        const int width = kColumnWidths[c] >= 0
                              ? kColumnWidths[c]
                              : pscWidth(suiDBGrid1->fontMetrics(), m_model->headerData(c, Qt::Horizontal).toString());
        titles->resizeSection(c, width);
    }

    // The row indicator: a narrow fixed column with an arrow at the current row.
    QHeaderView *indicator = suiDBGrid1->verticalHeader();
    indicator->setSectionsClickable(false);
    indicator->setSectionsMovable(false);
    indicator->setHighlightSections(false);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4 pixels.
    indicator->setDefaultSectionSize(suiDBGrid1->fontMetrics().height() + 4);
    QFont arrowFont = font();
    arrowFont.setPixelSize(8);
    indicator->setFont(arrowFont);
    indicator->setFixedWidth(12);

    // The model learns the current row for the indicator arrow; no current index is passed on as
    // -1.
    connect(suiDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model->setCurrentRow(current.isValid() ? current.row() : -1); });
    connect(grid, &ChoiceGrid::cellClicked, this, &TForm2::suiDBGrid1CellClick);
    connect(grid, &ChoiceGrid::tickKeyPressed, this, [this](const QModelIndex &index) {
        if (index.isValid())
            toggleRow(index.row());
    });
    // Only a click on the tick column's heading acts.
    connect(titles, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == ChoiceRowsModel::Vybral)
            toggleAll();
    });
    auto *allRows = new QAction(this);
    allRows->setObjectName(QStringLiteral("allRowsAction"));
    allRows->setShortcut(QKeySequence::SelectAll);
    // The shortcut works while the focus is anywhere inside the dialog, the grid included.
    allRows->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(allRows, &QAction::triggered, this, &TForm2::toggleAll);
    addAction(allRows);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, kHeight - kPanelHeight, kWidth, kPanelHeight);

    suiButton2 = new QPushButton(QStringLiteral("storno"), Panel1);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    // The two buttons sit 12 pixels from the panel's top. "potvrdit" ends at 834 + 104 = 938, 22
    // pixels from the right edge.
    suiButton2->setGeometry(717, 12, 104, 31);
    suiButton1 = new QPushButton(QStringLiteral("potvrdit"), Panel1);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton1->setGeometry(834, 12, 104, 31);
    // Enter confirms, from the grid too (it passes the key on); on "storno"
    // with the focus it is "storno".
    suiButton1->setDefault(true);

    connect(suiButton1, &QPushButton::clicked, this, &TForm2::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TForm2::suiButton2Click);
}

TForm2::~TForm2() = default;

void TForm2::open(DbConnection &connection, const QString &choiceTable)
{
    // No rows of an earlier choice may stay behind to be ticked into its table.
    m_model->clear();
    // The old query is closed before the name is checked, so a refused name also leaves no open
    // query.
    if (ZQuery1)
        ZQuery1->close();
    if (!ChoiceRowsModel::isPlainTableName(choiceTable))
        throw DbError(QStringLiteral("Neplatný název tabulky výběru: \"%1\".").arg(choiceTable), 0);
    // The query is reused only for the same connection; for another connection a new one replaces
    // it and the old one is destroyed.
    if (!ZQuery1 || &ZQuery1->connection() != &connection)
        ZQuery1 = std::make_unique<DbQuery>(connection);
    ZQuery1->clear();
    // The name is appended to the statement as it is, which is why it was checked above.
    ZQuery1->add(QStringLiteral("select * from ") + choiceTable);
    ZQuery1->open();
    // On a missing field or a failed load the query is closed and the same exception goes on to
    // the caller.
    try {
        for (const QString &field : ChoiceRowsModel::requiredFields())
            if (!ZQuery1->hasField(field))
                throw DbError(QStringLiteral("Pole %1 nebylo nalezeno.").arg(field), 0);
        m_model->load(*ZQuery1, connection, choiceTable);
    } catch (...) {
        ZQuery1->close();
        throw;
    }
    // The first row becomes current, so Space acts on it and the indicator shows it.
    if (m_model->rowCount() > 0)
        suiDBGrid1->setCurrentIndex(m_model->index(0, 0));
}

void TForm2::suiButton1Click()
{
    done(Confirmed);
}

void TForm2::suiButton2Click()
{
    done(Cancelled);
}

void TForm2::suiDBGrid1CellClick(const QModelIndex &index)
{
    // Clicks outside the tick column do nothing.
    if (!index.isValid() || index.column() != ChoiceRowsModel::Vybral)
        return;
    const int row = index.row();
    // False when the write failed and RunGuarded handled the error; the current row then stays
    // where it was.
    if (!toggleRow(row))
        return;
    suiDBGrid1->setCurrentIndex(m_model->index(row, 0));
}

bool TForm2::toggleRow(int row)
{
    // The model's toggle raises DbError when the database refuses; RunGuarded's result reports
    // whether the lambda finished.
    return RunGuarded([this, row] { m_model->toggle(row); });
}

void TForm2::toggleAll()
{
    // With 3 rows of which 2 are ticked, allTicked() is false and all 3 get ticked; with all 3
    // ticked, all are cleared. An empty grid gives false, so it asks to tick all.
    RunGuarded([this] { m_model->setAllTicked(!m_model->allTicked()); });
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system, such as a restore, are skipped; only a show started by
    // the program places the dialog.
    if (event->spontaneous())
        return;
    // The dialog comes up as the place is clicked, with the pointer still on
    // it: the place and its neighbours stay in sight.
    placeBeside(this, QCursor::pos());
    // Focus on the grid, so Space reaches it and Enter passes on to the default button.
    suiDBGrid1->setFocus();
}

void TForm2::done(int result)
{
    // Any result other than 1 becomes 2; for example, 0 from Escape or the close button, which go
    // through reject().
    QDialog::done(result == Confirmed ? int(Confirmed) : int(Cancelled));
}

} // namespace trasovka
