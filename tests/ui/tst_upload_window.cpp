// UPLOAD POST started from the main window's menu, publishing to pyftpdlib on 127.0.0.1: the
// blog directory then holds exactly the page, the picture, the post files and the style sheet
// of the blog folder, and the transfer bar moved during the transfers.

#include "PyFtpServer.h"
#include "RecorderShell.h"
#include "TempBlog.h"
#include "WindowCommand.h"

#include "blog/BlogFolder.h"
#include "core/AppState.h"
#include "net/FtpClient.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/ProgressDialog.h"

#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Every file under folder, as paths relative to it, sorted.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The account of the test server, with the blog directory "blog" and the default style sheet.
void UseServer(AppState& state, int port) {
    Configuration& config = state.config;
    config.host = QStringLiteral("127.0.0.1");
    config.user = PyFtpServer::kUser;
    config.password = PyFtpServer::kPassword;
    config.directory = QStringLiteral("blog");
    config.styleSheet = QStringLiteral("morvane.css");
    config.port = port;
}

// A window with a saved post whose picture is large enough to take a while to send, pointed at
// a server on the given port.
struct WindowWithPost {
    TempBlog blog;
    Publish::Session session;
    std::unique_ptr<MainWindow> form;
    QString picture = QStringLiteral("Sep22-4615.jpg");

    explicit WindowWithPost(int port) {
        BlogFolder::ensureDefaultFiles(blog.state);
        blog.state.pictureName = QStringLiteral("Sep22-4615");
        blog.write(picture, QByteArray(24 * 1024 * 1024, '\x5a'));
        const QString folder = blog.state.blogDir;
        form = std::make_unique<MainWindow>(blog.state, session);
        blog.state.blogDir = folder;
        UseServer(blog.state, port);
        session.ftpClient().setReadTimeout(15000);
        form->show();
        form->headlineEdit->setText(QStringLiteral("Slow day"));
        form->articleEdit->setPlainText(QStringLiteral("Big picture"));
        QVERIFY(TriggerAndWait(*form, form->saveLocalAction));
    }
};

} // namespace

class TestUploadWindow : public QObject {
    Q_OBJECT

private slots:
    void uploadPostFromTheMenu();
    void uploadClickDuringSaveLocalWaits();
    void windowStaysAliveAndCancelStopsTheUpload_data();
    void windowStaysAliveAndCancelStopsTheUpload();
    void textTypedDuringTheUploadCanBeSaved();
    void cancelEndsTheWaitForASilentServer();
    void closingTheWindowStopsTheUpload();
};

void TestUploadWindow::uploadPostFromTheMenu() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    QByteArray picture("\xff\xd8\xff\xe0");
    picture += QByteArray(300000, '\r') + QByteArray(300000, '\n') + QByteArray(300000, '\xff');
    blog.write(QStringLiteral("Sep22-4615.jpg"), picture);
    const QString blogFolder = blog.state.blogDir;

    // The window takes its own folder as the blog folder; point it at the test's.
    Publish::Session session;
    MainWindow form(blog.state, session);
    blog.state.blogDir = blogFolder;
    UseServer(blog.state, server.port());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.headlineEdit->setText(QStringLiteral("From the window"));
    form.articleEdit->setPlainText(QStringLiteral("First line\nSecond line"));
    QVERIFY(form.saveLocalAction->isEnabled());
    QVERIFY(TriggerAndWait(form, form.saveLocalAction)); // SAVE LOCAL
    QVERIFY(form.uploadPostAction->isEnabled());

    // A second command that arrives while the upload lets window events through is refused.
    bool clickedMeanwhile = false;
    QTimer::singleShot(0, &form, [&] {
        clickedMeanwhile = true;
        form.uploadPostAction->trigger();
        form.saveLocalAction->trigger();
    });
    QVERIFY(TriggerAndWait(form, form.uploadPostAction)); // UPLOAD POST

    QVERIFY(clickedMeanwhile);
    QCOMPARE(form.statusLabel->text(), QStringLiteral("disconnected"));
    QVERIFY(!form.uploadPostAction->isEnabled());
    QVERIFY(!form.saveLocalAction->isEnabled());
    QVERIFY(form.onlineFrameAction->isEnabled());
    QVERIFY(!session.ftpClient().connected());
    QVERIFY(!form.progressDialog->isVisible());
    // The bar's range was the last transfer's size; its position went back to 0.
    QVERIFY(form.transferBar->maximum() > 0);
    QCOMPARE(form.transferBar->value(), 0);

    QStringList expected{QStringLiteral("Sep22-4615.jpg"), QStringLiteral("css/morvane.css"),
                         QStringLiteral("index.htm"), QStringLiteral("post-index.json")};
    for (int n = 0; n <= 9; ++n)
        expected.append(QStringLiteral("file%1.htm").arg(n));
    expected.sort();
    QCOMPARE(FilesUnder(server.path(QStringLiteral("blog"))), expected);
    for (const QString& name : expected)
        QCOMPARE(server.read(QStringLiteral("blog/") + name), blog.read(name));
    QVERIFY(blog.read(QStringLiteral("file0.htm")).contains("From the window"));
    QCOMPARE(blog.read(QStringLiteral("index.htm")).count("From the window"), 1);
    QCOMPARE(server.commands().count(QStringLiteral("STOR index.htm")), 1);
}

