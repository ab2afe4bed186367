// The window while a command's job runs, for every kind of job the window starts: a timer of the
// window's thread keeps firing, typing reaches the editor, the editor repaints, and no event loop
// runs inside another (the loop level stays where the test runs), also while a question of the
// job is open. The jobs block on real servers on loopback that never greet, or on a large picture.

#include "KeyringSession.h"
#include "ModalWait.h"
#include "PyFtpServer.h"
#include "SiteServers.h"
#include "TempBlog.h"
#include "WindowCommand.h"

#include "app/StartUp.h"
#include "blog/BlogFolder.h"
#include "config/ConfigFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/EditorRecovery.h"
#include "net/FtpClient.h"
#include "publish/Session.h"
#include "ui/AccountCheckDialog.h"
#include "ui/CommandWorker.h"
#include "ui/FtpConfigDialog.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/ProgressDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Watches the window from its own thread while a job runs: the ticks of a timer, the deepest
// event loop seen, the paints of the headline, and the questions open meanwhile.
class WindowProbe : public QObject {
public:
    WindowProbe(MainWindow& form, std::function<bool()> running)
        : m_form(form), m_running(std::move(running)) {
        m_baseLevel = QThread::currentThread()->loopLevel();
        m_form.headlineEdit->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(10);
    }

    // Answers to the questions in order (the button clicked); later questions get the last one.
    QList<QMessageBox::StandardButton> answers{QMessageBox::No};
    // Each question's text, as it came.
    QStringList questions;

    int ticksWhileRunning = 0;
    int ticksWhileAsking = 0;
    // Ticks while the job runs on after the last question was answered.
    int ticksAfterAnswers = 0;
    int paintsWhileRunning = 0;
    int deepestLevel = 0;
    int baseLevel() const { return m_baseLevel; }
    // Typing that arrived while the job ran.
    bool typedWhileRunning = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_running())
            ++paintsWhileRunning;
        return QObject::eventFilter(watched, event);
    }

private:
    void tick() {
        if (!m_running())
            return;
        ++ticksWhileRunning;
        deepestLevel = std::max(deepestLevel, QThread::currentThread()->loopLevel());
        if (ticksWhileRunning == 2) {
            // An input event, and the paint that follows it.
            const QString before = m_form.headlineEdit->text();
            QTest::keyClicks(m_form.headlineEdit, QStringLiteral("k"));
            typedWhileRunning = m_form.headlineEdit->text() == before + QLatin1Char('k');
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            m_boxOpen.invalidate();
            if (!questions.isEmpty())
                ++ticksAfterAnswers;
            return;
        }
        ticksAfterAnswers = 0;
        ++ticksWhileAsking;
        // The question stays open a while, to show that the window goes on meanwhile.
        if (!m_boxOpen.isValid()) {
            m_boxOpen.start();
            m_form.headlineEdit->update();
            return;
        }
        if (m_boxOpen.elapsed() < 200)
            return;
        questions.append(box->text());
        const QMessageBox::StandardButton answer =
            answers.size() > 1 ? answers.takeFirst() : answers.constFirst();
        QAbstractButton* button = box->button(answer);
        if (!button)
            button = box->buttons().constFirst();
        m_boxOpen.invalidate();
        button->click();
    }

    MainWindow& m_form;
    std::function<bool()> m_running;
    QTimer m_timer;
    QElapsedTimer m_boxOpen;
    int m_baseLevel = 0;
};

// Counts the paints of widget while counting() holds.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, std::function<bool()> counting)
        : m_counting(std::move(counting)) {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_counting())
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_counting;
};

// A window with a saved post and a large picture, pointed at a server on the given port.
struct WindowWithPost {
    TempBlog blog;
    Publish::Session session;
    std::unique_ptr<MainWindow> form;

