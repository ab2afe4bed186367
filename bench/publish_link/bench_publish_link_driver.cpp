// The program's side of the real-link benchmark (see README.md): runs Upload Complete and
// UPLOAD POST of a 300-picture blog against the servers in the other network namespace, as
// publish_link.py tells it, one command a line on stdin, one answer a line on stdout.
//
// It keeps two blog folders that hold the same files: "ours", which the program publishes (its
// publish record and post index live there), and "peers", which the reference tools mirror. A
// new post is written into both with the program's own steps (the post rotation, the new post
// file, the page rebuilt), so that the tools can send the new post before or after the program.
//
// Commands (fields separated by tabs, "-" for an empty field):
//   blog                                  makes both folders; answers "ok <ours> <peers>"
//   account <ftp|ftps|sftp> <host> <port> <user> <password> <key file> <certificate sha-256>
//   new-files <round>                     a new picture, ten changed post files, the page
//                                         built anew, in both
//   stage-post <round>                    the post picture in both, the post itself in "peers"
//   complete <directory>                  Upload Complete of "ours" into the blog directory
//   post <directory> <round>              UPLOAD POST of the staged post from "ours"
//   quit
// Timed commands answer "ok <seconds>"; every failure answers "error <text>".

#include "BlogBench.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "core/CommandError.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

constexpr int kPictures = 300;
constexpr int kPictureBytes = 150 * 1024;

// The post picture of UPLOAD POST round n, named as the program names the pictures it saves.
QString PostPicture(int round) {
    return QStringLiteral("Sep22-%1").arg(5000 + round);
}

PostDraft Draft(int round) {
    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = QStringLiteral("Round %1").arg(round);
    draft.article = QStringLiteral("A post of round %1 over a real link.").arg(round);
    draft.alignment = Alignment::Left;
    draft.hasPicture = true;
    return draft;
}

void Answer(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Driver {
public:
    // Handles one command line; false after "quit".
    bool handle(const QStringList& fields) {
        const QString& command = fields.value(0);
        if (command == QLatin1String("quit"))
            return false;
        if (command == QLatin1String("blog")) {
            for (TempBlog* blog : {&m_ours, &m_peers}) {
                BlogBench::MakeBlog(*blog, kPictures, kPictureBytes);
                buildPage(*blog);
            }
            Answer(QStringLiteral("ok %1 %2").arg(m_ours.state.blogDir, m_peers.state.blogDir));
        } else if (command == QLatin1String("account") && fields.size() == 8) {
            Configuration& config = m_ours.state.config;
            const QString& protocol = fields[1];
            config.protocol = protocol == QLatin1String("sftp")   ? SiteProtocol::Sftp
                              : protocol == QLatin1String("ftps") ? SiteProtocol::Ftps
                                                                  : SiteProtocol::Ftp;
            config.host = fields[2];
            config.port = fields[3].toInt();
            config.user = Field(fields[4]);
            config.password = Field(fields[5]);
            config.keyFile = Field(fields[6]);
            config.tlsFingerprint = Field(fields[7]);
            // As many connections as the program uses by default.
            config.connections = Configuration::DefaultConnections;
            Answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("new-files") && fields.size() == 2) {
            for (TempBlog* blog : {&m_ours, &m_peers}) {
                BlogBench::WriteNewPost(*blog, fields[1].toInt(), kPictureBytes);
                buildPage(*blog);
            }
            Answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("stage-post") && fields.size() == 2) {
            stagePost(fields[1].toInt());
        } else if (command == QLatin1String("complete") && fields.size() == 2) {
            run(fields[1], [this](SiteShell& shell) {
                shell.answers = {false}; // no clean-up
                Publish::uploadComplete(m_ours.state, shell, shell.session);
                return true;
            });
        } else if (command == QLatin1String("post") && fields.size() == 3) {
            const int round = fields[2].toInt();
            if (round != m_staged) {
                Answer(QStringLiteral("error round %1 is not the staged post").arg(round));
                return true;
            }
            m_ours.state.pictureName = PostPicture(round);
            run(fields[1], [this, round](SiteShell& shell) {
                return Publish::uploadPost(m_ours.state, shell, shell.session, Draft(round));
            });
        } else {
            Answer(QStringLiteral("error unknown command: ") + fields.join(QLatin1Char(' ')));
        }
        return true;
    }

private:
    static QString Field(const QString& field) {
        return field == QLatin1String("-") ? QString() : field;
    }

    // The page as the program builds it from the post files, which is the one it sends: the
    // tools then send the same page.
    static void buildPage(const TempBlog& blog) {
        RecorderShell shell;
        PageMerge::mergeHtml(blog.state, shell, false);
    }

    // The post picture goes into both folders; the post into "peers" with the local steps that
    // UPLOAD POST takes before it connects (rotation, new post file, page), so that its files
    // are the ones the program will send.
    void stagePost(int round) {
        for (TempBlog* blog : {&m_ours, &m_peers}) {
            blog->write(PostPicture(round) + QStringLiteral(".jpg"),
                        PictureBytes(2000 + round, kPictureBytes));
        }
        m_peers.state.config.styleSheet = m_ours.state.config.styleSheet;
        m_peers.state.pictureName = PostPicture(round);
        RecorderShell shell;
        try {
            PostFiles::renamePostFiles(m_peers.state, shell);
            PostFiles::insertPost(m_peers.state, Draft(round), false);
            PageMerge::mergeHtml(m_peers.state, shell, false);
        } catch (const std::exception& error) {
            Answer(QStringLiteral("error staging the post: ") + QString::fromUtf8(error.what()));
            return;
        }
        if (!shell.messages.isEmpty()) {
            Answer(QStringLiteral("error staging the post: ") +
                   shell.messages.join(QLatin1Char(' ')));
            return;
        }
        m_staged = round;
        Answer(QStringLiteral("ok"));
    }

    // Runs one publishing command into directory and answers with its time, or with what went
    // wrong: a message to the user, a question other than the clean-up, an error that ended it.
    template <typename Command> void run(const QString& directory, Command command) {
        m_ours.state.config.directory = directory;
        // Questions other than the clean-up's are not answered: the program's directories
        // hold only what this folder published, so that no other question comes.
        SiteShell shell;
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        QString failure;
        try {
            done = command(shell);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (failure.isEmpty() && !shell.messages.isEmpty())
            failure = shell.messages.join(QStringLiteral(" | "));
        if (failure.isEmpty() && !done)
            failure = QStringLiteral("the command did not complete");
        if (!failure.isEmpty() && !shell.questions.isEmpty())
            failure += QStringLiteral(" (asked: ") + shell.questions.join(QStringLiteral(" | ")) +
                       QLatin1Char(')');
        if (!failure.isEmpty()) {
            Answer(QStringLiteral("error ") + QString(failure).replace(QLatin1Char('\n'), ' '));
            return;
        }
        Answer(QStringLiteral("ok %1").arg(seconds, 0, 'f', 4));
    }

    TempBlog m_ours;
    TempBlog m_peers;
    int m_staged = -1;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Driver driver;
    QTextStream input(stdin);
    QString line;
    while (input.readLineInto(&line)) {
        if (!driver.handle(line.split(QLatin1Char('\t'))))
            break;
    }
    return 0;
}
