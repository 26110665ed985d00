/*
 * Handles what the browser's pages ask of the user. The constructor connects the browser's signals
 * to handlers on this object. Downloads are confirmed with a save dialog right away. Certificate
 * errors are logged and refused. File choosers, client certificates and media access are stored in
 * one slot per kind, and the window is sent a posted message. This object's event filter catches
 * that message and opens the dialog once the signal handler has returned. Each dialog takes its
 * request out of the slot, so a second message, or the destructor, finds nothing left to answer.
 */
#include "browser/ui/PageRequests.h"

#include "app/TextHelpers.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "browser/BrowserCommands.h"
#include "browser/FileDialogFilter.h"
#include "browser/MediaAccess.h"
#include "browser/ui/DirectorySelectorFrm.h"
#include "browser/ui/SelectCertForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

namespace trasovka {

namespace {

// The full path the download writes to: its chosen folder joined with its file name.
QString downloadPath(const QWebEngineDownloadRequest *download)
{
    return QDir(download->downloadDirectory()).filePath(download->downloadFileName());
}

} // namespace

PageRequests::PageRequests(ChromiumBrowser *browser, QWidget *window, QObject *parent)
    : QObject(parent), Chromium1(browser), m_window(window)
{
    setObjectName(QStringLiteral("pageRequests"));
    // Connected with this object as the receiver, so each connection ends when this object is
    // destroyed.
    connect(Chromium1, &ChromiumBrowser::BeforeDownload, this, &PageRequests::Chromium1BeforeDownload);
    connect(Chromium1, &ChromiumBrowser::FileDialog, this, &PageRequests::Chromium1FileDialog);
    connect(Chromium1, &ChromiumBrowser::CertificateError, this, &PageRequests::Chromium1CertificateError);
    connect(Chromium1, &ChromiumBrowser::SelectClientCertificate, this,
            &PageRequests::Chromium1SelectClientCertificate);
    connect(Chromium1, &ChromiumBrowser::RequestMediaAccessPermission, this,
            &PageRequests::Chromium1RequestMediaAccessPermission);
    connect(Chromium1, &ChromiumBrowser::MediaAccessChange, this, &PageRequests::Chromium1MediaAccessChange);
    // The posted messages go to the window; this filter is what lets eventFilter run the matching
    // dialog.
    m_window->installEventFilter(this);
}

// Each request still held in a slot is answered with a refusal, so no page keeps waiting.
PageRequests::~PageRequests()
{
    // Whatever is still pending is refused; nothing waits for this window.
    if (FSelectCertCallback)
        FSelectCertCallback->selectNone();
    // Emptied after selectNone, so the optional no longer holds an answered selection.
    FSelectCertCallback.reset();
    ReleaseCertificates();
    FMediaAccessCallback.Cancel();
    // If runFileDialog already took the request, the slot holds a default callback and Cancel does
    // nothing.
    FFileDialogInfo.callback.Cancel();
}

void PageRequests::post(int message)
{
    // Posting lets the browser's signal handler return before any dialog opens; Qt deletes the
    // event once it has been delivered.
    QCoreApplication::postEvent(m_window, new WindowMessage(message));
}

bool PageRequests::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // The message numbers are used as event types.
        switch (int(event->type())) {
        // Returning true consumes the message, so the window does not handle it as well.
        case UM_FILE_DIALOG: runFileDialog(); return true;
        case UM_SELECT_CERTIFICATE: selectCertificate(); return true;
        case UM_MEDIA_ACCESS: askMediaAccess(); return true;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- downloads ---------------------------------------------------------------------------

QString PageRequests::GetDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Downloads from another browser, and any not in the requested state, are cancelled unseen.
void PageRequests::Chromium1BeforeDownload(int browserId, QWebEngineDownloadRequest *download)
{
    if (!Chromium1->IsSameBrowser(browserId) || !download
        || download->state() != QWebEngineDownloadRequest::DownloadRequested) {
        if (download)
            download->cancel();
        return;
    }
    const QString folder = GetDocumentsFolder();
    QString name = download->suggestedFileName();
    // A fallback name is used when the engine suggests none.
    if (name.isEmpty())
        name = QStringLiteral("DownloadedFile");
    // Without a documents folder, the dialog starts from the bare name.
    const QString proposed = folder.isEmpty() ? name : QDir(folder).filePath(name);
    // The user confirms or changes the place; a file is overwritten only when
    // the user chose it here.
    const QString chosen = FileDialog::getSaveFileName(m_window, QString(), proposed);
    // An empty result means the dialog was dismissed, so the download is cancelled.
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    // The chosen path is split into the folder and file name that the request needs.
    const QFileInfo target(chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            [this, download] { Chromium1DownloadUpdated(download); });
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this,
            [this, download] { Chromium1DownloadUpdated(download); });
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download] { Chromium1DownloadUpdated(download); });
    // Accepted only after the connections exist, so the first progress updates are caught.
    download->accept();
}

