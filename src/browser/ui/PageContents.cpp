/*
 * Reads a page's frames and history for the window. Every answer from the engine passes through a
 * check on the context object, so it is dropped once that object is gone. runScript runs each
 * script in the application world and carries out that check. frameContents reads the main frame
 * through the engine's own HTML and text calls. For any other frame it uses a generated script
 * that finds the first frame of that name. frameIdentifiers derives its ids from frameNames.
 * visitNavigationEntries copies the history now and visits it later on the context's thread.
 */
#include "browser/ui/PageContents.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace trasovka {

namespace {

// The page's frames, depth first in document order, the main frame first:
// each frame's name. A frame of another site does not tell its name; it is
// then read from its element in the parent, when the parent may be read.
const char kFrameNamesScript[] = R"JS(
(function () {
  var names = [];
  function nameOf(parent, frame) {
    try { return String(frame.name || ''); } catch (e) {}
    try {
      var els = parent.document.querySelectorAll('iframe, frame');
      for (var i = 0; i < els.length; ++i)
        if (els[i].contentWindow === frame) return els[i].getAttribute('name') || '';
    } catch (e) {}
    return '';
  }
  function walk(w, name) {
    names.push(name);
    var n = 0;
    try { n = w.frames.length; } catch (e) {}
    for (var i = 0; i < n; ++i) walk(w.frames[i], nameOf(w, w.frames[i]));
  }
  walk(window, String(window.name || ''));
  return names;
})()
)JS";

// The HTML or the text of the first frame (depth first) of the given name that
// the page may read; null when there is none.
QString namedFrameScript(const QString &frameName, bool html)
{
    // Backslashes are doubled first; done later, they would also double the backslashes that the
    // replacements below add.
    QString quoted = frameName;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // Each character becomes an escape that the JS string decodes back to the same character, so
    // the name stays inside one single-quoted literal. For example, a'b becomes a\'b.
    for (const auto &[from, to] : {std::pair{u"'", u"\\'"}, std::pair{u"\n", u"\\n"}, std::pair{u"\r", u"\\r"},
                                   std::pair{u"\u2028", u"\\u2028"}, std::pair{u"\u2029", u"\\u2029"},
                                   std::pair{u"<", u"\\x3c"}})
        quoted.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // The two-argument arg fills %1 and %2 in one pass, so a % sequence inside the name is not
    // substituted again.
    return QStringLiteral(R"JS(
(function (wanted, html) {
  function find(w) {
    for (var i = 0; i < w.frames.length; ++i) {
      var f = w.frames[i];
      try { if (f.name === wanted) return f; } catch (e) {}
      var inner = null;
      try { inner = find(f); } catch (e) {}
      if (inner) return inner;
    }
    return null;
  }
  var frame = find(window);
  if (!frame) return null;
  try {
    var doc = frame.document;
    if (html) return doc.documentElement ? doc.documentElement.outerHTML : '';
    return doc.body ? doc.body.innerText : (doc.documentElement ? doc.documentElement.innerText : '');
  } catch (e) { return null; }
})('%1', %2)
)JS")
        .arg(quoted, html ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

// m_page is a plain pointer and is not watched; m_context is a QPointer, which becomes null when
// its object is destroyed.
PageContents::PageContents(QWebEnginePage *page, QObject *context) : m_page(page), m_context(context)
{
}

void PageContents::runScript(const QString &script, std::function<void(const QVariant &)> done) const
{
    // With no page there is no answer at all; done is never called.
    if (!m_page)
        return;
    // The application world keeps this script apart from the page's own scripts and globals.
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [context = m_context, done](const QVariant &value) {
                              // Checked when the answer arrives, not when the script is sent, so a
                              // context that was destroyed meanwhile gets nothing.
                              if (context)
                                  done(value);
                          });
}

void PageContents::frameContents(const QString &frameName, Kind kind, std::function<void(const QString &)> done) const
{
    if (!m_page)
        return;
    const bool html = kind == Kind::Html;
    // An empty name means the main frame, read by the engine itself rather than by a script.
    if (frameName.isEmpty()) {
        auto deliver = [context = m_context, done](const QString &text) {
            if (context)
                done(text);
        };
        if (html)
            m_page->toHtml(deliver);
        else
            m_page->toPlainText(deliver);
        return;
    }
    // The script returns null for a frame that is missing or cannot be read; that value is not a
    // QString, so done is not called.
    runScript(namedFrameScript(frameName, html), [done](const QVariant &value) {
        if (value.typeId() == QMetaType::QString)
            done(value.toString());
    });
}

void PageContents::frameNames(std::function<void(bool, const QStringList &)> done) const
{
    // Unlike the other reads, the failure here is reported at once, during the call itself.
    if (!m_page) {
        done(false, {});
        return;
    }
    runScript(QString::fromUtf8(kFrameNamesScript), [done](const QVariant &value) {
        // A failed script gives no list, which is reported as ok false.
        if (value.typeId() != QMetaType::QVariantList) {
            done(false, {});
            return;
        }
        QStringList names;
        for (const QVariant &name : value.toList())
            names << name.toString();
        done(true, names);
    });
}

// Ids are the 1-based positions in the names list: three frames give 1, 2 and 3. A failure gives
// an empty list with ok false.
void PageContents::frameIdentifiers(std::function<void(bool, const QList<qint64> &)> done) const
{
    frameNames([done](bool ok, const QStringList &names) {
        QList<qint64> ids;
        if (ok)
            for (qsizetype i = 0; i < names.size(); ++i)
                ids << qint64(i + 1);
        done(ok, ids);
    });
}

void PageContents::visitNavigationEntries(bool currentOnly,
                                          std::function<bool(const NavigationEntry &, int, int)> visit) const
{
    // The context is needed here as well, because the visit is queued onto its thread.
    if (!m_page || !m_context)
        return;
    const QWebEngineHistory *history = m_page->history();
    // The list is copied now, so a navigation before the visit runs does not change what is
    // visited.
    const QList<QWebEngineHistoryItem> items = history->items();
    const int current = history->currentItemIndex();
    QList<NavigationEntry> entries;
    // With currentOnly, at most the entry at the current index is kept.
    for (int i = 0; i < items.size(); ++i)
        if (!currentOnly || i == current)
            entries.append({items.at(i).url(), items.at(i).isValid(), i == current});
    // Queued with the context as receiver: the visits run later on its thread, and not at all if
    // it is destroyed before then.
    QMetaObject::invokeMethod(m_context, [entries, visit]() {
        const int total = int(entries.size());
        // index and total refer to the filtered list, so currentOnly gives index 0 of a total of
        // 1.
        for (int i = 0; i < total; ++i)
            if (!visit(entries.at(i), i, total))
                break;
    }, Qt::QueuedConnection);
}

} // namespace trasovka
