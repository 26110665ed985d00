#pragma once
// One browser's page and what it allows. Links from the program's own pages to
// other sites open in the desktop's browser; the page's alerts, confirms and
// prompts are the program's message boxes, counted so that a browser is not
// taken away from a page inside one; a file chooser, an untrusted certificate
// and a request for camera, microphone or screen are handed on as signals;
// every other permission is refused. A form field's value is reported when it
// gets the focus, passwords never.

#include "browser/ui/PageAnswers.h"

#include <QList>
#include <QWebEnginePage>

#include <cstdint>

namespace trasovka {

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // devTools: the engine's own developer tools, which get none of the
    // program's scripts.
    BrowserPage(QWebEngineProfile *profile, QObject *parent, bool devTools);
    ~BrowserPage() override;

    // True while the page shows an alert, confirm, prompt or file chooser.
    bool inDialog() const { return m_dialogDepth > 0; }
    // Refuses every file chooser the page waits on.
    void cancelFileChoosers();

signals:
    // sourceId: the address of the script that wrote the message.
    void consoleMessage(const QString &message, const QString &sourceId);
    // A link of one of the program's own pages led to another site; the
    // desktop's web browser was asked to open it.
    void externalLinkOpened(const QUrl &url);
    // Focus moved to a form field of the main frame, with the field's value.
    void fieldFocused(const QString &value);
    // The page has come out of its last dialog. Emitted while the dialog's call
    // is still on the stack: connect it queued.
    void dialogsLeft();
    // The page waits in its file chooser until the callback is answered; a
    // handler that answers later sets *handled and keeps the callback.
    void fileDialog(const trasovka::FileDialogInfo &info, bool *handled);
    // *accept false (the default) refuses the certificate: the request fails.
    void untrustedCertificate(int errorCode, const QUrl &url, bool *accept);
    // The page asks for camera, microphone or screen (MediaAccessBit values);
    // the answer is the page's feature permission.
    void mediaAccessRequested(const QUrl &origin, QWebEnginePage::Feature feature, std::uint32_t requested);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceId) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &origin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    class DialogScope;
    void installFocusNotices();
    void askFeature(const QUrl &origin, Feature feature);

    int m_dialogDepth = 0;
    QList<FileChooserWait *> m_choosers;
};

} // namespace trasovka
