// Where the report template is saved: the program folder only when new files
// can be made there (a file is replaced through a new one beside it), else
// the dispatcher's own copy, which is then the one read.

#include "app/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace trasovka;

namespace {

constexpr uid_t kNobody = 65534;

// Root may write anywhere: the checks run as nobody then, as a dispatcher would.
class AsDispatcher {
public:
    AsDispatcher()
    {
        if (::geteuid() == 0) {
            m_dropped = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        }
    }
    ~AsDispatcher()
    {
        if (m_dropped) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }

private:
    bool m_dropped = false;
};

void touch(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("<report/>");
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT

private slots:
    void templateIsSavedWhereItCanBe_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("shipped"); // 0 none, 1 writable, 2 read-only
        QTest::addColumn<bool>("ownCopy");
        QTest::addColumn<bool>("inProgramFolder");
        QTest::newRow("a folder of the dispatcher's") << true << 1 << false << true;
        QTest::newRow("writable template in a read-only folder") << false << 1 << false << false;
        QTest::newRow("no template in a read-only folder") << false << 0 << false << false;
        QTest::newRow("read-only template") << true << 2 << false << false;
        QTest::newRow("the dispatcher's copy wins") << true << 1 << true << false;
    }

    void templateIsSavedWhereItCanBe()
    {
        QFETCH(bool, folderWritable);
        QFETCH(int, shipped);
        QFETCH(bool, ownCopy);
        QFETCH(bool, inProgramFolder);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("program")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
        const QString program = dir.filePath(QStringLiteral("program/"));
        const QString data = dir.filePath(QStringLiteral("data/"));
        if (shipped)
            touch(program + QStringLiteral("seznam.fr3"));
        if (ownCopy)
            touch(data + QStringLiteral("seznam.fr3"));
        // Everyone may pass through the test's folders; the rest as the row says.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        const auto file = QFile::ReadOwner | QFile::ReadOther | (shipped == 1 ? QFile::WriteOwner | QFile::WriteOther
                                                                               : QFile::Permissions());
        if (shipped)
            QVERIFY(QFile::setPermissions(program + QStringLiteral("seznam.fr3"), file));
        const auto folder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                            | (folderWritable ? QFile::WriteOwner | QFile::WriteOther : QFile::Permissions());
        QVERIFY(QFile::setPermissions(program, folder));

        QString path;
        {
            AsDispatcher dispatcher;
            path = UserFiles::writePath(program, data, QStringLiteral("seznam.fr3"));
        }
        QCOMPARE(path, (inProgramFolder ? program : data) + QStringLiteral("seznam.fr3"));
        QCOMPARE(UserFiles::readPath(program, data, QStringLiteral("seznam.fr3")),
                 (ownCopy ? data : program) + QStringLiteral("seznam.fr3"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
