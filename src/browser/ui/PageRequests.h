#pragma once
// What the pages of the main window's browser ask of the user or of the file
// system: downloads (with their progress in the status bar), the page's file,
// folder and save choosers, certificate errors (logged and refused), the
// client certificate a server asks for, and access to camera, microphone or
// screen.
//
// Requests that need a dialog are kept in one slot per kind and handed to the
// window's queue as a window message; a second request of a kind that comes
// before the first was handled replaces it (the first is refused).

#include "browser/ui/ChromiumBrowser.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QStringList>

#include <optional>

class QWebEngineDownloadRequest;

namespace trasovka {

class WindowMessage;

class PageRequests : public QObject {
    Q_OBJECT
public:
    PageRequests(ChromiumBrowser *browser, QWidget *window, QObject *parent = nullptr);
    ~PageRequests() override;

    // The user's documents folder, empty when there is none.
    static QString GetDocumentsFolder();

signals:
    // Download progress for the status bar (not while the window closes).
    void statusText(const QString &text);
    // Written whatever the window is doing: the page's current media access.
    void panelText(int panel, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void post(int message);
    void Chromium1BeforeDownload(int browserId, QWebEngineDownloadRequest *download);
    void Chromium1DownloadUpdated(QWebEngineDownloadRequest *download);
    void Chromium1FileDialog(int browserId, const FileDialogInfo &info, bool *handled);
    void Chromium1CertificateError(int browserId, int errorCode, const QUrl &url, bool *accept);
    void Chromium1SelectClientCertificate(int browserId, QWebEngineClientCertificateSelection selection,
                                          bool *handled);
    void Chromium1RequestMediaAccessPermission(int browserId, const QUrl &origin, std::uint32_t requested,
                                               MediaAccessCallback callback, bool *handled);
    void Chromium1MediaAccessChange(int browserId, bool videoAccess, bool audioAccess);

    void runFileDialog();
    void selectCertificate();
    void askMediaAccess();
    bool RunOpenDialog(const FileDialogInfo &info, QStringList &paths, bool several);
    bool RunFolderDialog(const FileDialogInfo &info, QStringList &paths);
    bool RunSaveDialog(const FileDialogInfo &info, QStringList &paths);
    void ReleaseCertificates();

    ChromiumBrowser *Chromium1;
    QWidget *m_window;

    FileDialogInfo FFileDialogInfo;
    std::optional<QWebEngineClientCertificateSelection> FSelectCertCallback;
    QList<QSslCertificate> FCertificates;
    MediaAccessCallback FMediaAccessCallback;
    QString FRequestingOrigin;
    std::uint32_t FRequestedPermissions = 0;
};

} // namespace trasovka