    WindowWithPost(int port, bool savePost) {
        BlogFolder::ensureDefaultFiles(blog.state);
        const QString folder = blog.state.blogDir;
        form = std::make_unique<MainWindow>(blog.state, session);
        blog.state.blogDir = folder;
        PyFtpServer::Configure(port, PyFtpServer::kUser, PyFtpServer::kPassword, blog.state,
                               session.ftpClient());
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        form->show();
        if (!savePost)
            return;
        blog.state.pictureName = QStringLiteral("Sep22-4615");
        blog.write(QStringLiteral("Sep22-4615.jpg"), QByteArray(4 * 1024 * 1024, '\x5a'));
        form->headlineEdit->setText(QStringLiteral("Slow day"));
        form->articleEdit->setPlainText(QStringLiteral("Big picture"));
        QVERIFY(TriggerAndWait(*form, form->saveLocalAction));
    }
};

// Stops the command: Cancel in the progress box when it shows, else the session's own stop.
void CancelCommand(MainWindow& form, Publish::Session& session) {
    if (form.progressDialog->isVisible())
        QTest::mouseClick(form.progressDialog->cancelButton, Qt::LeftButton);
    else
        session.requestCancel();
}

// Starts a command of a menu item that an account's loading would show and enable.
void TriggerHidden(QAction* action) {
    action->setVisible(true);
    action->setEnabled(true);
    action->trigger();
}

} // namespace

class TestWindowJobs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void windowAnswersDuringTheCommand_data();
    void windowAnswersDuringTheCommand();
    void windowAnswersDuringTheAccountCheck_data();
    void windowAnswersDuringTheAccountCheck();
    void windowAnswersDuringAWindowQuestion_data();
    void windowAnswersDuringAWindowQuestion();
    void dialogsOfACommandOpenWithoutALoop_data();
    void dialogsOfACommandOpenWithoutALoop();
    void progressIsCoalescedAndTheLastShown();
    void errorOfAJobEndsTheCommand();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestWindowJobs::init() {
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("SSH_AUTH_SOCK", "");
}

void TestWindowJobs::windowAnswersDuringTheCommand_data() {
    QTest::addColumn<QString>("command");
    // The questions the command asks first, by the start of their text; then it blocks.
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    // Whether the command waits on the silent server until Cancel.
    QTest::addColumn<bool>("cancel");
    using Buttons = QList<QMessageBox::StandardButton>;
    QTest::newRow("UPLOAD POST") << "upload post" << QStringList() << Buttons{} << true;
    QTest::newRow("Upload Complete") << "upload complete" << QStringList() << Buttons{} << true;
    QTest::newRow("Upload Every File") << "upload every file" << QStringList() << Buttons{} << true;
    QTest::newRow("Sync From Server") << "sync" << QStringList() << Buttons{} << true;
    QTest::newRow("SAVE LOCAL converting a picture")
        << "save local" << QStringList() << Buttons{} << false;
    QTest::newRow("picture drop, a large picture") << "drop" << QStringList() << Buttons{} << false;
    QTest::newRow("start-up recovery, asked first, a large picture")
        << "recovery"
        << QStringList{QStringLiteral("The post \"Kept\" was not saved when the program last "
                                      "ended.")}
        << Buttons{QMessageBox::Yes} << false;
    QTest::newRow("start-up fetch, asked first")
        << "start-up"
        << QStringList{QStringLiteral("file0.htm\r\n not found on disk!"),
                       QStringLiteral("file1.htm\r\n not found on disk!")}
        << Buttons{QMessageBox::Yes, QMessageBox::No} << true;
    QTest::newRow("Clean Up, question and information")
        << "clean up"
        << QStringList{QStringLiteral("Delete oldest files locally"),
                       QStringLiteral("Not enough images to delete")}
        << Buttons{QMessageBox::Ok, QMessageBox::Ok} << false;
}

