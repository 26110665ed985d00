/*
 * Builds a property editor of three stacked forms, for the page setup, a band and an item, and
 * shows the one the designer's selection asks for. refresh() copies the model's values into the
 * widgets while m_refreshing is set, and each edit handler returns at once while it is, so filling
 * the widgets never writes back. An edit copies the current page, item or geometry from the model,
 * changes one field and hands the whole value back; the model's changed signal then calls
 * refresh() again. Expression fields commit only when editing finishes and the expression checks
 * pass; a refused text is put back and a warning shown. commitPending() hands in such text on
 * request.
 */
#include "output/ui/PropertyPanel.h"

#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "output/Barcodes.h"
#include "output/ReportDesignModel.h"
#include "output/ReportExpression.h"
#include "output/ui/DesignerScene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace trasovka::designer {

namespace {

const QString kCaptionText = QString::fromLatin1(kCaption);

// Positions of the three forms in the stacked widget; they are inserted in this order, so the
// values match their indices.
enum Page { PageSetup, BandPage, ItemPage };

QString kindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Text:
        return QStringLiteral("Text");
    case ItemKind::Line:
        return QStringLiteral("Čára");
    case ItemKind::Rectangle:
        return QStringLiteral("Obdélník");
    case ItemKind::Image:
        return QStringLiteral("Obrázek");
    case ItemKind::Barcode:
        return QStringLiteral("Čárový kód");
    }
    // Reached only for a kind outside the switch; the title then has no kind name.
    return {};
}

// A named spin box with range, step, decimals and unit suffix set in one call.
QDoubleSpinBox *spin(const QString &name, double from, double to, double step, int decimals, const QString &suffix)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(from, to);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    // One command for a typed value, not one per keystroke.
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox *check(const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    return box;
}

QWidget *row(const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch keeps the widgets at their natural width, pushed to the left.
    layout->addStretch();
    return holder;
}

void selectData(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    // A value not in the list selects the first entry rather than leaving the combo with no
    // selection.
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// The symbologies offered; the template may name any other that zint knows.
const QList<std::pair<QString, QString>> kSymbologies = {
    {QStringLiteral("code128"), QStringLiteral("Code 128")},
    {QStringLiteral("code39"), QStringLiteral("Code 39")},
    {QStringLiteral("code93"), QStringLiteral("Code 93")},
    {QStringLiteral("c25inter"), QStringLiteral("2 z 5 prokládaný")},
    {QStringLiteral("eanx"), QStringLiteral("EAN-13 / EAN-8")},
    {QStringLiteral("qrcode"), QStringLiteral("QR kód")},
    {QStringLiteral("datamatrix"), QStringLiteral("Data Matrix")},
    {QStringLiteral("pdf417"), QStringLiteral("PDF417")},
};

} // namespace

