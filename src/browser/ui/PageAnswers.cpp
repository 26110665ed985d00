/*
 * Holds the single answer a page gets to a file chooser or to a camera, microphone or screen
 * request. A FileChooserWait makes a shared Answer and puts it in a fresh State that the callback
 * and all its copies share. Continue or Cancel on any copy fills the Answer, and so does the
 * State's destructor when the last copy goes. Each kind of answer is given at most once. wait()
 * runs a local event loop that the Answer's first give quits. A MediaAccessCallback's State sets
 * the page's permission once and reports what the page may now use.
 */
#include "browser/ui/PageAnswers.h"

#include "browser/MediaAccess.h"

#include <QEventLoop>
#include <QPointer>

namespace trasovka {

// --- file choosers ------------------------------------------------------------------

struct FileChooserWait::Answer {
    // Set by the first give; later gives, including the one from the State's destructor, do
    // nothing.
    bool answered = false;
    bool accepted = false;
    QStringList paths;
    // A QPointer, so a give after wait() has returned, when its loop is gone, skips the quit.
    QPointer<QEventLoop> loop;

    void give(bool ok, const QStringList &list)
    {
        if (answered)
            return;
        answered = true;
        accepted = ok;
        paths = list;
        if (loop)
            loop->quit();
    }
};

// Shared by every copy of one FileDialogCallback; it is destroyed only when the last copy goes.
struct FileDialogCallback::State {
    std::shared_ptr<FileChooserWait::Answer> answer;
    ~State()
    {
        if (answer)
            answer->give(false, {}); // the last copy went unanswered
    }
};

void FileDialogCallback::Continue(const QStringList &paths)
{
    if (d && d->answer)
        d->answer->give(true, paths);
}

void FileDialogCallback::Cancel()
{
    if (d && d->answer)
        d->answer->give(false, {});
}

bool FileDialogCallback::pending() const
{
    // A default-constructed callback has no State and is never pending.
    return d && d->answer && !d->answer->answered;
}

FileChooserWait::FileChooserWait(FileDialogCallback &callback) : m_answer(std::make_shared<Answer>())
{
    // Any State the callback held before is dropped; if that was its last copy, that earlier
    // answer is refused.
    callback.d = std::make_shared<FileDialogCallback::State>();
    callback.d->answer = m_answer;
}

FileChooserWait::~FileChooserWait() = default;

void FileChooserWait::cancel()
{
    m_answer->give(false, {});
}

QStringList FileChooserWait::wait()
{
    // An answer given before wait() returns at once, without running a loop.
    if (!m_answer->answered) {
        QEventLoop loop;
        // Set before exec so that give can quit this loop; the QPointer clears itself when the
        // loop leaves scope.
        m_answer->loop = &loop;
        loop.exec();
    }
    return m_answer->accepted ? m_answer->paths : QStringList();
}

// --- camera, microphone, screen -------------------------------------------------------

struct MediaAccessCallback::State {
    QPointer<QWebEnginePage> page;
    QUrl origin;
    QWebEnginePage::Feature feature{};
    std::uint32_t requested = 0;
    std::function<void(bool, bool)> changed;
    bool answered = false;

    void give(std::uint32_t allowed)
    {
        if (answered)
            return;
        answered = true;
        // Granted only when every requested bit is allowed: requested video|audio with allowed
        // video gives video, not video|audio, so it is denied. A request of 0 is never granted.
        const bool granted = requested != 0 && (allowed & requested) == requested;
        // A page that has gone gets no permission set, but changed is still told.
        if (page)
            page->setFeaturePermission(origin, feature,
                                       granted ? QWebEnginePage::PermissionGrantedByUser
                                               : QWebEnginePage::PermissionDeniedByUser);
        // Video is reported when either video bit was requested and granted; audio works the same
        // way with the audio bits.
        if (changed)
            changed(granted && (requested & (MediaDeviceVideo | MediaDesktopVideo)),
                    granted && (requested & (MediaDeviceAudio | MediaDesktopAudio)));
    }
    // The answered flag turns this refusal into a no-op once an answer has been given.
    ~State() { give(0); }
};

MediaAccessCallback::MediaAccessCallback(QWebEnginePage *page, const QUrl &origin, QWebEnginePage::Feature feature,
                                         std::uint32_t requested, std::function<void(bool, bool)> changed)
    : d(std::make_shared<State>())
{
    d->page = page;
    d->origin = origin;
    d->feature = feature;
    d->requested = requested;
    d->changed = std::move(changed);
}

void MediaAccessCallback::Continue(std::uint32_t allowed)
{
    if (d)
        d->give(allowed);
}

void MediaAccessCallback::Cancel()
{
    if (d)
        d->give(0);
}

bool MediaAccessCallback::pending() const
{
    return d && !d->answered;
}

} // namespace trasovka
