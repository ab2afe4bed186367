// Upload Complete of a blog folder with the thirteen text files, one style sheet and 300 pictures
// of 150 KiB to vsftpd on loopback, with the clean-up declined, against lftp's "mirror -R" of the
// same files into an empty directory of the same server. Rounds alternate between the two; the
// medians are compared. Prints "ratio: X" (ours / lftp) last; the bar is 1.1.

#include "BlogBench.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "VsftpdServer.h"
#include "publish/FullUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPictures = 300;
constexpr int kPictureBytes = 150 * 1024;
constexpr int kRounds = 5;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    VsftpdServer server;
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    TempBlog blog;
    BlogBench::MakeBlog(blog, kPictures, kPictureBytes);

    QList<double> ours, lftp;
    for (int round = 0; round < kRounds; ++round) {
        // Each run sends into an empty directory of its own.
        const QString reference = QStringLiteral("ref%1").arg(round);
        const QString site = QStringLiteral("site%1").arg(round);
        server.put(reference + QStringLiteral("/.keep"), QByteArray());
        server.put(site + QStringLiteral("/.keep"), QByteArray());

        QElapsedTimer timer;
        QProcess mirror;
        mirror.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        timer.start();
        mirror.start(QStringLiteral("lftp"),
                     {QStringLiteral("-u"),
                      VsftpdServer::kUser + QStringLiteral(",") + VsftpdServer::kPassword,
                      QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                      QStringLiteral("set ftp:passive-mode on; mirror -R %1 /blog/%2; quit")
                          .arg(QDir(blog.state.blogDir).absolutePath(), reference),
                      QStringLiteral("127.0.0.1")});
        if (!mirror.waitForFinished(600000) || mirror.exitCode() != 0) {
            std::fprintf(stderr, "lftp failed: %s\n", mirror.readAllStandardOutput().constData());
            return 1;
        }
        lftp << timer.nsecsElapsed() / 1e9;

        SiteShell shell;
        server.configure(blog.state, shell.client);
        // As many connections as the program uses by default.
        blog.state.config.connections = Configuration::DefaultConnections;
        blog.state.config.directory = QStringLiteral("blog/") + site;
        shell.answers = {false};
        timer.restart();
        Publish::uploadComplete(blog.state, shell, shell.session);
        ours << timer.nsecsElapsed() / 1e9;

        // Both must have sent the whole folder.
        for (const QString& dir : {reference, site}) {
            const QString picture = server.blog(dir + QStringLiteral("/pic299.jpg"));
            const QString style = server.blog(dir + QStringLiteral("/css/morvane.css"));
            if (QFileInfo(picture).size() != QFileInfo(blog.path("pic299.jpg")).size() ||
                !QFileInfo::exists(style)) {
                std::fprintf(stderr, "%s is incomplete\n", qPrintable(dir));
                return 1;
            }
        }
        std::printf("round %d: upload complete %.3f s, lftp mirror -R %.3f s\n", round + 1,
                    ours.last(), lftp.last());
        std::fflush(stdout);
    }
    std::printf("files: 13 text, 1 style sheet, %d pictures of %d KiB\n", kPictures,
                kPictureBytes / 1024);
    std::printf("median: upload complete %.3f s, lftp mirror -R %.3f s\n", BlogBench::Median(ours),
                BlogBench::Median(lftp));
    std::printf("ratio: %.3f\n", BlogBench::Median(ours) / BlogBench::Median(lftp));
    return 0;
}
