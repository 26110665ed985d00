#pragma once
// A fresh database for one test on the private test server (started by the
// test run; see scripts/mariadb-private.sh). Dropped again when it goes out of scope.

#include "app/Database.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace trasovka::test {

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Server, user and password of the test server with this test's database.
    const DbParams &params() const { return m_params; }
    const QString &name() const { return m_params.database; }

    // A connection to this database with its session set up as the program
    // sets up its own (character set, sql_mode, GROUP_CONCAT limit).
    std::unique_ptr<DbConnection> connect() const;

    // Runs a script of statements separated by ";" at line ends, as an
    // administrator connection in this database (for fixtures; UTF-8 source text,
    // stored through the cp1250 connection like the enterprise system does,
    // and read in the program's session settings whatever the server's are).
    void run(const QString &script);
    // Loads a file of the repository (relative to its root), e.g. "db/schema.sql".
    void load(const QString &repoRelativePath);

    static DbParams serverParams();
    // The run against the server set up like an enterprise MySQL. Window tests
    // run there only what depends on the server's settings.
    static bool enterpriseServer() { return qEnvironmentVariable("TRASOVKA_TEST_SERVER_MODE") == QLatin1String("enterprise"); }
    static QString sourceDir();

private:
    DbParams m_params;
};

// The first value of the first row a query gives, "<NULL>" for NULL.
QString singleValue(DbConnection &connection, const QString &sql);

} // namespace trasovka::test
