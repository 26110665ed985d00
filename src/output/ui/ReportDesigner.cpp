/*
 * Shows a template-editing dialog: a toolbar, a list of insertable tokens, the canvas scene and
 * view, and a property panel over a live preview, all working on one ReportDesignModel held in
 * Private. The model's undo stack carries every change and its clean state, which drives the undo
 * and redo actions, the window's modified mark and the save prompt. open() must come first: it
 * loads the template and sample data and fills the token list. Toolbar actions and token insertion
 * edit the model through Private, and the scene's selection picks what the panel shows. save() and
 * done() first make the panel hand in any text still in its editors, so that text is written or
 * counted as a change.
 */
#include "output/ui/ReportDesigner.h"

#include "app/Error.h"
#include "app/ui/MessageBoxes.h"
#include "output/ReportDesignModel.h"
#include "output/ReportFile.h"
#include "output/ui/DesignerScene.h"
#include "output/ui/LivePreview.h"
#include "output/ui/PropertyPanel.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace trasovka {

using designer::Selection;

namespace {

// Caption of every message box this dialog raises.
const QString kCaptionText = QString::fromLatin1(kCaption);

// Order of the checkable entries in the bands menu; each kind gets exactly one action.
constexpr BandKind kBandKinds[] = {BandKind::ReportTitle, BandKind::PageHeader, BandKind::ColumnHeader,
                                   BandKind::GroupHeader, BandKind::Detail,     BandKind::Summary,
                                   BandKind::PageFooter};

// What a token of the list of fields stands for.
constexpr int kTokenRole = Qt::UserRole;
// Headings set neither role, so insertCurrent finds no valid kTokenRole on them and ignores them.
constexpr int kPictureRole = Qt::UserRole + 1; // true: a picture of the data

// Height given to a band created from the bands menu, or to the detail band that addItem creates
// when no band is current; the final return is reached only for a value outside the listed kinds.
double newBandHeight(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
    case BandKind::Summary:
        return 15;
    case BandKind::PageHeader:
        return 12;
    case BandKind::ColumnHeader:
    case BandKind::GroupHeader:
    case BandKind::Detail:
        return 8;
    case BandKind::PageFooter:
        return 10;
    }
    return 10;
}

// Object name of a band's menu action; empty for a value outside the listed kinds.
QString bandActionName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("bandReportTitle");
    case BandKind::PageHeader:
        return QStringLiteral("bandPageHeader");
    case BandKind::ColumnHeader:
        return QStringLiteral("bandColumnHeader");
    case BandKind::GroupHeader:
        return QStringLiteral("bandGroupHeader");
    case BandKind::Detail:
        return QStringLiteral("bandDetail");
    case BandKind::Summary:
        return QStringLiteral("bandSummary");
    case BandKind::PageFooter:
        return QStringLiteral("bandPageFooter");
    }
    return {};
}

// Only enabled, not selectable, and without token data, so it labels a group of tokens but inserts
// nothing.
QListWidgetItem *heading(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = list->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

// The token's text is what gets inserted; the picture flag sends it to insertPicture instead of
// insertToken.
void token(QListWidget *list, const QString &text, bool picture = false)
{
    auto *item = new QListWidgetItem(text, list);
    item->setData(kTokenRole, text);
    item->setData(kPictureRole, picture);
    item->setToolTip(picture ? QStringLiteral("Dvojklik jej ukáže ve vybraném obrázku, jinak jako nový obrázek")
                             : QStringLiteral("Dvojklik vloží do vybraného textu, jinak jako nový text"));
}

} // namespace

// Holds the model by value, so the model lives exactly as long as d; the destructor relies on this
// to delete the widgets first.
struct ReportDesigner::Private {
    ReportDesignModel model;
    // Kept so addItem can check the sample's field names when it sets up a barcode.
    ReportData sample;
    QString filePath;
    // Shown once after the next successful save, then cleared.
    QString saveNotice;