// SAVE LOCAL lets window events through while it converts the picture. An UPLOAD POST click
// that arrives then is refused: run inside SAVE LOCAL, after the picture was named but before
// its JPEG existed, it put the post online without its picture.
void TestUploadWindow::uploadClickDuringSaveLocalWaits() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    QImage photo(1200, 900, QImage::Format_RGB888);
    photo.fill(QColor(30, 120, 200));
    QVERIFY(photo.save(blog.path(QStringLiteral("photo.png"))));
    const QString blogFolder = blog.state.blogDir;

    Publish::Session session;
    MainWindow form(blog.state, session);
    blog.state.blogDir = blogFolder;
    UseServer(blog.state, server.port());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // A first SAVE LOCAL without a picture makes UPLOAD POST available.
    form.headlineEdit->setText(QStringLiteral("Draft"));
    form.articleEdit->setPlainText(QStringLiteral("Grey sky"));
    QVERIFY(TriggerAndWait(form, form.saveLocalAction));
    QVERIFY(form.uploadPostAction->isEnabled());
    QVERIFY(DropAndWait(form, {blog.path(QStringLiteral("photo.png"))}));
    QVERIFY(form.picturePanel->hasPicture());
    form.headlineEdit->setText(QStringLiteral("With picture"));
    form.articleEdit->setPlainText(QStringLiteral("Blue sky"));
    form.alignLeftRadio->setChecked(true);

    bool clickedMeanwhile = false;
    bool uploadOfferedMeanwhile = true;
    QTimer::singleShot(0, &form, [&] {
        clickedMeanwhile = true;
        uploadOfferedMeanwhile = form.uploadPostAction->isEnabled();
        form.uploadPostAction->trigger();
    });
    QVERIFY(TriggerAndWait(form, form.saveLocalAction));

    QVERIFY(clickedMeanwhile);
    QVERIFY2(server.commands().isEmpty(), qPrintable(server.commands().join(QLatin1Char(' '))));
    QVERIFY(!uploadOfferedMeanwhile);
    const QString picture = blog.state.pictureName + QStringLiteral(".jpg");
    QVERIFY(blog.exists(picture));
    QVERIFY(form.uploadPostAction->isEnabled());
    QCOMPARE(form.statusLabel->text(), QStringLiteral("locally saved html"));

    // Once SAVE LOCAL has ended, UPLOAD POST publishes the post with its picture.
    QVERIFY(TriggerAndWait(form, form.uploadPostAction));
    QCOMPARE(server.read(QStringLiteral("blog/") + picture), blog.read(picture));
    QVERIFY(server.read(QStringLiteral("blog/index.htm"))
                .contains("<img class=\"left\" src=\"" + picture.toUtf8() + "\">"));
}

void TestUploadWindow::windowStaysAliveAndCancelStopsTheUpload_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel clicked") << "click";
    QTest::newRow("Escape in the progress box") << "escape";
    QTest::newRow("progress box closed") << "close";
}

