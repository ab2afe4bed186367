// Upload Complete, Cleanup Old Files and Sync From Server started from the main window's menu on
// the offscreen platform, against a real FTP server on loopback: the window's boxes, progress box
// and status bar as the commands drive them.

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "TempTrash.h"
#include "WindowCommand.h"
#include "core/Texts.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/ProgressDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>

class TestSiteWindow : public QObject {
    Q_OBJECT

    // Local files that the commands delete or replace go to this Trash.
    TempTrash m_trash;

    std::unique_ptr<TempBlog> m_blog;
    std::unique_ptr<PyFtpServer> m_server;
    Publish::Session m_session;
    std::unique_ptr<MainWindow> m_form;
    QTimer m_boxWatcher;
    QList<QMessageBox::StandardButton> m_answers;
    // Each box the window showed, as "title: text", with the progress box's state at that moment
    // and right after the box was answered.
    QStringList m_boxes;
    QStringList m_progressAtBox;
    QStringList m_progressAfterBox;

    ProgressDialog* progressDialog() { return m_form->findChild<ProgressDialog*>(); }
    QString StatusText() {
        return m_form->findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }
    // Starts a command through its menu item, enabled as a loaded account leaves it. The hidden
    // items are shown for the moment, since a hidden action cannot be triggered.
    void Trigger(const char* item) {
        QAction* action = m_form->findChild<QAction*>(QString::fromLatin1(item));
        QVERIFY(action);
        const bool hidden = !action->isVisible();
        action->setVisible(true);
        action->setEnabled(true);
        QVERIFY(TriggerAndWait(*m_form, action));
        // The window locks its commands while one runs and restores them afterwards.
        QVERIFY(action->isEnabled());
        action->setVisible(!hidden);
    }

    // Answers the window's modal message boxes from the script, as a user clicking them.
    void AnswerBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        m_progressAtBox << ProgressState();
        const QMessageBox::StandardButton answer =
            m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        box->button(answer)->click();
        QTimer::singleShot(0, this, [this] { m_progressAfterBox << ProgressState(); });
    }

    // The page's fragments, one post, the style sheet and one picture.
    void MakeSmallBlog() {
        TempBlog& blog = *m_blog;
        QDir().mkpath(blog.path(QStringLiteral("css")));
        for (const QString name : {"index.htm", "header.htm", "footer.htm", "file0.htm"})
            blog.write(name, TextBytes(name.toLatin1(), 200));
        blog.write(QStringLiteral("css/morvane.css"), "body {}\r\n");
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        blog.write(QStringLiteral("Sep22-4615.jpg"), PictureBytes(1));
    }

    QString ProgressState() {
        ProgressDialog* progress = progressDialog();
        return progress->isVisible()
                   ? progress->windowTitle() + QStringLiteral(" / ") + progress->actionLabel->text()
                   : QStringLiteral("hidden");
    }

