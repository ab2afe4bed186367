// Upload throughput of SftpClient::put against OpenSSH's "sftp -b": one 200 MiB file to sshd on
// 127.0.0.1, same key, same server, both in the same run and alternating, so that the machine's
// load weighs on both alike. Each time includes connecting and logging in. Prints each round,
// the median throughputs, then "ratio: X" (our median throughput over sftp's) last.

#include "PutComparison.h"
#include "SshdServer.h"

#include "net/SftpClient.h"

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
    const QString base = MemoryFolder();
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

    Rounds rounds;
    const bool done = RunRounds(
        "sftp", "SftpClient::put",
        [&] {
            return Delivered(SftpPut(server, home.path(), batch),
                             server.path(QStringLiteral("sftp.bin")));
        },
        [&] { return Delivered(OurPut(server, source), server.path(QStringLiteral("ours.bin"))); },
        rounds);
    if (!done)
        return 1;
    PrintMedianRatio("sftp", "SftpClient::put", rounds);
    return 0;
}
