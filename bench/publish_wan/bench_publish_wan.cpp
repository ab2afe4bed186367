// Publishing at internet latency: a blog of 300 pictures of 150 KiB that the site already holds,
// and one new post (a new picture, the ten post files change). pyftpdlib waits 25 ms before every
// reply. Upload Complete (which leaves out what the server holds unchanged) against lftp's
// "mirror -R --only-newer" with its default of one connection, each into a directory of its own
// that both filled before the rounds. Rounds alternate which goes first; the medians are
// compared. Prints "ratio: X" (ours / lftp) last; the bar is 0.5.

#include "BlogBench.h"
#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "publish/FullUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPictures = 300;
constexpr int kPictureBytes = 150 * 1024;
constexpr int kRounds = 3;

bool Mirror(const PyFtpServer& server, const TempBlog& blog, const QString& directory) {
    QProcess mirror;
    mirror.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mirror.start(QStringLiteral("lftp"),
                 {QStringLiteral("-u"),
                  PyFtpServer::kUser + QStringLiteral(",") + PyFtpServer::kPassword,
                  QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                  QStringLiteral("set ftp:passive-mode on; mirror -R --only-newer %1 /blog/%2; "
                                 "quit")
                      .arg(QDir(blog.state.blogDir).absolutePath(), directory),
                  QStringLiteral("127.0.0.1")});
    if (!mirror.waitForFinished(1200000) || mirror.exitCode() != 0) {
        std::fprintf(stderr, "lftp failed: %s\n", mirror.readAllStandardOutput().constData());
        return false;
    }
    return true;
}

void UploadComplete(const PyFtpServer& server, TempBlog& blog, const QString& directory) {
    SiteShell shell;
    server.configure(blog.state, shell.client);
    // As many connections as the program uses by default.
    blog.state.config.connections = Configuration::DefaultConnections;
    blog.state.config.directory = QStringLiteral("blog/") + directory;
    shell.answers = {false}; // no clean-up
    Publish::uploadComplete(blog.state, shell, shell.session);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PyFtpServer server({QStringLiteral("--reply-delay"), QStringLiteral("0.025")});
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QString ours = QStringLiteral("site");
    const QString reference = QStringLiteral("ref");
    server.mkdir(QStringLiteral("blog/") + ours);
    server.mkdir(QStringLiteral("blog/") + reference);
    TempBlog blog;
    BlogBench::MakeBlog(blog, kPictures, kPictureBytes);
    std::printf("filling both directories (not measured)...\n");
    std::fflush(stdout);
    UploadComplete(server, blog, ours);
    if (!Mirror(server, blog, reference))
        return 1;

    QList<double> oursTimes, lftpTimes;
    for (int round = 0; round < kRounds; ++round) {
        BlogBench::WriteNewPost(blog, round, kPictureBytes);
        QElapsedTimer timer;
        const auto runOurs = [&] {
            timer.start();
            UploadComplete(server, blog, ours);
            oursTimes << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        };
        const auto runLftp = [&] {
            timer.start();
            const bool done = Mirror(server, blog, reference);
            lftpTimes << static_cast<double>(timer.nsecsElapsed()) / 1e9;
            return done;
        };
        if (round % 2 == 0) {
            runOurs();
            if (!runLftp())
                return 1;
        } else {
            if (!runLftp())
                return 1;
            runOurs();
        }
        // Both must hold the new post.
        const QString picture = QStringLiteral("new%1.jpg").arg(round);
        for (const QString& dir : {ours, reference}) {
            if (server.readBlog(dir + QLatin1Char('/') + picture) != blog.read(picture) ||
                server.readBlog(dir + QStringLiteral("/file0.htm")) !=
                    blog.read(QStringLiteral("file0.htm"))) {
                std::fprintf(stderr, "%s lacks the new post\n", qPrintable(dir));
                return 1;
            }
        }
        std::printf("round %d: upload complete %.3f s, lftp mirror -R --only-newer %.3f s\n",
                    round + 1, oursTimes.last(), lftpTimes.last());
        std::fflush(stdout);
    }
    std::printf("median: upload complete %.3f s, lftp mirror -R --only-newer %.3f s\n",
                BlogBench::Median(oursTimes), BlogBench::Median(lftpTimes));
    std::printf("ratio: %.3f\n", BlogBench::Median(oursTimes) / BlogBench::Median(lftpTimes));
    return 0;
}
