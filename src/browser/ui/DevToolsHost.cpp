/*
 * Opens, reuses and closes the developer tools of the component's browsers, and registers each
 * tools view as a browser of its own through the component's private registry. The registry entry
 * records which browser the tools inspect, and devToolsOf uses that to find them again. The main
 * browser's tools live in a panel the window gives. Any other browser's tools live in a top-level
 * window that closes its browser when the user closes it. Closing goes through close, which takes
 * down tools that inspect the tools before the tools themselves.
 */
#include "browser/ui/DevToolsHost.h"

#include "browser/ui/BrowserView.h"
#include "browser/ui/ChromiumBrowser.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace trasovka {

DevToolsHost::DevToolsHost(ChromiumBrowser &browsers) : m_browsers(browsers)
{
}

void DevToolsHost::showInPanel(bool inspect, QWidget *panel)
{
    const int mainId = m_browsers.BrowserId();
    QWebEnginePage *inspected = m_browsers.mainPage();
    if (!inspected || !panel)
        return;
    int tools = m_browsers.devToolsOf(mainId);
    // Tools already shown in this panel are reused; tools in some other panel are closed and built
    // anew here, so the registry's host is the panel that holds the view.
    if (tools == 0 || m_browsers.hostWindowOf(tools) != panel) {
        if (tools != 0)
            close(tools);
        auto *view = new BrowserView(m_browsers.profile(), panel, true);
        if (panel->layout())
            panel->layout()->addWidget(view);
        view->setGeometry(panel->rect());
        view->show();
        // Registered with mainId as the inspected browser: this is the entry that later calls to
        // devToolsOf(mainId) find.
        tools = m_browsers.addBrowser(view, panel, mainId);
        m_browsers.announce(tools);
    }
    // Also runs when the tools are reused, so the main page is always attached to the tools
    // registered for it.
    inspected->setDevToolsPage(m_browsers.pageOf(tools));
    // The engine inspects where its context menu was last opened.
    if (inspect)
        inspected->triggerAction(QWebEnginePage::InspectElement);
}

void DevToolsHost::closeInPanel(QWidget *panel)
{
    const int tools = m_browsers.devToolsOf(m_browsers.BrowserId());
    if (tools == 0 || m_browsers.hostWindowOf(tools) != panel)
        return;
    // The main page lets go of its tools page before that browser is closed.
    if (QWebEnginePage *inspected = m_browsers.mainPage())
        inspected->setDevToolsPage(nullptr);
    close(tools);
}

void DevToolsHost::close(int toolsId)
{
    // Tools of these tools go first.
    if (const int inner = m_browsers.devToolsOf(toolsId))
        close(inner);
    m_browsers.closeAtOnce(toolsId);
}

void DevToolsHost::showWindow(int browserId)
{
    QWebEnginePage *inspected = m_browsers.pageOf(browserId);
    if (!inspected)
        return;
    if (QWidget *existing = m_browsers.devToolsWindowOf(browserId)) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    QWidget *owner = m_browsers.hostWindowOf(browserId);
    // With the inspected browser's top-level window as parent, the tools window is deleted
    // together with that window.
    auto *window = new QWidget(owner ? owner->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("DevToolsWindow"));
    window->setWindowTitle(QStringLiteral("DevTools"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new BrowserView(m_browsers.profile(), window, true);
    layout->addWidget(view);
    const int id = m_browsers.addBrowser(view, window, browserId);
    // Together with WA_DeleteOnClose, closing the window by hand also closes the tools browser in
    // the registry.
    m_browsers.closeWithWindow(id, window);
    inspected->setDevToolsPage(view->page());
    window->show();
    // Announced last, so the window learns of the tools only once they are attached and shown.
    m_browsers.announce(id);
}

} // namespace trasovka
