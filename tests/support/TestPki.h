#pragma once
// A certificate authority for one test run, made with the openssl command in a
// temporary folder: a server certificate for 127.0.0.1 and localhost, and two
// client certificates with different names and expiry dates.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace trasovka::test {

class TestPki {
public:
    TestPki();
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString caCertificate() const;       // PEM
    QString serverCertificate() const;   // PEM, signed by the CA
    QString serverKey() const;           // PEM, unencrypted
    // index 0 or 1
    QString clientCertificate(int index) const;
    QString clientKey(int index) const;
    QString clientCommonName(int index) const;   // "Trasovka Test Client 1" / "... 2"
    QDate clientExpiry(int index) const;         // as written into the certificate

private:
    bool run(const QStringList &arguments);
    bool makeKey(const QString &name);
    bool writeFile(const QString &name, const QByteArray &text);
    bool issue(const QString &name, const QString &commonName, int days, const QByteArray &extensions);
    QDate readExpiry(const QString &certificate);

    QTemporaryDir m_dir;
    QString m_error;
    QDate m_clientExpiry[2];
};

} // namespace trasovka::test
