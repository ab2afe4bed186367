// Upload throughput of FtpClient::put against curl -T: one 200 MiB file to vsftpd on 127.0.0.1,
// both in the same run and alternating, so that the machine's load weighs on both alike.
// Prints each run, then "ratio: X" (our best throughput over curl's best) last.

#include "VsftpdServer.h"

#include "publish/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kSize = 200LL * 1024 * 1024;
constexpr int kRounds = 7;

bool MakeSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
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

double CurlPut(const VsftpdServer& server, const QString& source) {
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-T"), source,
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
    FtpClient ftp;
    ftp.setHost(QStringLiteral("127.0.0.1"));
    ftp.setPort(server.port());
    ftp.setUsername(VsftpdServer::kUser);
    ftp.setPassword(QStringLiteral("guest"));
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
    // Source and server files in memory where possible, so that the disk's own noise stays out
    // of a comparison of two clients.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    VsftpdServer server(base);
    if (!server.available()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.why()));
        return 2;
    }
    QTemporaryDir dir(base + QStringLiteral("/morvane-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!MakeSource(source)) {
        std::fprintf(stderr, "cannot write the 200 MiB source file\n");
        return 2;
    }

    double bestCurl = 1e9, bestOurs = 1e9;
    for (int round = 1; round <= kRounds; ++round) {
        // Alternate which goes first, so that neither always follows the other's writes.
        double curl = -1;
        double ours = -1;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                curl = CurlPut(server, source);
                QFile::remove(server.path(QStringLiteral("blog/curl.bin")));
                continue;
            }
            try {
                ours = OurPut(server, source);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Put failed: %s\n", error.what());
            }
        }
        const qint64 arrived = QFileInfo(server.path(QStringLiteral("blog/ours.bin"))).size();
        QFile::remove(server.path(QStringLiteral("blog/ours.bin")));
        if (curl < 0 || ours < 0 || arrived != kSize)
            return 1;
        bestCurl = std::min(bestCurl, curl);
        bestOurs = std::min(bestOurs, ours);
        std::printf("round %d: curl %.3f s (%.0f MiB/s), FtpClient::put %.3f s (%.0f MiB/s)\n",
                    round, curl, 200 / curl, ours, 200 / ours);
    }
    std::printf("best: curl %.0f MiB/s, FtpClient::put %.0f MiB/s\n", 200 / bestCurl,
                200 / bestOurs);
    std::printf("ratio: %.2f\n", bestCurl / bestOurs);
    return 0;
}
