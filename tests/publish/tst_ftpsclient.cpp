// FtpClient with TLS (explicit FTPS) against real servers on 127.0.0.1: vsftpd with TLS, which
// refuses a login or a data connection outside TLS and a data connection that does not resume
// the control connection's TLS session, and pyftpdlib's TLS handler where a fault is needed.
// The certificates are made with the openssl command at start; SSL_CERT_FILE tells the client
// to trust the test authority.

#include "PyFtpServer.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include "net/FtpClient.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Bytes that a text-mode mix-up or a lost TLS record would alter.
QByteArray Pattern(qint64 size) {
    QByteArray bytes;
    bytes.reserve(size);
    for (qint64 i = 0; bytes.size() < size; ++i)
        bytes += i % 97 == 0 ? '\n' : char((i * 7 + i / 251) & 0xff);
    bytes.truncate(size);
    return bytes;
}

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// SSL_CERT_FILE for as long as the object lives (unset for an empty path), then as before.
class CertFile {
public:
    explicit CertFile(const QString& path)
        : m_had(qEnvironmentVariableIsSet("SSL_CERT_FILE")), m_old(qgetenv("SSL_CERT_FILE")) {
        if (path.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", QFile::encodeName(path));
    }
    ~CertFile() {
        if (m_had)
            qputenv("SSL_CERT_FILE", m_old);
        else
            qunsetenv("SSL_CERT_FILE");
    }
    CertFile(const CertFile&) = delete;
    CertFile& operator=(const CertFile&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

std::unique_ptr<FtpClient> TlsClient(int port, const QString& user, const QString& password,
                                     const QString& host = QStringLiteral("127.0.0.1"),
                                     const QString& trusted = QString()) {
    SiteAccount account;
    account.protocol = SiteProtocol::Ftps;
    account.host = host;
    account.port = port;
    account.user = user;
    account.password = password;
    account.trustedCertificate = trusted;
    auto client = std::make_unique<FtpClient>();
    client->setAccount(account);
    client->setReadTimeout(10000);
    client->setConnectTimeout(5000);
    return client;
}

std::unique_ptr<FtpClient> VsftpdClient(const VsftpdServer& server,
                                        const QString& host = QStringLiteral("127.0.0.1"),
                                        const QString& trusted = QString()) {
    return TlsClient(server.port(), VsftpdServer::kUser, VsftpdServer::kPassword, host, trusted);
}

// An upload, a listing and a download of the same bytes: every kind of data connection.
void RoundTrip(FtpClient& ftp, const VsftpdServer& server, const QString& local) {
    const QByteArray bytes = Pattern(200000);
    WriteFile(local + QStringLiteral("/up.bin"), bytes);
    ftp.changeDir(QStringLiteral("/blog/"));
    ftp.setTransferType(FtpClient::TransferType::Binary);
    ftp.put(local + QStringLiteral("/up.bin"), QStringLiteral("up.bin"));
    QCOMPARE(server.readBlog(QStringLiteral("up.bin")), bytes);
    QCOMPARE(ftp.listFiles(), QStringList{QStringLiteral("up.bin")});
    ftp.get(QStringLiteral("up.bin"), local + QStringLiteral("/down.bin"));
    QCOMPARE(ReadFile(local + QStringLiteral("/down.bin")), bytes);
}

// pyftpdlib speaks TLS only with the Python OpenSSL module (Debian's python3-openssl).
bool PyFtpdlibHasTls() {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import OpenSSL")});
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

} // namespace

class TestFtpsClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void operationsRunInsideTls_data();
    void operationsRunInsideTls();
    void certificateDecisions_data();
    void certificateDecisions();
    void serversWithoutTlsGetNoLogin_data();
    void serversWithoutTlsGetNoLogin();
    void implicitTls_data();
    void implicitTls();
    void dataConnectionsResumeTheSession();
    void dataConnectionsThatDoNotResume_data();
    void dataConnectionsThatDoNotResume();
    void requestAbortStopsATlsUpload();
    void brokenTlsTransfers_data();
    void brokenTlsTransfers();

private:
    std::unique_ptr<TestCertificates> m_certificates;
};

void TestFtpsClient::initTestCase() {
    m_certificates = std::make_unique<TestCertificates>();
    QVERIFY2(m_certificates->error().isEmpty(), qPrintable(m_certificates->error()));
}

void TestFtpsClient::operationsRunInsideTls_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << QStringLiteral("127.0.0.1");
    QTest::newRow("host name") << QStringLiteral("localhost");
}

// With a certificate that the trusted authority signed for the host, every operation works
// inside TLS, and the login comes only after AUTH TLS; the data connections (upload, listings,
// download) are TLS too, or vsftpd would refuse them.
void TestFtpsClient::operationsRunInsideTls() {
    QFETCH(QString, host);
    VsftpdServer server(QString(), m_certificates->server(QStringLiteral("server")));
    if (!server.available())
        QSKIP("vsftpd needs root");
    const CertFile trust(m_certificates->authority());
    QTemporaryDir local;
    // Several TLS records and more than one socket buffer.
    const QByteArray bytes = Pattern(qint64{3} * 1024 * 1024 + 17);
    WriteFile(local.filePath(QStringLiteral("data.bin")), bytes);

    auto ftp = VsftpdClient(server, host);
    ftp->connect();
    QVERIFY(ftp->connected());
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->makeDir(QStringLiteral("css"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    ftp->put(local.filePath(QStringLiteral("data.bin")), QStringLiteral("data.bin"));
    QCOMPARE(server.readBlog(QStringLiteral("data.bin")), bytes);
    QCOMPARE(ftp->size(QStringLiteral("data.bin")), qint64(bytes.size()));
    QStringList names;
    ftp->list(names);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("css"), QStringLiteral("data.bin")}));
    QCOMPARE(ftp->listFiles(), QStringList{QStringLiteral("data.bin")});
    WriteFile(local.filePath(QStringLiteral("copy.bin")), "old content");
    ftp->get(QStringLiteral("data.bin"), local.filePath(QStringLiteral("copy.bin")));
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("copy.bin"))), bytes);
    ftp->rename(QStringLiteral("data.bin"), QStringLiteral("renamed.bin"));
    QCOMPARE(server.readBlog(QStringLiteral("renamed.bin")), bytes);
    ftp->remove(QStringLiteral("renamed.bin"));
    QVERIFY(!server.has(QStringLiteral("renamed.bin")));
    ftp->disconnect();
    QVERIFY(!ftp->connected());

    const QStringList all = server.commands();
    QCOMPARE(all.mid(0, 5),
             (QStringList{QStringLiteral("AUTH TLS"), QStringLiteral("USER anonymous"),
                          QStringLiteral("PASS <password>"), QStringLiteral("PBSZ 0"),
                          QStringLiteral("PROT P")}));
    QCOMPARE(server.commandsAfterLogin(),
             (QStringList{
                 QStringLiteral("PBSZ 0"), QStringLiteral("PROT P"), QStringLiteral("FEAT"),
                 QStringLiteral("TYPE A"), QStringLiteral("CWD /blog/"), QStringLiteral("MKD css"),
                 QStringLiteral("TYPE I"), QStringLiteral("STOR data.bin"),
                 QStringLiteral("SIZE data.bin"), QStringLiteral("TYPE A"), QStringLiteral("NLST"),
                 QStringLiteral("TYPE I"), QStringLiteral("LIST"), QStringLiteral("RETR data.bin"),
                 QStringLiteral("RNFR data.bin"), QStringLiteral("RNTO renamed.bin"),
                 QStringLiteral("DELE renamed.bin"), QStringLiteral("QUIT")}));
}

