#pragma once
// What the browser tells the dispatcher while pages load: the window caption
// from the page title, loading progress and state, the end of a load, status
// texts (link targets and the program's own), the error page of a failed load,
// and the warning with the value of a form field that gets the focus.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QMessageBox;
class QWidget;

namespace trasovka {

class ChromiumBrowser;

class BrowserStatus : public QObject {
    Q_OBJECT
public:
    // window: the main window, whose caption follows the page title.
    BrowserStatus(ChromiumBrowser *browser, QWidget *window, QObject *parent = nullptr);

    // Panel 1 of the status bar, unless closing has begun.
    void ShowStatusText(const QString &text);
    // Load ends, loading states and status texts are not shown any more.
    void setClosing() { m_closing = true; }

signals:
    void panelText(int panel, const QString &text);

private:
    void Chromium1TitleChange(int browserId, const QString &title);
    void Chromium1LoadingProgressChange(int browserId, double progress);
    void Chromium1LoadingStateChange(int browserId, bool isLoading);
    void Chromium1LoadEnd(int browserId, const QString &frameName, bool frameValid);
    void Chromium1LoadError(int browserId, int errorCode, const QString &errorText, const QUrl &failedUrl);
    void Chromium1StatusMessage(int browserId, const QString &value);
    void Chromium1FocusedNodeChanged(int browserId, const QString &value);

    ChromiumBrowser *m_browser;
    QWidget *m_window;
    bool m_closing = false;
    // At most one focus warning is open; later values replace its text.
    QPointer<QMessageBox> m_focusBox;
};

} // namespace trasovka
