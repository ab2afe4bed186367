// The editor's recovery file: kept while the post is typed, offered back at the next start, on
// the offscreen platform. The crash case is real: a child process (this test program, started
// again in its child role) builds the window, is typed into, and is killed with SIGKILL once its
// recovery file is written; a new window on the same blog and state folders then asks.

#include "ModalWait.h"
#include "PyFtpServer.h"
#include "RecorderShell.h"
#include "SmallDisk.h"
#include "WindowCommand.h"

#include "blog/BlogFolder.h"
#include "blog/PostFiles.h"
#include "core/AppState.h"
#include "core/EditorRecovery.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/PostListDialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What the child types, and what must come back.
const QDateTime kTypedDate(QDate(2026, 3, 14), QTime(9, 26, 53));
const QString kTypedHeadline = QStringLiteral("Kept through a kill");
const QString kTypedArticle = QStringLiteral("First line\nsecond line \u00fcber alles");
const QString kCorrection = QStringLiteral(" corrected");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A picture file as a user would drop it.
QString makePicture(const QString& folder) {
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(200, 120, 40));
    const QString path = folder + QStringLiteral("/photo.png");
    if (!image.save(path))
        qFatal("cannot write the picture fixture");
    return path;
}

// Three published posts, "Post 3" newest, each with its picture.
void publishThreePosts(AppState& state) {
    BlogFolder::ensureDefaultFiles(state);
    RecorderShell shell;
    for (int k = 1; k <= 3; ++k) {
        PostFiles::renamePostFiles(state, shell);
        state.pictureName = QStringLiteral("Jan%1-0000").arg(k, 2, 10, QLatin1Char('0'));
        QImage image(40, 30, QImage::Format_RGB888);
        image.fill(QColor(60 * k, 100, 200));
        image.save(state.blogDir + state.pictureName + QStringLiteral(".jpg"));
        PostDraft draft;
        draft.date = QDate(2026, 1, k);
        draft.headline = QStringLiteral("Post %1").arg(k);
        draft.article = QStringLiteral("Text %1").arg(k);
        draft.alignment = Alignment::Left;
        PostFiles::insertPost(state, draft, false);
    }
    state.pictureName.clear();
}

// Types text into a field, key by key.
void type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (c.unicode() > 0x7f) {
            // What is not on the keyboard comes as an input method commits it.
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        } else {
            QTest::keyClicks(field, QString(c));
        }
    }
}

// Types the post into the window: in the child before it is killed, in the parent for the
// cases that need no kill. With correct, the second post is loaded from the File menu first and
// corrected.
void typePost(MainWindow& window, const QString& picture, bool correct) {
    if (correct) {
        QTimer::singleShot(0, &window, [] {
            if (auto* dialog = qobject_cast<PostListDialog*>(WaitForModal())) {
                dialog->postList->setCurrentRow(1);
                QTest::mouseClick(dialog->editButton, Qt::LeftButton);
            }
        });
        QVERIFY(TriggerAndWait(window, window.editPostsAction));
        window.headlineEdit->setFocus();
        window.headlineEdit->end(false);
        type(window.headlineEdit, kCorrection);
    } else {
        window.datePicker->setDateTime(kTypedDate);
        window.headlineEdit->selectAll();
        type(window.headlineEdit, kTypedHeadline);
        window.articleEdit->selectAll();
        type(window.articleEdit, kTypedArticle);
        QTest::mouseClick(window.alignRightRadio, Qt::LeftButton);
        window.widthSlider->setValue(6);
        window.qualitySlider->setValue(8);
    }
    QVERIFY(DropAndWait(window, {picture}));
}

// The child role: the real window on the given folders, typed into, then left running until
// the parent kills it.
int runChild() {
    AppState state;
    state.blogDir = qEnvironmentVariable("RECOVERY_CHILD_BLOG");
    Publish::Session session;
    MainWindow window(state, session);
    window.show();
    window.offerRecovery(qEnvironmentVariable("RECOVERY_CHILD_STATE"));
    typePost(window, qEnvironmentVariable("RECOVERY_CHILD_PICTURE"),
             qEnvironmentVariableIntValue("RECOVERY_CHILD_CORRECT") == 1);
    fputs("typed\n", stdout);
    fflush(stdout);
    return QApplication::exec();
}

} // namespace

class TestRecoveryWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_blogDir;
    QString m_stateFolder;
    QString m_picture;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Publish::Session> m_session;
    std::unique_ptr<MainWindow> m_window;

    // A new window on the blog and state folders, as at a start of the program; question
    // answers the recovery question when one comes (it is left unanswered otherwise, and the
    // test fails on the open box).
    struct Question {
        bool asked = false;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    Question startWindow(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
        m_window.reset();
        m_state = std::make_unique<AppState>();
        m_state->blogDir = m_blogDir;
        m_window = std::make_unique<MainWindow>(*m_state, *m_session);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("the window was not shown");
        Question question;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(WaitForModal());
            if (!box)
                return;
            question.asked = true;
            question.title = box->windowTitle();
            question.text = box->text();
            question.buttons = box->standardButtons();
            box->button(answer == QMessageBox::NoButton ? QMessageBox::No : answer)->click();
        });
        m_window->offerRecovery(m_stateFolder);
        return question;
    }

    QString recoveryFile() const { return EditorRecovery::filePath(m_stateFolder, m_blogDir); }

    // Waits until the recovery file holds headline, as the timer writes it.
    bool waitForRecovery(const QString& headline, bool withPicture, int ms = 15000) {
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < ms; QTest::qWait(50)) {
            if (!clock.isValid())
                clock.start();
            const std::optional<RecoveredEditor> kept = EditorRecovery::read(recoveryFile());
            if (kept && kept->headline == headline &&
                (!withPicture || !kept->pictureCopy.isEmpty()))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init() {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        m_blogDir = m_work->path() + QStringLiteral("/blog/");
        QVERIFY(QDir().mkpath(m_blogDir));
        m_stateFolder = m_work->path() + QStringLiteral("/state/morvane");
        m_picture = makePicture(m_work->path());
        AppState state;
        state.blogDir = m_blogDir;
        publishThreePosts(state);
        m_session = std::make_unique<Publish::Session>();
    }
    void cleanup() {
        m_window.reset();
        m_state.reset();
        m_session.reset();
        m_work.reset();
    }

    void killedProgramComesBack_data();
    void killedProgramComesBack();
    void noDiscardsIt();
    void storedOrPlaceholderEditorRemovesIt();
    void changesThatNeverPauseAreKept();
    void recoveryOfAStoredPostIsNotOffered();
    void closingAsksNothingAndKeepsTheLastChanges();
    void publishingRemovesIt_data();
    void publishingRemovesIt();
    void unwritableStateFolder_data();
    void unwritableStateFolder();
};

void TestRecoveryWindow::killedProgramComesBack_data() {
    QTest::addColumn<bool>("correct");
    QTest::newRow("new post") << false;
    QTest::newRow("correction of a published post") << true;
}

