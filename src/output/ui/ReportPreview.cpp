/*
 * Shows a laid-out report as pages in a PageView under two toolbars, and keeps the template and
 * data so that a page set-up can lay the report out again. Private owns the template, the data and
 * the RenderedReport that the view points into; layOut rebuilds that rendering, then re-derives
 * the page count and the search hits from it. The page spin box and the view mirror each other's
 * page through signals, each update wrapped in a QSignalBlocker so that neither echoes back into
 * the other. Search state (phrase, hits, current hit) lives in Private and is applied again after
 * every new layout.
 */
#include "output/ui/ReportPreview.h"

#include "app/ui/AppIcon.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/PrintDialogs.h"
#include "output/ui/PageView.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace trasovka {

namespace {

// zoomIn multiplies by this and zoomOut divides by it, so 1.0 goes to 1.25, then 1.5625, and back
// by the same steps; the zoomChanged handler disables each action near PageView's limits.
constexpr double kZoomStep = 1.25;

// Picks the Czech plural form from the bare count: 0 has its own text, 1 the singular, 2 to 4 one
// form (3 gives "3 výskyty"), and every count from 5 up, 21 and 22 included, the other (12 gives
// "12 výskytů").
QString hitsText(int count)
{
    if (count == 0)
        return QStringLiteral("nenalezeno");
    if (count == 1)
        return QStringLiteral("1 výskyt");
    if (count < 5)
        return QStringLiteral("%1 výskyty").arg(count);
    return QStringLiteral("%1 výskytů").arg(count);
}

// Used both by printing and as the starting point of page set-up, so that both see the template's
// page with its margins read in millimetres.
QPageLayout pageLayoutOf(const ReportPage &page)
{
    return QPageLayout(QPageSize(page.size), page.orientation, page.margins, QPageLayout::Millimeter);
}

} // namespace

struct ReportPreview::Private {
    ReportTemplate report;
    ReportData data;
    // The view keeps a pointer to this member, so a new layout is assigned into it, leaving the
    // address the view holds unchanged.
    RenderedReport rendered;

    PageView *view = nullptr;
    QSpinBox *pageNumber = nullptr;
    QLineEdit *searchBox = nullptr;
    QLabel *searchResult = nullptr;
    QAction *zoomInAction = nullptr;
    QAction *zoomOutAction = nullptr;

    QString phrase;            // what the hits are of
    QList<PageView::Hit> hits; // in the order of the pages
    // -1 while there are no hits, otherwise an index into hits.
    int currentHit = -1;

    void layOut();
    QList<PageView::Hit> hitsOf(const QString &text) const;
    void showPageCount();
};

// Walks the pages in order, so the list is ordered by page, and within a page it follows the order
// rendered.find returns; an empty text yields no hits at all.
QList<PageView::Hit> ReportPreview::Private::hitsOf(const QString &text) const
{
    QList<PageView::Hit> found;
    if (text.isEmpty())
        return found;
    for (int page = 0; page < rendered.pages.size(); ++page) {
        const QList<QRectF> rects = rendered.find(page, text);
        for (const QRectF &rect : rects)
            found.append({page, rect});
    }
    return found;
}

void ReportPreview::Private::showPageCount()
{
    // At least 1, so that an empty report still gets a valid range: with 0 pages the box reads
    // "strana 1 z 1". The blocker keeps setRange and setValue from calling setCurrentPage back.
    const int count = std::max(1, int(rendered.pages.size()));
    const QSignalBlocker blocker(pageNumber);
    pageNumber->setRange(1, count);
    pageNumber->setSuffix(QStringLiteral(" z %1").arg(count));
    pageNumber->setValue(view->currentPage() + 1);
}

// A new layout keeps the page shown and the search; the hits are found again
// on the new pages, without moving the view.
void ReportPreview::Private::layOut()
{
    rendered = ReportLayout::layout(report, data);
    view->setReport(&rendered);
    showPageCount();
    hits = hitsOf(phrase);
    // Keeps the previous hit where it is still valid, otherwise clamps it: hit 7 with only 4 new
    // hits becomes 3, and -1 left by an earlier fruitless search becomes 0.
    currentHit = hits.isEmpty() ? -1 : std::min(std::max(currentHit, 0), int(hits.size()) - 1);
    view->setHits(hits, currentHit);
    // The label changes only while a search is active, so an empty phrase leaves it as it was.
    if (!phrase.isEmpty())
        searchResult->setText(hitsText(int(hits.size())));
}