// While a picture goes up slowly, the window keeps working: a timer fires, typing reaches the
// headline, the transfer bar moves. Cancel (or Escape, or closing the progress box) stops the
// transfer within a second; the page on the server stays the old one and the post waits for the
// next UPLOAD POST.
void TestUploadWindow::windowStaysAliveAndCancelStopsTheUpload() {
    QFETCH(QString, how);
    PyFtpServer server({QStringLiteral("--slow-stor"), QStringLiteral("Sep22-4615.jpg")});
    server.mkdir(QStringLiteral("blog/css"));
    server.write(QStringLiteral("blog/index.htm"), "old page");
    WindowWithPost window(server.port());
    MainWindow& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.uploadPostAction->isEnabled());

    bool timerFired = false;
    int barDuringUpload = 0;
    QElapsedTimer sinceCancel;
    QTimer::singleShot(300, &form, [&] {
        timerFired = true;
        QTest::keyClicks(form.headlineEdit, QStringLiteral(" typed"));
    });
    QTimer::singleShot(1200, &form, [&] {
        barDuringUpload = form.transferBar->value();
        QVERIFY(form.progressDialog->isVisible());
        sinceCancel.start();
        if (how == QLatin1String("escape"))
            QTest::keyClick(form.progressDialog, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            form.progressDialog->close();
        else
            QTest::mouseClick(form.progressDialog->cancelButton, Qt::LeftButton);
    });
    QVERIFY(TriggerAndWait(form, form.uploadPostAction));
    const qint64 afterCancel = sinceCancel.elapsed();

    QVERIFY(timerFired);
    QCOMPARE(form.headlineEdit->text(), QStringLiteral("Slow day typed"));
    QVERIFY2(barDuringUpload > 0, "the transfer bar did not move during the upload");
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(afterCancel < 1000, qPrintable(QStringLiteral("%1 ms after Cancel").arg(afterCancel)));
    QCOMPARE(server.read(QStringLiteral("blog/index.htm")), QByteArray("old page"));
    QVERIFY(!form.progressDialog->isVisible());
    QVERIFY(window.blog.state.pendingUpload);
    QVERIFY(form.uploadPostAction->isEnabled());
    QVERIFY(!window.session.ftpClient().connected());
}

// Text typed while UPLOAD POST runs is an edit like any other: when the upload has ended, SAVE
// LOCAL is offered for it, although the upload disabled it for the post it published.
void TestUploadWindow::textTypedDuringTheUploadCanBeSaved() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    WindowWithPost window(server.port());
    MainWindow& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool typed = false;
    QTimer::singleShot(0, &form, [&] {
        typed = true;
        QTest::keyClicks(form.headlineEdit, QStringLiteral(" II"));
        QTest::keyClicks(form.articleEdit, QStringLiteral(" and more"));
    });
    QVERIFY(TriggerAndWait(form, form.uploadPostAction));

    QVERIFY(typed);
    QCOMPARE(form.statusLabel->text(), QStringLiteral("disconnected"));
    QVERIFY(server.read(QStringLiteral("blog/file0.htm")).contains("Big picture"));
    QVERIFY(!server.read(QStringLiteral("blog/file0.htm")).contains("and more"));
    QVERIFY(form.saveLocalAction->isEnabled());
    QVERIFY(!form.uploadPostAction->isEnabled());
}

// A server that accepts the connection and never greets: Cancel ends the wait at once, quietly.
void TestUploadWindow::cancelEndsTheWaitForASilentServer() {
    PyFtpServer server({QStringLiteral("--raw-greeting"), QStringLiteral("silent")});
    WindowWithPost window(server.port());
    MainWindow& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QElapsedTimer sinceCancel;
    bool boxShown = false;
    QTimer::singleShot(500, &form, [&] {
        sinceCancel.start();
        QTest::mouseClick(form.progressDialog->cancelButton, Qt::LeftButton);
    });
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxShown = true;
            modal->close();
        }
    });
    watcher.start(50);
    QVERIFY(TriggerAndWait(form, form.uploadPostAction));
    const qint64 afterCancel = sinceCancel.elapsed();

    QVERIFY(sinceCancel.isValid());
    QVERIFY2(afterCancel < 1000, qPrintable(QStringLiteral("%1 ms after Cancel").arg(afterCancel)));
    QVERIFY(!boxShown);
    QVERIFY(window.blog.state.pendingUpload);
    QVERIFY(form.uploadPostAction->isEnabled());
}

// Closing the window while a picture goes up stops the upload, and the window goes within two
// seconds.
void TestUploadWindow::closingTheWindowStopsTheUpload() {
    PyFtpServer server({QStringLiteral("--slow-stor"), QStringLiteral("Sep22-4615.jpg")});
    server.mkdir(QStringLiteral("blog/css"));
    WindowWithPost window(server.port());
    MainWindow& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QElapsedTimer sinceClose;
    QTimer::singleShot(800, &form, [&] {
        sinceClose.start();
        form.close();
        QVERIFY(form.isVisible()); // the command still runs on it
    });
    QVERIFY(TriggerAndWait(form, form.uploadPostAction));
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 2000);
    QVERIFY2(sinceClose.elapsed() < 2000,
             qPrintable(QStringLiteral("%1 ms after closing").arg(sinceClose.elapsed())));
    QVERIFY(!server.has(QStringLiteral("index.htm")));
}

QTEST_MAIN(TestUploadWindow)
#include "tst_upload_window.moc"
