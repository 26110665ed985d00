#pragma once
// One plain GET whose whole reply body lands in a file, always answered by the
// server itself. Both map web services are asked through it; their callers tell
// a good reply from a bad one only by reading the file afterwards.

#include <QByteArray>
#include <QString>

#include <atomic>

namespace trasovka {

struct FetchTimeouts {
    int connectMs = 10000; // name resolution and connection (proxy included)
    int totalMs = 30000;   // the whole request; no request may hang the window for ever
};

// Fetches url (complete, query included; neither escaped nor checked here) and
// writes the reply body byte for byte to fileName.
//
// Returns true once a reply has arrived from the server, whatever its HTTP
// status: the file then holds exactly the body received (an empty body leaves
// an empty file; a reply that breaks off midway leaves what arrived). Returns
// false when no reply arrived (no network, name not resolved, connection
// refused, time-out before the reply, malformed URL); the file is then not
// touched at all.
//
// Throws FileError when the reply file cannot be created or written.
// Blocks the calling thread and processes no events while it waits.
bool DownloadURL_NOCache(const QString &url, const QString &fileName);
bool DownloadURL_NOCache(const QString &url, const QString &fileName, const FetchTimeouts &timeouts);

// The same fetch for a caller that may have to give up: a request that runs off
// the window's thread while the user cancels or closes the window.
//
// abort is looked at before the request and then at least every
// AbortCheckMs while it runs; once it is true the request is dropped and the
// result is false, like a request that got no reply. The file is then left as
// it was, unless part of the body had arrived already: that part stays in it.
// Otherwise the result and the file are exactly as above. When reply is given
// it receives the body as well (empty when the result is false), so the caller
// need not read the shared reply file back, which another request may have
// rewritten in between.
constexpr int AbortCheckMs = 20;
bool DownloadURL_NOCache(const QString &url, const QString &fileName, const FetchTimeouts &timeouts,
                         const std::atomic<bool> &abort, QByteArray *reply = nullptr);

} // namespace trasovka
