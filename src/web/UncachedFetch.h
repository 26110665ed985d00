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

// No reply body is read beyond this many bytes: a service that goes on and on
// must not fill the disk or the memory. A longer reply is cut off here.
constexpr qint64 MaxReplyBytes = 1024 * 1024;

// Fetches url (complete, query included; neither escaped nor checked here) and
// writes the reply body byte for byte to fileName.
//
// Returns true once a reply has arrived from the server, whatever its HTTP
// status: the file then holds exactly the body received (an empty body leaves
// an empty file; a reply that breaks off midway, or runs into the time-out or
// beyond MaxReplyBytes, leaves what arrived, at most MaxReplyBytes). Returns
// false when no reply arrived (no network, name not resolved, connection
// refused, time-out before the reply, malformed URL, a redirect from https to
// http, which is not followed); the file is then not touched at all.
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

// How a fetch went, for a caller that reads the reply: only a whole reply may
// be read at all.
enum class FetchResult {
    Whole,    // the server's reply, complete
    NoReply,  // nothing came from the server
    Unusable, // the server answered, but not with a reply to go by: it broke
              // off, ran into the time-out or beyond MaxReplyBytes, or sent
              // an https request on to http
    ErrorStatus, // the server answered with an HTTP error status (4xx, 5xx):
                 // whatever its body says, it is no answer to the request
};

// The abortable fetch above, telling a whole reply from an unusable one. The
// file is written as above; body receives the reply only when it is Whole and
// is empty otherwise. An abort gives NoReply. When status is given it
// receives the reply's HTTP status (0 when no reply came).
FetchResult FetchReply(const QString &url, const QString &fileName, const FetchTimeouts &timeouts,
                       const std::atomic<bool> &abort, QByteArray &body, int *status = nullptr);

// What the dispatcher is told of a reply with an HTTP error status:
// "Služba odpověděla chybou HTTP 503."
QString httpErrorText(int status);

// A file of certificate authorities (PEM) that https requests trust, beside
// the system's folder of them; empty (the default) for the system's own
// bundle. For a loopback https server with a certificate of its own.
void setTrustedAuthorities(const QString &pemFile);

} // namespace trasovka