void TestFtpsClient::certificateDecisions_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("authorityTrusted");
    // The fingerprint the user trusts: none, the server's own ("own") or another certificate's.
    QTest::addColumn<QString>("trusted");
    // "connects", "changed" (UnsafeConnection) or why the certificate is unverified.
    QTest::addColumn<QString>("outcome");

    const QString address = QStringLiteral("127.0.0.1");
    const QString name = QStringLiteral("localhost");
    const QString server = QStringLiteral("server");
    const QString selfSigned = QStringLiteral("self-signed");
    const QString otherSelfSigned = QStringLiteral("other-self-signed");
    const QString connects = QStringLiteral("connects");
    const QString own = QStringLiteral("own");
    QTest::newRow("self-signed") << selfSigned << address << true << QString()
                                 << QStringLiteral("self-signed certificate");
    QTest::newRow("self-signed, trusted") << selfSigned << address << true << own << connects;
    QTest::newRow("self-signed, another one trusted before")
        << selfSigned << address << true << otherSelfSigned << QStringLiteral("changed");
    QTest::newRow("authority not trusted")
        << server << address << false << QString()
        << QStringLiteral("it is issued by an authority that this system does not trust");
    QTest::newRow("authority's, another certificate trusted before")
        << server << name << true << otherSelfSigned << connects;
    QTest::newRow("another host's, by address")
        << QStringLiteral("other-host") << address << true << QString()
        << QStringLiteral("the certificate is for another address");
    QTest::newRow("another host's, by name")
        << QStringLiteral("other-host") << name << true << QString()
        << QStringLiteral("the certificate is for another host name");
    QTest::newRow("expired") << QStringLiteral("expired") << name << true << QString()
                             << QStringLiteral("certificate has expired");
    QTest::newRow("expired, trusted")
        << QStringLiteral("expired") << address << true << own << connects;
}

