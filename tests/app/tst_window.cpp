// The main window on Qt's offscreen platform: its controls, its menu and the enabling rules
// that the editor and SAVE LOCAL drive.

#include "TempBlog.h"

#include "app/AppState.h"
#include "app/TForm1.h"
#include "blog/BlogFolder.h"
#include "image/PicturePanel.h"
#include "publish/ProgressDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

// Drives a real TForm1 built over the AppState held by this class, and reads the outcome back
// through widget object names, the form's menu actions and that state. QtTest calls init before a
// test function or data row and cleanup after it, so edits made by one test don't reach the next.
// The functions ending in _data supply the rows for the test of the same name. The tests move from
// the untouched window (geometry, texts, menu) to its reactions (hints, slider labels, enabling,
// pasting), and end with SAVE LOCAL run in a temporary blog folder.
class TestWindow : public QObject {
    Q_OBJECT

private:
    // Tests set fields here and read back what the window stored. It is declared before m_form so
    // that it is destroyed after the window that was built on it.
    AppState m_state;
    std::unique_ptr<TForm1> m_form;

    // Finds a descendant of the window by object name and type; a right name with the wrong type
    // also gives null. A miss ends the whole run through qFatal, because QVERIFY returns without a
    // value and so can't stand in a function that returns a pointer.
    template <typename T> T* control(const char* name) {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("control %s missing", name);
        return widget;
    }

    // Waits for the modal dialog that a command opened, notes its title and folder, cancels it.
    void CloseModalDialog(QString& title, QString& folder) {
        // Stays null if no dialog turns up. The caller's strings are then left untouched and its
        // comparison of the title fails, rather than the test crashing here.
        QWidget* modal = nullptr;
        // Polls for at most 100 × 20 ms, about two seconds. qWait keeps the event loop turning, so
        // a dialog that is still opening can appear between two looks.
        for (int tries = 0; tries < 100 && !modal; ++tries) {
            modal = QApplication::activeModalWidget();
            if (!modal)
                QTest::qWait(20);
        }
        // QFileDialog is itself a QDialog, so it has to be tried first; in the other order the
        // folder would never be noted.
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            // An unexpected dialog is closed too, as the command that opened it would otherwise
            // wait for an answer. Its title then shows up in the caller's failed comparison.
            title = other->windowTitle();
            other->reject();
        }
    }

private slots:
    void init() {
        // The state is reset before the window is built, so the constructor starts from default
        // values and not from what the previous test left.
        m_state = AppState();
        m_form = std::make_unique<TForm1>(m_state);
        m_form->show();
        // isVisible, focus and mouse events in the tests depend on a window that is really shown.
        // If this check fails, QtTest doesn't go on to the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // Destroys the window while its state is still intact, before the next init overwrites that
    // state.
    void cleanup() { m_form.reset(); }

    void windowAndControls_data();
    void windowAndControls();
    void startTexts();
    void menuItems_data();
    void menuItems();
    void hintsGoToPanelZero();
    void sliderLabels();
    void saveLocalEnablingFollowsTheEditor();
    void doubleClickPastesClipboard();
    void saveLocalShowsThePage();
};

// Geometry is relative to the control's parent. The numbers fit together: the date picker spans 3
// + 81 = 84, where the headline starts, and the article spans 37 + 115 = 152, where the transfer
// bar starts. Resizing one control therefore usually means changing its neighbour's row too.
void TestWindow::windowAndControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("date picker") << "DateTimePicker1" << QRect(3, 8, 81, 21);
    QTest::newRow("headline") << "Edit_header" << QRect(84, 8, 141, 21);
    QTest::newRow("article") << "Memo_main" << QRect(3, 37, 222, 115);
    QTest::newRow("transfer bar") << "ProgressBar1" << QRect(3, 152, 222, 16);
    QTest::newRow("picture panel") << "Panel_back" << QRect(230, 8, 185, 163);
    QTest::newRow("alignment group") << "GroupBox1" << QRect(421, 8, 192, 47);
    QTest::newRow("width slider") << "TrackBar_Size" << QRect(418, 75, 195, 36);
    QTest::newRow("quality slider") << "TrackBar_Sharp" << QRect(418, 136, 195, 35);
}