// Every job of a command: the window keeps firing timers, takes typing and paints, with no event
// loop inside another, while the job waits on a server that never greets, converts a picture, or
// waits for the answer to its question.
void TestWindowJobs::windowAnswersDuringTheCommand() {
    QFETCH(QString, command);
    QFETCH(QStringList, questions);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, cancel);

    PyFtpServer server({QStringLiteral("--raw-greeting"), QStringLiteral("silent")});
    const bool startUp = command == QLatin1String("start-up");
    WindowWithPost window(server.port(), !startUp && command != QLatin1String("save local") &&
                                             command != QLatin1String("drop") &&
                                             command != QLatin1String("recovery"));
    MainWindow& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    AppState& state = window.blog.state;

    const bool drop = command == QLatin1String("drop");
    const bool recovery = command == QLatin1String("recovery");
    const QString photoFile = window.blog.path(QStringLiteral("photo.png"));
    if (command == QLatin1String("save local") || drop || recovery) {
        // A picture large enough that its reading and conversion take a while.
        QImage photo(7200, 5400, QImage::Format_RGB888);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); x += 7)
                photo.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
        QVERIFY(photo.save(photoFile));
    }
    if (command == QLatin1String("save local")) {
        QVERIFY(DropAndWait(form, {photoFile}));
        QVERIFY(form.picturePanel->hasPicture());
        form.headlineEdit->setText(QStringLiteral("Picture"));
        form.articleEdit->setPlainText(QStringLiteral("Large"));
        form.alignLeftRadio->setChecked(true);
        form.widthSlider->setValue(8);
    }
    // What the editor held when the program last ended, its large picture kept beside it.
    const QString stateFolder = m_home->filePath(QStringLiteral("state"));
    if (recovery) {
        RecoveredEditor kept;
        kept.savedAt = QDateTime::currentDateTime();
        kept.date = kept.savedAt;
        kept.headline = QStringLiteral("Kept");
        kept.article = QStringLiteral("Typed before the crash");
        kept.picturePath = photoFile;
        EditorRecovery::write(EditorRecovery::filePath(stateFolder, state.blogDir), kept, true);
        QVERIFY(QFile::remove(photoFile));
    }
    if (startUp) {
        QVERIFY(QFile::remove(window.blog.path(QStringLiteral("file0.htm"))));
        QVERIFY(QFile::remove(window.blog.path(QStringLiteral("file1.htm"))));
    }

    WindowProbe probe(form, [&form] { return form.commandRunning(); });
    if (!answers.isEmpty())
        probe.answers = answers;
    bool runningAtCancel = false;
    if (cancel) {
        QTimer::singleShot(800, &form, [&] {
            runningAtCancel = form.commandRunning();
            CancelCommand(form, window.session);
        });
    }

    if (command == QLatin1String("upload post"))
        form.uploadPostAction->trigger();
    else if (command == QLatin1String("upload complete"))
        form.uploadCompleteAction->trigger();
    else if (command == QLatin1String("upload every file"))
        form.uploadEveryFileAction->trigger();
    else if (command == QLatin1String("sync"))
        TriggerHidden(form.syncAction);
    else if (command == QLatin1String("save local"))
        form.saveLocalAction->trigger();
    else if (command == QLatin1String("clean up"))
        TriggerHidden(form.cleanupAction);
    else if (drop)
        form.picturePanel->handleDrop({photoFile});
    else if (recovery)
        form.runCommand([&] { form.offerRecoveryInCommand(stateFolder, {}); });
    else if (startUp)
        form.runCommand([&] {
            form.runOnWorker(
                [&](Shell& shell) { StartUp::ensureBlogFiles(state, shell, window.session); });
        });
    // The window came back at once: the job runs on.
    QVERIFY(form.commandRunning());
    QVERIFY(WaitForCommandEnd(form, 30000));

    QVERIFY2(probe.ticksWhileRunning >= 3, qPrintable(QString::number(probe.ticksWhileRunning)));
    QCOMPARE(probe.deepestLevel, probe.baseLevel());
    QVERIFY(probe.typedWhileRunning);
    QVERIFY(probe.paintsWhileRunning > 0);
    if (cancel)
        QVERIFY(runningAtCancel);
    QCOMPARE(probe.questions.size() >= questions.size(), true);
    for (int n = 0; n < questions.size(); ++n)
        QVERIFY2(probe.questions.at(n).startsWith(questions.at(n)),
                 qPrintable(probe.questions.at(n)));
    if (!questions.isEmpty())
        QVERIFY(probe.ticksWhileAsking >= 10);
    QVERIFY(!form.progressDialog->isVisible());
    // The lock went with the job: the next command starts.
    QVERIFY(form.offlinePreviewAction->isEnabled());
    if (command == QLatin1String("upload every file"))
        QVERIFY(!window.session.sendsEverything());
    // The dropped or recovered picture is taken as before: shown at the display size, its
    // display copy the dropped file byte for byte (the recovery's copy of it, which is kept).
    if (recovery) {
        // The picture was read after the answer, while the window went on.
        QVERIFY2(probe.ticksAfterAnswers >= 3,
                 qPrintable(QString::number(probe.ticksAfterAnswers)));
        QCOMPARE(form.articleEdit->toPlainText(), QStringLiteral("Typed before the crash"));
        QCOMPARE(form.statusLabel->text(), QStringLiteral("editor restored"));
    }
    if (drop || recovery) {
        const QString dropped =
            recovery ? EditorRecovery::read(form.recoveryFile())->pictureCopy : photoFile;
        QVERIFY(form.picturePanel->hasPicture());
        QCOMPARE(form.picturePanel->picture().size(), QSize(720, 540));
        QCOMPARE(state.displayPicturePath, window.blog.path(QStringLiteral("Display.png")));
        QFile original(dropped);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(window.blog.read(QStringLiteral("Display.png")), original.readAll());
        QVERIFY(!QApplication::overrideCursor());
    }
    // The files that were not fetched were made.
    if (startUp) {
        for (const BlogFolder::BlogFile& file : BlogFolder::defaultFiles())
            QVERIFY2(QFileInfo::exists(BlogFolder::blogFilePath(state, file.name, file.subfolder)),
                     qPrintable(file.name));
    }
}

