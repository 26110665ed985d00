#pragma once
// The embedded browser component of the main window: the main browser shown in
// a host panel, plus the further windows a page may open. It reports what the
// browser does through signals named after the events the window reacts to, and
// it closes in two steps (asked to close, then closed) so that the window can let
// the browser go completely before it destroys the panel the browser lives in.
//
// The component keeps the registry of its browsers (each with an id, the view
// and the panel or window holding it) and their closing; a browser's page
// (BrowserPage), its view (BrowserView), the developer tools (DevToolsHost)
// and what is read from a page (PageContents) are parts of their own.

#include "browser/BrowserCommands.h"
#include "browser/ui/PageAnswers.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEngineClientCertificateSelection>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

namespace trasovka {

class BrowserView;
class DevToolsHost;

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

    // --- browser tools ------------------------------------------------------
    // Opens the main browser's developer tools inside panel, inspecting the
    // element where the page's context menu was last opened when inspect is
    // set. The tools are a browser of their own, reported as such.
    void ShowDevTools(bool inspect, QWidget *panel);
    void CloseDevTools(QWidget *panel);
    // The developer tools of any other browser, in a top-level window of their
    // own titled "DevTools".
    void ShowDevToolsWindow(int browserId);
    QWidget *devToolsWindowOf(int browserId) const;

    bool AudioMuted() const;
    void SetAudioMuted(bool muted);
    void SetFocus(bool focus);
    // The page as it is shown now; a null image when there is no page or no area.
    bool TakeSnapshot(QImage &image) const;
    // The HTML source or the text of a frame (the main frame for an empty
    // name); the result arrives through TextResultAvailable, for a frame that
    // cannot be read not at all.
    void RetrieveHTML(const QString &frameName = QString());
    void RetrieveText(const QString &frameName = QString());
    // The page's frames, the main frame first, then depth first in document
    // order. An identifier is the frame's place in that order (1 for the main
    // frame); a name is the frame's name. The answer comes through the callback
    // on the window's thread; false when the page could not be asked.
    void GetFrameIdentifiers(std::function<void(bool ok, const QList<qint64> &ids)> callback);
    void GetFrameNames(std::function<void(bool ok, const QStringList &names)> callback);
    // Every navigation entry of the main browser (currentOnly: only the current
    // one), oldest first, one NavigationVisitorResultAvailable each.
    void GetNavigationEntries(bool currentOnly);
    // Runs a script in the page of the menu; a page that is gone runs nothing.
    void ExecuteJavaScriptIn(int browserId, const QString &code, const QUrl &scriptUrl, int startLine);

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

    // The page's context menu, with the engine's own items, before it shows:
    // the window adds its commands (each action's data is its command id).
    void BeforeContextMenu(int browserId, QMenu *menu, const trasovka::ContextMenuParams &params);
    void ContextMenuCommand(int browserId, int commandId, const trasovka::ContextMenuParams &params);
    void TextResultAvailable(const QString &text);
    // One entry per call; the visit goes on while *goOn is true.
    void NavigationVisitorResultAvailable(const QUrl &entry, bool valid, bool current, int index, int total, bool *goOn);

    // A page's requests. A handler that answers later sets *handled (file
    // chooser) and keeps the callback; otherwise the engine's default holds.
    void FileDialog(int browserId, const trasovka::FileDialogInfo &info, bool *handled);
    // *accept false (the default) refuses the certificate: the request fails.
    void CertificateError(int browserId, int errorCode, const QUrl &url, bool *accept);
    void SelectClientCertificate(int browserId, QWebEngineClientCertificateSelection selection, bool *handled);
    void RequestMediaAccessPermission(int browserId, const QUrl &origin, std::uint32_t requested,
                                      trasovka::MediaAccessCallback callback, bool *handled);
    void MediaAccessChange(int browserId, bool videoAccess, bool audioAccess);
    // A download a page of this component started, and its progress.
    void BeforeDownload(int browserId, QWebEngineDownloadRequest *download);
    void FullScreenModeChange(int browserId, bool fullScreen);

private:
    struct Browser {
        QPointer<BrowserView> view;
        QPointer<QWidget> host;  // the panel or the further window holding the view
        bool closing = false;
        int inspected = 0;       // a DevTools browser: whose tools it shows
    };
    // The registry, for the component and its parts: a new browser gets its
    // id and is wired; the window learns of it through the event loop.
    friend class DevToolsHost;
    int addBrowser(BrowserView *view, QWidget *host, int inspected = 0);
    void announce(int id);
    // The user closing a further window closes the browser in it.
    void closeWithWindow(int id, QWidget *window);
    // The tools inspecting a browser, 0 for none.
    int devToolsOf(int browserId) const;
    // Closed without asking (no Close, only BeforeClose).
    void closeAtOnce(int id);

    void wireView(int id, BrowserView *view);
    void closeBrowser(int id);
    void askToClose(int id);
    void finishClose(int id);
    void cancelFileChoosers(int id);
    void deleteReleasedHosts();
    void dialogsLeft();
    bool anyInDialog() const;
    BrowserView *createPopup();
    int browserOfPage(const QWebEnginePage *page) const;

    QWebEngineProfile *m_profile;
    std::unique_ptr<DevToolsHost> m_devTools;
    QHash<int, Browser> m_browsers;
    QList<QPointer<QWidget>> m_releasedHosts;
    int m_mainId = 0;
    int m_nextId = 1;
};

} // namespace trasovka