ReportPreview::ReportPreview(QWidget *parent)
    : QDialog(parent)
    , d(new Private)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Náhled tisku"));
    setWindowIcon(applicationIcon());
    // Adds minimize and maximize buttons next to the close button of the dialog's title bar.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // Two rows, so that everything shows on a window no wider than a page:
    // the commands above, the view's controls below.
    auto newToolBar = [this](const QString &name) {
        auto *toolBar = new QToolBar(this);
        toolBar->setObjectName(name);
        toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toolBar->setFloatable(false);
        toolBar->setMovable(false);
        return toolBar;
    };
    QToolBar *commands = newToolBar(QStringLiteral("previewCommands"));
    QToolBar *viewing = newToolBar(QStringLiteral("previewViewing"));

    d->view = new PageView(this);

    // The tooltip shows the text without its ellipsis plus the first shortcut in native form, such
    // as "Tisk (Ctrl+P)" where Print is Ctrl+P. Each slot is connected with the dialog as context,
    // so it is dropped with the dialog.
    auto add = [this](QToolBar *toolBar, const QString &text, const QList<QKeySequence> &keys, auto slot) {
        QAction *action = toolBar->addAction(text);
        action->setShortcuts(keys);
        if (!keys.isEmpty())
            action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QChar(u'…')),
                                                              keys.first().toString(QKeySequence::NativeText)));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Must be given an action already added to the toolbar, because widgetForAction finds the
    // button only after the toolbar has created it.
    auto iconOnly = [viewing](QAction *action, QStyle::StandardPixmap icon) {
        action->setIcon(viewing->style()->standardIcon(icon));
        if (auto *button = qobject_cast<QToolButton *>(viewing->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };

    add(commands, QStringLiteral("Tisk…"), {QKeySequence::Print}, [this] { printReport(); });
    add(commands, QStringLiteral("Export do PDF…"), {}, [this] { exportPdf(); });
    commands->addSeparator();
    add(commands, QStringLiteral("Vzhled stránky…"), {}, [this] { pageSetup(); });
    commands->addSeparator();
    add(commands, QStringLiteral("Upravit šablonu"), {}, [this] { emit designRequested(); });
    // An expanding widget that pushes "Zavřít" to the right end of the first toolbar.
    auto *spring = new QWidget(commands);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    commands->addWidget(spring);
    add(commands, QStringLiteral("Zavřít"), {}, [this] { reject(); });

    d->zoomInAction = add(viewing, QStringLiteral("Přiblížit"),
                          {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { zoomIn(); });
    d->zoomOutAction = add(viewing, QStringLiteral("Oddálit"), {QKeySequence::ZoomOut}, [this] { zoomOut(); });
    add(viewing, QStringLiteral("Celá stránka"), {}, [this] { zoomToFit(); });
    viewing->addSeparator();

    iconOnly(add(viewing, QStringLiteral("První strana"), {Qt::Key_Home}, [this] { setCurrentPage(0); }),
             QStyle::SP_MediaSkipBackward);
    // Previous and next pass currentPage() ∓ 1 as they are; setCurrentPage then reads the page
    // back from the view, so the spin box shows whatever page the view settled on.
    iconOnly(add(viewing, QStringLiteral("Předchozí strana"), {Qt::Key_PageUp},
                 [this] { setCurrentPage(currentPage() - 1); }),
             QStyle::SP_MediaSeekBackward);
    d->pageNumber = new QSpinBox(viewing);
    d->pageNumber->setObjectName(QStringLiteral("pageNumber"));
    d->pageNumber->setPrefix(QStringLiteral("strana "));
    // With keyboard tracking off, valueChanged fires only on Enter or loss of focus, so typing
    // "12" does not jump to page 1 first.
    d->pageNumber->setKeyboardTracking(false);
    d->pageNumber->setAlignment(Qt::AlignCenter);
    d->pageNumber->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Sized for four-digit page numbers and counts, so the box keeps its width as the suffix
    // changes.
    d->pageNumber->setMinimumWidth(
        d->pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("strana 0000 z 0000")) + 16);
    viewing->addWidget(d->pageNumber);
    iconOnly(add(viewing, QStringLiteral("Následující strana"), {Qt::Key_PageDown},
                 [this] { setCurrentPage(currentPage() + 1); }),
             QStyle::SP_MediaSeekForward);
    iconOnly(add(viewing, QStringLiteral("Poslední strana"), {Qt::Key_End}, [this] { setCurrentPage(pageCount() - 1); }),
             QStyle::SP_MediaSkipForward);
    viewing->addSeparator();

    d->searchBox = new QLineEdit(viewing);
    d->searchBox->setObjectName(QStringLiteral("searchBox"));
    d->searchBox->setPlaceholderText(QStringLiteral("Hledat"));
    d->searchBox->setClearButtonEnabled(true);
    d->searchBox->setMinimumWidth(140);
    d->searchBox->setMaximumWidth(240);
    viewing->addWidget(d->searchBox);
    // Added to the dialog rather than the toolbar, so Find works wherever the focus is; selecting
    // the text lets the next typing replace the old phrase.
    auto *focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    addAction(focusSearch);
    connect(focusSearch, &QAction::triggered, this, [this] {
        d->searchBox->setFocus(Qt::ShortcutFocusReason);
        d->searchBox->selectAll();
    });
    // Enter and "Další" search for a changed text, or go on to the next hit.
    auto searchOrNext = [this] {
        if (d->searchBox->text() != d->phrase)
            find(d->searchBox->text());
        else
            findNext();
    };
    add(viewing, QStringLiteral("Další"), {QKeySequence(Qt::Key_F3)}, searchOrNext);
    connect(d->searchBox, &QLineEdit::returnPressed, this, searchOrNext);
    // Clearing the box, for example with its clear button, drops the search at once; any other
    // edit waits for Enter or "Další".
    connect(d->searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            find(QString());
    });
    d->searchResult = new QLabel(viewing);
    d->searchResult->setObjectName(QStringLiteral("searchResult"));
    d->searchResult->setContentsMargins(6, 0, 6, 0);
    viewing->addWidget(d->searchResult);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(commands);
    layout->addWidget(viewing);
    layout->addWidget(d->view, 1);

    // The blocker keeps the spin box's own valueChanged from calling setCurrentPage with the page
    // the view has just reported.
    connect(d->view, &PageView::currentPageChanged, this, [this](int page) {
        const QSignalBlocker blocker(d->pageNumber);
        d->pageNumber->setValue(page + 1);
    });
    connect(d->pageNumber, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    connect(d->view, &PageView::zoomChanged, this, [this](double zoom) {
        // The 1e-9 tolerance disables an action even when repeated multiplying leaves the zoom a
        // hair short of the limit.
        d->zoomInAction->setEnabled(zoom < PageView::kMaxZoom - 1e-9);
        d->zoomOutAction->setEnabled(zoom > PageView::kMinZoom + 1e-9);
    });

    // Room for a whole A4 page at a readable size on most screens.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // At most 1000 pixels wide and 90% of the available space: a 1920×1040 work area gives
        // 1000×936.
        resize(std::min(room.width() * 9 / 10, 1000), room.height() * 9 / 10);
    }
    d->view->setFocus();
    // The view gets the still-empty rendering at once, so it holds a valid pointer before the
    // first setReport.
    d->view->setReport(&d->rendered);
    d->showPageCount();
}