void TestWindowJobs::windowAnswersDuringTheAccountCheck_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("server");
    // Whether the check asks (the host key) before it ends.
    QTest::addColumn<bool>("asks");
    QTest::newRow("Test, server silent") << "test"
                                         << "ftp silent" << false;
    QTest::newRow("Detect, server silent") << "detect"
                                           << "ftp silent" << false;
    QTest::newRow("Test, host key question") << "test"
                                             << "sftp password" << true;
}

// Test and Detect of the FTP dialog run as jobs too: the check window opens, the main window goes
// on, and the host key question opens over it without an event loop of its own.
void TestWindowJobs::windowAnswersDuringTheAccountCheck() {
    QFETCH(QString, button);
    QFETCH(QString, server);
    QFETCH(bool, asks);
    const bool silent = server == QLatin1String("ftp silent");
    AnyServer site(silent ? QStringLiteral("ftp") : server, m_home->path(),
                   silent ? QStringList{QStringLiteral("--raw-greeting"), QStringLiteral("silent")}
                          : QStringList());
    if (!site.unavailable().isEmpty())
        QSKIP(qPrintable(site.unavailable()));
    TempBlog blog;
    Publish::Session session;
    MainWindow form(blog.state, session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    FtpConfigDialog dialog(&form);
    dialog.setUserDialogs(&form);
    dialog.setCheckTimeouts(20000, 20000);
    Configuration config;
    site.configure(config);
    dialog.hostEdit->setText(config.host);
    dialog.portEdit->setText(QString::number(config.port));
    dialog.userEdit->setText(config.user);
    dialog.passwordEdit->setText(config.password);
    dialog.directoryEdit->setText(config.directory);
    dialog.protocolBox->setCurrentIndex(int(config.protocol));
    dialog.show();

    const auto checking = [&dialog] {
        return dialog.checkWindow() && dialog.checkWindow()->running();
    };
    WindowProbe probe(form, checking);
    probe.answers = {QMessageBox::No};
    QSignalSpy closed(&dialog, &FtpConfigDialog::checkClosed);
    bool runningAtCancel = false;
    QElapsedTimer sinceCancel;
    if (silent) {
        QTimer::singleShot(800, &form, [&] {
            runningAtCancel = checking();
            sinceCancel.start();
            if (dialog.checkWindow())
                dialog.checkWindow()->closeButton->click();
        });
    }
    (button == QLatin1String("test") ? dialog.testButton : dialog.detectButton)->click();
    QVERIFY(dialog.checkWindow());
    QVERIFY(checking());
    if (!silent) {
        // The check ends on its own once the question was answered No; its window then waits
        // for Close.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.checkWindow() && !dialog.checkWindow()->running(), 20000);
        dialog.checkWindow()->closeButton->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);

    QVERIFY2(probe.ticksWhileRunning >= 3, qPrintable(QString::number(probe.ticksWhileRunning)));
    QCOMPARE(probe.deepestLevel, probe.baseLevel());
    QVERIFY(probe.typedWhileRunning);
    QVERIFY(probe.paintsWhileRunning > 0);
    if (silent) {
        QVERIFY(runningAtCancel);
        QVERIFY2(sinceCancel.elapsed() < 1500, qPrintable(QString::number(sinceCancel.elapsed())));
    }
    if (asks) {
        QCOMPARE(probe.questions.size(), 1);
        QVERIFY2(probe.questions.at(0).contains(QStringLiteral("host key")),
                 qPrintable(probe.questions.at(0)));
        QVERIFY(probe.ticksWhileAsking >= 10);
    } else {
        QVERIFY(probe.questions.isEmpty());
    }
}

void TestWindowJobs::windowAnswersDuringAWindowQuestion_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::newRow("New Post, text not saved")
        << "new post"
        << "The headline or article has changes that SAVE LOCAL did not save yet.";
    QTest::newRow("Edit Published Posts, upload unfinished")
        << "edit posts"
        << "The newest post has not been published completely yet.";
}

