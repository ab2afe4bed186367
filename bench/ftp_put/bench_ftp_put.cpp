// Upload throughput of FtpClient::put against curl -T: one 200 MiB file to vsftpd on 127.0.0.1,
// both in the same run and alternating, so that the machine's load weighs on both alike.
// Prints each run, then "ratio: X" (our best throughput over curl's best) last.

#include "PutComparison.h"
#include "VsftpdServer.h"

#include "net/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace PutComparison;

// Returns the elapsed seconds of one curl upload, or -1 if curl does not finish within ten minutes
// (600000 ms) or exits with an error. The clock starts before the process does, so launching curl,
// logging in and closing down all count.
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

// Times a whole session, from creating the client to disconnecting, because the curl figure also
// covers connection and login. The file goes into the same blog folder under another name, so
// neither client overwrites the other's upload.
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
    const QString base = MemoryFolder();
    VsftpdServer server(base);
    if (!server.available()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.why()));
        return 2;
    }
    // Sits under the same base folder as the server's files, and is deleted with the source file
    // when main returns.
    QTemporaryDir dir(base + QStringLiteral("/morvane-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!MakeSource(source)) {
        std::fprintf(stderr, "cannot write the 200 MiB source file\n");
        return 2;
    }

    Rounds rounds;
    const bool done = RunRounds(
        "curl", "FtpClient::put",
        [&] {
            // The path checked here must match the one in the URL that CurlPut builds.
            return Delivered(CurlPut(server, source), server.path(QStringLiteral("blog/curl.bin")));
        },
        [&] {
            return Delivered(OurPut(server, source), server.path(QStringLiteral("blog/ours.bin")));
        },
        rounds);
    // Exit code 1 means a failed round, 2 a failed set-up.
    if (!done)
        return 1;
    // The rounds hold seconds, so the smallest value is the best throughput.
    const double bestCurl = *std::min_element(rounds.theirs.begin(), rounds.theirs.end());
    const double bestOurs = *std::min_element(rounds.ours.begin(), rounds.ours.end());
    std::printf("best: curl %.0f MiB/s, FtpClient::put %.0f MiB/s\n", kMiB / bestCurl,
                kMiB / bestOurs);
    // Throughput is size over time and the size cancels out, so curl's time goes on top: 0.20 s
    // for curl and 0.25 s for ours give 0.80, and above 1 ours is faster.
    std::printf("ratio: %.2f\n", bestCurl / bestOurs);
    return 0;
}
