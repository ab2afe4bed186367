// One new post on a blog whose pictures are all on the server already, published with Upload
// Complete and with UPLOAD POST to vsftpd on loopback, on a blog of 1,000 and of 10,000 pictures
// of 20 KiB (dated over the past two years, as a blog gathers them). What a command costs beyond a
// constant grows with the pictures of the blog (the listing, the record, the pictures that Upload
// Complete looks at); divided by the pictures, it stays the same when nothing per file grows with
// the blog. Prints the cost per picture of each size, and "ratio: X" lines (10,000 / 1,000; the
// bar is 1.2) for the program's own CPU time per picture, which leaves out the server, and for
// the wall time per picture. Also prints the peak memory of each command (the bar is 60 MB).
// vsftpd rather than pyftpdlib: its listing of 10,000 files costs little, so that the wall time
// shows the program as well.
//
// Each size runs in a child process of its own (this program with "--pictures N [ROUNDS]", which
// also runs one size alone, for a profiler), so that one size's memory never counts for the
// other. The child sets the blog up, publishes it once in full and then runs the rounds. Before
// each measured command it hands the heap that malloc kept back to the system (malloc_trim),
// resets its peak resident set (writing "5" to /proc/self/clear_refs) and reads VmHWM from
// /proc/self/status afterwards: the peak is what the process holds (the libraries, the blog's
// state) and what the command adds, and nothing of the set-up. CPU time is getrusage(RUSAGE_SELF)
// around the command: every thread of the program, and nothing of vsftpd, which runs in processes
// of its own.

#include "BlogBench.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "VsftpdServer.h"
#include "blog/BlogFolder.h"
#include "core/PostDraft.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr int kPictureBytes = 20 * 1024;
constexpr int kRounds = 5;
const QList<int> kSizes = {1000, 10000};

// A figure of /proc/self/status in KiB ("VmHWM": the peak resident set since the last reset,
// "VmRSS": the resident set now); -1 when it cannot be read.
long StatusKib(const QString& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Sets the peak resident set back to what the process holds now.
bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double wall = 0;
    double cpu = 0;
    long peakKib = 0;
    // What the process held when the command began.
    long startKib = 0;
};

Cost Measure(const std::function<void()>& command) {
    // The heap that the set-up and the rounds before freed goes back to the system first, so that
    // the peak counts what the process holds and what the command adds, not what malloc kept.
    malloc_trim(0);
    if (!ResetPeak())
        qFatal("cannot reset the peak memory through /proc/self/clear_refs");
    Cost cost;
    cost.startKib = StatusKib(QStringLiteral("VmRSS"));
    const double cpu = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    command();
    cost.wall = timer.nsecsElapsed() / 1e9;
    cost.cpu = CpuSeconds() - cpu;
    cost.peakKib = StatusKib(QStringLiteral("VmHWM"));
    return cost;
}

