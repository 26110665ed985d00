#pragma once
// The embedded browser component of the main window: the main browser shown in
// a host panel, plus the further windows a page may open. It reports what the
// browser does through signals named after the events the window reacts to, and
// it closes in two steps (asked to close, then closed) so that the window can let
// the browser go completely before it destroys the panel the browser lives in.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

namespace trasovka {

class BrowserView;

// The panel that hosts the main browser (keeps the browser filling it).
class BrowserWindowParent : public QWidget {
    Q_OBJECT
public:
    explicit BrowserWindowParent(QWidget *parent = nullptr);
    // Makes the hosted browser fill the panel again.
    void UpdateSize();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class ChromiumBrowser : public QObject {
    Q_OBJECT
public:
    enum class CloseAction { cbaClose, cbaDelay };

    // The profile must outlive the component.
    ChromiumBrowser(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~ChromiumBrowser() override;

    QWebEngineProfile *profile() const { return m_profile; }

    QString DefaultUrl;
    bool MultiBrowserMode = false;

    // Starts creating the main browser in parent; AfterCreated follows. False when
    // it cannot start now (no host, or a main browser already exists).
    bool CreateBrowser(QWidget *parent);
    bool Initialized() const { return m_mainId != 0; }
    // Identifier of the main browser, 0 when there is none.
    int BrowserId() const { return m_mainId; }
    bool IsSameBrowser(int browserId) const { return browserId != 0 && browserId == m_mainId; }
    int browserCount() const { return int(m_browsers.size()); }

    // Asks every browser to close: Close, then BeforeClose for each of them.
    // A browser whose page has a dialog open (alert, confirm, prompt) closes
    // that dialog first and is asked once the page has left it.
    void CloseAllBrowsers();

    // Deletes a host panel once no page of this component is inside one of its
    // dialogs: a page must not lose its view while its dialog call is under way.
    void releaseHost(QWidget *host);
    // True while a page of the browser is showing an alert, confirm or prompt.
    bool inDialog(int browserId) const;

    void LoadURL(const QUrl &url);
    void Reload();
    // Runs a script in the main frame of the main browser; its console
    // messages name scriptUrl as their source (the line is not taken).
    void ExecuteJavaScript(const QString &code, const QUrl &scriptUrl = QUrl(), int startLine = 0);
    QUrl currentUrl() const;

    QWebEngineView *mainView() const;
    QWebEnginePage *mainPage() const;
    QWidget *hostWindowOf(int browserId) const;
    QWebEnginePage *pageOf(int browserId) const;

signals:
    void AfterCreated(int browserId);
    // The handler may set *action to cbaDelay: the browser then waits until its
    // host window has been destroyed before it closes.
    void Close(int browserId, trasovka::ChromiumBrowser::CloseAction *action);
    void BeforeClose(int browserId);

    void TitleChange(int browserId, const QString &title);
    void LoadingProgressChange(int browserId, double progress);
    void LoadingStateChange(int browserId, bool isLoading);
    void LoadEnd(int browserId, const QString &frameName, bool frameValid);
    void LoadError(int browserId, int errorCode, const QString &errorText, const QUrl &failedUrl);
    // sourceId: the address of the script that wrote the message (for a
    // script the program ran, the address it gave); empty for code made by eval.
    void ConsoleMessage(int browserId, const QString &message, const QString &sourceId);
    void StatusMessage(int browserId, const QString &value);
    void AddressChange(int browserId, const QUrl &url);
    // A mouse button pressed in the page's own widget, before the page sees it.
    void RenderMousePress(int browserId, Qt::MouseButton button, const QPoint &position);
    // Focus moved to a form field of a page's main frame; password values are
    // never passed on. The value travels from the page over a channel of its
    // own, never through the console (which the engine writes to its log).
    void FocusedNodeChanged(int browserId, const QString &value);
    // A link of one of the program's own pages led to another site; the
    // desktop's web browser was asked to open it.
    void ExternalLinkOpened(int browserId, const QUrl &url);

private:
    struct Browser {
        QPointer<BrowserView> view;
        QPointer<QWidget> host;  // the panel or the further window holding the view
        bool closing = false;
    };
    int addBrowser(BrowserView *view, QWidget *host);
    void wireView(int id, BrowserView *view);
    void closeBrowser(int id);
    void askToClose(int id);
    void finishClose(int id);
    void deleteReleasedHosts();
    void dialogsLeft();
    bool anyInDialog() const;
    BrowserView *createPopup();
    friend class BrowserView;
    friend class BrowserPage;

    QWebEngineProfile *m_profile;
    QHash<int, Browser> m_browsers;
    QList<QPointer<QWidget>> m_releasedHosts;
    int m_mainId = 0;
    int m_nextId = 1;
};

} // namespace trasovka