// A certificate that the system does not vouch for ends the connection right after the
// handshake, before anything of the login is sent: with UnverifiedPeer that shows why and what
// the certificate is, or, when another certificate was trusted for the site, UnsafeConnection.
// A trusted fingerprint, as UnverifiedPeer gives it, lets the next connection through.
void TestFtpsClient::certificateDecisions() {
    QFETCH(QString, certificate);
    QFETCH(QString, host);
    QFETCH(bool, authorityTrusted);
    QFETCH(QString, trusted);
    QFETCH(QString, outcome);
    const QString pem = m_certificates->server(certificate);
    VsftpdServer server(QString(), pem);
    if (!server.available())
        QSKIP("vsftpd needs root");
    const CertFile trust(authorityTrusted ? m_certificates->authority() : QString());
    const QString expected = TestCertificates::Fingerprint(pem);
    QVERIFY(!expected.isEmpty());
    const QString trustedFingerprint =
        trusted == QLatin1String("own") ? expected
        : trusted.isEmpty()             ? QString()
                            : TestCertificates::Fingerprint(m_certificates->server(trusted));
    QTemporaryDir local;

    auto ftp = VsftpdClient(server, host, trustedFingerprint);
    if (outcome == QLatin1String("connects")) {
        ftp->connect();
        RoundTrip(*ftp, server, local.path());
        ftp->disconnect();
        return;
    }

    QString message;
    QString fingerprint;
    bool unverified = false;
    bool unsafe = false;
    try {
        ftp->connect();
    } catch (const UnverifiedPeer& error) {
        unverified = error.kind() == UnverifiedPeer::Kind::Certificate;
        message = error.message();
        fingerprint = error.fingerprint();
    } catch (const UnsafeConnection& error) {
        unsafe = true;
        message = error.message();
    }
    QVERIFY(!ftp->connected());
    // AUTH TLS is all the server heard.
    QCOMPARE(server.commands(), QStringList{QStringLiteral("AUTH TLS")});

    if (outcome == QLatin1String("changed")) {
        QVERIFY2(unsafe, qPrintable(message));
        QVERIFY2(message.startsWith(QStringLiteral("The certificate of 127.0.0.1 has changed")),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("Trusted: ") + trustedFingerprint));
        QVERIFY(message.contains(QStringLiteral("Shown now: ") + expected));
        return;
    }

    QVERIFY2(unverified, qPrintable(message));
    QCOMPARE(fingerprint, expected);
    // The certificate as the openssl command shows it.
    const auto name = [&pem](const QString& which) {
        return TestCertificates::Show(
            pem, {which, QStringLiteral("-nameopt"), QStringLiteral("RFC2253")});
    };
    const auto date = [&pem](const QString& which) {
        return TestCertificates::Show(
                   pem, {which, QStringLiteral("-dateopt"), QStringLiteral("iso_8601")})
            .replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
    };
    QCOMPARE(
        message.split(QLatin1Char('\n')),
        (QStringList{QStringLiteral("The certificate of %1 (port %2) could not be verified: %3.")
                         .arg(host)
                         .arg(server.port())
                         .arg(outcome),
                     QStringLiteral("Subject: ") + name(QStringLiteral("-subject")),
                     QStringLiteral("Issuer: ") + name(QStringLiteral("-issuer")),
                     QStringLiteral("Valid from %1 to %2")
                         .arg(date(QStringLiteral("-startdate")), date(QStringLiteral("-enddate"))),
                     QStringLiteral("SHA-256: ") + expected}));

    // The user trusts what was shown: the same client connects with it.
    SiteAccount account;
    account.protocol = SiteProtocol::Ftps;
    account.host = host;
    account.port = server.port();
    account.user = VsftpdServer::kUser;
    account.password = VsftpdServer::kPassword;
    account.trustedCertificate = fingerprint;
    ftp->setAccount(account);
    ftp->connect();
    RoundTrip(*ftp, server, local.path());
    ftp->disconnect();
}

