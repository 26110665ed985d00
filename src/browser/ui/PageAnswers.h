#pragma once
// The answers a page waits for: the files its chooser gets, and whether it may
// use the camera, the microphone or the screen. An answer is given at most
// once; dropped unanswered (the last copy gone) it refuses, so a page never
// waits for an answer that will not come.

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

#include <cstdint>
#include <functional>
#include <memory>

namespace trasovka {

// The answer to a page's file chooser.
class FileDialogCallback {
public:
    void Continue(const QStringList &paths);
    void Cancel();
    bool pending() const;

private:
    friend class FileChooserWait;
    struct State;
    std::shared_ptr<State> d;
};

// A page's file chooser: 0 open one file, 1 open several, 2 a folder, 3 save.
struct FileDialogInfo {
    int mode = 0;
    QString title;
    QString defaultFilePath;
    QStringList acceptFilters;
    FileDialogCallback callback;
};

// The page's side of a file chooser: it makes the callback that goes out with
// the request and keeps no copy of it, and it waits for the answer.
class FileChooserWait {
public:
    explicit FileChooserWait(FileDialogCallback &callback);
    ~FileChooserWait();
    FileChooserWait(const FileChooserWait &) = delete;
    FileChooserWait &operator=(const FileChooserWait &) = delete;

    // Refuses, unless the answer was given already.
    void cancel();
    // Waits in a local event loop until the answer came; the paths chosen,
    // empty when refused.
    QStringList wait();

    struct Answer; // shared with the callback's copies

private:
    std::shared_ptr<Answer> m_answer;
};

// The answer to a page's request for the camera, the microphone or the screen.
class MediaAccessCallback {
public:
    MediaAccessCallback() = default;
    // The answer to page's request of feature for origin (the MediaAccessBit
    // values requested). Given, it sets the page's permission and tells
    // changed what the page may use now: video, audio.
    MediaAccessCallback(QWebEnginePage *page, const QUrl &origin, QWebEnginePage::Feature feature,
                        std::uint32_t requested, std::function<void(bool video, bool audio)> changed);

    // allowed: the bits granted (MediaAccessBit); 0 refuses.
    void Continue(std::uint32_t allowed);
    void Cancel();
    bool pending() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace trasovka
