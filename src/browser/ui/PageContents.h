#pragma once
// What the window reads from a page: the HTML or the text of one of its
// frames, the names and identifiers of its frames, and its navigation entries.
// Answers come on the window's thread, and not at all once the context object
// given has gone.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWebEnginePage;

namespace trasovka {

class PageContents {
public:
    enum class Kind { Html, Text };
    struct NavigationEntry {
        QUrl url;
        bool valid = false;
        bool current = false;
    };

    // A null page has nothing to read: no answer comes, or a failed one.
    PageContents(QWebEnginePage *page, QObject *context);

    // The HTML source or the text of the frame of that name (the main frame
    // for an empty name); a frame that cannot be read gives no answer.
    void frameContents(const QString &frameName, Kind kind, std::function<void(const QString &)> done) const;
    // The page's frames, the main frame first, then depth first in document
    // order: each frame's name. ok is false when the page could not be asked.
    void frameNames(std::function<void(bool ok, const QStringList &names)> done) const;
    // An identifier is the frame's place in that order, 1 for the main frame.
    void frameIdentifiers(std::function<void(bool ok, const QList<qint64> &ids)> done) const;
    // Visits the navigation entries, oldest first (currentOnly: only the
    // current one). They arrive later, one by one, as they do from the
    // engine; the visit goes on while visit returns true.
    void visitNavigationEntries(bool currentOnly,
                                std::function<bool(const NavigationEntry &entry, int index, int total)> visit) const;

private:
    void runScript(const QString &script, std::function<void(const QVariant &)> done) const;

    QWebEnginePage *m_page;
    QPointer<QObject> m_context;
};

} // namespace trasovka