// The questions that a command asks on the window's thread, before or without a job, open with
// open() as well: the command holds its lock until the answer, and no event loop nests.
void TestWindowJobs::windowAnswersDuringAWindowQuestion() {
    QFETCH(QString, command);
    QFETCH(QString, question);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    const QString folder = blog.state.blogDir;
    Publish::Session session;
    MainWindow form(blog.state, session);
    blog.state.blogDir = folder;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.headlineEdit->setText(QStringLiteral("Typed"));
    form.articleEdit->setPlainText(QStringLiteral("Not saved"));
    if (command == QLatin1String("edit posts"))
        blog.state.pendingUpload = true;

    WindowProbe probe(form, [&form] { return form.commandRunning(); });
    probe.answers = {QMessageBox::Cancel};
    (command == QLatin1String("new post") ? form.newPostAction : form.editPostsAction)->trigger();
    // The question is open and the command waits for it, without holding up the window.
    QVERIFY(form.commandRunning());
    QVERIFY(WaitForCommandEnd(form, 10000));

    QCOMPARE(probe.questions.size(), 1);
    QVERIFY2(probe.questions.at(0).startsWith(question), qPrintable(probe.questions.at(0)));
    QVERIFY(probe.ticksWhileAsking >= 10);
    QCOMPARE(probe.deepestLevel, probe.baseLevel());
    QVERIFY(probe.paintsWhileRunning > 0);
    // Cancel kept the editor.
    QCOMPARE(form.headlineEdit->text().left(5), QStringLiteral("Typed"));
}

void TestWindowJobs::dialogsOfACommandOpenWithoutALoop_data() {
    QTest::addColumn<QString>("command");
    // The titles of the dialogs the command opens one after the other. Without a file, each is
    // cancelled; with one, a file dialog takes it, the password dialog "typed" and a box OK.
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("file");
    // The text of the question that the keyring's failure brings, when one comes.
    QTest::addColumn<QString>("question");
    QTest::newRow("Load Config") << "load" << QStringList{QStringLiteral("Load Configuration")}
                                 << QString() << QString();
    QTest::newRow("Save Config") << "save" << QStringList{QStringLiteral("Save Configuration")}
                                 << QString() << QString();
    QTest::newRow("Edit FTP Config")
        << "ftp" << QStringList{QStringLiteral("Load Configuration"), QStringLiteral("FTP")}
        << QString() << QString();
    QTest::newRow("Edit Design Config")
        << "design" << QStringList{QStringLiteral("Load Configuration"), QString()} << QString()
        << QString();

    // Against a keyring of the test's own that fails: locked (a daemon whose keyring the test
    // locks) or absent (a session bus without one). Only through keyring-session.sh, never
    // against the keyring of the user who runs the test.
    const bool locked = Setup() == QLatin1String("daemon");
    if (!locked && Setup() != QLatin1String("no-daemon"))
        return;
    const QString key = QStringLiteral("ftp://blogger@ftp.example.org");
    QTest::newRow("Load Config, the keyring fails")
        << "load" << QStringList{QStringLiteral("Load Configuration"), QStringLiteral("Morvane1a")}
        << "keyring.ini"
        << (locked ? QStringLiteral("The system keyring is locked, so the password for %1 could "
                                    "not be read from it.")
                   : QStringLiteral("No system keyring is running, so the password for %1 could "
                                    "not be read from it."))
               .arg(key);
    QTest::newRow("Save Config, the keyring fails")
        << "save" << QStringList{QStringLiteral("Save Configuration"), QStringLiteral("Confirm")}
        << "saved.ini"
        << QStringLiteral("The password could not be stored in the system keyring: %1\n\nSave it "
                          "in the configuration file instead?")
               .arg(locked ? QStringLiteral("the system keyring is locked.")
                           : QStringLiteral("no system keyring is running."));
}