// Lets the user pick a file and returns its raw bytes only if they decode as an image. Cancelling
// returns nothing silently; a file that cannot be opened or is not an image shows an error first
// and returns nothing. The bytes are kept as read, not re-encoded.
std::optional<QByteArray> choosePicture(QWidget *parent)
{
    const QString file = FileDialog::getOpenFileName(parent, QStringLiteral("Vyberte obrázek"), QString(),
                                                     QStringLiteral("Obrázky (*.png *.jpg *.jpeg);;Všechny soubory (*)"));
    if (file.isEmpty())
        return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        MessageBox::critical(parent, kCaptionText,
                             QStringLiteral("Soubor %1 nelze přečíst: %2").arg(QFileInfo(file).fileName(), in.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // Decoding only tests that the bytes are a readable image; the decoded picture is discarded.
    if (QImage::fromData(bytes).isNull()) {
        MessageBox::critical(parent, kCaptionText, QStringLiteral("Soubor %1 není obrázek.").arg(QFileInfo(file).fileName()));
        return std::nullopt;
    }
    return bytes;
}

PropertyPanel::PropertyPanel(ReportDesignModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("properties"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("propertiesTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);
    layout->addStretch();

    // The page.
    auto *pageWidget = new QWidget;
    auto *pageForm = new QFormLayout(pageWidget);
    m_pageSize = new QComboBox;
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    // Five sizes are offered; refresh adds any other size a template already uses.
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::Letter, QPageSize::Legal})
        m_pageSize->addItem(QPageSize::name(id), int(id));
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItem(QStringLiteral("Na výšku"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("Na šířku"), int(QPageLayout::Landscape));
    pageForm->addRow(QStringLiteral("Formát"), m_pageSize);
    pageForm->addRow(QStringLiteral("Orientace"), m_orientation);
    // Index i of these arrays is the side: 0 left, 1 top, 2 right, 3 bottom, the same order as the
    // switch below.
    const char *marginNames[4] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    const QString marginLabels[4] = {QStringLiteral("Okraj vlevo"), QStringLiteral("Okraj nahoře"),
                                     QStringLiteral("Okraj vpravo"), QStringLiteral("Okraj dole")};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(QString::fromLatin1(marginNames[i]), 0, 100, 1, 2, QStringLiteral(" mm"));
        pageForm->addRow(marginLabels[i], m_margins[i]);
        // The captured i picks the margin to set; the other three come from the model's page as it
        // is.
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double value) {
            changePage([i, value](ReportPage &page) {
                QMarginsF &m = page.margins;
                switch (i) {
                case 0:
                    m.setLeft(value);
                    break;
                case 1:
                    m.setTop(value);
                    break;
                case 2:
                    m.setRight(value);
                    break;
                default:
                    m.setBottom(value);
                    break;
                }
            });
        });
    }
    // The item data holds the enum as an int, which is cast back here.
    connect(m_pageSize, &QComboBox::currentIndexChanged, this, [this] {
        const auto size = QPageSize::PageSizeId(m_pageSize->currentData().toInt());
        changePage([size](ReportPage &page) { page.size = size; });
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] {
        const auto orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
        changePage([orientation](ReportPage &page) { page.orientation = orientation; });
    });
    m_pages->insertWidget(PageSetup, pageWidget);

    // A band.
    auto *bandWidget = new QWidget;
    m_bandForm = new QFormLayout(bandWidget);
    m_bandHeight = spin(QStringLiteral("bandHeight"), 1, 500, 1, 1, QStringLiteral(" mm"));
    m_bandForm->addRow(QStringLiteral("Výška"), m_bandHeight);
    // The height goes straight to the model rather than through a change helper, so it checks
    // m_refreshing itself.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double height) {
        if (!m_refreshing)
            m_model.setBandHeight(m_band, height);
    });
    m_groupCondition = new QLineEdit;
    m_groupCondition->setObjectName(QStringLiteral("groupCondition"));
    m_groupCondition->setPlaceholderText(QStringLiteral("[zastavka]"));
    m_groupCondition->setToolTip(QStringLiteral("Záhlaví skupiny se tiskne před prvním řádkem a před každým řádkem, "
                                                "u kterého má tento výraz jinou hodnotu než u řádku před ním"));
    m_bandForm->addRow(QStringLiteral("Podmínka skupiny"), m_groupCondition);
    // Committed on editingFinished, so a half-typed condition is never checked or stored.
    connect(m_groupCondition, &QLineEdit::editingFinished, this, &PropertyPanel::commitCondition);
    m_pages->insertWidget(BandPage, bandWidget);

    // An item.
    auto *itemWidget = new QWidget;
    m_form = new QFormLayout(itemWidget);
    // A line's width and height may be negative: it runs from the geometry's
    // top left to its bottom right.
    m_x = spin(QStringLiteral("x"), -1000, 1000, 1, 2, QStringLiteral(" mm"));
    m_y = spin(QStringLiteral("y"), -1000, 1000, 1, 2, QStringLiteral(" mm"));
    m_width = spin(QStringLiteral("width"), -1000, 1000, 1, 2, QStringLiteral(" mm"));
    m_height = spin(QStringLiteral("height"), -1000, 1000, 1, 2, QStringLiteral(" mm"));
    // Each box changes its own side only: the others may hold more decimals than they show.
    connect(m_x, &QDoubleSpinBox::valueChanged, this, [this](double v) { changeGeometry([v](QRectF &g) { g.moveLeft(v); }); });
    connect(m_y, &QDoubleSpinBox::valueChanged, this, [this](double v) { changeGeometry([v](QRectF &g) { g.moveTop(v); }); });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this](double v) { changeGeometry([v](QRectF &g) { g.setWidth(v); }); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double v) { changeGeometry([v](QRectF &g) { g.setHeight(v); }); });
    m_form->addRow(QStringLiteral("Vlevo"), m_x);
    m_form->addRow(QStringLiteral("Nahoře"), m_y);
    m_form->addRow(QStringLiteral("Šířka"), m_width);
    m_form->addRow(QStringLiteral("Výška"), m_height);

    m_expression = new QLineEdit;
    m_expression->setObjectName(QStringLiteral("expression"));
    m_form->addRow(QStringLiteral("Výraz"), m_expression);
    connect(m_expression, &QLineEdit::editingFinished, this, &PropertyPanel::commitExpression);

    m_printIf = new QLineEdit;
    m_printIf->setObjectName(QStringLiteral("printIf"));
    m_printIf->setPlaceholderText(QStringLiteral("[skupina] = 'A'"));
    m_form->addRow(QStringLiteral("Tisknout, když"), m_printIf);
    connect(m_printIf, &QLineEdit::editingFinished, this, &PropertyPanel::commitPrintIf);

    m_fontFamily = new QFontComboBox;
    m_fontFamily->setObjectName(QStringLiteral("fontFamily"));
    m_fontFamily->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontFamily->setMinimumContentsLength(12);
    m_fontSize = spin(QStringLiteral("fontSize"), 4, 96, 1, 1, QStringLiteral(" b"));
    // The family box also stands for its row, so refresh can hide the font row through it.
    m_fontRow = m_fontFamily;
    m_form->addRow(QStringLiteral("Písmo"), m_fontFamily);
    m_form->addRow(QStringLiteral("Velikost"), m_fontSize);
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        // The font is taken by reference; changeItem runs the lambda before returning.
        changeItem([&font](ReportItem &item) { item.font.family = font.family(); });
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this,
            [this](double size) { changeItem([size](ReportItem &item) { item.font.pointSize = size; }); });

    m_bold = check(QStringLiteral("bold"), QStringLiteral("Tučné"));
    m_italic = check(QStringLiteral("italic"), QStringLiteral("Kurzíva"));
    m_underline = check(QStringLiteral("underline"), QStringLiteral("Podtržené"));
    m_styleRow = new QWidget;
    auto *styles = new QGridLayout(m_styleRow);
    styles->setContentsMargins(0, 0, 0, 0);
    styles->addWidget(m_bold, 0, 0);
    styles->addWidget(m_italic, 0, 1);
    styles->addWidget(m_underline, 1, 0);
    // An unlabelled row holding the three style boxes in a two-column grid.
    m_form->addRow(QString(), m_styleRow);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) { changeItem([on](ReportItem &item) { item.font.bold = on; }); });
    connect(m_italic, &QCheckBox::toggled, this,
            [this](bool on) { changeItem([on](ReportItem &item) { item.font.italic = on; }); });
    connect(m_underline, &QCheckBox::toggled, this,
            [this](bool on) { changeItem([on](ReportItem &item) { item.font.underline = on; }); });

    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("horizontalAlignment"));
    m_hAlign->addItem(QStringLiteral("Vlevo"), int(Qt::AlignLeft));
    m_hAlign->addItem(QStringLiteral("Na střed"), int(Qt::AlignHCenter));
    m_hAlign->addItem(QStringLiteral("Vpravo"), int(Qt::AlignRight));
    m_hAlign->addItem(QStringLiteral("Do bloku"), int(Qt::AlignJustify));
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("verticalAlignment"));
    m_vAlign->addItem(QStringLiteral("Nahoru"), int(Qt::AlignTop));
    m_vAlign->addItem(QStringLiteral("Na střed"), int(Qt::AlignVCenter));
    m_vAlign->addItem(QStringLiteral("Dolů"), int(Qt::AlignBottom));
    m_alignRow = row({m_hAlign, m_vAlign});
    m_form->addRow(QStringLiteral("Zarovnání"), m_alignRow);
    // One handler for both combos combines the horizontal and vertical flags, so changing either
    // keeps the other.
    const auto alignment = [this] {
        changeItem([this](ReportItem &item) {
            item.alignment = Qt::Alignment(m_hAlign->currentData().toInt() | m_vAlign->currentData().toInt());
        });
    };
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, alignment);
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, alignment);

    m_wordWrap = check(QStringLiteral("wordWrap"), QStringLiteral("Zalamovat řádky"));
    m_form->addRow(QString(), m_wordWrap);
    connect(m_wordWrap, &QCheckBox::toggled, this,
            [this](bool on) { changeItem([on](ReportItem &item) { item.wordWrap = on; }); });

    m_frame[0] = check(QStringLiteral("frameLeft"), QStringLiteral("vlevo"));
    m_frame[1] = check(QStringLiteral("frameTop"), QStringLiteral("nahoře"));
    m_frame[2] = check(QStringLiteral("frameRight"), QStringLiteral("vpravo"));
    m_frame[3] = check(QStringLiteral("frameBottom"), QStringLiteral("dole"));
    m_frameWidth = spin(QStringLiteral("frameWidth"), 0.05, 5, 0.1, 2, QStringLiteral(" mm"));
    m_frameRow = new QWidget;
    auto *sides = new QGridLayout(m_frameRow);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->addWidget(m_frame[0], 0, 0);
    sides->addWidget(m_frame[1], 0, 1);
    sides->addWidget(m_frame[2], 1, 0);
    sides->addWidget(m_frame[3], 1, 1);
    m_form->addRow(QStringLiteral("Rámeček"), m_frameRow);
    m_form->addRow(QStringLiteral("Tloušťka rámečku"), m_frameWidth);
    for (int i = 0; i < 4; ++i) {
        connect(m_frame[i], &QCheckBox::toggled, this, [this, i](bool on) {
            changeItem([i, on](ReportItem &item) {
                // Pointers to the side flags in the order of m_frame, so i picks the field to set.
                bool *side[4] = {&item.frame.left, &item.frame.top, &item.frame.right, &item.frame.bottom};
                *side[i] = on;
            });
        });
    }
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double width) { changeItem([width](ReportItem &item) { item.frame.width = width; }); });

    m_lineWidth = spin(QStringLiteral("lineWidth"), 0.05, 10, 0.1, 2, QStringLiteral(" mm"));
    m_form->addRow(QStringLiteral("Tloušťka čáry"), m_lineWidth);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double width) { changeItem([width](ReportItem &item) { item.lineWidth = width; }); });

    m_symbology = new QComboBox;
    m_symbology->setObjectName(QStringLiteral("symbology"));
    // Only symbologies Barcodes::isKnownSymbology accepts are listed; the rest of the list is left
    // out.
    for (const auto &[name, label] : kSymbologies) {
        if (Barcodes::isKnownSymbology(name))
            m_symbology->addItem(label, name);
    }
    m_form->addRow(QStringLiteral("Symbologie"), m_symbology);
    connect(m_symbology, &QComboBox::currentIndexChanged, this, [this] {
        const QString name = m_symbology->currentData().toString();
        changeItem([&name](ReportItem &item) { item.symbology = name; });
    });
    m_barcodeText = check(QStringLiteral("barcodeText"), QStringLiteral("Text pod kódem"));
    m_form->addRow(QString(), m_barcodeText);
    connect(m_barcodeText, &QCheckBox::toggled, this,
            [this](bool on) { changeItem([on](ReportItem &item) { item.barcodeText = on; }); });

    m_picture = new QPushButton(QStringLiteral("Načíst obrázek…"));
    m_picture->setObjectName(QStringLiteral("loadPicture"));
    // Enter in a text editor takes the text; it must not press this button.
    m_picture->setAutoDefault(false);
    m_form->addRow(QString(), m_picture);
    connect(m_picture, &QPushButton::clicked, this, [this] {
        // Nothing changes when the dialog is cancelled or the file is refused.
        if (const auto bytes = choosePicture(this))
            changeItem([&bytes](ReportItem &item) { item.image = *bytes; });
    });
    m_pages->insertWidget(ItemPage, itemWidget);

    // Every model change, the panel's own edits included, fills the widgets afresh.
    connect(&m_model, &ReportDesignModel::changed, this, &PropertyPanel::refresh);
    // With a default selection; unless it names an existing item or band, refresh falls back to
    // the page form.
    showSelection({});
}

