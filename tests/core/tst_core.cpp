// The command lock with the top-level error handler, and the progress box scope: what they
// promise holds on every path, errors included.

#include "RecorderShell.h"
#include "SmallDisk.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/CommandLock.h"
#include "core/ProgressBox.h"
#include "core/StateFolder.h"
#include "core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cerrno>
#include <clocale>
#include <stdexcept>
#include <thread>
#include <vector>

class TestCore : public QObject {
    Q_OBJECT

private slots:
    // However a command ends, its error is shown once and the lock is free again afterwards.
    void commandEndsUnlocked_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("normal end") << 0 << QStringList();
        QTest::newRow("command error") << 1 << QStringList{"Cannot write index.htm"};
        QTest::newRow("other exception") << 2 << QStringList{"disk on fire"};
    }
    void commandEndsUnlocked() {
        QFETCH(int, failure);
        QFETCH(QStringList, messages);
        AppState state;
        RecorderShell shell;
        bool lockedWhileRunning = false;

        const bool ran = runCommand(state, shell, [&] {
            lockedWhileRunning = state.commandRunning && shell.commandsLocked;
            if (failure == 1)
                throw CommandError(QStringLiteral("Cannot write index.htm"));
            if (failure == 2)
                throw std::runtime_error("disk on fire");
        });

        QVERIFY(ran);
        QVERIFY(lockedWhileRunning);
        QCOMPARE(shell.messages, messages);
        QVERIFY(!state.commandRunning);
        QVERIFY(!shell.commandsLocked);
        // The message box is shown while the commands are still locked.
        if (!messages.isEmpty())
            QCOMPARE(shell.events.mid(shell.events.size() - 2),
                     QStringList({QStringLiteral("message: ") + messages.first(), "locked: 0"}));
    }

    // A click that arrives while a command lets window events through is refused; the running
    // command's lock is not touched by it.
    void commandStartedMeanwhileIsRefused() {
        AppState state;
        RecorderShell shell;
        bool nestedRan = false;
        bool nestedAccepted = true;
        shell.onLetEventsThrough = [&] {
            nestedAccepted = runCommand(state, shell, [&] { nestedRan = true; });
        };

        QVERIFY(runCommand(state, shell, [&] {
            shell.letEventsThrough();
            QVERIFY(state.commandRunning);
        }));

        QVERIFY(!nestedAccepted);
        QVERIFY(!nestedRan);
        QCOMPARE(shell.events, QStringList({"locked: 1", "locked: 0"}));
        QVERIFY(runCommand(state, shell, [&] { nestedRan = true; }));
        QVERIFY(nestedRan);
    }

    // The box shows with its caption, action and range, and is hidden once when the scope ends,
    // also when the command throws or hid it itself.
    void atomicWriteKeepsTheOldFile_data();
    void atomicWriteKeepsTheOldFile();

    // The state folder follows XDG_STATE_HOME when it is an absolute path, else HOME.
    void stateFolderFollowsTheBaseDirectories_data() {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/srv/state") << QStringLiteral("/srv/state/morvane");
        QTest::newRow("relative, ignored")
            << QByteArray("state") << QDir::homePath() + QStringLiteral("/.local/state/morvane");
        QTest::newRow("unset") << QByteArray()
                               << QDir::homePath() + QStringLiteral("/.local/state/morvane");
    }
    void stateFolderFollowsTheBaseDirectories() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        const QString folder = StateFolder::path();
        if (wasSet)
            qputenv("XDG_STATE_HOME", before);
        else
            qunsetenv("XDG_STATE_HOME");
        QCOMPARE(folder, expected);
    }

    void progressBoxHidesOnEveryPath() {
        RecorderShell shell;
        try {
            ProgressBox progress(shell, QStringLiteral("Upload"),
                                 QStringLiteral("Sending files to server..."), 15);
            QVERIFY(shell.progressVisible);
            QCOMPARE(shell.progressCaption, QStringLiteral("Upload"));
            QCOMPARE(shell.progressAction, QStringLiteral("Sending files to server..."));
            QCOMPARE(shell.progressMax, 15);
            progress.step(4);
            QCOMPARE(shell.progressPos, 4);
            throw CommandError(QStringLiteral("refused"));
        } catch (const CommandError&) {
        }
        QVERIFY(!shell.progressVisible);

        {
            ProgressBox progress(shell, QStringLiteral("Clean Up"), QString(), 9);
            progress.hide();
            QVERIFY(!shell.progressVisible);
            // A box shown by someone else after the early hide is not hidden by this scope.
            shell.showProgress(QStringLiteral("other"), QString(), 0, 1);
        }
        QVERIFY(shell.progressVisible);
    }

    // The system's words for an errno value, as the C locale has them; a number the system does
    // not know is named as such rather than left empty.
    void systemErrorTextNamesTheError_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(ECONNREFUSED) << "Connection refused";
        QTest::newRow("no file") << int(ENOENT) << "No such file or directory";
        QTest::newRow("timed out") << int(ETIMEDOUT) << "Connection timed out";
        QTest::newRow("unknown number") << 123456 << "Unknown error 123456";
        QTest::newRow("negative number") << -7 << "Unknown error -7";
    }
    void systemErrorTextNamesTheError() {
        QFETCH(int, error);
        QFETCH(QString, text);
        const QByteArray before = std::setlocale(LC_MESSAGES, nullptr);
        std::setlocale(LC_MESSAGES, "C");
        const QString got = systemErrorText(error);
        std::setlocale(LC_MESSAGES, before.constData());
        QCOMPARE(got, text);
    }

    // Threads that name errors at the same time each get their own text: an unknown number is
    // formatted into a buffer, and no thread's buffer is another's.
    void systemErrorTextOnManyThreads() {
        constexpr int threads = 8;
        constexpr int rounds = 2000;
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t, &wrong] {
                const int error = 100000 + t;
                const QString expected = systemErrorText(error);
                for (int i = 0; i < rounds; ++i)
                    if (systemErrorText(error) != expected ||
                        !expected.endsWith(QString::number(error)))
                        ++wrong[t];
            });
        for (std::thread& worker : workers)
            worker.join();
        QCOMPARE(wrong, std::vector<int>(threads, 0));
    }
};

// An atomic write that fails anywhere on the way names the file and leaves the old file and
// no temporary file behind; on a full disk the failure shows although the bytes fit the
// write buffer of a buffered file.
void TestCore::atomicWriteKeepsTheOldFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size");
    QTest::newRow("full disk, a few bytes") << "full disk" << 20;
    QTest::newRow("full disk, more than a buffer") << "full disk" << 100000;
    QTest::newRow("a folder in the file's place") << "folder" << 20;
}
void TestCore::atomicWriteKeepsTheOldFile() {
    QFETCH(QString, fault);
    QFETCH(int, size);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    const QString path = disk.path() + QStringLiteral("post.htm");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old post\r\n");
    old.close();
    const QString target =
        fault == QLatin1String("folder") ? disk.path() + QStringLiteral("dir") : path;
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("dir")));
    else
        disk.fill();

    QString error;
    try {
        writeFileAtomically(target, QByteArray(size, 'x'));
    } catch (const CommandError& failure) {
        error = failure.message();
    }

    QVERIFY2(error.startsWith(QStringLiteral("Cannot write ") + target + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old post\r\n"));
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{"post.htm"});
    // Once there is room again, the same write succeeds.
    disk.release();
    if (fault != QLatin1String("folder")) {
        writeFileAtomically(target, QByteArray(size, 'x'));
        QCOMPARE(QFileInfo(target).size(), qint64(size));
    }
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