// The child: sets up a blog of pictures pictures on a vsftpd of its own, publishes it, then
// measures each command rounds times. Prints one line per measured command: "<command> <wall>
// <cpu> <peak KiB> <KiB at the start>".
int RunCase(int pictures, int rounds) {
    VsftpdServer server;
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    // Pictures of the past years, a few hours apart, as a blog gathers them: their times are old
    // enough for the record to go by size and time, as it does for a real blog.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-2 * 365);
    for (int i = 0; i < pictures; ++i) {
        const QString name = QStringLiteral("pic%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        blog.write(name, PictureBytes(i, kPictureBytes));
        SetWriteTime(blog.path(name), first.addSecs(qint64(i) * 3600));
    }

    const auto configure = [&](SiteShell& shell) {
        server.configure(blog.state, shell.client);
        blog.state.config.connections = Configuration::DefaultConnections;
    };
    int posts = 0;
    const auto uploadPost = [&] {
        ++posts;
        blog.state.pictureName = QStringLiteral("post%1").arg(posts);
        blog.write(blog.state.pictureName + QStringLiteral(".jpg"),
                   PictureBytes(100000 + posts, kPictureBytes));
        SiteShell shell;
        configure(shell);
        PostDraft draft;
        draft.date = QDate(2026, 12, 1).addDays(posts);
        draft.headline = QStringLiteral("Post %1").arg(posts);
        draft.article = QStringLiteral("A post of the benchmark");
        draft.alignment = Alignment::Left;
        draft.hasPicture = true;
        if (!Publish::uploadPost(blog.state, shell, shell.session, draft))
            qFatal("UPLOAD POST failed: %s", qPrintable(shell.messages.join(QLatin1Char('\n'))));
    };
    const auto uploadComplete = [&] {
        SiteShell shell;
        configure(shell);
        // The clean-up is declined.
        shell.answers = {false};
        Publish::uploadComplete(blog.state, shell, shell.session);
    };

    // The blog as it stands: a first post, and every file on the server.
    uploadPost();
    uploadComplete();
    if (!server.has(QStringLiteral("pic%1.jpg").arg(pictures - 1, 5, 10, QLatin1Char('0'))))
        qFatal("the first Upload Complete did not send the pictures");

    for (int round = 0; round < rounds; ++round) {
        // A post made locally, then published with Upload Complete: its picture and the ten
        // post files moved on by one.
        BlogBench::WriteNewPost(blog, round, kPictureBytes);
        const Cost complete = Measure(uploadComplete);
        if (server.readBlog(QStringLiteral("new%1.jpg").arg(round)) !=
            blog.read(QStringLiteral("new%1.jpg").arg(round)))
            qFatal("Upload Complete did not send the new picture");
        std::printf("complete %.6f %.6f %ld %ld\n", complete.wall, complete.cpu, complete.peakKib,
                    complete.startKib);

        const Cost post = Measure(uploadPost);
        if (server.readBlog(QStringLiteral("file0.htm")) != blog.read(QStringLiteral("file0.htm")))
            qFatal("UPLOAD POST did not send the post");
        std::printf("post %.6f %.6f %ld %ld\n", post.wall, post.cpu, post.peakKib, post.startKib);
        std::fflush(stdout);
    }
    return 0;
}

struct Figures {
    QList<double> wall, cpu;
    long peakKib = 0;
    long startKib = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // A case alone (for a profiler): "--pictures N [ROUNDS]".
    if (arguments.size() >= 3 && arguments[1] == QStringLiteral("--pictures"))
        return RunCase(arguments[2].toInt(), arguments.size() > 3 ? arguments[3].toInt() : kRounds);

    // By command and size.
    QMap<QString, QMap<int, Figures>> figures;
    for (const int pictures : kSizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--pictures"), QString::number(pictures)});
        if (!child.waitForFinished(3600000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0) {
            std::fprintf(stderr, "the case of %d pictures failed\n", pictures);
            return 1;
        }
        for (const QString& line :
             QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() != 5)
                continue;
            Figures& f = figures[fields[0]][pictures];
            f.wall << fields[1].toDouble();
            f.cpu << fields[2].toDouble();
            f.peakKib = std::max(f.peakKib, fields[3].toLong());
            f.startKib = std::max(f.startKib, fields[4].toLong());
        }
    }

    const QMap<QString, QString> names = {
        {QStringLiteral("complete"), QStringLiteral("upload complete")},
        {QStringLiteral("post"), QStringLiteral("upload post")}};
    std::printf("blog: the default files, a style sheet and N pictures of %d KiB on vsftpd on "
                "loopback, all on the server; one new post per round, %d rounds, medians\n",
                kPictureBytes / 1024, kRounds);
    std::printf("peak memory: VmHWM of the command alone (reset through /proc/self/clear_refs)\n");
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        for (const int pictures : kSizes) {
            const Figures& f = it.value()[pictures];
            if (f.wall.isEmpty()) {
                std::fprintf(stderr, "no figures for %d pictures\n", pictures);
                return 1;
            }
            const double wall = BlogBench::Median(f.wall);
            const double cpu = BlogBench::Median(f.cpu);
            std::printf("%s, %5d pictures: wall %.3f s (%.1f us per picture), program cpu %.3f s "
                        "(%.1f us per picture), peak memory %.1f MB (%.1f MB at its start)\n",
                        qPrintable(names[it.key()]), pictures, wall, wall / pictures * 1e6, cpu,
                        cpu / pictures * 1e6, f.peakKib / 1024.0, f.startKib / 1024.0);
        }
    }
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const Figures& small = it.value()[kSizes[0]];
        const Figures& large = it.value()[kSizes[1]];
        const double scale = double(kSizes[1]) / kSizes[0];
        std::printf("ratio: %.3f (%s, program cpu per picture, %d / %d)\n",
                    BlogBench::Median(large.cpu) / BlogBench::Median(small.cpu) / scale,
                    qPrintable(names[it.key()]), kSizes[1], kSizes[0]);
        std::printf("ratio: %.3f (%s, wall time per picture, %d / %d)\n",
                    BlogBench::Median(large.wall) / BlogBench::Median(small.wall) / scale,
                    qPrintable(names[it.key()]), kSizes[1], kSizes[0]);
    }
    long peak = 0;
    for (const auto& bySize : figures)
        for (const Figures& f : bySize)
            peak = std::max(peak, f.peakKib);
    std::printf("peak memory: %.1f MB (bar: under 60 MB)\n", peak / 1024.0);
    return 0;
}