void TestWindow::windowAndControls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Morvane 1.a"));
    QCOMPARE(m_form->width(), 622);
    // The menu bar's height varies with style and font, so it is taken off and the fixed 412
    // applies to the area below it.
    QCOMPARE(m_form->height() - m_form->menuBar()->height(), 412);
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Searches directly instead of through control(), so a missing name fails this row and the
    // other rows still run.
    QWidget* widget = m_form->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
}

// Checks the window before anything is touched. Later tests build on these values, such as the
// sliders at 3 and the two start texts.
void TestWindow::startTexts() {
    QCOMPARE(control<QLineEdit>("Edit_header")->text(), QStringLiteral("Put HEADER here"));
    QCOMPARE(control<QPlainTextEdit>("Memo_main")->toPlainText(),
             QStringLiteral("Put ARTICLE here"));
    QCOMPARE(control<QDateTimeEdit>("DateTimePicker1")->date(), QDate::currentDate());
    QVERIFY(control<QDateTimeEdit>("DateTimePicker1")->calendarPopup());
    QCOMPARE(control<QGroupBox>("GroupBox1")->title(), QStringLiteral("Align image:"));
    QVERIFY(control<QRadioButton>("Radio_no")->isChecked());
    QCOMPARE(control<QRadioButton>("Radio_no")->text(), QStringLiteral("no image"));
    QCOMPARE(control<QRadioButton>("Radio_left")->text(), QStringLiteral("left"));
    QCOMPARE(control<QRadioButton>("Radio_right")->text(), QStringLiteral("right"));
    QCOMPARE(control<QSlider>("TrackBar_Size")->value(), 3);
    QCOMPARE(control<QSlider>("TrackBar_Sharp")->value(), 3);
    QCOMPARE(control<QLabel>("Label_Size")->text(), QStringLiteral("Picture Width: 200px"));
    // The number is padded to three places, hence two blanks before 30% here and one before 100%
    // in sliderLabels.
    QCOMPARE(control<QLabel>("Label_Quali")->text(), QStringLiteral("Picture Quality:  30%"));
    QVERIFY(!control<PicturePanel>("Panel_back")->HasPicture());
    QCOMPARE(control<QStatusBar>("StatusBar1")->isVisible(), true);
    QCOMPARE(control<QLabel>("StatusPanel0")->width(), 200);
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(control<QWebEngineView>("WebBrowser1")->isVisible());
    QVERIFY(!control<TProgressBox>("ProgressBox")->isVisible());
    // Compares the last eight characters and, below, the scheme, so the test does not depend on
    // the host in between.
    QCOMPARE(m_state.Config.PubURL.right(8), QStringLiteral("/?id=927"));
    QVERIFY(m_state.Config.PubURL.startsWith("http://"));
    // The remembered post equals the texts in the editors, so a new window has nothing to save and
    // M30 starts disabled.
    QCOMPARE(m_state.LastPost.Header, QStringLiteral("Put HEADER here"));
    QCOMPARE(m_state.LastPost.Body, QStringLiteral("Put ARTICLE here"));
    QCOMPARE(m_state.NewImageNeeded, 1);
}

// The columns are object name, caption with its mnemonic, status bar hint, and the enabled and
// visible flags of a window nobody has used yet.
void TestWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::newRow("M11") << "M11"
                         << "&Load Config"
                         << "" << true << true;
    QTest::newRow("M12") << "M12"
                         << "&Save Config"
                         << "" << false << true;
    QTest::newRow("M13") << "M13"
                         << "Edit &FTP Config"
                         << "" << true << true;
    QTest::newRow("M14") << "M14"
                         << "Edit &Design Config"
                         << "" << true << true;
    QTest::newRow("M15") << "M15"
                         << "&Sync From Server"
                         << "" << false << false;
    // M16, like M20 below, starts disabled; saveLocalShowsThePage checks that a successful SAVE
    // LOCAL turns both on.
    QTest::newRow("M16") << "M16"
                         << "&Upload Complete"
                         << "" << false << true;
    QTest::newRow("M17") << "M17"
                         << "&Clear Cache"
                         << "" << true << true;
    // This row is hidden, so menuItems skips the comparison of its enabled flag.
    QTest::newRow("M18") << "M18"
                         << "Cleanup &Old Files"
                         << "" << true << false;
    QTest::newRow("M19") << "M19"
                         << "E&xit"
                         << "" << true << true;
    QTest::newRow("M30") << "M30"
                         << "SAVE &LOCAL |"
                         << "Save post and display local preview" << false << true;
    QTest::newRow("M40") << "M40"
                         << "OFFLINE &PREVIEW |"
                         << "Display locally compiled table of posts" << true << true;
    QTest::newRow("M20") << "M20"
                         << "&UPLOAD POST |"
                         << "Compile post into blog and upload all" << false << true;
    QTest::newRow("M50") << "M50"
                         << "&ONLINE FRAME |"
                         << "Display published version in frame" << true << true;
    QTest::newRow("M60") << "M60"
                         << "&BROWSER VIEW |"
                         << "Open online version in browser" << true << true;
    QTest::newRow("M91") << "M91"
                         << "Version 1.a - Morvane - 22.09.2014"
                         << "" << false << true;
    QTest::newRow("M92") << "M92"
                         << "&Online Help"
                         << "" << true << true;
}