    designer::DesignerScene *scene = nullptr;
    designer::DesignerView *view = nullptr;
    designer::PropertyPanel *panel = nullptr;
    designer::LivePreview *preview = nullptr;
    QListWidget *fields = nullptr;
    QWidget *body = nullptr;
    QAction *remove = nullptr;
    // Pairs each band kind with its menu action, so syncBandActions can set the checks from the
    // template.
    QList<std::pair<BandKind, QAction *>> bandActions;

    // Back pointer set first thing in the constructor; action() parents new actions to it.
    ReportDesigner *q = nullptr;

    // The action is parented to the dialog, and its object name lets it be found by name.
    QAction *action(QToolBar *toolbar, const QString &name, const QString &text, const QString &tip)
    {
        auto *a = new QAction(text, q);
        a->setObjectName(name);
        a->setToolTip(tip);
        toolbar->addAction(a);
        return a;
    }

    void addItem(ItemKind kind, const QByteArray &picture = {});
    void insertToken(const QString &text);
    void insertPicture(const QString &name);
    // A new item in the band being worked on, at its top left, selected.
    void addToCurrentBand(ReportItem item, const QSizeF &size);
    void syncBandActions();
};

// The size depends on the kind and is capped by the band's height, so the new item never starts
// taller than its band.
void ReportDesigner::Private::addItem(ItemKind kind, const QByteArray &picture)
{
    QUndoStack *undo = model.undoStack();
    std::optional<BandKind> band = scene->currentBand();
    const bool needsBand = !band;
    // With no band to hold it, the item comes with a detail band: one step to undo.
    if (needsBand) {
        undo->beginMacro(QStringLiteral("Přidat prvek"));
        model.addBand(BandKind::Detail, newBandHeight(BandKind::Detail));
        band = BandKind::Detail;
    }
    // Height of the target band, used to cap each kind's default height; e.g. a text in a band 4
    // high gets height 4 instead of 6.
    const double room = model.report().band(*band)->height;
    ReportItem item;
    item.kind = kind;
    switch (kind) {
    case ItemKind::Text:
        item.expression = QStringLiteral("Text");
        item.geometry = QRectF(0, 0, 40, std::min(6.0, room));
        break;
    case ItemKind::Line:
        // A line is a horizontal span 40 long with zero height.
        item.geometry = QRectF(0, 0, 40, 0);
        break;
    case ItemKind::Rectangle:
        item.geometry = QRectF(0, 0, 40, std::min(10.0, room));
        break;
    case ItemKind::Image: {
        item.image = picture;
        const QImage image = QImage::fromData(picture);
        // Height over width of the picture; a picture that cannot be read counts as square.
        const double aspect = image.isNull() || image.width() == 0 ? 1.0 : double(image.height()) / image.width();
        double width = 30;
        double height = width * aspect;
        // E.g. a 400×200 picture gives aspect 0.5 and 30×15; in a band 8 high that becomes 8 high
        // and 16 wide, which keeps the proportions.
        if (height > room) {
            height = room;
            width = height / aspect;
        }
        // Both sides are snapped to the grid and kept at least 1.
        item.geometry = QRectF(0, 0, designer::snapped(std::max(1.0, width)), std::max(1.0, designer::snapped(height)));
        break;
    }
    case ItemKind::Barcode: {
        // The list prints the code of each document from the query's field.
        const bool hasCode = std::any_of(sample.fields.cbegin(), sample.fields.cend(), [](const QString &f) {
            return f.compare(QLatin1String("carkod"), Qt::CaseInsensitive) == 0;
        });
        item.expression = hasCode ? QStringLiteral("[carkod]") : QString();
        item.geometry = QRectF(0, 0, 50, std::min(12.0, room));
        break;
    }
    }
    // A zero id means no item was added; the macro is still closed, so an added band stays one
    // undo step.
    const int id = model.addItem(*band, item);
    if (needsBand)
        undo->endMacro();
    if (id)
        scene->select({Selection::Item, *band, id});
    // Focus goes back to the canvas so the arrow keys and Delete act on the new item straight
    // away.
    view->setFocus();
}

