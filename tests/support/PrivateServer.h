#pragma once
// A MariaDB server of one test's own (scripts/mariadb-private.sh in a
// temporary folder), for what the shared test servers must not see: a server
// killed under the program, or one whose global settings a test changes.
// Its settings are those of TRASOVKA_TEST_SERVER_MODES, as the shared ones'.

#include <QString>
#include <QTemporaryDir>

namespace trasovka::test {

// Whether something listens on the loopback port, and whether it could be bound.
bool answers(int port);
bool bindable(int port);

class PrivateServer {
public:
    // The first of a hundred ports to try; tests running side by side take
    // ranges of their own.
    explicit PrivateServer(int firstPort = 33500) : m_firstPort(firstPort) {}

    // Starts it (again, on the same data and port); false when it did not come up.
    bool start();
    void stop();
    // SIGKILL, as a crash or an operator would end it; returns once the port
    // is closed. Safe from another thread.
    bool kill();
    int port() const { return m_port; }
    // Why the last kill() failed.
    QString problem() const { return m_problem; }

private:
    int script(const QString &command);

    QTemporaryDir m_dir;
    int m_firstPort;
    int m_port = 0;
    QString m_problem;
};

} // namespace trasovka::test