void TestWindow::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QAction* action = m_form->findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->statusTip(), hint);
    QCOMPARE(action->isVisible(), visible);
    // Qt reports a hidden action as disabled; it cannot be chosen either way.
    if (visible)
        QCOMPARE(action->isEnabled(), enabled);
}

void TestWindow::hintsGoToPanelZero() {
    // The bar holds the File menu, the five commands and the Help menu, in this order.
    QStringList order;
    // A menu appears in the bar as its menuAction, so the File and Help menus are listed next to
    // the plain commands.
    for (QAction* action : m_form->menuBar()->actions())
        order << action->text();
    QCOMPARE(order,
             (QStringList{"&File... |", "SAVE &LOCAL |", "OFFLINE &PREVIEW |", "&UPLOAD POST |",
                          "&ONLINE FRAME |", "&BROWSER VIEW |", "&Help..."}));
    QCOMPARE(m_form->M10->menuAction()->statusTip(), QStringLiteral("Load and save actions"));
    QCOMPARE(m_form->M90->menuAction()->statusTip(),
             QStringLiteral("Display version and help information"));

    auto* panel0 = control<QLabel>("StatusPanel0");
    // Sends the hint as if the pointer were on the entry, so the test covers the way from the menu
    // bar to the panel without moving a mouse.
    m_form->M40->showStatusText(m_form->menuBar());
    QCOMPARE(panel0->text(), QStringLiteral("Display locally compiled table of posts"));
    // The event carries the slider's own tip, so one comparison checks both the wording and the
    // route from a control to the panel.
    QStatusTipEvent tip(control<QSlider>("TrackBar_Sharp")->statusTip());
    QApplication::sendEvent(control<QSlider>("TrackBar_Sharp"), &tip);
    QCOMPARE(panel0->text(), QStringLiteral("Better quality -> more data volume"));
    QCOMPARE(control<QLineEdit>("Edit_header")->statusTip(),
             QStringLiteral("Double click to paste clipboard to header"));
    QCOMPARE(control<QPlainTextEdit>("Memo_main")->statusTip(),
             QStringLiteral("Double click to paste clipboard to body"));
    QCOMPARE(control<QDateTimeEdit>("DateTimePicker1")->statusTip(),
             QStringLiteral("Drop down to display calendar"));
    // Command progress is written to the same label as the hints and replaces the hint shown
    // there.
    m_form->Status(QStringLiteral("merge html"));
    QCOMPARE(panel0->text(), QStringLiteral("merge html"));
}

void TestWindow::sliderLabels() {
    auto* quality = control<QSlider>("TrackBar_Sharp");
    auto* width = control<QSlider>("TrackBar_Size");
    // Quality is the slider value times ten: 10 gives 100% and 1 gives 10%. Both differ from the
    // starting 3, which matters because setValue signals nothing when the value stays the same.
    quality->setValue(10);
    QCOMPARE(control<QLabel>("Label_Quali")->text(), QStringLiteral("Picture Quality: 100%"));
    quality->setValue(1);
    QCOMPARE(control<QLabel>("Label_Quali")->text(), QStringLiteral("Picture Quality:  10%"));
    // Width is no plain multiple of the slider value: 3 gives 200px, 6 gives 400px and 8 gives
    // 600px.
    width->setValue(8);
    QCOMPARE(control<QLabel>("Label_Size")->text(), QStringLiteral("Picture Width: 600px"));
    width->setValue(6);
    QCOMPARE(control<QLabel>("Label_Size")->text(), QStringLiteral("Picture Width: 400px"));
}

