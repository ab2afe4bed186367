// UPLOAD POST started from the main window's menu, publishing to pyftpdlib on 127.0.0.1: the
// blog directory then holds exactly the page, the picture, the post files and the style sheet
// of the blog folder, and the transfer bar moved during the transfers.

#include "PyFtpServer.h"
#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "core/AppState.h"
#include "publish/FtpClient.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/ProgressDialog.h"

#include <QAction>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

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

} // namespace

class TestUploadWindow : public QObject {
    Q_OBJECT

private slots:
    void uploadPostFromTheMenu();
    void uploadClickDuringSaveLocalWaits();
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
    Configuration& config = blog.state.config;
    config.host = QStringLiteral("127.0.0.1");
    config.user = PyFtpServer::kUser;
    config.password = PyFtpServer::kPassword;
    config.directory = QStringLiteral("blog");
    config.styleSheet = QStringLiteral("morvane.css");
    session.client().setPort(server.port());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.headlineEdit->setText(QStringLiteral("From the window"));
    form.articleEdit->setPlainText(QStringLiteral("First line\nSecond line"));
    QVERIFY(form.saveLocalAction->isEnabled());
    form.saveLocalAction->trigger(); // SAVE LOCAL
    QVERIFY(form.uploadPostAction->isEnabled());

    // A second command that arrives while the upload lets window events through is refused.
    bool clickedMeanwhile = false;
    QTimer::singleShot(0, &form, [&] {
        clickedMeanwhile = true;
        form.uploadPostAction->trigger();
        form.saveLocalAction->trigger();
    });
    form.uploadPostAction->trigger(); // UPLOAD POST

    QVERIFY(clickedMeanwhile);
    QCOMPARE(form.statusLabel->text(), QStringLiteral("disconnected"));
    QVERIFY(!form.uploadPostAction->isEnabled());
    QVERIFY(!form.saveLocalAction->isEnabled());
    QVERIFY(form.onlineFrameAction->isEnabled());
    QVERIFY(!session.client().connected());
    QVERIFY(!form.progressDialog->isVisible());
    // The bar's range was the last transfer's size; its position went back to 0.
    QVERIFY(form.transferBar->maximum() > 0);
    QCOMPARE(form.transferBar->value(), 0);

    QStringList expected{QStringLiteral("Sep22-4615.jpg"), QStringLiteral("css/morvane.css"),
                         QStringLiteral("index.htm")};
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
    Configuration& config = blog.state.config;
    config.host = QStringLiteral("127.0.0.1");
    config.user = PyFtpServer::kUser;
    config.password = PyFtpServer::kPassword;
    config.directory = QStringLiteral("blog");
    config.styleSheet = QStringLiteral("morvane.css");
    session.client().setPort(server.port());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // A first SAVE LOCAL without a picture makes UPLOAD POST available.
    form.headlineEdit->setText(QStringLiteral("Draft"));
    form.articleEdit->setPlainText(QStringLiteral("Grey sky"));
    form.saveLocalAction->trigger();
    QVERIFY(form.uploadPostAction->isEnabled());
    form.picturePanel->handleDrop({blog.path(QStringLiteral("photo.png"))});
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
    form.saveLocalAction->trigger();

    QVERIFY(clickedMeanwhile);
    QVERIFY2(server.commands().isEmpty(), qPrintable(server.commands().join(QLatin1Char(' '))));
    QVERIFY(!uploadOfferedMeanwhile);
    const QString picture = blog.state.pictureName + QStringLiteral(".jpg");
    QVERIFY(blog.exists(picture));
    QVERIFY(form.uploadPostAction->isEnabled());
    QCOMPARE(form.statusLabel->text(), QStringLiteral("locally saved html"));

    // Once SAVE LOCAL has ended, UPLOAD POST publishes the post with its picture.
    form.uploadPostAction->trigger();
    QCOMPARE(server.read(QStringLiteral("blog/") + picture), blog.read(picture));
    QVERIFY(server.read(QStringLiteral("blog/index.htm"))
                .contains("<img class=\"left\" src=\"" + picture.toUtf8() + "\">"));
}

QTEST_MAIN(TestUploadWindow)
#include "tst_upload_window.moc"