// A selected text gets the token appended (e.g. "Cena: " becomes "Cena: [cena]"). A selected
// barcode has its expression replaced. Any other selection, or none, makes a new text item.
void ReportDesigner::Private::insertToken(const QString &text)
{
    const Selection selection = scene->selection();
    if (selection.what == Selection::Item) {
        if (const ReportItem *current = model.item(selection.item)) {
            ReportItem item = *current;
            if (item.kind == ItemKind::Text) {
                item.expression += text;
                model.setItem(item.id, item);
                return;
            }
            if (item.kind == ItemKind::Barcode) {
                item.expression = text;
                model.setItem(item.id, item);
                return;
            }
        }
    }
    // Nothing to put it in: it comes as a text of its own.
    ReportItem item;
    item.kind = ItemKind::Text;
    item.expression = text;
    addToCurrentBand(item, QSizeF(30, 5));
}

// A selected picture shows the named picture of the data from now on; otherwise a new 60×40
// picture item is made to show it.
void ReportDesigner::Private::insertPicture(const QString &name)
{
    const Selection selection = scene->selection();
    if (selection.what == Selection::Item) {
        if (const ReportItem *current = model.item(selection.item); current && current->kind == ItemKind::Image) {
            ReportItem item = *current;
            item.expression = name;
            model.setItem(item.id, item);
            return;
        }
    }
    ReportItem item;
    item.kind = ItemKind::Image;
    item.expression = name;
    addToCurrentBand(item, QSizeF(60, 40));
}

// Unlike addItem, this creates no band: with none current, nothing is added. The height is capped
// by the band's, so 40 in a band 15 high becomes 15.
void ReportDesigner::Private::addToCurrentBand(ReportItem item, const QSizeF &size)
{
    const std::optional<BandKind> band = scene->currentBand();
    if (!band)
        return;
    item.geometry = QRectF(0, 0, size.width(), std::min(size.height(), model.report().band(*band)->height));
    if (const int id = model.addItem(*band, item))
        scene->select({Selection::Item, *band, id});
}