ReportPreview::~ReportPreview()
{
    delete d;
}

void ReportPreview::setReport(const ReportTemplate &report, const ReportData &data)
{
    // The template and data are kept as copies, so page set-up can change the page and lay the
    // report out again with the same data.
    d->report = report;
    d->data = data;
    d->layOut();
}

const RenderedReport &ReportPreview::rendered() const
{
    return d->rendered;
}

const ReportTemplate &ReportPreview::report() const
{
    return d->report;
}

int ReportPreview::pageCount() const
{
    return int(d->rendered.pages.size());
}

int ReportPreview::currentPage() const
{
    return d->view->currentPage();
}

// The page is read back from the view for the spin box, so any page number passed in shows as the
// page actually displayed.
void ReportPreview::setCurrentPage(int page)
{
    d->view->setCurrentPage(page);
    const QSignalBlocker blocker(d->pageNumber);
    d->pageNumber->setValue(d->view->currentPage() + 1);
}

double ReportPreview::zoom() const
{
    return d->view->zoom();
}

void ReportPreview::zoomIn()
{
    d->view->setZoom(d->view->zoom() * kZoomStep);
}

void ReportPreview::zoomOut()
{
    d->view->setZoom(d->view->zoom() / kZoomStep);
}

void ReportPreview::zoomToFit()
{
    d->view->fitPage();
}

