#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Certificates for the TLS servers of the tests, made with the openssl command into a temporary
// folder: a test authority and server certificates with EC keys (fast to make). Each server file
// holds the certificate and then its key, as vsftpd and pyftpdlib take them.
class TestCertificates {
public:
    TestCertificates() {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        const QString ca = file(QStringLiteral("ca"));
        if (!run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), ca + QStringLiteral(".key"), QStringLiteral("-out"),
                  authority(), QStringLiteral("-days"), QStringLiteral("30"),
                  QStringLiteral("-subj"), QStringLiteral("/O=Morvane Tests/CN=Morvane Test CA"),
                  QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                  QStringLiteral("-addext"),
                  QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
            return;
        const QString local = QStringLiteral("IP:127.0.0.1,IP:::1,DNS:localhost");
        if (!signedBy(QStringLiteral("server"), local, 30) ||
            !signedBy(QStringLiteral("other-host"), QStringLiteral("DNS:other.example"), 30) ||
            // Valid until a day before it was made: expired from the start.
            !signedBy(QStringLiteral("expired"), local, -1) ||
            !selfSigned(QStringLiteral("self-signed"), local) ||
            !selfSigned(QStringLiteral("other-self-signed"), local))
            return;
    }

    // Empty when every file was made; otherwise what failed.
    QString error() const { return m_error; }

    // The test authority's certificate: SSL_CERT_FILE names it for a client that trusts it.
    QString authority() const { return file(QStringLiteral("ca")) + QStringLiteral(".pem"); }
    // Server files by name: "server" (by the authority, for 127.0.0.1 and localhost),
    // "other-host" (by the authority, for other.example only), "expired" (by the authority, for
    // 127.0.0.1 and localhost, expired), "self-signed" and "other-self-signed" (for 127.0.0.1 and
    // localhost, each its own issuer).
    QString server(const QString& name) const { return file(name) + QStringLiteral(".pem"); }

    // The certificate's SHA-256 fingerprint as the openssl command prints it ("AB:CD:...").
    static QString Fingerprint(const QString& pemFile) {
        return Show(pemFile, {QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    }
    // What "openssl x509 -noout" prints for the options, after its "name=": "-subject" with
    // "-nameopt RFC2253", "-enddate" with "-dateopt iso_8601" and so on. Empty on failure.
    static QString Show(const QString& pemFile, const QStringList& options) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      QStringList{QStringLiteral("x509"), QStringLiteral("-in"), pemFile,
                                  QStringLiteral("-noout")} +
                          options);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return QString();
        const QByteArray line = openssl.readAllStandardOutput().trimmed();
        return QString::fromUtf8(line.mid(line.indexOf('=') + 1));
    }

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }

    bool run(const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
            openssl.exitCode() == 0)
            return true;
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }

    // Certificate and key in one file, as the servers take them.
    bool join(const QString& name) {
        QFile certificate(file(name) + QStringLiteral(".crt"));
        QFile key(file(name) + QStringLiteral(".key"));
        QFile pem(server(name));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly) ||
            !pem.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1").arg(pem.fileName());
            return false;
        }
        pem.write(certificate.readAll() + key.readAll());
        return true;
    }

    QStringList newKey(const QString& name) const {
        return {QStringLiteral("-newkey"),          QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"),         QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"),           QStringLiteral("-keyout"),
                file(name) + QStringLiteral(".key")};
    }

    bool signedBy(const QString& name, const QString& altNames, int days) {
        const QString extensions = file(name) + QStringLiteral(".ext");
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                                 "keyUsage=critical,digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n")
                      .arg(altNames)
                      .toUtf8());
        ext.close();
        const QString ca = file(QStringLiteral("ca"));
        return run(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey(name) +
                   QStringList{QStringLiteral("-out"), file(name) + QStringLiteral(".csr"),
                               QStringLiteral("-subj"),
                               QStringLiteral("/O=Morvane Tests/CN=") + name}) &&
               run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    file(name) + QStringLiteral(".csr"), QStringLiteral("-CA"), authority(),
                    QStringLiteral("-CAkey"), ca + QStringLiteral(".key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                    file(name) + QStringLiteral(".crt"), QStringLiteral("-days"),
                    QString::number(days), QStringLiteral("-extfile"), extensions}) &&
               join(name);
    }

    bool selfSigned(const QString& name, const QString& altNames) {
        return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey(name) +
                   QStringList{
                       QStringLiteral("-out"), file(name) + QStringLiteral(".crt"),
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                       QStringLiteral("/O=Morvane Tests/CN=") + name, QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=") + altNames}) &&
               join(name);
    }

    QTemporaryDir m_dir;
    QString m_error;
};
