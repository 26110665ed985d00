#pragma once
// The developer tools of the component's browsers. The tools are a browser of
// their own, registered and closed as every other: the main browser's in the
// window's panel, any other browser's in a top-level window titled "DevTools".
// Tools go with the browser they inspect.

class QWidget;

namespace trasovka {

class ChromiumBrowser;

class DevToolsHost {
public:
    explicit DevToolsHost(ChromiumBrowser &browsers);

    // Opens the main browser's tools inside panel (or brings them there), and
    // inspects the element where the page's context menu was last opened when
    // inspect is set.
    void showInPanel(bool inspect, QWidget *panel);
    void closeInPanel(QWidget *panel);
    // Opens, or raises, the tools of any browser in a window of their own.
    void showWindow(int browserId);

private:
    void close(int toolsId);

    ChromiumBrowser &m_browsers;
};

} // namespace trasovka
