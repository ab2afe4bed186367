// Upload throughput of SftpClient::put against OpenSSH's "sftp -b": one 200 MiB file to sshd on
// 127.0.0.1, same key, same server, both in the same run and alternating, so that the machine's
// load weighs on both alike. Each time includes connecting and logging in. Prints each round,
// the median throughputs, then "ratio: X" (our median throughput over sftp's) last.

#include "SshdServer.h"

#include "publish/SftpClient.h"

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
constexpr int kRounds = 7;

bool MakeSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(qsizetype{4} * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 2463534242U;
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
    return values[values.size() / 2];
}

// OpenSSH's client with the same key and known hosts as ours, and no configuration of the
// machine's user.
double SftpPut(const SshdServer& server, const QString& home, const QString& batch) {
    QElapsedTimer timer;
    timer.start();
    QProcess sftp;
    sftp.start(QStringLiteral("sftp"),
               {QStringLiteral("-q"),
                QStringLiteral("-b"),
                batch,
                QStringLiteral("-F"),
                QStringLiteral("/dev/null"),
                QStringLiteral("-P"),
                QString::number(server.port()),
                QStringLiteral("-i"),
                server.clientKeyPath(),
                QStringLiteral("-o"),
                QStringLiteral("IdentitiesOnly=yes"),
                QStringLiteral("-o"),
                QStringLiteral("UserKnownHostsFile=") + home + QStringLiteral("/.ssh/known_hosts"),
                QStringLiteral("-o"),
                QStringLiteral("GlobalKnownHostsFile=/dev/null"),
                QStringLiteral("-o"),
                QStringLiteral("StrictHostKeyChecking=yes"),
                QStringLiteral("-o"),
                QStringLiteral("BatchMode=yes"),
                server.user() + QStringLiteral("@127.0.0.1")});
    if (!sftp.waitForFinished(600000) || sftp.exitCode() != 0) {
        std::fprintf(stderr, "sftp failed: %s\n", sftp.readAllStandardError().constData());
        return -1;
    }
    return Seconds(timer);
}

double OurPut(const SshdServer& server, const QString& source) {
    QElapsedTimer timer;
    timer.start();
    SftpClient client;
    SiteAccount account = server.account();
    account.acceptedHostKey.clear(); // known from the known hosts, as for sftp
    client.setAccount(account);
    client.setTransferType(RemoteSite::TransferType::Binary);
    client.connect();
    client.put(source, QStringLiteral("ours.bin"));
    client.disconnect();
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
    // Both clients find the key and the known hosts in a HOME of their own.
    QTemporaryDir home(base + QStringLiteral("/morvane-bench-home-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("SSH_AUTH_SOCK");
    SshdServer server(home.path(), base);
    if (!server.available()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.why()));
        return 2;
    }
    SshTestKeys::WriteFile(home.path() + QStringLiteral("/.ssh/known_hosts"),
                           server.knownHostsLine());

    QTemporaryDir dir(base + QStringLiteral("/morvane-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!MakeSource(source)) {
        std::fprintf(stderr, "cannot write the 200 MiB source file\n");
        return 2;
    }
    const QString batch = dir.filePath(QStringLiteral("put.batch"));
    SshTestKeys::WriteFile(batch, QStringLiteral("put \"%1\" sftp.bin\n").arg(source).toUtf8());

    std::vector<double> sftpRates;
    std::vector<double> ourRates;
    for (int round = 1; round <= kRounds; ++round) {
        // Alternate which goes first, so that neither always follows the other's writes.
        double sftp = -1;
        double ours = -1;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                sftp = SftpPut(server, home.path(), batch);
                if (QFileInfo(server.path(QStringLiteral("sftp.bin"))).size() != kSize)
                    sftp = -1;
                QFile::remove(server.path(QStringLiteral("sftp.bin")));
                continue;
            }
            try {
                ours = OurPut(server, source);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Put failed: %s\n", error.what());
            }
            if (QFileInfo(server.path(QStringLiteral("ours.bin"))).size() != kSize)
                ours = -1;
            QFile::remove(server.path(QStringLiteral("ours.bin")));
        }
        if (sftp < 0 || ours < 0)
            return 1;
        sftpRates.push_back(200 / sftp);
        ourRates.push_back(200 / ours);
        std::printf("round %d: sftp %.3f s (%.0f MiB/s), SftpClient::put %.3f s (%.0f MiB/s)\n",
                    round, sftp, 200 / sftp, ours, 200 / ours);
        std::fflush(stdout);
    }
    const double sftpMedian = Median(sftpRates);
    const double ourMedian = Median(ourRates);
    std::printf("median: sftp %.0f MiB/s, SftpClient::put %.0f MiB/s\n", sftpMedian, ourMedian);
    std::printf("ratio: %.2f\n", ourMedian / sftpMedian);
    return 0;
}