void PageRequests::Chromium1DownloadUpdated(QWebEngineDownloadRequest *download)
{
    const QString path = downloadPath(download);
    switch (download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        emit statusText(path + QStringLiteral(" hotovo"));
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        emit statusText(path + QStringLiteral(" storno"));
        break;
    case QWebEngineDownloadRequest::DownloadInProgress: {
        // Multiplied before dividing in 64-bit integers: 512 of 2048 bytes gives 51200 / 2048 =
        // 25.
        const qint64 total = download->totalBytes();
        // An unknown size (0 or less) shows the received byte count instead of a percentage.
        if (total > 0)
            emit statusText(path + QStringLiteral(" : ") + QString::number(download->receivedBytes() * 100 / total)
                            + QStringLiteral("%"));
        else
            emit statusText(path + QStringLiteral(" : ") + QString::number(download->receivedBytes())
                            + QStringLiteral(" bytů načteno"));
        break;
    }
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // A broken download must not look as if it were still coming.
        emit statusText(path + QStringLiteral(" přerušeno: ") + download->interruptReasonString());
        break;
    default:
        break;
    }
}

// --- file choosers -------------------------------------------------------------------------

void PageRequests::Chromium1FileDialog(int, const FileDialogInfo &info, bool *handled)
{
    *handled = true;
    // A request still waiting is replaced: dropping its answer cancels it.
    FFileDialogInfo = info;
    post(UM_FILE_DIALOG);
}

void PageRequests::runFileDialog()
{
    // The slot is emptied, so a second message for the same request finds nothing pending.
    FileDialogInfo info = std::exchange(FFileDialogInfo, FileDialogInfo());
    // Nothing is pending when the request was already answered or the slot was empty.
    if (!info.callback.pending())
        return;
    QStringList paths;
    bool chosen = false;
    // Mode 0 and any unknown mode open a single file.
    switch (info.mode) {
    case 1: chosen = RunOpenDialog(info, paths, true); break;
    case 2: chosen = RunFolderDialog(info, paths); break;
    case 3: chosen = RunSaveDialog(info, paths); break;
    default: chosen = RunOpenDialog(info, paths, false); break;
    }
    if (chosen)
        info.callback.Continue(paths);
    else
        info.callback.Cancel();
}

bool PageRequests::RunOpenDialog(const FileDialogInfo &info, QStringList &paths, bool several)
{
    const QString filter = qtFileDialogFilter(fileDialogFilterEntries(info.acceptFilters));
    if (several) {
        const QStringList files = FileDialog::getOpenFileNames(m_window, info.title, info.defaultFilePath, filter);
        paths += files;
        // An empty list means the dialog was dismissed.
        return !files.isEmpty();
    }
    const QString file = FileDialog::getOpenFileName(m_window, info.title, info.defaultFilePath, filter);
    if (file.isEmpty())
        return false;
    paths << file;
    return true;
}

bool PageRequests::RunFolderDialog(const FileDialogInfo &info, QStringList &paths)
{
    TDirectorySelectorFrm dialog(m_window);
    dialog.setSelectedDir(info.defaultFilePath);
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return false;
    QString folder = dialog.SelectedDir();
    // A trailing slash is added: /tmp becomes /tmp/.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    paths << folder;
    return true;
}

bool PageRequests::RunSaveDialog(const FileDialogInfo &info, QStringList &paths)
{
    const QString filter = qtFileDialogFilter(fileDialogFilterEntries(info.acceptFilters));
    const QString file = FileDialog::getSaveFileName(m_window, info.title, info.defaultFilePath, filter);
    if (file.isEmpty())
        return false;
    paths << file;
    return true;
}