// Typed, kept, killed hard: the next start asks, naming the headline and the time, and Yes brings
// back every field, the picture and the correction. SAVE LOCAL then stores it and the recovery
// goes.
void TestRecoveryWindow::killedProgramComesBack() {
    QFETCH(bool, correct);
    const QString headline = correct ? QStringLiteral("Post 2") + kCorrection : kTypedHeadline;
    const QByteArray correctedRow = readAll(m_blogDir + QStringLiteral("file1.htm"));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RECOVERY_CHILD_BLOG"), m_blogDir);
    environment.insert(QStringLiteral("RECOVERY_CHILD_STATE"), m_stateFolder);
    environment.insert(QStringLiteral("RECOVERY_CHILD_PICTURE"), m_picture);
    environment.insert(QStringLiteral("RECOVERY_CHILD_CORRECT"),
                       correct ? QStringLiteral("1") : QStringLiteral("0"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing of the child reaches the real home folder.
    QVERIFY(QDir().mkpath(m_work->path() + QStringLiteral("/home")));
    environment.insert(QStringLiteral("HOME"), m_work->path() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_work->path() + QStringLiteral("/state"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // A failed check never leaves the child running.
    const auto stopChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    });
    bool typed = false;
    for (QElapsedTimer clock; !typed && (!clock.isValid() || clock.elapsed() < 30000);) {
        if (!clock.isValid())
            clock.start();
        if (child.canReadLine() || child.waitForReadyRead(1000))
            while (child.canReadLine())
                if (child.readLine().trimmed() == "typed")
                    typed = true;
    }
    QVERIFY2(typed, "the child did not type");
    QVERIFY2(waitForRecovery(headline, true), "no recovery file was written");

    // The user's eyes only: the folder and each file, from the moment they exist.
    const QFileDevice::Permissions modeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(m_stateFolder).permissions() & modeBits,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::optional<RecoveredEditor> kept = EditorRecovery::read(recoveryFile());
    QVERIFY(kept);
    for (const QString& file : {recoveryFile(), kept->pictureCopy})
        QCOMPARE(QFileInfo(file).permissions() & modeBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The working copy that a later drop would overwrite is gone: the kept copy must serve.
    QFile::remove(m_blogDir + QStringLiteral("Display.png"));

    const Question question = startWindow(QMessageBox::Yes);
    QVERIFY(question.asked);
    QCOMPARE(question.title, QStringLiteral("Confirm"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(question.text.contains(QLatin1Char('"') + headline + QLatin1Char('"')),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(
                 QLocale().toString(kept->savedAt.toLocalTime(), QLocale::ShortFormat)),
             qPrintable(question.text));

    MainWindow& window = *m_window;
    QCOMPARE(window.headlineEdit->text(), headline);
    QVERIFY(window.picturePanel->hasPicture());
    QCOMPARE(readAll(m_state->displayPicturePath), readAll(m_picture));
    QVERIFY(window.saveLocalAction->isEnabled());
    if (correct) {
        QCOMPARE(window.articleEdit->toPlainText(), QStringLiteral("Text 2"));
        QCOMPARE(window.datePicker->date(), QDate(2026, 1, 2));
        QVERIFY(window.alignLeftRadio->isChecked());
        QCOMPARE(m_state->editedPost, 1);
        QCOMPARE(m_state->editedRow, correctedRow);
        QCOMPARE(m_state->editedPicture, QStringLiteral("Jan02-0000"));
        QCOMPARE(window.uploadPostAction->text(), QStringLiteral("&UPDATE POST |"));
        QCOMPARE(window.draft().hasPicture, true);
    } else {
        QCOMPARE(window.datePicker->dateTime(), kTypedDate);
        QCOMPARE(window.articleText(), kTypedArticle);
        QVERIFY(window.alignRightRadio->isChecked());
        QCOMPARE(window.widthSlider->value(), 6);
        QCOMPARE(window.qualitySlider->value(), 8);
        QCOMPARE(m_state->editedPost, -1);
        QCOMPARE(window.uploadPostAction->text(), QStringLiteral("&UPLOAD POST |"));
    }
    // Still kept: a second crash before anything is stored loses nothing either.
    QVERIFY(QFileInfo::exists(recoveryFile()));

    window.saveLocalAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    // The page shows the post as a draft on top, or the correction in the post's own place.
    const QByteArray stored = readAll(m_blogDir + QStringLiteral("index.htm"));
    QVERIFY2(stored.contains(headline.toLatin1()), stored.constData());
    QVERIFY(!QFileInfo::exists(recoveryFile()));
    QVERIFY(QDir(m_stateFolder).entryList(QDir::Files).isEmpty());
}

// No discards the recovery: the editor starts as always and the file is gone.
void TestRecoveryWindow::noDiscardsIt() {
    startWindow();
    typePost(*m_window, m_picture, false);
    QVERIFY(waitForRecovery(kTypedHeadline, true));

    const Question question = startWindow(QMessageBox::No);
    QVERIFY(question.asked);
    QCOMPARE(m_window->headlineEdit->text(), QStringLiteral("Put HEADER here"));
    QCOMPARE(m_window->articleText(), QStringLiteral("Put ARTICLE here"));
    QVERIFY(!m_window->picturePanel->hasPicture());
    QVERIFY(QDir(m_stateFolder).entryList(QDir::Files).isEmpty());
    // The next start asks nothing.
    QVERIFY(!startWindow().asked);
}

// Stored with SAVE LOCAL and nothing typed since, or the placeholders back: no recovery. Typing
// after SAVE LOCAL keeps it again, and a start then asks.
void TestRecoveryWindow::storedOrPlaceholderEditorRemovesIt() {
    QVERIFY(!startWindow().asked);
    MainWindow& window = *m_window;
    typePost(window, m_picture, false);
    QVERIFY(waitForRecovery(kTypedHeadline, true));
    window.saveLocalAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    QVERIFY(readAll(m_blogDir + QStringLiteral("preview.htm")).contains(kTypedHeadline.toLatin1()));
    QVERIFY(!QFileInfo::exists(recoveryFile()));
    // A pause with nothing changed writes nothing.
    QTest::qWait(MainWindow::RecoveryIdleMs + 500);
    QVERIFY(!QFileInfo::exists(recoveryFile()));

    window.articleEdit->moveCursor(QTextCursor::End);
    type(window.articleEdit, QStringLiteral(" and more"));
    QVERIFY(waitForRecovery(kTypedHeadline, true));
    QCOMPARE(EditorRecovery::read(recoveryFile())->article, kTypedArticle + " and more");

    window.headlineEdit->setText(QStringLiteral("Put HEADER here"));
    window.articleEdit->setPlainText(QStringLiteral("Put ARTICLE here"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recoveryFile()), 5000);
    QVERIFY(QDir(m_stateFolder).entryList(QDir::Files).isEmpty());
    QVERIFY(!startWindow().asked);
}

// Typing that never pauses for the idle time is still kept within the longest interval.
void TestRecoveryWindow::changesThatNeverPauseAreKept() {
    startWindow();
    m_window->setRecoveryIntervals(400, 1200);
    m_window->headlineEdit->clear();
    QElapsedTimer clock;
    clock.start();
    bool keptWhileTyping = false;
    while (clock.elapsed() < 2500) {
        type(m_window->headlineEdit, QStringLiteral("x"));
        QTest::qWait(100);
        if (QFileInfo::exists(recoveryFile()))
            keptWhileTyping = true;
    }
    QVERIFY(keptWhileTyping);
}

// A recovery left from the moment between SAVE LOCAL and its removal holds nothing more than
// the preview: the start asks nothing and drops it.
void TestRecoveryWindow::recoveryOfAStoredPostIsNotOffered() {
    startWindow();
    typePost(*m_window, m_picture, false);
    QVERIFY(waitForRecovery(kTypedHeadline, true));
    const QByteArray kept = readAll(recoveryFile());
    m_window->saveLocalAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    QVERIFY(!QFileInfo::exists(recoveryFile()));
    m_window.reset();
    QFile file(recoveryFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kept);
    file.close();

    QVERIFY(!startWindow().asked);
    QCOMPARE(m_window->headlineEdit->text(), QStringLiteral("Put HEADER here"));
    QVERIFY(!QFileInfo::exists(recoveryFile()));
}

// Closing the window right after typing asks nothing, and the recovery holds the last keys.
void TestRecoveryWindow::closingAsksNothingAndKeepsTheLastChanges() {
    startWindow();
    typePost(*m_window, m_picture, false);
    type(m_window->headlineEdit, QStringLiteral("!"));
    QVERIFY(m_window->close());
    QVERIFY(!QApplication::activeModalWidget());
    const std::optional<RecoveredEditor> kept = EditorRecovery::read(recoveryFile());
    QVERIFY(kept);
    QCOMPARE(kept->headline, kTypedHeadline + QStringLiteral("!"));

    const Question question = startWindow(QMessageBox::Yes);
    QVERIFY(question.asked);
    QCOMPARE(m_window->headlineEdit->text(), kTypedHeadline + QStringLiteral("!"));
}

void TestRecoveryWindow::publishingRemovesIt_data() {
    QTest::addColumn<bool>("correct");
    QTest::newRow("UPLOAD POST") << false;
    QTest::newRow("UPDATE POST") << true;
}

// Text typed after SAVE LOCAL is kept until UPLOAD POST or UPDATE POST stores it; then the
// recovery goes.
void TestRecoveryWindow::publishingRemovesIt() {
    QFETCH(bool, correct);
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    for (const QString& name : QDir(m_blogDir).entryList(QDir::Files))
        server.put(name, readAll(m_blogDir + name));
    startWindow();
    MainWindow& window = *m_window;
    m_state->config.styleSheet = QStringLiteral("morvane.css");
    server.configure(*m_state, m_session->ftpClient());

    typePost(window, m_picture, correct);
    window.saveLocalAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    QVERIFY(!QFileInfo::exists(recoveryFile()));
    window.headlineEdit->end(false);
    type(window.headlineEdit, QStringLiteral(" more"));
    const QString headline = window.headlineEdit->text();
    QVERIFY(waitForRecovery(headline, true));

    window.uploadPostAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    if (correct)
        QCOMPARE(window.statusLabel->text(), QStringLiteral("post updated"));
    const QString postFile = correct ? QStringLiteral("file1.htm") : QStringLiteral("file0.htm");
    QVERIFY(readAll(m_blogDir + postFile).contains(headline.toLatin1()));
    QVERIFY(server.readBlog(postFile).contains(headline.toLatin1()));
    QVERIFY(!QFileInfo::exists(recoveryFile()));
    QVERIFY(QDir(m_stateFolder).entryList(QDir::Files).isEmpty());
}

void TestRecoveryWindow::unwritableStateFolder_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("read-only state folder") << false;
    QTest::newRow("full disk") << true;
}

// A recovery that cannot be written never stops the editor: the status says so once, typing and
// SAVE LOCAL go on.
void TestRecoveryWindow::unwritableStateFolder() {
    QFETCH(bool, fullDisk);
    SmallDisk disk(64);
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    m_stateFolder = disk.path() + QStringLiteral("morvane");
    QVERIFY(QDir().mkpath(m_stateFolder));
    if (fullDisk) {
        disk.fill();
    } else {
        // Root passes every permission check: only a read-only mount refuses root.
        QCOMPARE(
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk.path()}),
            0);
    }

    QVERIFY(!startWindow().asked);
    MainWindow& window = *m_window;
    typePost(window, m_picture, false);
    QTRY_COMPARE_WITH_TIMEOUT(window.statusLabel->text(),
                              QStringLiteral("recovery cannot be written"),
                              MainWindow::RecoveryIdleMs + 3000);
    QVERIFY(!QApplication::activeModalWidget());

    // Once: later failures say nothing more.
    window.showStatus(QStringLiteral("typing on"));
    type(window.headlineEdit, QStringLiteral(" still typed"));
    QTest::qWait(MainWindow::RecoveryIdleMs + 800);
    QCOMPARE(window.statusLabel->text(), QStringLiteral("typing on"));
    QCOMPARE(window.headlineEdit->text(), kTypedHeadline + QStringLiteral(" still typed"));
    QVERIFY(!QFileInfo::exists(recoveryFile()));

    window.saveLocalAction->trigger();
    QTRY_VERIFY(!m_state->commandRunning);
    QVERIFY(readAll(m_blogDir + QStringLiteral("preview.htm"))
                .contains(QStringLiteral("%1 still typed").arg(kTypedHeadline).toLatin1()));
    QCOMPARE(window.statusLabel->text(), QStringLiteral("locally saved html"));
    m_window.reset();
    if (!fullDisk)
        QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,rw"), disk.path()});
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("RECOVERY_CHILD_BLOG"))
        return runChild();
    TestRecoveryWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery_window.moc"