void TestFtpsClient::serversWithoutTlsGetNoLogin_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("vsftpd without TLS") << QStringLiteral("vsftpd");
    QTest::newRow("pyftpdlib without TLS") << QStringLiteral("pyftpdlib");
}

// A server that does not agree to AUTH TLS is left at once: no plain FTP instead, no user name
// and no password in the clear.
void TestFtpsClient::serversWithoutTlsGetNoLogin() {
    QFETCH(QString, server);
    std::unique_ptr<VsftpdServer> vsftpd;
    std::unique_ptr<PyFtpServer> pyftpdlib;
    std::unique_ptr<FtpClient> ftp;
    if (server == QLatin1String("vsftpd")) {
        vsftpd = std::make_unique<VsftpdServer>();
        if (!vsftpd->available())
            QSKIP("vsftpd needs root");
        ftp = VsftpdClient(*vsftpd);
    } else {
        pyftpdlib = std::make_unique<PyFtpServer>();
        ftp = TlsClient(pyftpdlib->port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    }
    QString message;
    try {
        ftp->connect();
    } catch (const UnsafeConnection& error) {
        message = error.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("The server does not offer TLS")),
             qPrintable(message));
    QVERIFY(!ftp->connected());
    QTest::qWait(200); // the server's log of a command that might still follow
    const QStringList commands = vsftpd ? vsftpd->commands() : pyftpdlib->commands();
    QCOMPARE(commands, QStringList{QStringLiteral("AUTH TLS")});
}

void TestFtpsClient::implicitTls_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QString>("host");
    // The certificate trusted before: none or another one.
    QTest::addColumn<QString>("trusted");
    // "connects", "unverified" (then trusted and connecting) or "changed".
    QTest::addColumn<QString>("outcome");
    QTest::newRow("authority's, by name")
        << QStringLiteral("server") << false << QStringLiteral("localhost") << QString()
        << QStringLiteral("connects");
    QTest::newRow("authority's, over IPv6")
        << QStringLiteral("server") << true << QStringLiteral("::1") << QString()
        << QStringLiteral("connects");
    QTest::newRow("self-signed") << QStringLiteral("self-signed") << false
                                 << QStringLiteral("127.0.0.1") << QString()
                                 << QStringLiteral("unverified");
    QTest::newRow("self-signed, another one trusted before")
        << QStringLiteral("self-signed") << false << QStringLiteral("127.0.0.1")
        << QStringLiteral("other-self-signed") << QStringLiteral("changed");
}

