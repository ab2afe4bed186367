// Correcting and deleting published posts from the main window's File menu, publishing to
// pyftpdlib on loopback, on the offscreen platform.

#include "ModalWait.h"
#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "WindowCommand.h"

#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/PostListDialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

class TestPostWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempBlog> m_blog;
    std::unique_ptr<PyFtpServer> m_server;
    std::unique_ptr<Publish::Session> m_session;
    std::unique_ptr<MainWindow> m_form;

    // Starts Edit Published Posts and hands its list to `choose` while it is open; then, when
    // given, the question that follows to `answer`.
    void ChoosePost(const std::function<void(PostListDialog*)>& choose,
                    const std::function<void(QMessageBox*)>& answer = nullptr) {
        bool listed = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<PostListDialog*>(WaitForModal());
            if (!dialog)
                return;
            listed = true;
            if (answer)
                QTimer::singleShot(0, this, [&] {
                    if (auto* box = qobject_cast<QMessageBox*>(WaitForModal()))
                        answer(box);
                });
            choose(dialog);
        });
        QVERIFY(TriggerAndWait(*m_form, m_form->editPostsAction));
        QVERIFY(listed);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Ten published posts, "Post 12" newest, with pictures; the server holds the same files.
    void init() {
        m_blog = std::make_unique<TempBlog>();
        TempBlog& blog = *m_blog;
        BlogFolder::ensureDefaultFiles(blog.state);
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        SiteShell shell;
        for (int k = 1; k <= 12; ++k) {
            PostFiles::renamePostFiles(blog.state, shell);
            blog.state.pictureName = QStringLiteral("Jan%1-0000").arg(k, 2, 10, QLatin1Char('0'));
            QImage image(40, 30, QImage::Format_RGB888);
            image.fill(QColor(10 * k, 100, 200));
            QVERIFY(image.save(blog.path(blog.state.pictureName + QStringLiteral(".jpg"))));
            PostDraft draft;
            draft.date = QDate(2026, 1, k);
            draft.headline = QStringLiteral("Post %1").arg(k);
            draft.article = QStringLiteral("Text %1\nline two").arg(k);
            draft.alignment = k % 2 ? Alignment::Left : Alignment::Right;
            if (k == 10)
                draft.pictureDescription = QStringLiteral("Blue \"sky\" & sea");
            PostFiles::insertPost(blog.state, draft, false);
        }
        PageMerge::mergeHtml(blog.state, shell, false);
        m_server = std::make_unique<PyFtpServer>();
        m_server->mkdir(QStringLiteral("blog"));
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files))
            m_server->put(name, blog.read(name));
        m_session = std::make_unique<Publish::Session>();
        const QString folder = blog.state.blogDir;
        m_form = std::make_unique<MainWindow>(blog.state, *m_session);
        blog.state.blogDir = folder;
        m_server->configure(blog.state, m_session->ftpClient());
        blog.state.pictureName.clear();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() {
        m_form.reset();
        m_session.reset();
        m_server.reset();
        m_blog.reset();
    }

    void listShowsThePosts();
    void correctAPublishedPost();
    void deleteAPublishedPost();
    void newPostEndsACorrection();
    void noCorrectionWhileAnUploadIsUnfinished();
    void newPostShowsNoEarlierPicture();
};

// The list shows the ten posts by date and headline, newest first, with Edit as its default.
void TestPostWindow::listShowsThePosts() {
    QStringList shown;
    bool editIsDefault = false;
    ChoosePost([&](PostListDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Published Posts"));
        for (int i = 0; i < dialog->postList->count(); ++i)
            shown << dialog->postList->item(i)->text();
        editIsDefault = dialog->editButton->isDefault();
        dialog->reject();
    });
    QCOMPARE(shown.size(), 10);
    QCOMPARE(shown.first(), QStringLiteral("12.Jan.26   Post 12"));
    QCOMPARE(shown.last(), QStringLiteral("03.Jan.26   Post 3"));
    QVERIFY(editIsDefault);
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPLOAD POST |"));
}

