#include "browser/ui/BrowserView.h"

#include "browser/ui/BrowserPage.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWebEngineContextMenuRequest>

namespace trasovka {

BrowserView::BrowserView(QWebEngineProfile *profile, QWidget *parent, bool devTools)
    : QWebEngineView(parent), m_devTools(devTools)
{
    setPage(new BrowserPage(profile, this, devTools));
    installEventFilter(this);
}

BrowserPage *BrowserView::browserPage() const
{
    return static_cast<BrowserPage *>(page());
}

// The engine's own items for the spot clicked, then the window's commands.
void BrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuParams params;
    if (QWebEngineContextMenuRequest *request = lastContextMenuRequest())
        params.position = request->position();
    else
        params.position = event->pos();
    params.frameValid = page() != nullptr;
    emit contextMenuAboutToShow(menu, params);
    connect(menu, &QMenu::triggered, this, [this, params](QAction *action) {
        bool ok = false;
        const int command = action->data().toInt(&ok);
        if (ok && command > kOwnCommandBase)
            emit contextMenuCommand(command, params);
    });
    menu->popup(event->globalPos());
}

QWebEngineView *BrowserView::createWindow(QWebEnginePage::WebWindowType)
{
    return m_windowFactory ? m_windowFactory() : nullptr;
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The page draws into a child widget of the view, made anew when the
    // render process changes; watch every child as it arrives.
    if (watched == this && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (watched != this && event->type() == QEvent::MouseButtonPress
               && !static_cast<QWidget *>(watched)->isWindow()) {
        // Only the page's own widget: the context menu is a child of the
        // view too, and a click on its items is no click in the page.
        auto *mouse = static_cast<QMouseEvent *>(event);
        emit renderMousePress(mouse->button(), mouse->position().toPoint());
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace trasovka