// The file and configuration dialogs of a command open with open() too, as do the questions that
// a failing keyring brings (the keyring itself answers without an event loop of its own): the
// command holds its lock while one is open, the window's timers go on, and no event loop nests.
void TestWindowJobs::dialogsOfACommandOpenWithoutALoop() {
    QFETCH(QString, command);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, file);
    QFETCH(QString, question);
    TempBlog blog;
    Publish::Session session;
    MainWindow form(blog.state, session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (!file.isEmpty()) {
        if (Setup() == QLatin1String("daemon")) {
            QTRY_VERIFY_WITH_TIMEOUT(KeyringDaemonRegistered(), 10000);
            QVERIFY(LockKeyring());
        }
        blog.write(QStringLiteral("keyring.ini"),
                   "[FTP]\r\nUser=blogger\r\nHost=ftp.example.org\r\n"
                   "PasswordStore=keyring\r\nTag=Kept\r\n");
        blog.state.config.user = QStringLiteral("blogger");
        blog.state.config.host = QStringLiteral("ftp.example.org");
        blog.state.config.password = QStringLiteral("secret");
        blog.state.config.name = QStringLiteral("Kept");
        blog.state.config.passwordInKeyring = true;
    }
    const int baseLevel = QThread::currentThread()->loopLevel();
    int deepestLevel = baseLevel;
    int ticksWithDialog = 0;
    int ticksThisDialog = 0;
    PaintCounter paints(form.headlineEdit, [] {
        auto* dialog = QApplication::activeModalWidget();
        return dialog && dialog->isVisible();
    });
    QStringList seen;
    QStringList asked;
    QElapsedTimer open;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        deepestLevel = std::max(deepestLevel, QThread::currentThread()->loopLevel());
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            open.invalidate();
            return;
        }
        QVERIFY(form.commandRunning());
        ++ticksWithDialog;
        if (!open.isValid()) {
            open.start();
            // The window under the dialog paints on.
            form.headlineEdit->update();
        }
        // Answered after ten ticks of the window's own timer (and a tenth of a second at the
        // least), however slowly a checked build runs them.
        if (++ticksThisDialog < 10 || open.elapsed() < 100)
            return;
        ticksThisDialog = 0;
        seen.append(dialog->windowTitle());
        open.invalidate();
        if (file.isEmpty()) {
            dialog->reject();
        } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            // Typed into the name field, as a user does.
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(blog.path(file));
            dialog->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            asked.append(box->text());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* reason =
                       dialog->findChild<QLabel*>(QStringLiteral("passwordReasonLabel"))) {
            asked.append(reason->text().section(QStringLiteral("\n\n"), 0, 0));
            dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
                ->setText(QStringLiteral("typed"));
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    probe.start(10);
    QAction* action = command == QLatin1String("load")   ? form.loadConfigAction
                      : command == QLatin1String("save") ? form.saveConfigAction
                      : command == QLatin1String("ftp")  ? form.editFtpConfigAction
                                                         : form.editDesignConfigAction;
    action->setEnabled(true);
    action->trigger();
    QVERIFY(form.commandRunning());
    QVERIFY(WaitForCommandEnd(form, 20000));
    QCOMPARE(seen.size(), dialogs.size());
    for (int n = 0; n < dialogs.size(); ++n)
        if (!dialogs.at(n).isEmpty())
            QVERIFY2(seen.at(n).startsWith(dialogs.at(n)), qPrintable(seen.at(n)));
    QVERIFY(ticksWithDialog >= 10 * dialogs.size());
    QCOMPARE(deepestLevel, baseLevel);
    QVERIFY2(paints.count >= dialogs.size(), qPrintable(QString::number(paints.count)));
    if (question.isEmpty())
        return;

    // The answers took effect as they did when the questions waited.
    QCOMPARE(asked, QStringList{question});
    if (command == QLatin1String("load")) {
        QCOMPARE(blog.state.config.password, QStringLiteral("typed"));
        QVERIFY(!blog.state.config.passwordUnknown);
        QVERIFY(blog.state.config.passwordInKeyring);
        QCOMPARE(form.windowTitle(), QStringLiteral("*** Kept"));
        QVERIFY(form.saveConfigAction->isEnabled());
    } else {
        const QByteArray saved = blog.read(file);
        QVERIFY2(
            saved.contains("PW=" + ConfigFile::scramblePassword(QStringLiteral("secret")).toUtf8() +
                           "\r\n"),
            saved.constData());
        QVERIFY(!blog.state.config.passwordInKeyring);
        QCOMPARE(form.windowTitle(), QStringLiteral("Kept"));
    }
}

