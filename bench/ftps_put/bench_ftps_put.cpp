// Upload throughput of FtpClient::put with TLS (explicit FTPS) against curl --ssl-reqd -T: one
// 200 MiB file to vsftpd with TLS on 127.0.0.1, which insists on TLS for the login and the data
// and on data connections that resume the control connection's session. Both clients run in the
// same run, alternating, so that the machine's load weighs on both alike. Prints each round,
// the median throughputs, then "ratio: X" (our median throughput over curl's) last.

#include "TestCertificates.h"
#include "VsftpdServer.h"

#include "publish/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = 200LL * 1024 * 1024;
constexpr double kMiB = 200.0;
constexpr int kRounds = 7;

bool MakeSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(qsizetype{4} * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    for (qint64 written = 0; written < kSize; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return file.flush();
}

double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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

    // Source and server files in memory where possible, so that the disk's own noise stays out
    // of a comparison of two clients.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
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

    std::vector<double> curlRates;
    std::vector<double> ourRates;
    for (int round = 1; round <= kRounds; ++round) {
        // Alternate which goes first, so that neither always follows the other's writes.
        double curl = -1;
        double ours = -1;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                curl = CurlPut(server, source);
                const qint64 arrived = QFileInfo(server.blog(QStringLiteral("curl.bin"))).size();
                QFile::remove(server.blog(QStringLiteral("curl.bin")));
                if (arrived != kSize)
                    curl = -1;
                continue;
            }
            try {
                ours = OurPut(server, source);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Put failed: %s\n", error.what());
            }
            const qint64 arrived = QFileInfo(server.blog(QStringLiteral("ours.bin"))).size();
            QFile::remove(server.blog(QStringLiteral("ours.bin")));
            if (arrived != kSize)
                ours = -1;
        }
        if (curl < 0 || ours < 0) {
            std::fprintf(stderr, "round %d: a client did not deliver the whole file\n", round);
            return 1;
        }
        curlRates.push_back(kMiB / curl);
        ourRates.push_back(kMiB / ours);
        std::printf("round %d: curl %.3f s (%.0f MiB/s), FtpClient::put %.3f s (%.0f MiB/s)\n",
                    round, curl, kMiB / curl, ours, kMiB / ours);
        std::fflush(stdout);
    }
    const double curlMedian = Median(curlRates);
    const double ourMedian = Median(ourRates);
    std::printf("median: curl %.0f MiB/s, FtpClient::put %.0f MiB/s\n", curlMedian, ourMedian);
    std::printf("ratio: %.2f\n", ourMedian / curlMedian);
    return 0;
}