// Edit loads the third post into the editor; SAVE LOCAL previews the correction in its place,
// UPDATE POST publishes that post file and the page, and the editor is back to a new post.
void TestPostWindow::correctAPublishedPost() {
    TempBlog& blog = *m_blog;
    const QByteArray olderPost = blog.read(QStringLiteral("file3.htm"));
    ChoosePost([&](PostListDialog* dialog) {
        dialog->postList->setCurrentRow(2);
        QTest::keyClick(dialog->postList, Qt::Key_Return);
    });
    QCOMPARE(m_form->headlineEdit->text(), QStringLiteral("Post 10"));
    QCOMPARE(m_form->articleEdit->toPlainText(), QStringLiteral("Text 10\nline two"));
    QCOMPARE(m_form->datePicker->date(), QDate(2026, 1, 10));
    QVERIFY(m_form->alignRightRadio->isChecked());
    QVERIFY(m_form->picturePanel->hasPicture());
    QCOMPARE(m_form->pictureDescriptionEdit->text(), QStringLiteral("Blue \"sky\" & sea"));
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPDATE POST |"));

    m_form->articleEdit->setPlainText(QStringLiteral("Corrected text"));
    QVERIFY(m_form->saveLocalAction->isEnabled());
    QVERIFY(TriggerAndWait(*m_form, m_form->saveLocalAction));
    // The preview shows the correction in the post's own place, not as a new post on top.
    const QByteArray preview = blog.read(QStringLiteral("index.htm"));
    QVERIFY(preview.indexOf("Post 11") < preview.indexOf("Corrected text"));
    QVERIFY(preview.indexOf("Corrected text") < preview.indexOf("Post 9"));
    QVERIFY(!preview.contains("Text 10"));
    QVERIFY(m_form->uploadPostAction->isEnabled());
    m_server->clearLog();

    QVERIFY(TriggerAndWait(*m_form, m_form->uploadPostAction));

    QCOMPARE(m_form->statusLabel->text(), QStringLiteral("post updated"));
    const std::optional<PublishedPost> post =
        PostRow::parse(m_server->readBlog(QStringLiteral("file2.htm")));
    QVERIFY(post.has_value());
    QCOMPARE(post->headline, QStringLiteral("Post 10"));
    QCOMPARE(post->article, QStringLiteral("Corrected text"));
    QCOMPARE(post->pictureName, QStringLiteral("Jan10-0000"));
    // The correction keeps the picture's description, escaped in the row as it was.
    QCOMPARE(post->pictureDescription, QStringLiteral("Blue \"sky\" & sea"));
    QVERIFY(m_server->readBlog(QStringLiteral("file2.htm"))
                .contains("src=\"Jan10-0000.jpg\" alt=\"Blue &quot;sky&quot; &amp; sea\">"));
    QCOMPARE(blog.read(QStringLiteral("file3.htm")), olderPost);
    QCOMPARE(m_server->readBlog(QStringLiteral("index.htm")),
             blog.read(QStringLiteral("index.htm")));
    const QStringList exchange = Exchange(m_server->commands());
    QVERIFY(!exchange.join(u' ').contains(QStringLiteral(".jpg")));
    QCOMPARE(exchange.mid(exchange.size() - 2), QStringList({"RNTO index.htm", "QUIT"}));
    // Back to a new post.
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPLOAD POST |"));
    QCOMPARE(m_form->headlineEdit->text(), QString());
    QCOMPARE(m_form->articleEdit->toPlainText(), QString());
    QVERIFY(!m_form->picturePanel->hasPicture());
    QCOMPARE(m_form->pictureDescriptionEdit->text(), QString());
    QVERIFY(!m_form->saveLocalAction->isEnabled());
    QCOMPARE(blog.state.editedPost, -1);
}