void PropertyPanel::showSelection(const Selection &selection)
{
    // Only an item selection keeps an item id; 0 stands for none, and changeItem and the commit
    // methods then do nothing.
    m_item = selection.what == Selection::Item ? selection.item : 0;
    m_band = selection.band;
    switch (selection.what) {
    case Selection::Page:
        m_pages->setCurrentIndex(PageSetup);
        break;
    case Selection::Band:
        m_pages->setCurrentIndex(BandPage);
        break;
    case Selection::Item:
        m_pages->setCurrentIndex(ItemPage);
        break;
    }
    refresh();
}

void PropertyPanel::refresh()
{
    // Set for the whole fill, since the setValue, setChecked and combo index changes below fire
    // the edit handlers, which must not write back.
    m_refreshing = true;
    const ReportTemplate &report = m_model.report();
    const ReportItem *item = m_item ? m_model.item(m_item) : nullptr;
    // The item form is filled only while the item still exists in the model; a vanished item or
    // band falls through to the page form.
    if (m_pages->currentIndex() == ItemPage && item) {
        m_title->setText(QStringLiteral("%1 č. %2").arg(kindName(item->kind)).arg(item->id));
        const ItemKind kind = item->kind;
        const bool text = kind == ItemKind::Text;
        const bool barcode = kind == ItemKind::Barcode;
        // Boxed kinds take a frame; lines and rectangles take a line width instead.
        const bool boxed = kind == ItemKind::Text || kind == ItemKind::Barcode || kind == ItemKind::Image;
        const bool image = kind == ItemKind::Image;
        // Rows a kind does not use are hidden, not disabled; their widgets are still filled below.
        m_form->setRowVisible(m_expression, text || barcode || image);
        m_expression->setToolTip(
            image ? QStringLiteral("Obrázek z dat: jeho jméno v hranatých závorkách, např. [mapa]; prázdné: obrázek "
                                   "ze souboru")
                  : QStringLiteral("Text s poli a proměnnými v hranatých závorkách, např. Seznam [typ]; množství "
                                   "jako číslo: [mnozstvi:quantity]"));
        m_expression->setPlaceholderText(image ? QStringLiteral("[mapa]") : QString());
        // A barcode's font is that of its readable line.
        m_form->setRowVisible(m_fontRow, text || barcode);
        m_form->setRowVisible(m_fontSize, text || barcode);
        m_form->setRowVisible(m_styleRow, text || barcode);
        m_form->setRowVisible(m_alignRow, text);
        m_form->setRowVisible(m_wordWrap, text);
        m_form->setRowVisible(m_frameRow, boxed);
        m_form->setRowVisible(m_frameWidth, boxed);
        m_form->setRowVisible(m_lineWidth, kind == ItemKind::Line || kind == ItemKind::Rectangle);
        m_form->setRowVisible(m_symbology, barcode);
        m_form->setRowVisible(m_barcodeText, barcode);
        m_form->setRowVisible(m_picture, kind == ItemKind::Image);

        m_x->setValue(item->geometry.x());
        m_y->setValue(item->geometry.y());
        m_width->setValue(item->geometry.width());
        m_height->setValue(item->geometry.height());
        m_expression->setText(item->expression);
        m_printIf->setText(item->printIf);
        m_fontFamily->setCurrentFont(QFont(item->font.family));
        m_fontSize->setValue(item->font.pointSize);
        m_bold->setChecked(item->font.bold);
        m_italic->setChecked(item->font.italic);
        m_underline->setChecked(item->font.underline);
        // AlignAbsolute belongs to the horizontal mask but is no entry in the combo, so it is
        // masked out before the lookup.
        selectData(m_hAlign, int(item->alignment & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)));
        selectData(m_vAlign, int(item->alignment & Qt::AlignVertical_Mask));
        m_wordWrap->setChecked(item->wordWrap);
        const bool sides[4] = {item->frame.left, item->frame.top, item->frame.right, item->frame.bottom};
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(sides[i]);
        m_frameWidth->setValue(item->frame.width);
        m_lineWidth->setValue(item->lineWidth);
        // A symbology the combo lacks is added under its own name, so the item's value is shown
        // and kept rather than replaced by the first entry.
        if (m_symbology->findData(item->symbology) < 0)
            m_symbology->addItem(item->symbology, item->symbology);
        selectData(m_symbology, item->symbology);
        m_barcodeText->setChecked(item->barcodeText);
    } else if (m_pages->currentIndex() == BandPage && report.band(m_band)) {
        m_title->setText(QStringLiteral("Pás: %1").arg(bandName(m_band)));
        m_bandHeight->setValue(report.band(m_band)->height);
        // Only a group header has a condition.
        m_bandForm->setRowVisible(m_groupCondition, m_band == BandKind::GroupHeader);
        m_groupCondition->setText(report.band(m_band)->condition);
    } else {
        // Forces the page form when an item or band selection no longer exists.
        m_pages->setCurrentIndex(PageSetup);
        m_title->setText(QStringLiteral("Stránka"));
        // As with the symbology, an unlisted page size is added before it is selected.
        if (m_pageSize->findData(int(report.page.size)) < 0)
            m_pageSize->addItem(QPageSize::name(report.page.size), int(report.page.size));
        selectData(m_pageSize, int(report.page.size));
        selectData(m_orientation, int(report.page.orientation));
        const QMarginsF &m = report.page.margins;
        const double margins[4] = {m.left(), m.top(), m.right(), m.bottom()};
        for (int i = 0; i < 4; ++i)
            m_margins[i]->setValue(margins[i]);
    }
    m_refreshing = false;
}

