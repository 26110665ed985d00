/*
 * Relays loopback connections to a target port on a thread of its own, and can drop one connection
 * at a chosen statement. The constructor binds the listener to a port the kernel picks and starts
 * run(); the destructor sets m_stop, writes to the wake pipe so that poll returns at once, and
 * joins the thread. loseAnswerTo() and loseStatement() store a marker under m_mutex. run() checks
 * each chunk from a client against that marker and clears it on the first match. It then either
 * closes the client at once, or lets the chunk through and closes the client when the server's
 * first answer arrives. m_struck records that either of these happened.
 */
#include "support/TcpProxy.h"

#include "support/Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace trasovka::test {

namespace {

// Loops because send may take only part of the buffer; MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE.
bool sendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

struct Pair {
    int client = -1;
    int server = -1;
    bool answerToLose = false; // the server's next answer is the one to lose
    // Set once either side has ended. Its descriptors then go to poll as -1, which poll ignores,
    // so the pair keeps its slot in the list.
    bool dead = false;
};

} // namespace

TcpProxy::TcpProxy(int targetPort) : m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 lets the kernel choose, and getsockname below reads the chosen port back.
    sockaddr_in address = loopback(0);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread(&TcpProxy::run, this);
}

TcpProxy::~TcpProxy()
{
    m_stop = true;
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0) {
        // the loop ends at its next wake-up anyway
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpProxy::loseAnswerTo(const QByteArray &marker)
{
    const std::lock_guard lock(m_mutex);
    m_marker = marker;
    m_afterServer = true;
}

void TcpProxy::loseStatement(const QByteArray &marker)
{
    const std::lock_guard lock(m_mutex);
    m_marker = marker;
    m_afterServer = false;
}

void TcpProxy::run()
{
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        // Slots 0 and 1 hold the listener and the wake pipe; pair i has its client at slot 2 + 2i
        // and its server at 3 + 2i, e.g. pair 1 at slots 4 and 5.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.dead ? -1 : p.client, POLLIN, 0});
            fds.push_back({p.dead ? -1 : p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 200) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = loopback(m_targetPort);
            if (client >= 0 && server >= 0
                && ::connect(server, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0) {
                pairs.push_back({client, server});
            } else {
                for (int fd : {client, server})
                    if (fd >= 0)
                        ::close(fd);
            }
            continue; // the poll list changed
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair &p = pairs[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::shutdown(p.server, SHUT_WR);
                    p.dead = true;
                    continue;
                }
                bool strike = false;
                bool afterServer = false;
                {
                    const std::lock_guard lock(m_mutex);
                    // The marker is searched for only within each received chunk of up to 64 KiB.
                    if (!m_marker.isEmpty() && QByteArray::fromRawData(buffer, n).contains(m_marker)) {
                        strike = true;
                        afterServer = m_afterServer;
                        m_marker.clear();
                    }
                }
                // For loseStatement the chunk is dropped and the client closed; the server's
                // socket stays in the pair, open, until run() ends.
                if (strike && !afterServer) {
                    ::close(p.client);
                    p.client = -1;
                    p.dead = true;
                    m_struck = true;
                    continue;
                }
                if (strike)
                    p.answerToLose = true;
                if (!sendAll(p.server, buffer, n))
                    p.dead = true;
            }
            // A pair that died in the client branch above is skipped even if the server also has
            // data waiting.
            if (!p.dead && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::shutdown(p.client, SHUT_WR);
                    p.dead = true;
                    continue;
                }
                if (p.answerToLose) {
                    // The statement is done; the client is never told.
                    ::close(p.client);
                    p.client = -1;
                    p.dead = true;
                    m_struck = true;
                    continue;
                }
                if (!sendAll(p.client, buffer, n))
                    p.dead = true;
            }
        }
    }
    for (const Pair &p : pairs)
        for (int fd : {p.client, p.server})
            if (fd >= 0)
                ::close(fd);
}

} // namespace trasovka::test
