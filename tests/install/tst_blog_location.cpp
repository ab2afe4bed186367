// Where the blog lives: beside a program that runs from a folder it may write to, in the
// per-user data folder otherwise; and the first start in a per-user folder, on the real window.

#include "app/BlogLocation.h"
#include "app/StartUp.h"
#include "blog/BlogFolder.h"
#include "core/AppState.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class TestBlogLocation : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QString dataHome() const { return m_home.filePath(QStringLiteral("data")); }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        BlogLocation::setProgramNames();
    }
    void init() { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome())); }

    void perUserFolder_data();
    void perUserFolder();
    void chosenFolder_data();
    void chosenFolder();
    void firstStartFillsPerUserFolder();
};

// The per-user folder follows the program's names; a change of them would leave every user's
// blog behind, so the paths are spelt out here.
void TestBlogLocation::perUserFolder_data() {
    QTest::addColumn<bool>("dataHomeSet");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_DATA_HOME") << true << "data/morvane/blog/";
    QTest::newRow("default below HOME") << false << ".local/share/morvane/blog/";
}

void TestBlogLocation::perUserFolder() {
    QFETCH(bool, dataHomeSet);
    QFETCH(QString, expected);
    if (!dataHomeSet)
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(BlogLocation::perUserBlogFolder(), m_home.path() + QLatin1Char('/') + expected);
}

void TestBlogLocation::chosenFolder_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("keepsBlog");
    QTest::newRow("writable folder (portable)") << "writable" << true;
    // Also for root, whom the permission bits do not stop.
    QTest::newRow("folder no one may write to") << "read-only" << false;
    QTest::newRow("system program folder") << "/usr/bin" << false;
    QTest::newRow("missing folder") << "missing" << false;
}

void TestBlogLocation::chosenFolder() {
    QFETCH(QString, programFolder);
    QFETCH(bool, keepsBlog);
    QTemporaryDir scratch;
    QString folder = programFolder;
    if (!programFolder.startsWith(QLatin1Char('/'))) {
        folder = scratch.filePath(programFolder);
        if (programFolder != QLatin1String("missing"))
            QVERIFY(QDir().mkdir(folder));
        if (programFolder == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup));
    }
    const QString perUser = dataHome() + QStringLiteral("/morvane/blog/");
    QDir(dataHome()).removeRecursively();

    const QString chosen = BlogLocation::chooseBlogFolder(folder);

    QCOMPARE(chosen, keepsBlog ? folder + QLatin1Char('/') : perUser);
    // The per-user folder is made only when it is the blog folder.
    QCOMPARE(QFileInfo(perUser).isDir(), !keepsBlog);
}

// The start-up sequence on the real window, with the blog folder that an installed program
// gets: the status bar names the folder, the load dialog opens there, and once it is declined
// every default file is made in it.
void TestBlogLocation::firstStartFillsPerUserFolder() {
    QDir(dataHome()).removeRecursively();
    // A program folder of the test's own: should the choice go wrong, the files land there and
    // not in a system folder (the tests run as root).
    QTemporaryDir program;
    QVERIFY(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
    AppState state;
    state.blogDir = BlogLocation::chooseBlogFolder(program.path());
    Publish::Session session;
    MainWindow window(state, session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Answers what the start-up opens: the load dialog is declined, a message (a file that
    // could not be made) is noted and closed, so that a fault fails the test instead of
    // stopping it.
    QString dialogFolder, statusDuringDialog;
    QStringList messages;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialogFolder = dialog->directory().absolutePath();
            statusDuringDialog =
                window.findChild<QLabel*>(QStringLiteral("detailStatusLabel"))->text();
            dialog->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->text());
            box->done(0);
        }
    });
    answer.start(20);
    window.runCommand([&] { StartUp::prepareBlogFolder(state, window, session); });
    answer.stop();
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString folder = dataHome() + QStringLiteral("/morvane/blog/");
    QCOMPARE(state.blogDir, folder);
    QCOMPARE(messages, QStringList());
    QCOMPARE(statusDuringDialog, QStringLiteral("Blog folder: ") + folder);
    QCOMPARE(QDir(dialogFolder), QDir(folder));
    const QList<BlogFolder::BlogFile> files = BlogFolder::defaultFiles();
    QCOMPARE(files.size(), 13);
    for (const BlogFolder::BlogFile& file : files) {
        const QString name =
            file.subfolder.isEmpty() ? file.name : file.subfolder + QLatin1Char('/') + file.name;
        QVERIFY2(QFile::exists(folder + name), qPrintable(name));
    }
    QVERIFY(QDir(program.path()).isEmpty());
}

QTEST_MAIN(TestBlogLocation)
#include "tst_blog_location.moc"
