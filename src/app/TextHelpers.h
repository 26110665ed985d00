#pragma once
// Small stateless text routines shared by every window. Positions count from 1
// (0 means "not found"), token indexes from 0.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace trasovka {

QString LeftText(const QString &text, int count);
QString RightText(const QString &text, int count);

// Returns the text before the first separator and removes it (and the separator)
// from text; without a separator returns the whole text and empties it.
QString TakeToken(QString &text, QChar separator);
int TokenCount(const QString &text, QChar separator);
QString TokenAt(const QString &text, QChar separator, int index);

QString UpperText(const QString &text);
// Case-sensitive; an empty part never occurs.
bool ContainsText(const QString &part, const QString &text);
int FindFrom(const QString &part, const QString &text, int start);
// Case-insensitive replace-all that resumes after each inserted replacement.
QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement);

// Central European letters folded to plain ASCII through the Windows-1250 table.
QString FoldDiacritics(const QString &text);
// UTF-8 bytes; a lone surrogate becomes U+FFFD.
QByteArray EncodeUtf8(const QString &text);

// Folder of the running executable, ending with '/'.
QString ProgramFolder();
// The desktop's "open" action on a file.
bool ShellOpen(const QString &fileName);
// Hands an address to the desktop (its web browser, mail program, viewer).
bool OpenInDesktop(const QUrl &url);
// The seam behind ShellOpen and OpenInDesktop: while set, addresses go to the
// opener instead of the desktop. An empty opener puts the desktop back.
void setDesktopOpener(std::function<bool(const QUrl &url)> opener);
// True while a test's opener stands in for the desktop.
bool desktopOpenerSet();
// Waits while the event loop keeps running; processes events at least once.
void WaitPumping(int milliseconds);
QString RandomText(int length, const QString &alphabet);

// A value made safe to stand inside a "..." or '...' string of page script,
// including inside a <script> element. Plain values come back unchanged.
QString JsString(const QString &value);

} // namespace trasovka