// Implicit TLS: the handshake and the certificate's check come first, before the greeting, with
// the rules of explicit TLS; the login follows inside TLS without AUTH TLS, and every data
// connection is TLS too. A certificate that is not accepted leaves the server with nothing heard.
void TestFtpsClient::implicitTls() {
    QFETCH(QString, certificate);
    QFETCH(bool, ipv6);
    QFETCH(QString, host);
    QFETCH(QString, trusted);
    QFETCH(QString, outcome);
    const QString pem = m_certificates->server(certificate);
    VsftpdServer server(QString(), pem, QString(), VsftpdServer::Options{ipv6, true});
    if (!server.available())
        QSKIP("vsftpd needs root");
    const CertFile trust(m_certificates->authority());
    QTemporaryDir local;

    SiteAccount account;
    account.protocol = SiteProtocol::FtpsImplicit;
    account.host = host;
    account.user = VsftpdServer::kUser;
    account.password = VsftpdServer::kPassword;
    if (!trusted.isEmpty())
        account.trustedCertificate = TestCertificates::Fingerprint(m_certificates->server(trusted));
    FtpClient ftp;
    ftp.setAccount(account);
    QCOMPARE(ftp.port(), FtpClient::ImplicitTlsPort);
    account.port = server.port();
    ftp.setAccount(account);
    ftp.setReadTimeout(10000);
    ftp.setConnectTimeout(5000);

    if (outcome != QLatin1String("connects")) {
        QString fingerprint;
        bool unverified = false;
        bool unsafe = false;
        try {
            ftp.connect();
        } catch (const UnverifiedPeer& error) {
            unverified = true;
            fingerprint = error.fingerprint();
        } catch (const UnsafeConnection&) {
            unsafe = true;
        }
        QVERIFY(!ftp.connected());
        QTest::qWait(200); // the server's log of a command that might still follow
        QCOMPARE(server.commands(), QStringList());
        if (outcome == QLatin1String("changed")) {
            QVERIFY(unsafe);
            return;
        }
        QVERIFY(unverified);
        QCOMPARE(fingerprint, TestCertificates::Fingerprint(pem));
        account.trustedCertificate = fingerprint;
        ftp.setAccount(account);
    }
    ftp.connect();
    RoundTrip(ftp, server, local.path());
    ftp.disconnect();
    QCOMPARE(server.commands().mid(0, 4),
             (QStringList{QStringLiteral("USER anonymous"), QStringLiteral("PASS <password>"),
                          QStringLiteral("PBSZ 0"), QStringLiteral("PROT P")}));
}

// vsftpd refuses a data connection that does not resume the control connection's TLS session
// (require_ssl_reuse): curl without its session cache is turned away where the client's
// transfers pass, over several data connections in a row.
void TestFtpsClient::dataConnectionsResumeTheSession() {
    VsftpdServer server(QString(), m_certificates->server(QStringLiteral("server")));
    if (!server.available())
        QSKIP("vsftpd needs root");
    const CertFile trust(m_certificates->authority());
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("curl.bin")), Pattern(1000));

    // The server's refusal is real: a TLS data connection of a new session fails.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--ssl-reqd"),
                QStringLiteral("--no-sessionid"), QStringLiteral("--cacert"),
                m_certificates->authority(), QStringLiteral("-T"),
                local.filePath(QStringLiteral("curl.bin")),
                QStringLiteral("ftp://%1:%2@127.0.0.1:%3/blog/curl.bin")
                    .arg(VsftpdServer::kUser, QStringLiteral("guest"))
                    .arg(server.port())});
    QVERIFY(curl.waitForFinished(60000));
    QVERIFY2(curl.exitCode() != 0, "vsftpd took a data connection that did not resume");
    QVERIFY(curl.readAllStandardError().contains("522"));
    // vsftpd makes the file before the data connection fails: empty.
    QCOMPARE(server.readBlog(QStringLiteral("curl.bin")), QByteArray());
    QFile::remove(server.blog(QStringLiteral("curl.bin")));

    auto ftp = VsftpdClient(server);
    ftp->connect();
    for (int round = 0; round < 3; ++round)
        RoundTrip(*ftp, server, local.path());
    ftp->disconnect();
}

