#pragma once
// The template being edited in the designer, with every change an undoable
// command. Commands keep the whole template before and after the change
// (snapshots; embedded pictures are shared between them), and refer to items
// by their id, never by pointer; consecutive moves or resizes of one item
// merge into one command.

#include "output/ReportTemplate.h"

#include <QObject>
#include <QUndoStack>

namespace trasovka {

class ReportDesignModel : public QObject {
    Q_OBJECT
public:
    explicit ReportDesignModel(QObject *parent = nullptr);

    // A new template to edit; the undo history starts afresh.
    void setTemplate(const ReportTemplate &report);
    const ReportTemplate &report() const { return m_report; }
    QUndoStack *undoStack() { return &m_undo; }

    // Every edit below is one undoable command. Returns false (and changes
    // nothing) for an unknown id or band.
    int addItem(BandKind band, ReportItem item);      // the new item's id
    bool removeItem(int id);
    bool moveItem(int id, const QPointF &deltaMm);    // within its band
    bool setItemGeometry(int id, const QRectF &geometryMm);
    bool setItem(int id, const ReportItem &item);     // expression, font, alignment, frame, symbology...
    bool setBandHeight(BandKind band, double heightMm);
    bool setBandCondition(BandKind band, const QString &condition); // the group header's
    bool addBand(BandKind band, double heightMm);
    bool removeBand(BandKind band);
    bool setPage(const ReportPage &page);

    // The item and the band it lies on, or nullptr.
    const ReportItem *item(int id, BandKind *band = nullptr) const;

signals:
    // The template changed (an edit, an undo or a redo).
    void changed();

private:
    friend class SnapshotCommand;
    void apply(const ReportTemplate &report);

    ReportTemplate m_report;
    QUndoStack m_undo;
};

} // namespace trasovka