// Unlike layOut, a new search starts again at the first hit and scrolls the view to it; the count
// is returned for the caller.
int ReportPreview::find(const QString &phrase)
{
    d->phrase = phrase;
    d->hits = d->hitsOf(phrase);
    d->currentHit = d->hits.isEmpty() ? -1 : 0;
    d->view->setHits(d->hits, d->currentHit);
    d->searchResult->setText(phrase.isEmpty() ? QString() : hitsText(int(d->hits.size())));
    // Keeps the box in step when find is called from code; the blocker stops textChanged from
    // calling find again for an empty phrase.
    if (d->searchBox->text() != phrase) {
        const QSignalBlocker blocker(d->searchBox);
        d->searchBox->setText(phrase);
    }
    if (d->currentHit >= 0)
        d->view->showHit(d->currentHit);
    return int(d->hits.size());
}

void ReportPreview::findNext()
{
    if (d->hits.isEmpty())
        return;
    // Wraps around: with 3 hits, the hit at index 2 is followed by index 0.
    d->currentHit = (d->currentHit + 1) % int(d->hits.size());
    d->view->setHits(d->hits, d->currentHit);
    d->view->showHit(d->currentHit);
}

bool ReportPreview::printReport()
{
    // Full-page mode puts the drawing origin at the paper's corner, so only the template's own
    // margins apply, not the printer's printable area on top of them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(d->report.page));
    printer.setDocName(windowTitle());
    printer.setCreator(QStringLiteral("Trasovka"));
    if (!PrintDialog::exec(&printer, this, pageCount()))
        return false;

    int from = 0;
    int to = pageCount() - 1;
    // The dialog's page numbers count from 1 and toPage 0 means no upper bound: with 3 pages, a
    // range of 2–9 prints from index 1 to index 2.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            to = std::min(to, printer.toPage() - 1);
    }
    // A range that starts past the last page, or an empty report (to is -1), prints nothing and
    // returns false without a message.
    if (from > to)
        return false;
    if (!ReportLayout::print(&printer, d->rendered, from, to)) {
        // An empty output file name means a physical printer was chosen, which picks the first
        // message; otherwise the file named in the second could not be written.
        const QString file = printer.outputFileName();
        MessageBox::critical(this, QString::fromLatin1(kCaption),
                             file.isEmpty()
                                 ? QStringLiteral("Tisk se nepodařil: tiskárnu nelze použít.")
                                 : QStringLiteral("Tisk se nepodařil: do souboru „%1“ nelze zapisovat.")
                                       .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

bool ReportPreview::exportPdf()
{
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("seznam.pdf"));
    const QString file = FileDialog::getSaveFileName(this, QStringLiteral("Export do PDF"), proposed,
                                                     QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    // An empty name means the dialog was cancelled: false, with no message.
    if (file.isEmpty())
        return false;

    // Drawn in memory first and then written at once, so that a failure
    // leaves no half-written file in place of one the user had.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        // The writer's scope closes before the buffer is read, so its output is complete in
        // pdf.data() by then.
        QPdfWriter writer(&pdf);
        writer.setCreator(QStringLiteral("Trasovka"));
        writer.setTitle(windowTitle());
        drawn = ReportLayout::print(&writer, d->rendered);
    }
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // is caught by comparing the byte counts.
    if (!drawn || !out.open(QIODevice::WriteOnly) || out.write(pdf.data()) != pdf.data().size() || !out.commit()) {
        MessageBox::critical(this, QString::fromLatin1(kCaption),
                             QStringLiteral("PDF nelze uložit do souboru „%1“. Zkontrolujte, že složka existuje, "
                                            "že do ní smíte zapisovat a že soubor nemá otevřený jiný program.")
                                 .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

void ReportPreview::pageSetup()
{
    QPrinter printer;
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(d->report.page));
    if (!PageSetupDialog::exec(&printer, this))
        return;

    const QPageLayout chosen = printer.pageLayout();
    ReportPage page = d->report.page;
    // A custom size is matched loosely to a standard id, so a custom 210×297 mm becomes A4; a size
    // that still matches none leaves the template's old size in place.
    QPageSize::PageSizeId size = chosen.pageSize().id();
    if (size == QPageSize::Custom)
        size = QPageSize::id(chosen.pageSize().size(QPageSize::Millimeter), QPageSize::Millimeter,
                             QPageSize::FuzzyMatch);
    if (size != QPageSize::Custom)
        page.size = size;
    page.orientation = chosen.orientation();
    page.margins = chosen.margins(QPageLayout::Millimeter);
    // An unchanged page skips the new layout, so the view stays where it was.
    if (page == d->report.page)
        return;
    // The change lives in this preview's copy of the template, the one report() returns to whoever
    // opens the designer.
    d->report.page = page;
    d->layOut();
}

} // namespace trasovka