void TestFtpsClient::dataConnectionsThatDoNotResume_data() {
    QTest::addColumn<QString>("dataCertificate");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the certificate checked at login") << QStringLiteral("server") << true;
    QTest::newRow("another certificate") << QStringLiteral("self-signed") << false;
}

// A server whose data connections start new TLS sessions must show the certificate that was
// checked at login on them; a data connection with another one ends the connection before a
// byte of the file goes out.
void TestFtpsClient::dataConnectionsThatDoNotResume() {
    QFETCH(QString, dataCertificate);
    QFETCH(bool, accepted);
    const CertFile trust(m_certificates->authority());
    if (!PyFtpdlibHasTls())
        QSKIP("pyftpdlib needs python3-openssl for TLS");
    PyFtpServer server({QStringLiteral("--tls-cert"),
                        m_certificates->server(QStringLiteral("server")),
                        QStringLiteral("--data-cert"), m_certificates->server(dataCertificate)});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    const QByteArray bytes = Pattern(100000);
    WriteFile(local.filePath(QStringLiteral("up.bin")), bytes);

    auto ftp = TlsClient(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    QString message;
    try {
        ftp->put(local.filePath(QStringLiteral("up.bin")), QStringLiteral("up.bin"));
    } catch (const SiteError& error) {
        message = error.message();
    }
    if (accepted) {
        QCOMPARE(message, QString());
        QCOMPARE(server.readBlog(QStringLiteral("up.bin")), bytes);
        QVERIFY(ftp->connected());
        ftp->disconnect();
        return;
    }
    QCOMPARE(message, QStringLiteral("Could not send up.bin: The data connection to 127.0.0.1 "
                                     "showed another certificate than the control connection; "
                                     "the connection was closed."));
    QVERIFY(!ftp->connected());
    QTest::qWait(200); // anything that still reaches the server
    QVERIFY(server.readBlog(QStringLiteral("up.bin")).isEmpty());
}

// requestAbort() from another thread ends a TLS upload that the server takes slowly within about
// a second; the connection stays in step for the next upload.
void TestFtpsClient::requestAbortStopsATlsUpload() {
    VsftpdServer server(QString(), m_certificates->server(QStringLiteral("server")),
                        QStringLiteral("anon_max_rate=2000000"));
    if (!server.available())
        QSKIP("vsftpd needs root");
    const CertFile trust(m_certificates->authority());
    QTemporaryDir local;
    const qint64 size = qint64{64} * 1024 * 1024;
    // Bytes on their way before the request to stop.
    const qint64 before = qint64{2} * 1024 * 1024;
    WriteFile(local.filePath(QStringLiteral("big.bin")), Pattern(size));

    auto ftp = VsftpdClient(server);
    std::atomic<qint64> moved = 0;
    ftp->setWorkEvents({{}, [&](qint64 done) { moved = done; }, {}});
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);

    std::atomic<qint64> requestedAt = -1;
    QElapsedTimer clock;
    clock.start();
    std::thread canceller([&] {
        while (moved < before && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        requestedAt = clock.elapsed();
        ftp->requestAbort();
    });
    bool aborted = false;
    try {
        ftp->put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
    } catch (const SiteAborted&) {
        aborted = true;
    }
    const qint64 endedAt = clock.elapsed();
    canceller.join();
    QVERIFY(aborted);
    QVERIFY(moved >= before);
    QVERIFY(moved < size);
    QVERIFY2(
        endedAt - requestedAt < 1500,
        qPrintable(
            QStringLiteral("the upload ended %1 ms after the request").arg(endedAt - requestedAt)));
    QVERIFY(QFileInfo(server.blog(QStringLiteral("big.bin"))).size() < size);

    ftp->clearAbortRequest();
    ftp->setWorkEvents({});
    QVERIFY(ftp->connected());
    const QByteArray small = Pattern(5000);
    WriteFile(local.filePath(QStringLiteral("small.bin")), small);
    ftp->put(local.filePath(QStringLiteral("small.bin")), QStringLiteral("small.bin"));
    QCOMPARE(ftp->size(QStringLiteral("small.bin")), qint64(small.size()));
    ftp->disconnect();
    QCOMPARE(server.readBlog(QStringLiteral("small.bin")), small);
}

void TestFtpsClient::brokenTlsTransfers_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("connectedAfter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("connections dropped during STOR")
        << QStringList{"--drop-on-stor", "big.bin"} << true << 0 << false
        << QStringLiteral("Could not send big.bin: Connection");
    QTest::newRow("server stops reading a STOR")
        << QStringList{"--stall-stor", "big.bin"} << true << 0 << false
        << QStringLiteral("Could not send big.bin: Nothing moved for 1 s while sending big.bin "
                          "to 127.0.0.1.");
    // The handshake on the data connection starts with the command: a server that refuses the
    // command never takes it up, and its reply ends the transfer at once.
    QTest::newRow("STOR refused") << QStringList{"--refuse", "STOR"} << true << 550 << true
                                  << QStringLiteral("Could not send big.bin: 550 ");
    QTest::newRow("download cut off halfway")
        << QStringList{"--break-retr", "big.bin"} << false << 426 << true
        << QStringLiteral("Could not download big.bin: 426 ");
}

// A TLS transfer that the server breaks ends with an error: a dropped connection or a stall
// with code 0 and the connection closed, a download cut short with the server's reply, and the
// local file as it was.
void TestFtpsClient::brokenTlsTransfers() {
    QFETCH(QStringList, faults);
    QFETCH(bool, upload);
    QFETCH(int, code);
    QFETCH(bool, connectedAfter);
    QFETCH(QString, expected);
    const CertFile trust(m_certificates->authority());
    if (!PyFtpdlibHasTls())
        QSKIP("pyftpdlib needs python3-openssl for TLS");
    PyFtpServer server(QStringList{QStringLiteral("--tls-cert"),
                                   m_certificates->server(QStringLiteral("server"))} +
                       faults);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const qint64 remoteSize = qint64{4} * 1024 * 1024;
    server.put(QStringLiteral("big.bin"), Pattern(remoteSize));
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("big.bin")), Pattern(qint64{48} * 1024 * 1024));
    WriteFile(local.filePath(QStringLiteral("keep.bin")), "local copy");

    auto ftp = TlsClient(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->setStallTimeout(1000);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    QElapsedTimer timer;
    timer.start();
    QString message;
    int thrownCode = -1;
    try {
        if (upload)
            ftp->put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
        else
            ftp->get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("keep.bin")));
    } catch (const SiteError& error) {
        message = error.message();
        thrownCode = error.code();
    }
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QCOMPARE(thrownCode, code);
    QVERIFY(!message.contains(PyFtpServer::kPassword));
    QCOMPARE(ftp->connected(), connectedAfter);
    QVERIFY2(timer.elapsed() < 10000, "the broken transfer was waited for far too long");
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("keep.bin"))), QByteArray("local copy"));
    QCOMPARE(QDir(local.path()).entryList(QDir::Files).size(), 2);
    if (connectedAfter) {
        QCOMPARE(ftp->size(QStringLiteral("big.bin")), remoteSize);
        ftp->disconnect();
    }
}

QTEST_GUILESS_MAIN(TestFtpsClient)
#include "tst_ftpsclient.moc"