// Delete asks first, with No as the default; Yes takes the post out and publishes the result.
void TestPostWindow::deleteAPublishedPost() {
    TempBlog& blog = *m_blog;
    QString question;
    QString defaultButton;
    ChoosePost(
        [&](PostListDialog* dialog) {
            dialog->postList->setCurrentRow(1);
            QTest::mouseClick(dialog->deleteButton, Qt::LeftButton);
        },
        [&](QMessageBox* box) {
            question = box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            box->button(QMessageBox::Yes)->click();
        });

    QVERIFY2(question.startsWith(QStringLiteral("Delete the post \"11.Jan.26 Post 11\"")),
             qPrintable(question));
    QCOMPARE(defaultButton, QStringLiteral("&No"));
    QCOMPARE(m_form->statusLabel->text(), QStringLiteral("post deleted"));
    QVERIFY(!blog.read(QStringLiteral("index.htm")).contains("Post 11<"));
    QVERIFY(PostRow::parse(blog.read(QStringLiteral("file1.htm")))->headline ==
            QStringLiteral("Post 10"));
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(m_server->readBlog(QStringLiteral("file%1.htm").arg(n)),
                 blog.read(QStringLiteral("file%1.htm").arg(n)));
    QCOMPARE(m_server->readBlog(QStringLiteral("index.htm")),
             blog.read(QStringLiteral("index.htm")));

    // No keeps everything as it is.
    const QByteArray page = blog.read(QStringLiteral("index.htm"));
    ChoosePost(
        [&](PostListDialog* dialog) { QTest::mouseClick(dialog->deleteButton, Qt::LeftButton); },
        [&](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(blog.read(QStringLiteral("index.htm")), page);
}

// New Post leaves a correction: the editor is empty and UPLOAD POST is itself again; text that
// SAVE LOCAL did not save is given up only after a question.
void TestPostWindow::newPostEndsACorrection() {
    ChoosePost(
        [&](PostListDialog* dialog) { QTest::mouseClick(dialog->editButton, Qt::LeftButton); });
    QCOMPARE(m_form->headlineEdit->text(), QStringLiteral("Post 12"));
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPDATE POST |"));
    // A change that SAVE LOCAL did not save yet is replaced only after a question.
    m_form->articleEdit->setPlainText(QStringLiteral("typed, not saved"));
    QString question;
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(WaitForModal())) {
            question = box->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    QVERIFY(TriggerAndWait(*m_form, m_form->newPostAction));
    QVERIFY2(question.contains(QStringLiteral("did not save yet")), qPrintable(question));
    QCOMPARE(m_form->articleEdit->toPlainText(), QStringLiteral("typed, not saved"));
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPDATE POST |"));
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(WaitForModal()))
            box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(TriggerAndWait(*m_form, m_form->newPostAction));
    QCOMPARE(m_form->uploadPostAction->text(), QStringLiteral("&UPLOAD POST |"));
    QCOMPARE(m_form->headlineEdit->text(), QString());
    QCOMPARE(m_blog->state.editedPost, -1);
    QVERIFY(!m_form->picturePanel->hasPicture());
}

// After New Post the editor holds no picture, and a post saved with "left" shows none: the last
// post's picture file is still in the blog folder, but it is not this post's. A description typed
// for the earlier post is gone too.
void TestPostWindow::newPostShowsNoEarlierPicture() {
    TempBlog& blog = *m_blog;
    QTemporaryDir outside;
    const QString photo = outside.filePath(QStringLiteral("photo.png"));
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 40));
    QVERIFY(image.save(photo));
    QVERIFY(DropAndWait(*m_form, {photo}));
    QVERIFY(m_form->picturePanel->hasPicture());
    m_form->headlineEdit->setText(QStringLiteral("With picture"));
    m_form->articleEdit->setPlainText(QStringLiteral("Red"));
    m_form->pictureDescriptionEdit->setText(QStringLiteral("A red square"));
    m_form->alignLeftRadio->setChecked(true);
    QVERIFY(TriggerAndWait(*m_form, m_form->saveLocalAction));
    const QString picture = blog.state.pictureName;
    QVERIFY(!picture.isEmpty());
    QVERIFY(blog.exists(picture + QStringLiteral(".jpg")));
    QVERIFY(blog.read(QStringLiteral("preview.htm"))
                .contains("<img class=\"left\" src=\"" + picture.toUtf8() +
                          ".jpg\" alt=\"A red square\">"));

    QVERIFY(TriggerAndWait(*m_form, m_form->newPostAction));
    QVERIFY(!m_form->picturePanel->hasPicture());
    QCOMPARE(m_form->pictureDescriptionEdit->text(), QString());
    m_form->headlineEdit->setText(QStringLiteral("Without picture"));
    m_form->articleEdit->setPlainText(QStringLiteral("Text only"));
    m_form->alignLeftRadio->setChecked(true);
    QVERIFY(m_form->saveLocalAction->isEnabled());
    QVERIFY(TriggerAndWait(*m_form, m_form->saveLocalAction));
    const QByteArray preview = blog.read(QStringLiteral("preview.htm"));
    QVERIFY2(preview.contains("Without picture") && !preview.contains("<img"), preview.constData());
    QVERIFY(blog.exists(picture + QStringLiteral(".jpg")));
}

// An UPLOAD POST that did not complete left its post waiting: corrections wait for it, as they
// would publish a page that links to what is not on the server yet.
void TestPostWindow::noCorrectionWhileAnUploadIsUnfinished() {
    m_blog->write(QStringLiteral("upload-pending.json"),
                  R"({"headline": "Post 12", "article": "Text 12", "pushedOut": []})");
    QString message;
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(WaitForModal())) {
            message = box->text();
            box->accept();
        }
    });
    QVERIFY(TriggerAndWait(*m_form, m_form->editPostsAction));
    QVERIFY2(
        message.startsWith(QStringLiteral("The newest post has not been published completely")),
        qPrintable(message));
    QVERIFY(!qobject_cast<PostListDialog*>(QApplication::activeModalWidget()));
}

QTEST_MAIN(TestPostWindow)
#include "tst_post_window.moc"
