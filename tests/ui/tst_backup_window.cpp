// File > Back Up Blog... and File > Restore Blog... started from the main window on Qt's
// offscreen platform, with the real file dialogs and boxes.

#include "ModalWait.h"
#include "TempBlog.h"

#include "backup/BlogBackup.h"
#include "core/AppState.h"
#include "core/Texts.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QDateTime kMadeAt(QDate(2026, 12, 20), QTime(10, 0, 0), Qt::UTC);

QByteArray Read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT

    AppState m_state;
    Publish::Session m_session;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<TempBlog> m_blog;

    // Triggers command, answers the file dialog it opens with answer, then hands each box that
    // follows, while the command still runs, to the next of boxes (which must close it). False
    // when a dialog or box did not come.
    bool RunWithFile(QAction* command, const std::function<void(QFileDialog*)>& answer,
                     const QList<std::function<void(QMessageBox*)>>& boxes) {
        // The context of every timer below: a timer still pending when this returns goes with
        // it, and never runs on the locals it refers to.
        QObject timers;
        int handled = -1;
        // Each box is taken from the event loop the command runs, never from inside the loop
        // of the dialog or box before it, which could not end while a handler waits in it.
        int polls = 0;
        std::function<void()> nextBox = [&] {
            if (handled >= int(boxes.size()))
                return;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                // Looked for again later, without a loop of its own in which the dialog or box
                // before could not end.
                if (++polls < 500)
                    QTimer::singleShot(20, &timers, nextBox);
                return;
            }
            boxes.at(handled)(box);
            if (box->isVisible())
                box->reject();
            ++handled;
            QTimer::singleShot(20, &timers, nextBox);
        };
        QTimer::singleShot(0, &timers, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(WaitForModal());
            if (!dialog)
                return;
            answer(dialog);
            if (dialog->isVisible())
                dialog->reject();
            handled = 0;
            QTimer::singleShot(0, &timers, nextBox);
        });
        command->trigger();
        // The last box may close after the command has ended.
        for (int waited = 0; waited < 10000 && handled >= 0 && handled < int(boxes.size());
             waited += 20)
            QTest::qWait(20);
        return handled == int(boxes.size());
    }

    QString Status() const {
        return m_form->findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }

private slots:
    void init() {
        m_blog = std::make_unique<TempBlog>();
        m_state = AppState();
        m_state.blogDir = m_blog->dir.path() + QStringLiteral("/blog/");
        QDir().mkpath(m_state.blogDir + QStringLiteral("css"));
        m_blog->state.blogDir = m_state.blogDir;
        m_blog->write(QStringLiteral("header.htm"), "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n");
        m_blog->write(QStringLiteral("footer.htm"), "</BODY>\r\n");
        m_blog->write(QStringLiteral("file0.htm"), "<TR><TD>29. Dec 2026 <b>one</b></TD></TR>\r\n");
        m_blog->write(QStringLiteral("index.htm"), "<HEAD></HEAD><BODY>page</BODY>\r\n");
        m_blog->write(QStringLiteral("Dec29-0101.jpg"), QByteArray(5000, 'j'));
        m_blog->write(QStringLiteral("css/morvane.css"), "body { }\r\n");
        m_form = std::make_unique<MainWindow>(m_state, m_session);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() {
        m_form.reset();
        m_blog.reset();
    }

    // Both items are in the File menu, enabled, with their hints.
    void menuItems() {
        const QList<QAction*> items = m_form->fileMenu->actions();
        QVERIFY(items.contains(m_form->backUpAction));
        QVERIFY(items.contains(m_form->restoreAction));
        QCOMPARE(m_form->backUpAction->text(), QStringLiteral("&Back Up Blog..."));
        QCOMPARE(m_form->restoreAction->text(), QStringLiteral("&Restore Blog..."));
        QVERIFY(m_form->backUpAction->isEnabled() && m_form->backUpAction->isVisible());
        QVERIFY(m_form->restoreAction->isEnabled() && m_form->restoreAction->isVisible());
        QVERIFY(!m_form->backUpAction->statusTip().isEmpty());
    }

    // Back Up Blog...: the save dialog offers a dated name; the archive is written and a box
    // says what went into it.
    void backUp() {
        const QString target = m_blog->dir.path() + QStringLiteral("/mine.tar.gz");
        QString offered;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QString title, text;
        QVERIFY(RunWithFile(m_form->backUpAction,
                            [&](QFileDialog* dialog) {
                                offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                                mode = dialog->acceptMode();
                                dialog->selectFile(target);
                                static_cast<QDialog*>(dialog)->accept();
                            },
                            {[&](QMessageBox* box) {
                                title = box->windowTitle();
                                text = box->text();
                                box->accept();
                            }}));
        QCOMPARE(offered, Backup::defaultArchiveName(QDate::currentDate()));
        QCOMPARE(mode, QFileDialog::AcceptSave);
        QCOMPARE(title, Texts::AppTitle);
        QVERIFY2(text.contains(QStringLiteral("1 post(s), 1 picture(s)")), qPrintable(text));
        const Backup::Summary summary = Backup::inspectBackup(target);
        QCOMPARE(summary.posts, 1);
        QCOMPARE(summary.pictures, 1);
        QTRY_VERIFY(m_form->backUpAction->isEnabled());
    }

    // Restore Blog...: the open dialog, then the "Confirm" question with date, posts and
    // pictures; Yes swaps the folders and the window shows the restored page.
    void restore_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void restore() {
        QFETCH(bool, yes);
        const QString archive = m_blog->dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(m_state.blogDir, QString(), archive, kMadeAt);
        const QByteArray original = Read(m_blog->path(QStringLiteral("file0.htm")));
        m_blog->write(QStringLiteral("file0.htm"), "changed since");

        QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
        QString title, text, done;
        bool othersLocked = false;
        QList<std::function<void(QMessageBox*)>> boxes = {[&](QMessageBox* question) {
            title = question->windowTitle();
            text = question->text();
            // While the question is open every other command waits.
            othersLocked = !m_form->backUpAction->isEnabled();
            question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }};
        if (yes)
            boxes.append([&](QMessageBox* box) {
                done = box->text();
                box->accept();
            });
        QVERIFY(RunWithFile(
            m_form->restoreAction,
            [&](QFileDialog* dialog) {
                mode = dialog->acceptMode();
                dialog->selectFile(archive);
                static_cast<QDialog*>(dialog)->accept();
            },
            boxes));
        QCOMPARE(mode, QFileDialog::AcceptOpen);
        QCOMPARE(title, QStringLiteral("Confirm"));
        QVERIFY2(text.contains(QStringLiteral("It holds 1 post(s) and 1 picture(s).")),
                 qPrintable(text));
        QVERIFY(text.contains(QLocale().toString(kMadeAt.toLocalTime(), QLocale::ShortFormat)));
        QVERIFY(othersLocked);
        QTRY_VERIFY(m_form->restoreAction->isEnabled());
        if (!yes) {
            QCOMPARE(Read(m_blog->path(QStringLiteral("file0.htm"))), QByteArray("changed since"));
            return;
        }
        QVERIFY2(done.contains(QStringLiteral(".before-restore-")), qPrintable(done));
        QCOMPARE(Read(m_blog->path(QStringLiteral("file0.htm"))), original);
        QCOMPARE(Status(), QStringLiteral("restore done"));
    }

    // A foreign archive: one box with the reason, no question, nothing changed.
    void foreignArchiveRefused() {
        const QString archive = m_blog->dir.path() + QStringLiteral("/other.tar.gz");
        m_blog->write(QStringLiteral("../other.tar.gz"), "not an archive at all");
        QString title, text;
        QVERIFY(RunWithFile(m_form->restoreAction,
                            [&](QFileDialog* dialog) {
                                dialog->selectFile(archive);
                                static_cast<QDialog*>(dialog)->accept();
                            },
                            {[&](QMessageBox* box) {
                                title = box->windowTitle();
                                text = box->text();
                                box->accept();
                            }}));
        QCOMPARE(title, Texts::AppTitle);
        QVERIFY2(text.contains(QStringLiteral("is no usable blog backup")), qPrintable(text));
        // No question came after the message.
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(m_form->restoreAction->isEnabled());
        QCOMPARE(QDir(m_blog->dir.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"blog", "other.tar.gz"}));
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backup_window.moc"
