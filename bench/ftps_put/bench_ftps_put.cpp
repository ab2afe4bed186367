// Upload throughput of FtpClient::put with TLS (explicit FTPS) against curl --ssl-reqd -T: one
// 200 MiB file to vsftpd with TLS on 127.0.0.1, which insists on TLS for the login and the data
// and on data connections that resume the control connection's session. Both clients run in the
// same run, alternating, so that the machine's load weighs on both alike. Prints each round,
// the median throughputs, then "ratio: X" (our median throughput over curl's) last.

#include "PutComparison.h"
#include "TestCertificates.h"
#include "VsftpdServer.h"

#include "net/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace PutComparison;

double CurlPut(const VsftpdServer& server, const QString& source) {
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--ssl-reqd"),
                                        QStringLiteral("-k"), QStringLiteral("-T"), source,
                                        QStringLiteral("ftp://%1:%2@127.0.0.1:%3/blog/curl.bin")
                                            .arg(VsftpdServer::kUser, QStringLiteral("guest"))
                                            .arg(server.port())});
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return Seconds(timer);
}

double OurPut(const VsftpdServer& server, const QString& source) {
    QElapsedTimer timer;
    timer.start();
    SiteAccount account;
    account.protocol = SiteProtocol::Ftps;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.user = VsftpdServer::kUser;
    account.password = QStringLiteral("guest");
    FtpClient ftp;
    ftp.setAccount(account);
    ftp.setTransferType(FtpClient::TransferType::Binary);
    ftp.connect();
    ftp.changeDir(QStringLiteral("/blog/"));
    ftp.put(source, QStringLiteral("ours.bin"));
    ftp.disconnect();
    return Seconds(timer);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const TestCertificates certificates;
    if (!certificates.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(certificates.error()));
        return 2;
    }
    // Our client trusts the test authority that signed the server's certificate; curl is told
    // not to check (-k). Both do the same TLS work either way.
    qputenv("SSL_CERT_FILE", QFile::encodeName(certificates.authority()));

    const QString base = MemoryFolder();
    const VsftpdServer server(base, certificates.server(QStringLiteral("server")));
    if (!server.available()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.why()));
        return 2;
    }
    const QTemporaryDir dir(base + QStringLiteral("/morvane-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!MakeSource(source)) {
        std::fprintf(stderr, "cannot write the 200 MiB source file\n");
        return 2;
    }

    Rounds rounds;
    const bool done = RunRounds(
        "curl", "FtpClient::put",
        [&] { return Delivered(CurlPut(server, source), server.blog(QStringLiteral("curl.bin"))); },
        [&] { return Delivered(OurPut(server, source), server.blog(QStringLiteral("ours.bin"))); },
        rounds);
    if (!done)
        return 1;
    PrintMedianRatio("curl", "FtpClient::put", rounds);
    return 0;
}
