// The clean-up of the oldest pictures, alone, against a real FTP server on loopback.

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "TempTrash.h"
#include "core/CommandError.h"
#include "publish/Cleanup.h"

#include <QDir>
#include <QtTest>

using Files = QList<QPair<QString, QDateTime>>;
// QtTest carries the column values in a QVariant, which needs the type known to Qt's meta-type
// system. The macro specializes a global template, so it stays outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Files)

namespace {

// In UTC a step of addDays() is exactly 24 hours, so no change to daylight saving time can shift
// the ages that the tests compare.
QDateTime Utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Pads to two digits: 3 gives pic03.jpg and 11 gives pic11.jpg. Up to 99 the name order is
// therefore the number order too.
QString PictureName(int i) {
    return QStringLiteral("pic%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
}

// count pictures pic00.jpg... written a day apart in 2014, oldest first, on the server too.
QStringList MakePictures(TempBlog& blog, const PyFtpServer* server, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = PictureName(i);
        blog.write(name, PictureBytes(i));
        // Must follow the write, which would set the time to now again.
        SetWriteTime(blog.path(name), Utc(2014, 1, 1).addDays(i));
        // With a null server the pictures exist locally only, as connectionFails() needs it.
        if (server)
            server->put(name, PictureBytes(i));
        // Index i in the returned list is also the rank by age, 0 being the oldest, until a test
        // sets other times as deletesTenOldest() does.
        names << name;
    }
    return names;
}

QStringList Names(const QList<Publish::LocalPicture>& pictures) {
    QStringList names;
    for (const Publish::LocalPicture& picture : pictures)
        names << picture.name;
    return names;
}

// Taken from the code under test, so declined() checks that this question is asked, not how it is
// worded.
const QString kQuestion = Publish::cleanupQuestion(10);

} // namespace

// Tests the listing of local pictures and the clean-up built on the same order. A clean-up test
// fills a temporary blog folder, prepares the shell's answers and callbacks, runs
// Publish::cleanupOldFiles() once and then compares what the shell recorded, which files remain
// and, where a server runs, its command log. The answers and callbacks must be set before the
// call, because it returns only when the clean-up has ended. The tests share nothing but the
// Trash, which init() empties.
class TestCleanup : public QObject {
    Q_OBJECT

    // Pictures deleted locally go to this Trash.
    TempTrash m_trash;

private slots:
    // QtTest calls this before each test function and each data row. It removes the folder above
    // the files folder, so the info files go too; otherwise the exact count of trashed pictures in
    // pictureMissingOnServer() would include those of earlier tests.
    void init() { QDir(m_trash.filesDir() + QStringLiteral("/..")).removeRecursively(); }

