/*
 * Holds the template open in the designer and routes every edit through a QUndoStack. Each public
 * edit copies the template and changes the copy. It then pushes a SnapshotCommand holding the
 * template before and after, whose undo and redo pass one snapshot to apply(); apply() replaces
 * the template and emits changed(). Items are found by id on the copy through findItem, so no
 * command holds a pointer into a template. Moves and resizes of one item, and height changes of
 * one band, share a merge id and key, so the stack folds consecutive ones into a single step.
 */
#include "output/ReportDesignModel.h"

#include <QUndoCommand>

#include <algorithm>

namespace trasovka {

// The whole template before and after one change. Templates are small and
// their pictures are shared between copies, so whole snapshots cost little
// and make undo exact whatever the change was.
class SnapshotCommand : public QUndoCommand {
public:
    // Commands of the same kind and key merge: the moves and resizes of one
    // item, the height changes of one band.
    enum Merge { NoMerge = -1, ItemGeometry = 1, BandHeight = 2 };

    // m_before is read from the model while the command is built, before QUndoStack::push calls
    // redo(), so it is the template as it stood before the edit.
    SnapshotCommand(ReportDesignModel &model, const QString &text, ReportTemplate after, Merge merge = NoMerge,
                    int key = 0)
        : QUndoCommand(text), m_model(model), m_before(model.report()), m_after(std::move(after)), m_merge(merge),
          m_key(key)
    {
    }

    // QUndoStack only offers a command for merging when its id() matches the previous command's,
    // and an id of -1 (NoMerge) never merges.
    int id() const override { return m_merge; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const SnapshotCommand *>(other);
        // A different key is a different item or band. For example, dragging item 3 and then item
        // 5 leaves two separate commands.
        if (next->m_merge != m_merge || next->m_key != m_key)
            return false;
        // Keeping the first command's before and taking the later one's after turns a whole drag
        // into one step, from where it started to where it ended.
        m_after = next->m_after;
        // Moved back to where it was: nothing left to undo.
        setObsolete(m_after == m_before);
        return true;
    }

    void undo() override { m_model.apply(m_before); }
    void redo() override { m_model.apply(m_after); }

private:
    ReportDesignModel &m_model;
    ReportTemplate m_before;
    ReportTemplate m_after;
    Merge m_merge;
    int m_key;
};

namespace {

// Pushes the change unless it changes nothing.
void push(ReportDesignModel &model, const QString &text, const ReportTemplate &after,
          SnapshotCommand::Merge merge = SnapshotCommand::NoMerge, int key = 0)
{
    // An edit that changes nothing is never pushed, so it leaves no empty step to undo; an example
    // is a move already held at the band's edge.
    if (after == model.report())
        return;
    model.undoStack()->push(new SnapshotCommand(model, text, after, merge, key));
}

// Returns a pointer into the template it is given (a copy, in every caller here) and, through
// band, the band holding the item. The pointer stays valid only until that template's lists
// change.
ReportItem *findItem(ReportTemplate &report, int id, ReportBand **band = nullptr)
{
    for (ReportBand &b : report.bands) {
        for (ReportItem &item : b.items) {
            if (item.id == id) {
                if (band)
                    *band = &b;
                return &item;
            }
        }
    }
    return nullptr;
}

QString addText(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Text:
        return QStringLiteral("Přidat text");
    case ItemKind::Line:
        return QStringLiteral("Přidat čáru");
    case ItemKind::Rectangle:
        return QStringLiteral("Přidat obdélník");
    case ItemKind::Image:
        return QStringLiteral("Přidat obrázek");
    case ItemKind::Barcode:
        return QStringLiteral("Přidat čárový kód");
    }
    return QStringLiteral("Přidat");
}

// The new position on one axis: a move may not take an item out of the span
// [0, extent], nor further out than it already lies.
double moved(double position, double size, double extent, double delta)
{
    // Example: with an extent of 170, an item 50 wide at x 110 moved by +20 targets 130. The limit
    // is max(120, 110) = 120, so it stops at 120. An item already lying at 150 gets a limit of 150
    // and goes no further right, though a negative delta can still bring it back in.
    const double target = position + delta;
    if (delta > 0)
        return std::min(target, std::max(extent - size, position));
    if (delta < 0)
        return std::max(target, std::min(0.0, position));
    return position;
}

} // namespace

ReportDesignModel::ReportDesignModel(QObject *parent) : QObject(parent)
{
}

void ReportDesignModel::setTemplate(const ReportTemplate &report)
{
    // The history is cleared first because its commands hold snapshots of the previous template,
    // and undoing one would bring that template back.
    m_undo.clear();
    m_report = report;
    emit changed();
}

// Called only from SnapshotCommand's undo and redo. Unlike setTemplate, it leaves the history as
// it is.
void ReportDesignModel::apply(const ReportTemplate &report)
{
    m_report = report;
    emit changed();
}

const ReportItem *ReportDesignModel::item(int id, BandKind *band) const
{
    for (const ReportBand &b : m_report.bands) {
        for (const ReportItem &i : b.items) {
            if (i.id == id) {
                if (band)
                    *band = b.kind;
                return &i;
            }
        }
    }
    return nullptr;
}

