#pragma once
// The widget that shows one browser's page. It opens the page's context menu
// with the engine's own items and lets the window add its commands, makes the
// windows a page opens, and reports mouse presses in the page.

#include "browser/BrowserCommands.h"

#include <QWebEngineView>

#include <functional>

class QMenu;
class QWebEngineProfile;

namespace trasovka {

class BrowserPage;

class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    // devTools: the view shows the engine's developer tools.
    BrowserView(QWebEngineProfile *profile, QWidget *parent, bool devTools = false);

    BrowserPage *browserPage() const;
    bool isDevTools() const { return m_devTools; }
    // Makes the view a page's new window asks for; without one (or when it
    // makes none) the page opens no window.
    void setWindowFactory(std::function<BrowserView *()> factory) { m_windowFactory = std::move(factory); }

signals:
    // The menu holds the engine's items; the window adds its commands, each
    // action's data being its command id.
    void contextMenuAboutToShow(QMenu *menu, const trasovka::ContextMenuParams &params);
    void contextMenuCommand(int commandId, const trasovka::ContextMenuParams &params);
    // A mouse button pressed in the page's own widget, before the page sees it.
    void renderMousePress(Qt::MouseButton button, const QPoint &position);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const bool m_devTools;
    std::function<BrowserView *()> m_windowFactory;
};

} // namespace trasovka