void PropertyPanel::changeItem(const std::function<void(ReportItem &)> &change)
{
    // Ignores edits while filling, with no item selected, or when the item is gone from the model.
    if (m_refreshing || !m_item)
        return;
    const ReportItem *current = m_model.item(m_item);
    if (!current)
        return;
    // A copy with one field changed is handed back whole.
    ReportItem item = *current;
    change(item);
    m_model.setItem(m_item, item);
}

void PropertyPanel::changeGeometry(const std::function<void(QRectF &)> &change)
{
    if (m_refreshing || !m_item)
        return;
    const ReportItem *item = m_model.item(m_item);
    if (!item)
        return;
    QRectF geometry = item->geometry;
    change(geometry);
    // Geometry has its own model call instead of setItem.
    m_model.setItemGeometry(m_item, geometry);
}

void PropertyPanel::changePage(const std::function<void(ReportPage &)> &change)
{
    if (m_refreshing)
        return;
    // Every page edit starts from the model's page, so changing one margin or the size keeps the
    // other fields.
    ReportPage page = m_model.report().page;
    change(page);
    m_model.setPage(page);
}

bool PropertyPanel::acceptable(const std::optional<QString> &problem, QLineEdit *editor, const QString &current)
{
    if (!problem)
        return true;
    // Put back first: the box takes the focus, and the editor left again
    // must find nothing new to hand in.
    const QString refused = editor->text();
    editor->setText(current);
    // The warning names the refused text, the reason, and the value kept.
    MessageBox::warning(this, kCaptionText,
                        QStringLiteral("„%1“ nelze použít: %2.\nZůstává „%3“.").arg(refused, *problem, current));
    return false;
}