// Progress from the job reaches the window at most every ProgressIntervalMs, in order with the
// rest of what the job says, and the last position is always shown.
void TestWindowJobs::progressIsCoalescedAndTheLastShown() {
    TempBlog blog;
    Publish::Session session;
    MainWindow form(blog.state, session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QList<int> shown;
    QObject::connect(form.transferBar, &QProgressBar::valueChanged,
                     [&shown](int value) { shown.append(value); });
    QElapsedTimer took;
    took.start();
    QVERIFY(form.runCommand([&] {
        form.runOnWorker([](Shell& shell) {
            shell.transferStarted(100000);
            QElapsedTimer busy;
            busy.start();
            // A fast transfer: many more steps than the window should paint.
            for (int done = 1; done <= 100000; ++done) {
                shell.transferProgressed(done);
                if (done % 1000 == 0)
                    QThread::usleep(2000);
            }
            shell.showStatus(QStringLiteral("sent"));
        });
    }));
    QVERIFY(WaitForCommandEnd(form));
    const qint64 elapsed = took.elapsed();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.constLast(), 100000);
    QCOMPARE(form.statusLabel->text(), QStringLiteral("sent"));
    // About one update every interval, never one for each step.
    const qint64 most = elapsed / CommandWorker::ProgressIntervalMs + 3;
    QVERIFY2(shown.size() <= most,
             qPrintable(QStringLiteral("%1 updates in %2 ms").arg(shown.size()).arg(elapsed)));
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
}

// What a job throws ends its command: the lock goes, and the error comes up in the window's
// message box, opened without an event loop of its own.
void TestWindowJobs::errorOfAJobEndsTheCommand() {
    TempBlog blog;
    Publish::Session session;
    MainWindow form(blog.state, session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool continued = false;
    QSignalSpy ended(&form, &MainWindow::commandEnded);
    QVERIFY(form.runCommand([&] {
        form.runOnWorker([](Shell&) { throw CommandError(QStringLiteral("Disk full")); },
                         [&continued] { continued = true; });
    }));
    QVERIFY(ended.wait(5000));
    QVERIFY(!form.commandRunning());
    QVERIFY(!continued);
    auto* box = qobject_cast<QMessageBox*>(WaitForModal());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Disk full"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Morvane1a"));
    QCOMPARE(QThread::currentThread()->loopLevel(), 0);
    box->button(QMessageBox::Ok)->click();
    // The next command starts.
    bool ran = false;
    QVERIFY(form.runCommand([&ran] { ran = true; }));
    QVERIFY(ran);
}

QTEST_MAIN(TestWindowJobs)
#include "tst_window_jobs.moc"