int ReportDesignModel::addItem(BandKind band, ReportItem item)
{
    ReportTemplate after = m_report;
    ReportBand *target = after.band(band);
    if (!target)
        return 0;
    // Any id the caller put in the item is replaced. An unknown band returns 0 instead of an id.
    item.id = m_report.nextItemId();
    target->items.append(item);
    push(*this, addText(item.kind), after);
    return item.id;
}

bool ReportDesignModel::removeItem(int id)
{
    ReportTemplate after = m_report;
    ReportBand *band = nullptr;
    if (!findItem(after, id, &band))
        return false;
    band->items.removeIf([id](const ReportItem &i) { return i.id == id; });
    push(*this, QStringLiteral("Smazat"), after);
    return true;
}

bool ReportDesignModel::moveItem(int id, const QPointF &deltaMm)
{
    ReportTemplate after = m_report;
    ReportBand *band = nullptr;
    ReportItem *item = findItem(after, id, &band);
    if (!item)
        return false;
    // A line's geometry may run right to left or bottom up; its extent is what
    // must stay on the band.
    const QRectF extent = item->geometry.normalized();
    // The horizontal span is the sheet's width less both margins; a 210 mm sheet with 20 mm
    // margins gives 170 mm. The vertical span is the band's height.
    const double width = m_report.page.sizeMm().width() - m_report.page.margins.left()
                         - m_report.page.margins.right();
    const QPointF to(moved(extent.x(), extent.width(), width, deltaMm.x()),
                     moved(extent.y(), extent.height(), band->height, deltaMm.y()));
    // Translating by the offset of the normalized rectangle moves both ends of a line by the same
    // amount, so a reversed line stays reversed.
    item->geometry.translate(to - extent.topLeft());
    push(*this, QStringLiteral("Přesunout"), after, SnapshotCommand::ItemGeometry, id);
    return true;
}

bool ReportDesignModel::setItemGeometry(int id, const QRectF &geometryMm)
{
    ReportTemplate after = m_report;
    ReportItem *item = findItem(after, id);
    if (!item)
        return false;
    item->geometry = geometryMm;
    // Resizes share the ItemGeometry kind and key with moves, so a move followed by a resize of
    // the same item also merges into one step.
    push(*this, QStringLiteral("Změnit velikost"), after, SnapshotCommand::ItemGeometry, id);
    return true;
}

bool ReportDesignModel::setItem(int id, const ReportItem &changed)
{
    ReportTemplate after = m_report;
    ReportItem *item = findItem(after, id);
    if (!item)
        return false;
    *item = changed;
    // The id is restored after copying, so an item passed in with another id cannot take over a
    // different item's id.
    item->id = id;
    push(*this, QStringLiteral("Změnit vlastnosti"), after);
    return true;
}

bool ReportDesignModel::setBandHeight(BandKind kind, double heightMm)
{
    ReportTemplate after = m_report;
    ReportBand *band = after.band(kind);
    // Writing the test as !(heightMm > 0) also refuses NaN, which a plain <= 0 test would let
    // through.
    if (!band || !(heightMm > 0))
        return false;
    band->height = heightMm;
    // The key is the band's kind: repeated drags of one band's edge merge, and changing another
    // band starts a new command.
    push(*this, QStringLiteral("Změnit výšku pásu"), after, SnapshotCommand::BandHeight, int(kind));
    return true;
}

bool ReportDesignModel::setBandCondition(BandKind kind, const QString &condition)
{
    ReportTemplate after = m_report;
    ReportBand *band = after.band(kind);
    // Only the group header has a condition; any other band returns false even when it exists.
    if (!band || kind != BandKind::GroupHeader)
        return false;
    band->condition = condition;
    push(*this, QStringLiteral("Změnit podmínku skupiny"), after);
    return true;
}

bool ReportDesignModel::addBand(BandKind kind, double heightMm)
{
    // A template has at most one band of each kind, so adding a kind that already exists fails.
    if (m_report.band(kind) || !(heightMm > 0))
        return false;
    ReportTemplate after = m_report;
    ReportBand band;
    band.kind = kind;
    band.height = heightMm;
    // The bands stay in the order they print in.
    const auto at = std::find_if(after.bands.begin(), after.bands.end(),
                                 [kind](const ReportBand &b) { return int(b.kind) > int(kind); });
    // at is the first band of a later kind in the enum's order, or the end when there is none.
    // Example: a group header added between a column header and a detail band lands between them.
    after.bands.insert(at, band);
    push(*this, QStringLiteral("Přidat pás"), after);
    return true;
}

bool ReportDesignModel::removeBand(BandKind kind)
{
    if (!m_report.band(kind))
        return false;
    ReportTemplate after = m_report;
    after.bands.removeIf([kind](const ReportBand &b) { return b.kind == kind; });
    push(*this, QStringLiteral("Odebrat pás"), after);
    return true;
}

bool ReportDesignModel::setPage(const ReportPage &page)
{
    ReportTemplate after = m_report;
    after.page = page;
    // Returns true even when push() drops the page as unchanged.
    push(*this, QStringLiteral("Nastavit stránku"), after);
    return true;
}

} // namespace trasovka