void PropertyPanel::commitExpression()
{
    const ReportItem *item = m_item && !m_refreshing ? m_model.item(m_item) : nullptr;
    // An unchanged text commits nothing, so leaving the field without an edit gives no warning and
    // no model change.
    if (!item || m_expression->text() == item->expression)
        return;
    const QString text = m_expression->text();
    // An image item's expression is checked by imageProblem, other kinds by problem.
    const std::optional<QString> problem = item->kind == ItemKind::Image ? ReportExpression::imageProblem(text)
                                                                         : ReportExpression::problem(text);
    if (acceptable(problem, m_expression, item->expression))
        changeItem([&text](ReportItem &i) { i.expression = text; });
}

void PropertyPanel::commitPrintIf()
{
    const ReportItem *item = m_item && !m_refreshing ? m_model.item(m_item) : nullptr;
    // Trimmed before comparing, so added spaces alone are no change; the trimmed text is what is
    // stored.
    const QString text = m_printIf->text().trimmed();
    if (!item || text == item->printIf)
        return;
    if (acceptable(ReportExpression::conditionProblem(text), m_printIf, item->printIf))
        changeItem([&text](ReportItem &i) { i.printIf = text; });
}

void PropertyPanel::commitCondition()
{
    const ReportBand *band = m_model.report().band(m_band);
    // Only while the band form shows a group header that exists.
    if (m_refreshing || m_pages->currentIndex() != BandPage || !band || m_band != BandKind::GroupHeader)
        return;
    const QString text = m_groupCondition->text().trimmed();
    if (text == band->condition)
        return;
    if (acceptable(ReportExpression::groupProblem(text), m_groupCondition, band->condition))
        m_model.setBandCondition(m_band, text);
}

// Commits the text being typed in the form on show without waiting for editingFinished: the group
// condition on the band form, or the expression and print condition on the item form.
void PropertyPanel::commitPending()
{
    if (m_pages->currentIndex() == BandPage) {
        commitCondition();
        return;
    }
    if (!m_item || m_pages->currentIndex() != ItemPage)
        return;
    // A hidden expression row is not committed; the print condition row is never hidden.
    if (m_expression->isVisibleTo(this))
        commitExpression();
    commitPrintIf();
}

} // namespace trasovka::designer
