#pragma once
// The designer's page canvas. Scene units are millimetres: the page at the
// origin, the bands stacked inside its margins, each under a caption strip,
// and the report items as children of their band, placed by their geometry.
// The canvas mirrors the model: it edits only through the model's commands
// and follows its changed() signal.
//
// Canvas items carry their identity for whoever inspects the scene:
// data(DataRole) is "band" or "item", data(DataId) the item's id or the
// band's BandKind as int.

#include "output/ReportData.h"
#include "output/ReportTemplate.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

namespace trasovka {
class ReportDesignModel;
}

namespace trasovka::designer {

enum DataKey { DataRole = 0, DataId = 1 };

// Positions snap to whole millimetres.
constexpr double kGridMm = 1.0;
// The arrow keys move the selection by 1 mm, with Shift by 0.1 mm for fine placing.
constexpr double kNudgeMm = 1.0;
constexpr double kFineNudgeMm = 0.1;

double snapped(double mm);
QPointF snapped(const QPointF &mm);

QString bandName(BandKind kind);

struct Selection {
    enum What { Page, Band, Item };
    What what = Page;
    BandKind band = BandKind::Detail;
    int item = 0;
    friend bool operator==(const Selection &, const Selection &) = default;
};

class DesignerScene;

class BandView : public QGraphicsItem {
public:
    BandView(DesignerScene &scene, BandKind kind);

    BandKind kind() const { return m_kind; }
    void setExtent(double width, double height);
    double shownHeight() const { return m_height; }
    void setSelected(bool selected);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool onGrip(const QPointF &local) const;

    DesignerScene &m_scene;
    BandKind m_kind;
    double m_width = 0;
    double m_height = 0;
    bool m_selected = false;
    bool m_resizing = false;
    double m_pressY = 0;
    double m_pressHeight = 0;
};

class ItemView : public QGraphicsItem {
public:
    ItemView(DesignerScene &scene, const ReportItem &item);

    int id() const { return m_item.id; }
    void setItem(const ReportItem &item);
    void setSelected(bool selected);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    // The item's geometry while shown: the model's, or the one being dragged.
    void show(const QRectF &geometry);
    QList<QPointF> handles() const; // local, for the shown geometry
    int handleAt(const QPointF &local) const;
    QRectF localRect() const;
    void paintText(QPainter *painter, const QRectF &box, const QString &text, const ReportFont &font,
                   Qt::Alignment alignment, bool wrap) const;
    void paintBarcode(QPainter *painter, const QRectF &box);

    DesignerScene &m_scene;
    ReportItem m_item;
    QRectF m_shown;
    bool m_selected = false;
    QImage m_picture;
    QString m_barsKey;
    std::optional<QList<QRectF>> m_bars;
    // The drag under way: -1 moves the item, otherwise the handle being pulled.
    bool m_dragging = false;
    int m_handle = -1;
    QPointF m_pressPos;
};

class DesignerScene : public QGraphicsScene {
    Q_OBJECT
public:
    DesignerScene(ReportDesignModel &model, QObject *parent = nullptr);

    ReportDesignModel &model() { return m_model; }
    void setSample(const ReportData &sample) { m_sample = sample; }
    // A value for a barcode's expression from the first row of the sample,
    // so that the bars look like the printed ones.
    QString sampleValue(const QString &expression) const;
    // The sample's picture an image item names ("[mapa]"); null when none.
    QImage sampleImage(const QString &expression) const;

    const Selection &selection() const { return m_selection; }
    void select(const Selection &selection);
    // Where new items go: the band of the selection, else the detail band,
    // else the first band.
    std::optional<BandKind> currentBand() const;

    // Moves the selected item; false when no item is selected.
    bool nudge(const QPointF &deltaMm);
    bool removeSelected();

    // Places the bands one under another after a band's height changed on
    // the canvas.
    void placeBands();

signals:
    void selectionChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void sync();

    ReportDesignModel &m_model;
    ReportData m_sample;
    Selection m_selection;
    QGraphicsRectItem *m_page = nullptr;
    QList<BandView *> m_bands;  // in template order
    QHash<int, ItemView *> m_items;
};

class DesignerView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignerView(DesignerScene *scene, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    DesignerScene *m_scene;
    double m_zoom = 1.25;
};

} // namespace trasovka::designer