private slots:
    void init() {
        m_blog = std::make_unique<TempBlog>();
        m_server = std::make_unique<PyFtpServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        m_server->mkdir(QStringLiteral("blog"));
        m_form = std::make_unique<MainWindow>(m_blog->state, m_session);
        m_blog->state.blogDir = m_blog->dir.path() + QLatin1Char('/');
        m_server->configure(m_blog->state, m_session.ftpClient());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_boxes.clear();
        m_progressAtBox.clear();
        m_progressAfterBox.clear();
        m_answers.clear();
        m_boxWatcher.setInterval(20);
        connect(&m_boxWatcher, &QTimer::timeout, this, &TestSiteWindow::AnswerBox,
                Qt::UniqueConnection);
        m_boxWatcher.start();
    }

    void cleanup() {
        m_boxWatcher.stop();
        m_form.reset();
        m_server.reset();
        m_blog.reset();
    }

    // File > Upload Complete with the clean-up declined: the progress box, which stays on top of
    // every window, steps aside while the question is open so that it covers none of it, and
    // comes back for the rest of the command; every file arrives.
    void uploadCompleteFromTheMenu() {
        TempBlog& blog = *m_blog;
        MakeSmallBlog();
        blog.write(QStringLiteral("display.jpg"), PictureBytes(2));
        m_answers = {QMessageBox::Cancel};

        Trigger("uploadCompleteAction");

        QCOMPARE(m_boxes, QStringList{"Confirm: Delete oldest files locally and from FTP-Server?"});
        QCOMPARE(m_progressAtBox, QStringList{"hidden"});
        QCOMPARE(m_progressAfterBox, QStringList{"Upload / Sending files to server..."});
        for (const QString name : {"index.htm", "header.htm", "footer.htm", "file0.htm",
                                   "css/morvane.css", "Sep22-4615.jpg"})
            QVERIFY2(m_server->has(name), qPrintable(name));
        QCOMPARE(m_server->readBlog(QStringLiteral("Sep22-4615.jpg")), PictureBytes(1));
        QVERIFY(!m_server->has(QStringLiteral("display.jpg")));
        QVERIFY(!progressDialog()->isVisible());
        QCOMPARE(StatusText(), QStringLiteral("disconnected"));
    }

    // Upload Complete leaves out the picture that the server holds unchanged; File > Upload
    // Complete, All Files sends it again, and the next Upload Complete leaves it out once more.
    void allFilesSendsWhatIsUnchanged() {
        MakeSmallBlog();
        const auto picturesSent = [this] {
            return m_server->commands()
                .filter(QRegularExpression(QStringLiteral("^STOR Sep22-4615\\.jpg")))
                .size();
        };

        for (const char* item : {"uploadCompleteAction", "uploadCompleteAction",
                                 "uploadEveryFileAction", "uploadCompleteAction"}) {
            m_answers = {QMessageBox::Cancel};
            Trigger(item);
        }
        // Sent by the first and by All Files; the second and the last leave it out.
        QCOMPARE(picturesSent(), 2);
        QCOMPARE(m_server->readBlog(QStringLiteral("Sep22-4615.jpg")), PictureBytes(1));
        QCOMPARE(m_form->findChild<QAction*>(QStringLiteral("uploadEveryFileAction"))->text(),
                 QStringLiteral("Upload Complete, &All Files"));
    }

    // The hidden Cleanup Old Files item: agreed, the ten pictures go on both sides under the
    // "Clean Up" box.
    void cleanupFromTheHiddenItem() {
        QStringList pictures;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("pic%1.jpg").arg(i);
            m_blog->write(name, PictureBytes(i));
            m_server->put(name, PictureBytes(i));
            pictures << name;
        }
        m_answers = {QMessageBox::Ok};

        Trigger("cleanupAction");

        // After the question, one box tells where the pictures deleted here went.
        QCOMPARE(m_boxes,
                 QStringList({"Confirm: Delete the 10 oldest picture(s) that no post "
                              "shows, locally and from FTP-Server?",
                              Texts::AppTitle +
                                  QStringLiteral(": 10 local file(s) that the clean-up deleted "
                                                 "went to the Trash (%1): %2.")
                                      .arg(m_trash.filesDir(), pictures.join(", "))}));
        for (const QString& name : pictures)
            QVERIFY2(!m_blog->exists(name) && !m_server->has(name), qPrintable(name));
        QCOMPARE(progressDialog()->windowTitle(), QStringLiteral("Clean Up"));
        QVERIFY(!progressDialog()->isVisible());
        QCOMPARE(StatusText(), QStringLiteral("disconnected"));
    }

    // The hidden Sync From Server item brings the blog back; a failed connection ends in the
    // window's error box, titled with the application's title.
    void syncFromTheHiddenItem() {
        QDir().mkpath(m_blog->path(QStringLiteral("css")));
        m_server->put(QStringLiteral("index.htm"), "page\r\n");
        m_server->put(QStringLiteral("css/morvane.css"), "body {}\r\n");

        Trigger("syncAction");

        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(m_blog->read(QStringLiteral("index.htm")), QByteArray("page\r\n"));
        QCOMPARE(m_blog->read(QStringLiteral("css/morvane.css")), QByteArray("body {}\r\n"));
        QCOMPARE(progressDialog()->windowTitle(), QStringLiteral("Download"));
        QVERIFY(!progressDialog()->isVisible());
        QCOMPARE(StatusText(), QStringLiteral("disconnected"));

        m_server->Stop();
        Trigger("syncAction");
        // The error that ended the command comes up as the command lets go of its lock.
        QTRY_COMPARE(m_boxes.size(), 3);
        for (const QString& box : m_boxes.mid(0, 2))
            QVERIFY2(box.startsWith(QStringLiteral("Morvane1a: Check FTP access data!\n\nNothing "
                                                   "answers on port ")),
                     qPrintable(box));
        QVERIFY(m_boxes[2].startsWith(QStringLiteral("Morvane1a: ")));
        QVERIFY(!progressDialog()->isVisible());
    }
};

QTEST_MAIN(TestSiteWindow)
#include "tst_site_window.moc"
