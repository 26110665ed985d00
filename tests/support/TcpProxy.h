#pragma once
// A loopback relay between the program and its database server that a test
// can make fail as a network does: the server's answer to one statement lost
// on the way back (the statement done, the client never told), or the
// statement lost on its way there. Every connection through it passes as
// usual until then; new connections always do.

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

namespace trasovka::test {

class TcpProxy {
public:
    // Relays 127.0.0.1:port() to 127.0.0.1:targetPort.
    explicit TcpProxy(int targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    int port() const { return m_port; }

    // The first statement a client sends that contains marker reaches the
    // server, but the server's answer does not come back: the client's side
    // is closed instead, the server's side stays open (once).
    void loseAnswerTo(const QByteArray &marker);
    // The first statement that contains marker never reaches the server: the
    // client's side is closed instead (once).
    void loseStatement(const QByteArray &marker);
    // Whether the fault happened.
    bool struck() const { return m_struck; }

private:
    void run();

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    QByteArray m_marker;
    bool m_afterServer = false;
    std::atomic<bool> m_struck{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace trasovka::test
