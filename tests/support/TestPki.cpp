/*
 * Builds a small certificate authority in the constructor by running the openssl command in a
 * temporary folder. It first writes a request configuration and a self-signed CA certificate, then
 * signs a server certificate and two client certificates with it, and finally reads the clients'
 * expiry dates back from their files. Each failed step stops the chain and leaves its reason in
 * m_error, so isValid() is false and later files may be missing. The accessors only build paths in
 * the folder from fixed names, e.g. client2.key for index 1, and give empty values for any index
 * other than 0 or 1.
 */
#include "support/TestPki.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>

namespace trasovka::test {

namespace {

// Index i of ClientNames and of ClientDays go together: client1 takes the first name and lives 20
// days, client2 the second name and 40 days.
const char *const ClientNames[2] = {"Trasovka Test Client 1", "Trasovka Test Client 2"};
// Different lifetimes, so that a certificate list can be told apart by expiry.
const int ClientDays[2] = {20, 40};
// Chromium refuses server certificates valid for longer than 398 days.
const int ServerDays = 30;
// The CA outlives every certificate it signs: 60 days against at most 40.
const int CaDays = 60;

// The request configuration is our own, so that the machine's openssl.cnf
// (its default extensions, its prompts) does not shape the certificates.
const QByteArray RequestConfig = "[req]\n"
                                 "distinguished_name = dn\n"
                                 "[dn]\n"
                                 "[ca]\n"
                                 "basicConstraints = critical, CA:TRUE\n"
                                 "keyUsage = critical, keyCertSign, cRLSign\n"
                                 "subjectKeyIdentifier = hash\n";

const QByteArray ServerExtensions = "basicConstraints = critical, CA:FALSE\n"
                                    "keyUsage = critical, digitalSignature\n"
                                    "extendedKeyUsage = serverAuth\n"
                                    "subjectAltName = DNS:localhost, IP:127.0.0.1\n"
                                    "subjectKeyIdentifier = hash\n"
                                    "authorityKeyIdentifier = keyid\n";

const QByteArray ClientExtensions = "basicConstraints = critical, CA:FALSE\n"
                                    "keyUsage = critical, digitalSignature\n"
                                    "extendedKeyUsage = clientAuth\n"
                                    "subjectKeyIdentifier = hash\n"
                                    "authorityKeyIdentifier = keyid\n";

// Serials differ between runs: certificate stores object to two certificates
// of one issuer name with the same serial.
QString randomSerial()
{
    // Clearing the top bit keeps the serial positive as a signed 64-bit number. Setting bit 60
    // makes the first hex digit odd, from 1 to 7, so the text is always 0x followed by exactly 16
    // significant hex digits.
    const quint64 serial = QRandomGenerator::global()->generate64() & Q_UINT64_C(0x7fffffffffffffff);
    return QStringLiteral("0x%1").arg(serial | Q_UINT64_C(0x1000000000000000), 16, 16, QLatin1Char('0'));
}

QString clientName(int index)
{
    // Index 0 gives "client1", the stem of client1.key, client1.csr, client1.ext and client1.pem.
    return QStringLiteral("client%1").arg(index + 1);
}

bool validIndex(int index)
{
    return index == 0 || index == 1;
}

} // namespace

TestPki::TestPki()
{
    // Without a folder nothing is made, and the m_error set here makes isValid() false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("Dočasnou složku pro certifikáty nelze vytvořit: %1").arg(m_dir.errorString());
        return;
    }
    if (!writeFile(QStringLiteral("req.cnf"), RequestConfig) || !makeKey(QStringLiteral("ca"))
        || !run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                 QStringLiteral("-config"), m_dir.filePath(QStringLiteral("req.cnf")),
                 QStringLiteral("-extensions"), QStringLiteral("ca"),
                 QStringLiteral("-key"), m_dir.filePath(QStringLiteral("ca.key")),
                 QStringLiteral("-subj"), QStringLiteral("/CN=Trasovka Test CA"),
                 QStringLiteral("-set_serial"), randomSerial(),
                 QStringLiteral("-days"), QString::number(CaDays),
                 QStringLiteral("-out"), m_dir.filePath(QStringLiteral("ca.pem"))}))
        return;
    if (!issue(QStringLiteral("server"), QStringLiteral("localhost"), ServerDays, ServerExtensions))
        return;
    // An expiry that cannot be read ends construction the same way a failed openssl step does;
    // m_error already holds the reason.
    for (int i = 0; i < 2; ++i) {
        if (!issue(clientName(i), QString::fromLatin1(ClientNames[i]), ClientDays[i], ClientExtensions))
            return;
        m_clientExpiry[i] = readExpiry(clientCertificate(i));
        if (!m_clientExpiry[i].isValid())
            return;
    }
}

