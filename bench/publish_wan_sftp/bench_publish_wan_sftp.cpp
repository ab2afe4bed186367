// Publishing over SFTP at internet latency: a blog of 300 pictures of 150 KiB that the site
// already holds, and one new post (a new picture, the ten post files change). The paramiko test
// server sends every SFTP reply 25 ms after its request arrived, as a distant host does, while it
// goes on with the requests sent ahead. Upload Complete (which leaves out what the server holds
// unchanged) against lftp's "mirror -R --only-newer" over sftp:// with its default of one
// connection, each into a directory of its own that both filled before the rounds. Rounds
// alternate which goes first; the medians are compared. Prints "ratio: X" (ours / lftp) last;
// the bar is 0.5.

#include "BlogBench.h"
#include "SftpTestServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "publish/FullUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kPictures = 300;
constexpr int kPictureBytes = 150 * 1024;
constexpr int kRounds = 3;

// The ssh that lftp runs for sftp://: lftp's own "-a -x", no configuration of the machine or the
// user, and the test server's key taken without a question. lftp answers its password prompt.
const QString kLftpSsh = QStringLiteral("ssh -a -x -F /dev/null -o StrictHostKeyChecking=no "
                                        "-o UserKnownHostsFile=/dev/null");

bool Mirror(const SftpTestServer& server, const TempBlog& blog, const QString& directory) {
    QProcess mirror;
    mirror.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mirror.start(QStringLiteral("lftp"),
                 {QStringLiteral("-u"),
                  SftpTestServer::kUser + QStringLiteral(",") + SftpTestServer::kPassword,
                  QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                  QStringLiteral("set sftp:connect-program \"%1\"; "
                                 "mirror -R --only-newer \"%2\" /blog/%3; quit")
                      .arg(kLftpSsh, QDir(blog.state.blogDir).absolutePath(), directory),
                  QStringLiteral("sftp://127.0.0.1")});
    if (!mirror.waitForFinished(1200000) || mirror.exitCode() != 0) {
        std::fprintf(stderr, "lftp failed: %s\n", mirror.readAllStandardOutput().constData());
        return false;
    }
    return true;
}

bool UploadComplete(const SftpTestServer& server, TempBlog& blog, const QString& directory) {
    SiteShell shell;
    Configuration& config = blog.state.config;
    config.protocol = SiteProtocol::Sftp;
    config.host = QStringLiteral("127.0.0.1");
    config.port = server.port();
    config.user = SftpTestServer::kUser;
    config.password = SftpTestServer::kPassword;
    config.directory = QStringLiteral("blog/") + directory;
    shell.answers = {false}; // no clean-up
    Publish::uploadComplete(blog.state, shell, shell.session);
    if (!shell.messages.isEmpty()) {
        std::fprintf(stderr, "Upload Complete: %s\n",
                     qPrintable(shell.messages.join(QLatin1Char('\n'))));
        return false;
    }
    return true;
}

// Whether the server's directory holds each of names as the blog has it.
bool Holds(const SftpTestServer& server, const TempBlog& blog, const QString& directory,
           const QStringList& names) {
    for (const QString& name : names) {
        if (server.read(QStringLiteral("blog/%1/%2").arg(directory, name)) != blog.read(name)) {
            std::fprintf(stderr, "%s lacks %s as the blog has it\n", qPrintable(directory),
                         qPrintable(name));
            return false;
        }
    }
    return true;
}

QStringList PostFiles() {
    QStringList names;
    for (int n = 0; n <= 9; ++n)
        names << QStringLiteral("file%1.htm").arg(n);
    return names;
}

QStringList Pictures() {
    QStringList names;
    for (int i = 0; i < kPictures; ++i)
        names << QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    return names;
}

// The pictures that a round opened for writing: none, as the site holds them all unchanged
// (otherwise the round would measure a full upload, not one post).
QStringList PicturesWritten(const SftpTestServer& server) {
    static const QRegularExpression written(QStringLiteral("^OPEN \\S*/pic\\d+\\.jpg\\S* write$"));
    QStringList lines;
    for (const QString& line : server.operations())
        if (written.match(line).hasMatch())
            lines << line;
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both clients find the known hosts in a HOME of their own (lftp keeps its state there too)
    // and no SSH agent.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("SSH_AUTH_SOCK");
    SftpTestServer server({QStringLiteral("--reply-delay"), QStringLiteral("0.025")});
    SshTestKeys::WriteFile(home.filePath(QStringLiteral(".ssh/known_hosts")),
                           server.knownHostsLine());

    const QString ours = QStringLiteral("site");
    const QString reference = QStringLiteral("ref");
    QDir(server.root()).mkpath(QStringLiteral("blog/") + ours);
    QDir(server.root()).mkpath(QStringLiteral("blog/") + reference);
    TempBlog blog;
    BlogBench::MakeBlog(blog, kPictures, kPictureBytes);
    std::printf("filling both directories (not measured)...\n");
    std::fflush(stdout);
    if (!UploadComplete(server, blog, ours) || !Mirror(server, blog, reference))
        return 1;
    for (const QString& dir : {ours, reference})
        if (!Holds(server, blog, dir, Pictures() + PostFiles()))
            return 1;

    QList<double> oursTimes, lftpTimes;
    for (int round = 0; round < kRounds; ++round) {
        BlogBench::WriteNewPost(blog, round, kPictureBytes);
        server.clearLog();
        QElapsedTimer timer;
        const auto runOurs = [&] {
            timer.start();
            const bool done = UploadComplete(server, blog, ours);
            oursTimes << static_cast<double>(timer.nsecsElapsed()) / 1e9;
            return done;
        };
        const auto runLftp = [&] {
            timer.start();
            const bool done = Mirror(server, blog, reference);
            lftpTimes << static_cast<double>(timer.nsecsElapsed()) / 1e9;
            return done;
        };
        const bool done = round % 2 == 0 ? runOurs() && runLftp() : runLftp() && runOurs();
        if (!done)
            return 1;
        // Both hold the new post, and neither sent the pictures again.
        const QStringList post = PostFiles() << QStringLiteral("new%1.jpg").arg(round);
        for (const QString& dir : {ours, reference})
            if (!Holds(server, blog, dir, post))
                return 1;
        if (const QStringList again = PicturesWritten(server); !again.isEmpty()) {
            std::fprintf(stderr, "unchanged pictures sent again: %s\n",
                         qPrintable(again.join(QStringLiteral(", "))));
            return 1;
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