    void listLocalPictures_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("expected");
        // The names run against the times: an order by name would give a, b, c instead of b, a, c.
        QTest::newRow("distinct times: oldest first") << Files{{"c.jpg", Utc(2014, 3, 3)},
                                                               {"a.jpg", Utc(2014, 3, 2)},
                                                               {"b.jpg", Utc(2014, 3, 1)}}
                                                      << QStringList{"b.jpg", "a.jpg", "c.jpg"};
        // With equal times only the name decides. A comparison that heeds letter case would put
        // C.JPG before b.jpg, since capitals have the lower character codes.
        QTest::newRow("equal times: by name, letter case ignored")
            << Files{{"b.jpg", Utc(2014, 3, 1)},
                     {"C.JPG", Utc(2014, 3, 1)},
                     {"A.jpg", Utc(2014, 3, 1)}}
            << QStringList{"A.jpg", "b.jpg", "C.JPG"};
        // A text order of packed timestamps put 2008 after 2014 and 2050 before everything.
        QTest::newRow("before 2010 and after 2043: by age like all others")
            << Files{{"y2050.jpg", Utc(2050, 1, 1)},
                     {"m2014.jpg", Utc(2014, 6, 1)},
                     {"e2008.jpg", Utc(2008, 6, 1)},
                     {"a1999.jpg", Utc(1999, 12, 31)},
                     {"z2044.jpg", Utc(2044, 1, 1)}}
            << QStringList{"a1999.jpg", "e2008.jpg", "m2014.jpg", "z2044.jpg", "y2050.jpg"};
        // The times differ by one second. If they were rounded to two seconds they would tie, and
        // the name would wrongly put a.jpg first.
        QTest::newRow("within one two-second step: by time")
            << Files{{"a.jpg", Utc(2014, 3, 1, 12, 0, 1)}, {"b.jpg", Utc(2014, 3, 1, 12, 0, 0)}}
            << QStringList{"b.jpg", "a.jpg"};
        // The three files that must stay out are the oldest of the row, so one listed by mistake
        // would come first, where the clean-up starts deleting. Note that photo.jpeg does not
        // count as a picture.
        QTest::newRow("any letter case, hidden, the display copy; no other files")
            << Files{{"P.JPG", Utc(2014, 3, 3)},       {".hidden.jpg", Utc(2014, 3, 2)},
                     {"Display.jpg", Utc(2014, 3, 1)}, {"notes.txt", Utc(2014, 1, 1)},
                     {"photo.jpeg", Utc(2014, 1, 1)},  {"preview.htm", Utc(2014, 1, 1)}}
            << QStringList{"Display.jpg", ".hidden.jpg", "P.JPG"};
    }

    void listLocalPictures() {
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        TempBlog blog;
        // A folder is no picture, whatever its name.
        QVERIFY(QDir(blog.state.blogDir).mkdir(QStringLiteral("folder.jpg")));
        for (const auto& [name, time] : files) {
            blog.write(name, "x");
            SetWriteTime(blog.path(name), time);
        }

        const QList<Publish::LocalPicture> pictures =
            Publish::listLocalPictures(blog.state.blogDir);

        QCOMPARE(Names(pictures), expected);
        for (const Publish::LocalPicture& picture : pictures) {
            // Compares with the time the file system really stored, not with the row's value, so a
            // file system that keeps coarser times does not fail the test.
            const QDateTime time = QFileInfo(blog.path(picture.name)).lastModified();
            QCOMPARE(picture.lastWriteMs, time.toMSecsSinceEpoch());
        }
    }

    // Declined: nothing is listed, connected or deleted.
    void declined() {
        PyFtpServer server;
        // A failed check returns from the test function, so a server that did not start is
        // reported here with its own error and not by some later check.
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        // Twelve pictures are enough for a clean-up, so only the answer can stop it.
        const QStringList pictures = MakePictures(blog, &server, 12);
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {false};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        QCOMPARE(shell.questions, QStringList{kQuestion});
        // An empty log means that not even a login was sent.
        QVERIFY(server.commands().isEmpty());
        for (const QString& name : pictures)
            QVERIFY(blog.exists(name) && server.has(name));
    }

    // Nine pictures: the information box, no connection, the box untouched.
    void tooFewPictures() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        // One short of the ten that a clean-up deletes; pictureMissingOnServer() shows that
        // exactly ten are enough.
        MakePictures(blog, &server, 9);
        SiteShell shell;
        server.configure(blog.state, shell.client);
        // The answer is yes, so it is the number of pictures that ends the command.
        shell.answers = {true};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        QCOMPARE(shell.informations, QStringList{"Not enough images to delete"});
        QVERIFY(server.commands().isEmpty());
        QVERIFY(shell.progressCaption.isEmpty());
        QVERIFY(shell.statuses.isEmpty());
    }

    void deletesTenOldest_data() {
        QTest::addColumn<QList<QDateTime>>("times");
        // Indexes into the times and the picture names. The test uses them both to tell kept from
        // deleted and to check the order of the final list.
        QTest::addColumn<QList<int>>("kept"); // oldest first
        QList<QDateTime> year2014;
        for (int i = 0; i < 12; ++i)
            year2014 << Utc(2014, 1, 1).addDays(i);
        QTest::newRow("twelve pictures of 2014") << year2014 << QList<int>{10, 11};
        // Pictures 0 and 1 from before 2010 are the oldest, 6 (2044) and 5 (2050) the newest.
        QList<QDateTime> spread = year2014;
        spread[0] = Utc(2008, 5, 1);
        spread[1] = Utc(2009, 12, 1);
        spread[5] = Utc(2050, 1, 1);
        spread[6] = Utc(2044, 2, 1);
        // By age the order is 0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 6, 5. The first ten go, so pic10.jpg
        // and pic11.jpg are deleted although their names come last, and 6 from 2044 stays ahead of
        // 5 from 2050.
        QTest::newRow("pictures from before 2010 and after 2043") << spread << QList<int>{6, 5};
    }

    // The ten oldest are deleted on the server and locally, under the "Clean Up" box.
    void deletesTenOldest() {
        QFETCH(QList<QDateTime>, times);
        QFETCH(QList<int>, kept);
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        const QStringList pictures = MakePictures(blog, &server, 12);
        for (int i = 0; i < 12; ++i)
            SetWriteTime(blog.path(pictures[i]), times[i]);
        // A file that is no picture, on both sides, to show that the clean-up leaves it alone.
        blog.write(QStringLiteral("index.htm"), "page");
        server.put(QStringLiteral("index.htm"), "page");
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {true};
        bool boxShown = false;
        // Looks at the box while the clean-up is running, as it is hidden again by the time the
        // call returns. Picture 0 is the oldest in both rows, so its status text comes in each.
        shell.onStatus[QStringLiteral("Deleting... ") + pictures[0]] = [&] {
            boxShown = shell.progressVisible;
        };

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        QStringList deleted;
        for (int i = 0; i < 12; ++i) {
            if (kept.contains(i)) {
                QVERIFY2(blog.exists(pictures[i]) && server.has(pictures[i]),
                         qPrintable(pictures[i]));
            } else {
                QVERIFY2(!blog.exists(pictures[i]) && !server.has(pictures[i]),
                         qPrintable(pictures[i]));
                deleted << pictures[i];
            }
        }
        QVERIFY(blog.exists(QStringLiteral("index.htm")) &&
                server.has(QStringLiteral("index.htm")));
        // Oldest first, on the server as in the status texts.
        std::sort(deleted.begin(), deleted.end(), [&](const QString& a, const QString& b) {
            // Leads from the name back to its index and so to the time the row gave it.
            return times[pictures.indexOf(a)] < times[pictures.indexOf(b)];
        });
        const QStringList exchange = Exchange(server.commands());
        // Keeps only the deletions and strips the verb, which leaves the bare names in the order
        // sent. The comparison thus covers the order as well as the set.
        QStringList deletes = exchange.filter(QRegularExpression("^DELE "));
        deletes.replaceInStrings(QStringLiteral("DELE "), QString());
        QCOMPARE(deletes, deleted);
        QStringList statuses = shell.statuses.filter(QRegularExpression("^Deleting\\.\\.\\. "));
        statuses.replaceInStrings(QStringLiteral("Deleting... "), QString());
        QCOMPARE(statuses, deleted);

        QVERIFY(boxShown);
        QVERIFY(!shell.progressVisible);
        QCOMPARE(shell.progressCaption, QStringLiteral("Clean Up"));
        QCOMPARE(shell.progressAction, QStringLiteral("Removing old files..."));
        // Ten pictures take the positions 0 to 9, so the range ends at 9 and not at 10.
        QCOMPARE(shell.progressMax, 9);
        // The box shows at 0, then one position per picture.
        QCOMPARE(shell.progressPositions, QList<int>({0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(Names(Publish::listLocalPictures(blog.state.blogDir)),
                 QStringList({pictures[kept[0]], pictures[kept[1]]}));
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
        QCOMPARE(exchange.last(), QStringLiteral("QUIT"));
        QVERIFY(!shell.client.connected());
    }

    // A picture that the server lacks gets no DELE and is still deleted locally.
    void pictureMissingOnServer() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        const QStringList pictures = MakePictures(blog, &server, 10);
        // Removes the file directly from the server's folder, so no FTP command for it enters the
        // log.
        QVERIFY(QFile::remove(server.blog(pictures[2])));
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {true};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        const QStringList exchange = Exchange(server.commands());
        // The clean-up asks for the size first, and for a picture that is not there it goes no
        // further on the server.
        QVERIFY(exchange.contains(QStringLiteral("SIZE ") + pictures[2]));
        QVERIFY(!exchange.contains(QStringLiteral("DELE ") + pictures[2]));
        QCOMPARE(exchange.filter(QRegularExpression("^DELE ")).size(), 9);
        for (const QString& name : pictures)
            QVERIFY2(!blog.exists(name) && !server.has(name), qPrintable(name));
        QVERIFY(Publish::listLocalPictures(blog.state.blogDir).isEmpty());
        // Every picture deleted locally is in the Trash with its content and its info file.
        const QMap<QString, QByteArray> trashed = m_trash.contents();
        // The equal count rules out extra files in the Trash; the loop then finds each picture
        // under its original full path.
        QCOMPARE(trashed.size(), pictures.size());
        for (int i = 0; i < int(pictures.size()); ++i)
            QCOMPARE(trashed.value(blog.path(pictures[i])), PictureBytes(i));
        // One message covers the whole clean-up, with the names oldest first, and the picture
        // missing on the server is among them.
        QCOMPARE(shell.messages,
                 QStringList{QStringLiteral("10 local file(s) that the clean-up deleted went to "
                                            "the Trash (%1): %2.")
                                 .arg(m_trash.filesDir(), pictures.join(QStringLiteral(", ")))});
    }

    // Cancel during the fourth deletion: that picture goes on the server and stays locally.
    void cancelDuringFourth() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        const QStringList pictures = MakePictures(blog, &server, 12);
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {true};
        // The status text for index 3 appears before its deletion, so the Cancel arrives with that
        // picture already begun. The server's copy still goes, but the local step that would
        // follow does not.
        shell.onStatus[QStringLiteral("Deleting... ") + pictures[3]] = [&] {
            shell.pressCancelBetweenSteps();
        };

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        for (int i = 0; i < 3; ++i)
            QVERIFY(!blog.exists(pictures[i]) && !server.has(pictures[i]));
        QVERIFY(!server.has(pictures[3]));
        QVERIFY(blog.exists(pictures[3]));
        for (int i = 4; i < 12; ++i)
            QVERIFY(blog.exists(pictures[i]) && server.has(pictures[i]));
        QCOMPARE(shell.progressAction, QStringLiteral("Cancelled..."));
        // Index 3 survived locally, so the list holds nine pictures, pic03.jpg to pic11.jpg, while
        // the server has only eight.
        QCOMPARE(Names(Publish::listLocalPictures(blog.state.blogDir)), pictures.mid(3));
        // Four deletions on the server, indexes 0 to 3, against three local ones.
        QCOMPARE(Exchange(server.commands()).filter(QRegularExpression("^DELE ")).size(), 4);
        QCOMPARE(Exchange(server.commands()).last(), QStringLiteral("QUIT"));
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
        QVERIFY(!shell.progressVisible);
        // The Cancel ended the clean-up only: a command that goes on after it is not stopped.
        QVERIFY(!shell.session.cancelRequested());
    }

    // A refused deletion ends the command with the connection closed and the box hidden; the
    // picture at hand stays on both sides.
    void refusedDeletionEndsCleanly() {
        // The server starts normally and refuses only DELE, so login and listing work and the
        // first deletion is what fails.
        PyFtpServer server({QStringLiteral("--refuse"), QStringLiteral("DELE")});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        const QStringList pictures = MakePictures(blog, &server, 10);
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {true};

        // The error must leave cleanupOldFiles() and reach the caller. The checks below then show
        // that the connection and the box were dealt with on the way out.
        QVERIFY_THROWS_EXCEPTION(CommandError,
                                 Publish::cleanupOldFiles(blog.state, shell, shell.session));

        // The server's copy is deleted before the local one, so a refusal at the first picture
        // leaves all ten on both sides.
        for (const QString& name : pictures)
            QVERIFY(blog.exists(name) && server.has(name));
        QVERIFY(!shell.client.connected());
        QVERIFY(!shell.progressVisible);
        QCOMPARE(Exchange(server.commands()).last(), QStringLiteral("QUIT"));
    }

    void connectionFails_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        // The port is known only when the test runs, so %1 stands in for it here and
        // connectionFails() fills it in.
        QTest::newRow("nothing on the port")
            << "127.0.0.1"
            << "Check FTP access data!\n\nNothing answers on port %1 of 127.0.0.1.";
        // Refused before any traffic: ends the clean-up as a failed connection does.
        QTest::newRow("host too short")
            << "127.1"
            << "Invalid FTP server: \"127.1\" is no host name or address.";
    }

    // No connection: the connection's message once, nothing deleted, the list refreshed, the box
    // hidden.
    void connectionFails() {
        QFETCH(QString, host);
        QFETCH(QString, message);
        TempBlog blog;
        const QStringList pictures = MakePictures(blog, nullptr, 10);
        SiteShell shell;
        // There is no server to fill in the configuration, so the test sets the access data
        // itself.
        blog.state.config.host = host;
        blog.state.config.user = QStringLiteral("tester");
        blog.state.config.directory = QStringLiteral("blog");
        blog.state.config.port = PyFtpServer::ClosedPort();
        // Only one row has the placeholder; QString::arg() prints a warning when there is none to
        // replace.
        if (message.contains(QStringLiteral("%1")))
            message = message.arg(blog.state.config.port);
        shell.answers = {true};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        // Comparing the whole list also shows that the failure is reported once and not again by
        // the clean-up.
        QCOMPARE(shell.messages, QStringList{message});
        QCOMPARE(shell.progressAction, QStringLiteral("Cancelled..."));
        for (const QString& name : pictures)
            QVERIFY(blog.exists(name));
        QCOMPARE(Publish::listLocalPictures(blog.state.blogDir).size(), 10);
        QVERIFY(!shell.progressVisible);
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestCleanup)
#include "tst_cleanup.moc"