// --- certificates ---------------------------------------------------------------------------

void PageRequests::Chromium1CertificateError(int, int errorCode, const QUrl &url, bool *accept)
{
    // The address without its query: a service's key must not reach the log.
    const QUrl shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // Only the cleaned-up address reaches the log; the error is refused whatever its code.
    WriteEngineLog("ERROR", QStringLiteral("Certificate error code:") + QString::number(errorCode)
                                + QStringLiteral(" - URL:") + shown.toString());
    *accept = false;
}

void PageRequests::Chromium1SelectClientCertificate(int, QWebEngineClientCertificateSelection selection,
                                                    bool *handled)
{
    // Without certificates the request is left unhandled, to the engine's own handling.
    if (selection.certificates().isEmpty()) {
        *handled = false;
        return;
    }
    *handled = true;
    // An earlier selection still waiting is refused before it is replaced.
    if (FSelectCertCallback)
        FSelectCertCallback->selectNone();
    ReleaseCertificates();
    FSelectCertCallback = selection;
    FCertificates = selection.certificates();
    post(UM_SELECT_CERTIFICATE);
}

void PageRequests::selectCertificate()
{
    // Nothing is stored, so this is a message left over from a request that was already handled.
    if (!FSelectCertCallback || FCertificates.isEmpty())
        return;
    // Taken out of the slot, so neither the destructor nor a new request answers this selection a
    // second time.
    QWebEngineClientCertificateSelection selection = *std::exchange(FSelectCertCallback, std::nullopt);
    // Copied before ReleaseCertificates clears the member.
    const QList<QSslCertificate> certificates = FCertificates;
    ReleaseCertificates();

    TSelectCertForm form(m_window);
    const QLocale locale;
    QStringList lines;
    // One line per certificate, in list order, so the form's selected row indexes straight into
    // certificates.
    for (const QSslCertificate &certificate : certificates)
        lines << certificate.subjectDisplayName() + QStringLiteral(" - ") + QStringLiteral("Valid until : ")
                     + locale.toString(certificate.expiryDate().toLocalTime().date(), QLocale::ShortFormat);
    form.setCertificates(lines);
    ModalDialogs::exec(&form);
    // A negative or out-of-range choice, for example a dismissed form, refuses.
    if (form.selected() < 0 || form.selected() >= certificates.size())
        selection.selectNone();
    else
        selection.select(certificates.at(form.selected()));
}

void PageRequests::ReleaseCertificates()
{
    FCertificates.clear();
}

// --- camera, microphone, screen -----------------------------------------------------------------

void PageRequests::Chromium1RequestMediaAccessPermission(int, const QUrl &origin, std::uint32_t requested,
                                                         MediaAccessCallback callback, bool *handled)
{
    *handled = true;
    // Cancel on a default-constructed or already-answered callback does nothing.
    FMediaAccessCallback.Cancel(); // a request still waiting is refused
    FMediaAccessCallback = callback;
    FRequestingOrigin = origin.toString();
    FRequestedPermissions = requested;
    post(UM_MEDIA_ACCESS);
}

void PageRequests::askMediaAccess()
{
    // All three slots are emptied together, so a stale second message finds nothing to answer.
    MediaAccessCallback callback = std::exchange(FMediaAccessCallback, MediaAccessCallback());
    const QString origin = std::exchange(FRequestingOrigin, QString());
    const std::uint32_t requested = std::exchange(FRequestedPermissions, 0);
    // A request with no kinds that can be shown to the user is refused without asking.
    if (!callback.pending() || mediaAccessKinds(requested).isEmpty()) {
        callback.Cancel();
        return;
    }
    // No is the default button, so a hasty Enter refuses.
    const auto answer = MessageBox::question(m_window, QString::fromLatin1(kCaption),
                                             mediaAccessQuestion(origin, requested),
                                             MessageBox::Yes | MessageBox::No, MessageBox::No);
    // Yes allows exactly the requested bits, which is what the callback's grant check needs.
    if (answer == MessageBox::Yes)
        callback.Continue(requested);
    else
        callback.Cancel();
}

void PageRequests::Chromium1MediaAccessChange(int, bool videoAccess, bool audioAccess)
{
    // Media access state goes to status panel 1.
    emit panelText(1, mediaAccessStateText(videoAccess, audioAccess));
}

} // namespace trasovka
