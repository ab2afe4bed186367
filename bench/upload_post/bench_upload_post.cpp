// UPLOAD POST of one post (a picture of 120 KiB, the ten post files, the style sheet and the
// page) to pyftpdlib on loopback that waits 25 ms before every reply, as a distant server does,
// against lftp putting the same files with its own temporary names ("set xfer:use-temp-file
// yes", "mput"). Both replace files that the server already has, so both go through temporary
// names and renames. Rounds alternate between the two; the medians are compared. Prints
// "ratio: X" (ours / lftp) last; the bar is 1.0.

#include "BlogBench.h"
#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "blog/BlogFolder.h"
#include "publish/PostUpload.h"
#include "publish/Uploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 5;
const QString kPicture = QStringLiteral("Sep22-4615");

// The files that UPLOAD POST sends, relative to the blog folder.
QStringList PostFiles() {
    QStringList files = {kPicture + QStringLiteral(".jpg")};
    for (int n = 0; n <= 9; ++n)
        files << QStringLiteral("file%1.htm").arg(n);
    files << QStringLiteral("css/morvane.css") << QStringLiteral("index.htm");
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PyFtpServer server({QStringLiteral("--reply-delay"), QStringLiteral("0.025")});
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.pictureName = kPicture;
    blog.write(kPicture + QStringLiteral(".jpg"), PictureBytes(1, 120 * 1024));
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    // Both put into directories that already hold the files.
    for (const QString& dir : {QStringLiteral("ours"), QStringLiteral("lftp")})
        for (const QString& name : PostFiles())
            server.put(dir + QLatin1Char('/') + name, "old");

    // The files arrive where the post upload puts them, and nowhere else.
    const auto arrived = [&](const QString& dir) {
        for (const QString& name : PostFiles()) {
            if (server.readBlog(dir + QLatin1Char('/') + name) != blog.read(name)) {
                std::fprintf(stderr, "%s/%s did not arrive\n", qPrintable(dir), qPrintable(name));
                return false;
            }
        }
        return true;
    };
    const auto postUpload = [&](int round) {
        SiteShell shell;
        // The directory holds files that this blog folder did not publish: the first upload
        // publishes over them, as the user answers.
        shell.standingAnswers[Publish::Uploader::publishOverQuestion()] = true;
        server.configure(blog.state, shell.client);
        // As many connections as the program uses by default.
        blog.state.config.connections = Configuration::DefaultConnections;
        blog.state.config.directory = QStringLiteral("blog/ours");
        PostDraft draft;
        draft.date = QDate(2014, 9, 22);
        draft.headline = QStringLiteral("Round %1").arg(round);
        draft.article = QStringLiteral("A post");
        draft.alignment = Alignment::Left;
        draft.hasPicture = true;
        QElapsedTimer timer;
        timer.start();
        Publish::uploadPost(blog.state, shell, shell.session, draft);
        return timer.nsecsElapsed() / 1e9;
    };
    // A first post makes the page and the post files of the blog folder.
    postUpload(0);

    QList<double> ours, lftp;
    for (int round = 0; round < kRounds; ++round) {
        QStringList commands = {QStringLiteral("set ftp:passive-mode on"),
                                QStringLiteral("set xfer:use-temp-file yes"),
                                QStringLiteral("cd /blog/lftp")};
        QStringList top, css;
        for (const QString& name : PostFiles())
            (name.startsWith(QStringLiteral("css/")) ? css : top) << blog.path(name);
        commands << QStringLiteral("mput ") + top.join(QLatin1Char(' ')) << QStringLiteral("cd css")
                 << QStringLiteral("mput ") + css.join(QLatin1Char(' ')) << QStringLiteral("quit");
        QElapsedTimer timer;
        QProcess put;
        put.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        timer.start();
        put.start(QStringLiteral("lftp"),
                  {QStringLiteral("-u"),
                   PyFtpServer::kUser + QStringLiteral(",") + PyFtpServer::kPassword,
                   QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                   commands.join(QStringLiteral("; ")), QStringLiteral("127.0.0.1")});
        if (!put.waitForFinished(600000) || put.exitCode() != 0) {
            std::fprintf(stderr, "lftp failed: %s\n", put.readAllStandardOutput().constData());
            return 1;
        }
        lftp << timer.nsecsElapsed() / 1e9;
        if (!arrived(QStringLiteral("lftp")))
            return 1;

        ours << postUpload(round + 1);
        if (!arrived(QStringLiteral("ours")))
            return 1;
        std::printf("round %d: upload post %.3f s, lftp mput %.3f s\n", round + 1, ours.last(),
                    lftp.last());
        std::fflush(stdout);
    }
    std::printf("files: the picture of 120 KiB, ten post files, the style sheet, the page; "
                "25 ms before every reply\n");
    std::printf("median: upload post %.3f s, lftp mput %.3f s\n", BlogBench::Median(ours),
                BlogBench::Median(lftp));
    std::printf("ratio: %.3f\n", BlogBench::Median(ours) / BlogBench::Median(lftp));
    return 0;
}