QString TestPki::caCertificate() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QString TestPki::serverCertificate() const
{
    return m_dir.filePath(QStringLiteral("server.pem"));
}

QString TestPki::serverKey() const
{
    return m_dir.filePath(QStringLiteral("server.key"));
}

QString TestPki::clientCertificate(int index) const
{
    return validIndex(index) ? m_dir.filePath(clientName(index) + QStringLiteral(".pem")) : QString();
}

QString TestPki::clientKey(int index) const
{
    return validIndex(index) ? m_dir.filePath(clientName(index) + QStringLiteral(".key")) : QString();
}

QString TestPki::clientCommonName(int index) const
{
    return validIndex(index) ? QString::fromLatin1(ClientNames[index]) : QString();
}

QDate TestPki::clientExpiry(int index) const
{
    return validIndex(index) ? m_clientExpiry[index] : QDate();
}

bool TestPki::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    // Allows thirty seconds per command. On a timeout the error gives the process failure;
    // otherwise it gives openssl's standard error.
    const bool finished = openssl.waitForFinished(30000);
    if (finished && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
        return true;
    const QString why = !finished ? openssl.errorString()
                                  : QString::fromLocal8Bit(openssl.readAllStandardError()).trimmed();
    // The whole command line goes into m_error so the failing step can be identified.
    m_error = QStringLiteral("openssl %1 selhal (kód %2): %3")
                  .arg(arguments.join(QLatin1Char(' ')))
                  .arg(openssl.exitCode())
                  .arg(why);
    return false;
}

// P-256 keys: made in a moment, unlike RSA, and accepted by every TLS stack we use.
// genpkey writes them as unencrypted PKCS#8.
bool TestPki::makeKey(const QString &name)
{
    // The key lands in <name>.key, the path that issue() and the CA step pass to -key.
    return run({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                QStringLiteral("-out"), m_dir.filePath(name + QStringLiteral(".key"))});
}

bool TestPki::writeFile(const QString &name, const QByteArray &text)
{
    QFile file(m_dir.filePath(name));
    // A short write counts as a failure, just like a file that cannot be opened.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        return true;
    m_error = QStringLiteral("Soubor %1 nelze zapsat: %2").arg(file.fileName(), file.errorString());
    return false;
}

bool TestPki::issue(const QString &name, const QString &commonName, int days, const QByteArray &extensions)
{
    const QString request = m_dir.filePath(name + QStringLiteral(".csr"));
    const QString extensionFile = name + QStringLiteral(".ext");
    // Four steps, each run only after the one before it succeeded: a key, the extension file, a
    // signing request under the shared request configuration, and the certificate signed with the
    // CA key, a fresh serial and the given lifetime.
    return makeKey(name) && writeFile(extensionFile, extensions)
        && run({QStringLiteral("req"), QStringLiteral("-new"),
                QStringLiteral("-config"), m_dir.filePath(QStringLiteral("req.cnf")),
                QStringLiteral("-key"), m_dir.filePath(name + QStringLiteral(".key")),
                QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                QStringLiteral("-out"), request})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                QStringLiteral("-CA"), caCertificate(),
                QStringLiteral("-CAkey"), m_dir.filePath(QStringLiteral("ca.key")),
                QStringLiteral("-set_serial"), randomSerial(),
                QStringLiteral("-days"), QString::number(days),
                QStringLiteral("-extfile"), m_dir.filePath(extensionFile),
                QStringLiteral("-out"), m_dir.filePath(name + QStringLiteral(".pem"))});
}

// The date as openssl wrote it ("notAfter=Mar  5 10:04:59 2026 GMT"), not as
// computed here, so that a clock crossing midnight cannot make them differ.
QDate TestPki::readExpiry(const QString &certificate)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-enddate"), QStringLiteral("-noout"),
                   QStringLiteral("-in"), certificate});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("Datum konce platnosti %1 nelze přečíst: %2")
                      .arg(certificate, QString::fromLocal8Bit(openssl.readAllStandardError()).trimmed());
        return {};
    }
    // simplified() collapses the two spaces openssl puts before a one-digit day, so "Mar  5"
    // becomes "Mar 5" and matches the single d in the format.
    const QString line = QString::fromLatin1(openssl.readAllStandardOutput()).simplified();
    const QString text = line.section(QLatin1Char('='), 1);
    // The text is in GMT already: its date is the UTC date.
    const QDateTime end = QLocale::c().toDateTime(text, QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
    // Parsing uses the C locale so English month names are read whatever the machine's language;
    // text that does not match gives an invalid date and an error.
    if (!end.isValid()) {
        m_error = QStringLiteral("Datum konce platnosti %1 má neznámý tvar: %2").arg(certificate, line);
        return {};
    }
    return end.date();
}

} // namespace trasovka::test