void TestWindow::saveLocalEnablingFollowsTheEditor() {
    auto* header = control<QLineEdit>("Edit_header");
    auto* memo = control<QPlainTextEdit>("Memo_main");
    header->setFocus();
    // With everything selected, the typed characters replace the start text instead of being added
    // to it.
    header->selectAll();
    QTest::keyClicks(header, "News");
    // The headline has changed but the article still holds its start text; saving needs both to
    // differ from the remembered post.
    QVERIFY(!m_form->M30->isEnabled());
    memo->setPlainText("Body");
    QVERIFY(m_form->M30->isEnabled());
    // Changing back to the remembered text does not disable it again.
    header->setText("Put HEADER here");
    QVERIFY(m_form->M30->isEnabled());
}

void TestWindow::doubleClickPastesClipboard() {
    auto* header = control<QLineEdit>("Edit_header");
    auto* memo = control<QPlainTextEdit>("Memo_main");
    QApplication::clipboard()->setText(QStringLiteral("from clipboard"));
    QTest::mouseDClick(header, Qt::LeftButton);
    QCOMPARE(header->text(), QStringLiteral("from clipboard"));
    // Pasting follows the same rule as typing: a new headline alone doesn't enable saving, and the
    // pasted article below does.
    QVERIFY(!m_form->M30->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("line 1\nline 2"));
    // In a scrolling editor the mouse events arrive at the viewport, so the double click is sent
    // there and not to the widget.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QStringLiteral("line 1\nline 2"));
    QVERIFY(m_form->M30->isEnabled());
    QApplication::clipboard()->clear();
    // An empty clipboard is pasted like any other text: the headline is emptied, not left as it
    // was.
    QTest::mouseDClick(header, Qt::LeftButton);
    QCOMPARE(header->text(), QString());
}

void TestWindow::saveLocalShowsThePage() {
    TempBlog blog;
    m_state.AppDir = blog.state.AppDir;
    // The set-up first offers the load dialog in the blog folder; cancel it.
    QString dialogTitle, dialogFolder;
    // PrepareBlogFolder doesn't return while its modal dialog is open, so the closing call has to
    // be queued first. It runs once the dialog's event loop turns, and fills the two strings by
    // reference.
    QTimer::singleShot(0, this, [&] { CloseModalDialog(dialogTitle, dialogFolder); });
    m_form->PrepareBlogFolder();
    QCOMPARE(dialogTitle, QStringLiteral("Load Configuration"));
    // Compared as QDir objects, so a trailing slash on one of the two paths makes no difference.
    QCOMPARE(QDir(dialogFolder), QDir(blog.state.AppDir));
    QVERIFY(blog.exists("css/morvane.css"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Morvane 1.a"));
    control<QLineEdit>("Edit_header")->setText("Window post");
    // The no-break space must survive the way out of the editor. QPlainTextEdit::toPlainText turns
    // it into an ordinary blank, while the page is expected to hold its UTF-8 bytes C2 A0.
    control<QPlainTextEdit>("Memo_main")->setPlainText("first\nsecond\u00A0third");
    QVERIFY(m_form->M30->isEnabled());
    m_form->M30->trigger();

    // The folder path must already end in a slash, as the file name is joined straight onto it.
    const QString address = "file://" + blog.state.AppDir + "index.htm";
    QCOMPARE(control<QLabel>("StatusPanel1")->text(), address);
    QCOMPARE(control<QLabel>("StatusPanel0")->text(), QStringLiteral("locally saved html"));
    QCOMPARE(control<QWebEngineView>("WebBrowser1")->url(), QUrl(address));
    QVERIFY(
        blog.read("preview.htm").contains("Window post</div><br>first<BR>\r\nsecond\xC2\xA0third"));
    QVERIFY(m_form->M20->isEnabled());
    QVERIFY(m_form->M16->isEnabled());
    QVERIFY(m_form->M50->isEnabled());
    QVERIFY(m_form->M30->isEnabled());
    QCOMPARE(m_state.LastPost.Header, QStringLiteral("Window post"));
}

// Widgets need a QApplication, which this macro creates; QTEST_GUILESS_MAIN would not be enough
// here.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