// Each check shows whether the template now has that band; the blocker keeps setChecked's toggled
// signal from reaching listeners.
void ReportDesigner::Private::syncBandActions()
{
    for (const auto &[kind, action] : std::as_const(bandActions)) {
        const QSignalBlocker block(action);
        action->setChecked(model.report().band(kind) != nullptr);
    }
}

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent), d(new Private)
{
    d->q = this;
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Návrh sestavy[*]"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1200, 780);

    // The scene is built on the model before the view and panel that use it.
    d->scene = new designer::DesignerScene(d->model, this);

    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("designerTools"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolbar);

    QAction *addText = d->action(toolbar, QStringLiteral("addText"), QStringLiteral("Text"),
                                 QStringLiteral("Přidá text do vybraného pásu"));
    QAction *addLine = d->action(toolbar, QStringLiteral("addLine"), QStringLiteral("Čára"), QStringLiteral("Přidá čáru"));
    QAction *addRectangle = d->action(toolbar, QStringLiteral("addRectangle"), QStringLiteral("Obdélník"),
                                      QStringLiteral("Přidá obdélník"));
    QAction *addImage = d->action(toolbar, QStringLiteral("addImage"), QStringLiteral("Obrázek"),
                                  QStringLiteral("Přidá obrázek ze souboru"));
    QAction *addBarcode = d->action(toolbar, QStringLiteral("addBarcode"), QStringLiteral("Čárový kód"),
                                    QStringLiteral("Přidá čárový kód"));
    toolbar->addSeparator();
    d->remove = d->action(toolbar, QStringLiteral("deleteItem"), QStringLiteral("Smazat"),
                          QStringLiteral("Smaže vybraný prvek (Delete)"));
    // Enabled only while the scene's selection is an item; see the selectionChanged handler.
    d->remove->setEnabled(false);
    toolbar->addSeparator();
    QAction *undo = d->action(toolbar, QStringLiteral("undo"), QStringLiteral("Zpět"), QStringLiteral("Vrátí poslední změnu"));
    undo->setShortcut(QKeySequence::Undo);
    // Both stay disabled until the undo stack reports something to undo or redo.
    undo->setEnabled(false);
    QAction *redo = d->action(toolbar, QStringLiteral("redo"), QStringLiteral("Znovu"), QStringLiteral("Provede vrácenou změnu znovu"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(false);
    toolbar->addSeparator();

    auto *bandsMenu = new QMenu(this);
    bandsMenu->setObjectName(QStringLiteral("bandsMenu"));
    for (const BandKind kind : kBandKinds) {
        QAction *a = bandsMenu->addAction(designer::bandName(kind));
        a->setObjectName(bandActionName(kind));
        a->setCheckable(true);
        d->bandActions.append({kind, a});
        // After adding or removing the band, the checks are set again from the template, so a
        // change the model does not make leaves the check as the template really is.
        connect(a, &QAction::triggered, this, [this, kind](bool on) {
            if (on)
                d->model.addBand(kind, newBandHeight(kind));
            else
                d->model.removeBand(kind);
            d->syncBandActions();
        });
    }
    auto *bandsButton = new QToolButton;
    bandsButton->setObjectName(QStringLiteral("bands"));
    bandsButton->setText(QStringLiteral("Pásy"));
    bandsButton->setToolTip(QStringLiteral("Pásy sestavy: zaškrtnuté se tisknou"));
    bandsButton->setMenu(bandsMenu);
    bandsButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(bandsButton);
    toolbar->addSeparator();

    QAction *saveAction = d->action(toolbar, QStringLiteral("save"), QStringLiteral("Uložit"),
                                    QStringLiteral("Uloží šablonu do jejího souboru"));
    saveAction->setShortcut(QKeySequence::Save);
    QAction *previewAction = d->action(toolbar, QStringLiteral("preview"), QStringLiteral("Náhled"),
                                       QStringLiteral("Ukáže nebo skryje náhled s daty"));
    previewAction->setCheckable(true);
    previewAction->setChecked(true);
    toolbar->addSeparator();
    QAction *closeAction = d->action(toolbar, QStringLiteral("close"), QStringLiteral("Zavřít"), QStringLiteral("Zavře návrh"));

    // Fields and variables | canvas | properties over the live preview.
    auto *splitter = new QSplitter(Qt::Horizontal);
    // Kept so the destructor can delete all panes before the model.
    d->body = splitter;
    layout->addWidget(splitter, 1);

    auto *fieldsPane = new QWidget;
    auto *fieldsLayout = new QVBoxLayout(fieldsPane);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    auto *fieldsTitle = new QLabel(QStringLiteral("Pole a proměnné"));
    QFont bold = fieldsTitle->font();
    bold.setBold(true);
    fieldsTitle->setFont(bold);
    fieldsLayout->addWidget(fieldsTitle);
    d->fields = new QListWidget;
    d->fields->setObjectName(QStringLiteral("fields"));
    fieldsLayout->addWidget(d->fields, 1);
    auto *insert = new QPushButton(QStringLiteral("Vložit"));
    insert->setObjectName(QStringLiteral("insertField"));
    insert->setAutoDefault(false);
    fieldsLayout->addWidget(insert);
    splitter->addWidget(fieldsPane);

    d->view = new designer::DesignerView(d->scene);
    splitter->addWidget(d->view);

    auto *side = new QSplitter(Qt::Vertical);
    // The panel sits in a scroll area so a long form can scroll instead of squeezing the preview.
    d->panel = new designer::PropertyPanel(d->model);
    auto *panelScroll = new QScrollArea;
    panelScroll->setWidget(d->panel);
    panelScroll->setWidgetResizable(true);
    side->addWidget(panelScroll);
    d->preview = new designer::LivePreview(d->model);
    side->addWidget(d->preview);
    splitter->addWidget(side);
    // Only the canvas grows when the dialog is resized; the side panes keep their width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({170, 660, 370});

    auto *hint = new QLabel(QStringLiteral("Prvky se přichytávají k mřížce 1 mm. Šipky posouvají vybraný prvek o 1 mm, "
                                           "se Shiftem o 0,1 mm; Delete jej smaže. Ctrl+kolečko mění zvětšení."));
    hint->setObjectName(QStringLiteral("hint"));
    layout->addWidget(hint);

    connect(addText, &QAction::triggered, this, [this] { d->addItem(ItemKind::Text); });
    connect(addLine, &QAction::triggered, this, [this] { d->addItem(ItemKind::Line); });
    connect(addRectangle, &QAction::triggered, this, [this] { d->addItem(ItemKind::Rectangle); });
    connect(addBarcode, &QAction::triggered, this, [this] { d->addItem(ItemKind::Barcode); });
    // A cancelled or unreadable picture adds nothing.
    connect(addImage, &QAction::triggered, this, [this] {
        if (const auto picture = designer::choosePicture(this))
            d->addItem(ItemKind::Image, *picture);
    });
    connect(d->remove, &QAction::triggered, this, [this] { d->scene->removeSelected(); });

    QUndoStack *stack = d->model.undoStack();
    connect(undo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(redo, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(stack, &QUndoStack::undoTextChanged, undo, [undo](const QString &text) {
        undo->setToolTip(text.isEmpty() ? QStringLiteral("Vrátí poslední změnu") : QStringLiteral("Zpět: ") + text);
    });
    connect(stack, &QUndoStack::redoTextChanged, redo, [redo](const QString &text) {
        redo->setToolTip(text.isEmpty() ? QStringLiteral("Provede vrácenou změnu znovu") : QStringLiteral("Znovu: ") + text);
    });
    // The "[*]" in the title shows only while the stack is away from its clean state.
    connect(stack, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });

    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    // Toggling the preview action shows or hides the live preview.
    connect(previewAction, &QAction::toggled, d->preview, &QWidget::setVisible);
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);

    // The panel and the delete action follow every selection change of the scene.
    connect(d->scene, &designer::DesignerScene::selectionChanged, this, [this] {
        const Selection &selection = d->scene->selection();
        d->panel->showSelection(selection);
        d->remove->setEnabled(selection.what == Selection::Item);
    });
    // Any model change, undo and redo included, can add or remove bands, so the menu checks are
    // set again.
    connect(&d->model, &ReportDesignModel::changed, this, [this] { d->syncBandActions(); });

    // Shared by double-click and the Insert button; acts on the list's current item, not the
    // clicked one.
    const auto insertCurrent = [this] {
        const QListWidgetItem *item = d->fields->currentItem();
        if (!item || !item->data(kTokenRole).isValid())
            return;
        if (item->data(kPictureRole).toBool())
            d->insertPicture(item->data(kTokenRole).toString());
        else
            d->insertToken(item->data(kTokenRole).toString());
    };
    connect(d->fields, &QListWidget::itemDoubleClicked, this, insertCurrent);
    connect(insert, &QPushButton::clicked, this, insertCurrent);

    d->view->setFocus();
}

ReportDesigner::~ReportDesigner()
{
    // The widgets go before the model they edit: an editor losing its focus
    // on the way out may still hand in its text.
    delete d->body;
    // The scene is a child of the dialog but works on the model, so it also goes here. A deleted
    // QObject leaves its parent's children, so the dialog's own cleanup does not delete it again.
    delete d->scene;
    delete d;
}

// Must be called before editing: it fills the token list from the sample and loads the template.
void ReportDesigner::open(const ReportTemplate &report, const QString &filePath, const ReportData &sample)
{
    d->filePath = filePath;
    d->sample = sample;
    d->scene->setSample(sample);
    d->preview->setSample(sample);

    d->fields->clear();
    // Query fields keep the query's order; variables and pictures are sorted without regard to
    // case; each group has a heading only when it has entries.
    if (!sample.fields.isEmpty()) {
        heading(d->fields, QStringLiteral("Pole dotazu"));
        for (const QString &field : sample.fields)
            token(d->fields, QLatin1Char('[') + field + QLatin1Char(']'));
    }
    QStringList variables = sample.variables.keys();
    variables.sort(Qt::CaseInsensitive);
    if (!variables.isEmpty()) {
        heading(d->fields, QStringLiteral("Proměnné"));
        for (const QString &variable : std::as_const(variables))
            token(d->fields, QLatin1Char('[') + variable + QLatin1Char(']'));
    }
    QStringList pictures = sample.images.keys();
    pictures.sort(Qt::CaseInsensitive);
    if (!pictures.isEmpty()) {
        heading(d->fields, QStringLiteral("Obrázky"));
        for (const QString &picture : std::as_const(pictures))
            token(d->fields, QLatin1Char('[') + picture + QLatin1Char(']'), true);
    }
    // The page tokens are always listed, even with empty sample data.
    heading(d->fields, QStringLiteral("Stránka"));
    for (const char *name : {"[Page]", "[TotalPages]", "[Date]"})
        token(d->fields, QString::fromLatin1(name));

    // The selection is cleared before the template is loaded so the scene holds no item id of the
    // previous template. The panel is then shown the empty selection.
    d->scene->select({});
    d->model.setTemplate(report);
    d->panel->showSelection(d->scene->selection());
    setWindowTitle(QStringLiteral("Návrh sestavy – %1[*]").arg(QFileInfo(filePath).fileName()));
    setWindowModified(false);
}

void ReportDesigner::setSaveNotice(const QString &text)
{
    d->saveNotice = text;
}

ReportDesignModel &ReportDesigner::model()
{
    return d->model;
}

// Pending editor text is applied first, so it is part of what gets written. On failure the undo
// stack stays unclean and false is returned.
bool ReportDesigner::save()
{
    d->panel->commitPending();
    try {
        ReportFile::save(d->filePath, d->model.report());
    } catch (const std::exception &e) {
        // The file's own error names the file and the reason.
        const auto *error = dynamic_cast<const Error *>(&e);
        // An Error gives its own message; any other exception gets a generic prefix before its
        // text.
        MessageBox::critical(this, kCaptionText,
                             error ? error->message() : QStringLiteral("Šablonu nelze uložit: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Marks this state as saved, which clears the modified mark through cleanChanged.
    d->model.undoStack()->setClean();
    if (!d->saveNotice.isEmpty())
        MessageBox::information(this, kCaptionText, std::exchange(d->saveNotice, QString()));
    emit saved(d->model.report());
    return true;
}

bool ReportDesigner::isModified() const
{
    return !d->model.undoStack()->isClean();
}

// Every way of closing passes through here, including the close action and Escape through reject.
// Pending text is applied first so it counts as a change. Cancel, or a prompt closed without an
// answer (NoButton), keeps the dialog open, as does a failed save. No closes and drops the
// changes.
void ReportDesigner::done(int result)
{
    d->panel->commitPending();
    if (isModified()) {
        const MessageBox::Button answer =
            MessageBox::question(this, kCaptionText, QStringLiteral("Uložit změny šablony?"),
                                 MessageBox::Yes | MessageBox::No | MessageBox::Cancel, MessageBox::Yes);
        if (answer == MessageBox::Cancel || answer == MessageBox::NoButton)
            return;
        if (answer == MessageBox::Yes && !save())
            return;
    }
    QDialog::done(result);
}

} // namespace trasovka
