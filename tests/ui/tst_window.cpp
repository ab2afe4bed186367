// The main window on Qt's offscreen platform: its controls, its menu and the enabling rules
// that the editor and SAVE LOCAL drive.

#include "ModalWait.h"
#include "TempBlog.h"
#include "TempTrash.h"
#include "WindowCommand.h"

#include "app/StartUp.h"
#include "blog/BlogFolder.h"
#include "core/AppState.h"
#include "publish/Session.h"
#include "ui/FtpConfigDialog.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/PostingConfigDialog.h"
#include "ui/ProgressDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTextCursor>
#include <QWebEngineView>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Takes what the desktop would open in the browser, through Qt's own hook for it.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // Registers this object for the three schemes, so that QDesktopServices::openUrl calls the
    // slot named "open" and starts no program. The slot is looked up by that name at run time;
    // renaming it compiles but breaks the hook.
    BrowserStandIn() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers belong to the whole process, so they are given back here and later tests see
    // the desktop's normal handling again. The list of schemes must match the constructor's.
    ~BrowserStandIn() override {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Addresses in the order they arrived. Tests compare the whole list, so an address opened
    // twice fails as well as a wrong one.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// QtTest runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data. init() and cleanup() run around every row, so each row gets a new window
// and a fresh AppState. Boxes and dialogs block the code that opens them, so the tests queue a
// zero timer first and answer the box from there.
class TestWindow : public QObject {
    Q_OBJECT

    // Local files that the commands delete or replace go to this Trash, not the user's.
    TempTrash m_trash;

private:
    // The window works on this very object, not on a copy: tests set the blog folder or the public
    // address here after the window is built, and its commands follow.
    AppState m_state;
    // Unlike the state, the session is not renewed by init(); one session serves all the tests.
    Publish::Session m_session;
    // Declared after the state and the session that it is built on, so that it is destroyed before
    // them.
    std::unique_ptr<MainWindow> m_form;

    // Finds a control by object name and type, at any depth in the window. A missing name or a
    // wrong type ends the whole run through qFatal, so callers use the result without a null
    // check.
    template <typename T> T* control(const char* name) {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("control %s missing", name);
        return widget;
    }

    // Runs a command that opens a file dialog and hands the dialog to `answer` while it is open.
    void AnswerFileDialog(QAction* command, const std::function<void(QFileDialog*)>& answer) {
        // Stays false when no file dialog turned up, so that a command which opened nothing, or
        // another kind of box, fails the last check below.
        bool answered = false;
        // Queued before the command is triggered, because it has to run from the event loop while
        // the dialog is open.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(WaitForModal());
            if (!dialog)
                return;
            answered = true;
            answer(dialog);
            // An answer that only reads the dialog leaves it open. Rejecting it then acts as
            // Cancel and lets the command finish.
            if (dialog->isVisible())
                dialog->reject();
        });
        // A failed QVERIFY leaves only this helper. The calling test is marked as failed but still
        // runs on to its next line.
        QVERIFY(TriggerAndWait(*m_form, command));
        QVERIFY(answered);
    }

    // Waits for the modal dialog that a command opened, notes its title and folder, cancels it.
    void CloseModalDialog(QString& title, QString& folder) {
        // Meant to run from a timer while the command is blocked, so both strings must outlive the
        // dialog. With no modal window both casts give null and the strings stay as they were.
        QWidget* modal = WaitForModal();
        // The file dialog is tried first because QFileDialog is itself a QDialog and would also
        // match the second branch. For other dialogs the folder is left unchanged.
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            title = other->windowTitle();
            other->reject();
        }
    }

private slots:
    // Resets the state before building the window, since the constructor puts its start texts into
    // that state. A failure in init() makes QtTest skip the test function for that row.
    void init() {
        m_state = AppState();
        m_form = std::make_unique<MainWindow>(m_state, m_session);
        m_form->show();
        // Visibility, focus and the images grabbed from controls depend on a window that is really
        // on the screen, so no test starts before that.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // Runs after failed tests too. The window has to go before the next init() overwrites the
    // state it refers to.
    void cleanup() { m_form.reset(); }

    void windowAndControls_data();
    void windowAndControls();
    void startTexts();
    void pictureDescriptionField();
    void menuItems_data();
    void menuItems();
    void hintsGoToPanelZero();
    void sliderLabels();
    void saveLocalEnablingFollowsTheEditor();
    void doubleClickPastesClipboard();
    void doubleClickWithoutTextEmptiesTheField_data();
    void doubleClickWithoutTextEmptiesTheField();
    void doubleClickReplacementCanBeUndone();
    void tabLeavesTheArticle();
    void boxesDuringACommandAreNotCovered_data();
    void boxesDuringACommandAreNotCovered();
    void trustQuestionsDefaultToNo();
    void passwordQuestion();
    void saveLocalShowsThePage();
    void boxesShowServerTextAsPlainText_data();
    void boxesShowServerTextAsPlainText();
    void localPageInAnyFolder();
    void publicAddressAsTyped_data();
    void publicAddressAsTyped();
    void statusKeptWhenStartedByAccessKey_data();
    void statusKeptWhenStartedByAccessKey();
    void transferOfUnknownSizeLeavesTheBarEmpty();
    void loadDialogOpensWhereTheLastFileCameFrom();
    void datePickerShowsSeparators_data();
    void datePickerShowsSeparators();
    void textsFitTheirPlaces();
};

// The places are fixed pixel rectangles of x, y, width and height that touch each other: the date
// picker ends at 3 + 81 = 84, where the headline starts, and the article at 37 + 115 = 152, where
// the transfer bar starts. Changing one size means changing its neighbour.
void TestWindow::windowAndControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("date picker") << "datePicker" << QRect(3, 8, 81, 21);
    QTest::newRow("headline") << "headlineEdit" << QRect(84, 8, 141, 21);
    QTest::newRow("article") << "articleEdit" << QRect(3, 37, 222, 115);
    QTest::newRow("transfer bar") << "transferBar" << QRect(3, 152, 222, 16);
    QTest::newRow("picture panel") << "picturePanel" << QRect(230, 8, 185, 163);
    QTest::newRow("alignment group") << "alignmentGroupBox" << QRect(421, 8, 192, 47);
    QTest::newRow("width slider") << "widthSlider" << QRect(418, 75, 195, 36);
    QTest::newRow("quality slider") << "qualitySlider" << QRect(418, 136, 195, 35);
    QTest::newRow("picture description label")
        << "pictureDescriptionLabel" << QRect(230, 177, 105, 21);
    QTest::newRow("picture description") << "pictureDescriptionEdit" << QRect(337, 177, 276, 21);
}

void TestWindow::windowAndControls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Morvane 1.a"));
    QCOMPARE(m_form->width(), 622);
    // The menu bar's height depends on style and font, so it is taken off and only the area below
    // it has a fixed height.
    QCOMPARE(m_form->height() - m_form->menuBar()->height(), 412);
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Looked up as a plain QWidget because the rows mix many control types. Unlike control(), a
    // missing name fails just this row and the others still run.
    QWidget* widget = m_form->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // geometry() is relative to the parent widget, so moving a control into another container can
    // change the expected numbers even if it looks the same on screen.
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
}

// The picture description is reached by Alt+D and by Tab from the picture panel, starts empty
// and goes into the draft as typed.
void TestWindow::pictureDescriptionField() {
    auto* edit = control<QLineEdit>("pictureDescriptionEdit");
    auto* label = control<QLabel>("pictureDescriptionLabel");
    // The ampersand marks D as the access key and is not drawn, which is why the width check below
    // measures the text without it.
    QCOMPARE(label->text(), QStringLiteral("Picture &description:"));
    QCOMPARE(label->buddy(), edit);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(m_form->draft().pictureDescription, QString());
    // The label's text fits its place.
    QVERIFY(label->fontMetrics().horizontalAdvance(QStringLiteral("Picture description:")) <=
            label->width());

    // Access keys and QApplication::focusWidget() work only in the active window, and activation
    // is asynchronous, so the test waits for it.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Focus starts on another control, so that finding it on the description afterwards can only
    // come from Alt+D.
    m_form->headlineEdit->setFocus();
    QTest::keyClick(m_form.get(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), edit);
    m_form->picturePanel->setFocus();
    QTest::keyClick(m_form->picturePanel, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit);

    // The characters have a meaning in HTML on purpose: the draft must hold them exactly as typed,
    // without escaping.
    QTest::keyClicks(edit, QStringLiteral("sky & <sea>"));
    QCOMPARE(m_form->draft().pictureDescription, QStringLiteral("sky & <sea>"));
    // Files dropped on it are not taken: only the picture panel takes them.
    QVERIFY(!edit->acceptDrops());
}

// Checks the state as well as the controls: building the window alone must already have filled in
// the configuration's address and the remembered texts.
void TestWindow::startTexts() {
    QCOMPARE(control<QLineEdit>("headlineEdit")->text(), QStringLiteral("Put HEADER here"));
    QCOMPARE(control<QPlainTextEdit>("articleEdit")->toPlainText(),
             QStringLiteral("Put ARTICLE here"));
    QCOMPARE(control<QDateTimeEdit>("datePicker")->date(), QDate::currentDate());
    QVERIFY(control<QDateTimeEdit>("datePicker")->calendarPopup());
    QCOMPARE(control<QGroupBox>("alignmentGroupBox")->title(), QStringLiteral("Align image:"));
    QVERIFY(control<QRadioButton>("noImageRadio")->isChecked());
    QCOMPARE(control<QRadioButton>("noImageRadio")->text(), QStringLiteral("no image"));
    QCOMPARE(control<QRadioButton>("alignLeftRadio")->text(), QStringLiteral("left"));
    QCOMPARE(control<QRadioButton>("alignRightRadio")->text(), QStringLiteral("right"));
    QCOMPARE(control<QSlider>("widthSlider")->value(), 3);
    QCOMPARE(control<QSlider>("qualitySlider")->value(), 3);
    // Slider position 3 stands for 200 pixels here and for 30% on the quality slider.
    QCOMPARE(control<QLabel>("widthLabel")->text(), QStringLiteral("Picture Width: 200px"));
    QCOMPARE(control<QLabel>("qualityLabel")->text(), QStringLiteral("Picture Quality:  30%"));
    QVERIFY(!control<PicturePanel>("picturePanel")->hasPicture());
    QCOMPARE(control<QStatusBar>("statusBar")->isVisible(), true);
    QCOMPARE(control<QLabel>("statusLabel")->width(), 200);
    QCOMPARE(control<QProgressBar>("transferBar")->value(), 0);
    QVERIFY(control<QWebEngineView>("webView")->isVisible());
    QVERIFY(!control<ProgressDialog>("ProgressBox")->isVisible());
    // Only the scheme and the last eight characters are checked, so the host in between may change
    // without touching this test.
    QCOMPARE(m_state.config.publicUrl.right(8), QStringLiteral("/?id=927"));
    QVERIFY(m_state.config.publicUrl.startsWith("http://"));
    // The start texts count as already saved, so an untouched window has nothing new to save and
    // SAVE LOCAL starts disabled.
    QCOMPARE(m_state.lastSaved.headline, QStringLiteral("Put HEADER here"));
    QCOMPARE(m_state.lastSaved.article, QStringLiteral("Put ARTICLE here"));
    QVERIFY(m_state.newPictureNeeded);
}

// One row for each menu entry. In the two rows that are not visible the enabled value is never
// compared, so the true for cleanupAction proves nothing about that action.
void TestWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::newRow("loadConfigAction") << "loadConfigAction"
                                      << "&Load Config"
                                      << "" << true << true;
    QTest::newRow("saveConfigAction") << "saveConfigAction"
                                      << "&Save Config"
                                      << "" << false << true;
    QTest::newRow("editFtpConfigAction") << "editFtpConfigAction"
                                         << "Edit &FTP Config"
                                         << "" << true << true;
    QTest::newRow("editDesignConfigAction") << "editDesignConfigAction"
                                            << "Edit &Design Config"
                                            << "" << true << true;
    QTest::newRow("syncAction") << "syncAction"
                                << "&Sync From Server"
                                << "" << false << false;
    QTest::newRow("uploadCompleteAction") << "uploadCompleteAction"
                                          << "&Upload Complete"
                                          << "" << false << true;
    QTest::newRow("clearCacheAction") << "clearCacheAction"
                                      << "&Clear Cache"
                                      << "" << true << true;
    QTest::newRow("cleanupAction") << "cleanupAction"
                                   << "Cleanup &Old Files"
                                   << "" << true << false;
    QTest::newRow("exitAction") << "exitAction"
                                << "E&xit"
                                << "" << true << true;
    QTest::newRow("saveLocalAction") << "saveLocalAction"
                                     << "SAVE &LOCAL |"
                                     << "Save post and display local preview" << false << true;
    QTest::newRow("offlinePreviewAction")
        << "offlinePreviewAction"
        << "OFFLINE &PREVIEW |"
        << "Display locally compiled table of posts" << true << true;
    QTest::newRow("uploadPostAction") << "uploadPostAction"
                                      << "&UPLOAD POST |"
                                      << "Compile post into blog and upload all" << false << true;
    QTest::newRow("onlineFrameAction") << "onlineFrameAction"
                                       << "&ONLINE FRAME |"
                                       << "Display published version in frame" << true << true;
    QTest::newRow("browserViewAction") << "browserViewAction"
                                       << "&BROWSER VIEW |"
                                       << "Open online version in browser" << true << true;
    // The version entry is there to be read, not chosen, so it is visible but disabled.
    QTest::newRow("versionAction") << "versionAction"
                                   << "Version 1.a - Morvane - 22.09.2014"
                                   << "" << false << true;
    QTest::newRow("onlineHelpAction") << "onlineHelpAction"
                                      << "&Online Help"
                                      << "" << true << true;
}

void TestWindow::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    // Finds the action only if it lives in the window's object tree; an action created without the
    // window as an ancestor would be reported as missing.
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
    // A menu appears among the bar's actions through its menuAction(), so the captions of File and
    // Help are compared together with the five commands.
    for (QAction* action : m_form->menuBar()->actions())
        order << action->text();
    QCOMPARE(order,
             (QStringList{"&File... |", "SAVE &LOCAL |", "OFFLINE &PREVIEW |", "&UPLOAD POST |",
                          "&ONLINE FRAME |", "&BROWSER VIEW |", "&Help..."}));
    QCOMPARE(m_form->fileMenu->menuAction()->statusTip(), QStringLiteral("Load and save actions"));
    QCOMPARE(m_form->helpMenu->menuAction()->statusTip(),
             QStringLiteral("Display version and help information"));

    auto* panel0 = control<QLabel>("statusLabel");
    // Sends the status tip event that hovering over the item would cause, so no mouse has to be
    // moved.
    m_form->offlinePreviewAction->showStatusText(m_form->menuBar());
    QCOMPARE(panel0->text(), QStringLiteral("Display locally compiled table of posts"));
    // The event goes to the slider, not to the window. Qt passes an unhandled status tip up
    // through the parents, so this also checks that it arrives at the panel from a nested control.
    QStatusTipEvent tip(control<QSlider>("qualitySlider")->statusTip());
    QApplication::sendEvent(control<QSlider>("qualitySlider"), &tip);
    QCOMPARE(panel0->text(), QStringLiteral("Better quality -> more data volume"));
    QCOMPARE(control<QLineEdit>("headlineEdit")->statusTip(),
             QStringLiteral("Double click to paste clipboard to header"));
    QCOMPARE(control<QPlainTextEdit>("articleEdit")->statusTip(),
             QStringLiteral("Double click to paste clipboard to body"));
    QCOMPARE(control<QDateTimeEdit>("datePicker")->statusTip(),
             QStringLiteral("Drop down to display calendar"));
    // A command's status text goes into the same panel as the hints and replaces the one shown
    // there.
    m_form->showStatus(QStringLiteral("merge html"));
    QCOMPARE(panel0->text(), QStringLiteral("merge html"));
}

void TestWindow::sliderLabels() {
    auto* quality = control<QSlider>("qualitySlider");
    auto* width = control<QSlider>("widthSlider");
    // Both sliders start at 3, so each value set here is a real change. Qt sends no valueChanged
    // for an unchanged value, and the label would not be written again.
    quality->setValue(10);
    QCOMPARE(control<QLabel>("qualityLabel")->text(), QStringLiteral("Picture Quality: 100%"));
    quality->setValue(1);
    // The number is padded to three places: 10 gets a leading blank and 100 gets none, so the text
    // keeps its number of characters.
    QCOMPARE(control<QLabel>("qualityLabel")->text(), QStringLiteral("Picture Quality:  10%"));
    // The widths do not grow evenly with the position: 3 gives 200, 6 gives 400 and 8 gives 600,
    // so they cannot be replaced by one factor.
    width->setValue(8);
    QCOMPARE(control<QLabel>("widthLabel")->text(), QStringLiteral("Picture Width: 600px"));
    width->setValue(6);
    QCOMPARE(control<QLabel>("widthLabel")->text(), QStringLiteral("Picture Width: 400px"));
}

// SAVE LOCAL needs a change in both fields. A new headline alone leaves it disabled, and the new
// article then enables it.
void TestWindow::saveLocalEnablingFollowsTheEditor() {
    auto* header = control<QLineEdit>("headlineEdit");
    auto* memo = control<QPlainTextEdit>("articleEdit");
    header->setFocus();
    header->selectAll();
    QTest::keyClicks(header, "News");
    QVERIFY(!m_form->saveLocalAction->isEnabled());
    memo->setPlainText("Body");
    QVERIFY(m_form->saveLocalAction->isEnabled());
    // Changing back to the remembered text does not disable it again.
    header->setText("Put HEADER here");
    QVERIFY(m_form->saveLocalAction->isEnabled());
}

void TestWindow::doubleClickPastesClipboard() {
    auto* header = control<QLineEdit>("headlineEdit");
    auto* memo = control<QPlainTextEdit>("articleEdit");
    QApplication::clipboard()->setText(QStringLiteral("from clipboard"));
    // By itself QLineEdit selects a word on a double click; here the whole text must have been
    // replaced.
    QTest::mouseDClick(header, Qt::LeftButton);
    QCOMPARE(header->text(), QStringLiteral("from clipboard"));
    // Only the headline has changed so far, so pasting must follow the same rule as typing and
    // leave the command disabled.
    QVERIFY(!m_form->saveLocalAction->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("line 1\nline 2"));
    // The text area of a QPlainTextEdit is its viewport, which is where mouse events arrive, so
    // the click has to be sent there and not to the editor.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QStringLiteral("line 1\nline 2"));
    QVERIFY(m_form->saveLocalAction->isEnabled());
    // With the clipboard empty, the double click still replaces the text, now with nothing.
    QApplication::clipboard()->clear();
    QTest::mouseDClick(header, Qt::LeftButton);
    QCOMPARE(header->text(), QString());
}

void TestWindow::doubleClickWithoutTextEmptiesTheField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("picture");
    QTest::newRow("headline, nothing copied") << "headline" << false;
    QTest::newRow("headline, a picture copied") << "headline" << true;
    QTest::newRow("article, nothing copied") << "article" << false;
    QTest::newRow("article, a picture copied") << "article" << true;
}

// Nothing copied yet in this desktop session, or only a picture: a double click empties the
// field, as it would with an empty text, and the program goes on.
void TestWindow::doubleClickWithoutTextEmptiesTheField() {
    QFETCH(QString, field);
    QFETCH(bool, picture);
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard outlives the window, so text left by an earlier test would still be there
    // without this.
    clipboard->clear();
    if (picture) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    }
    // Guards the test's own premise: a clipboard that holds only a picture must offer no text,
    // otherwise the picture rows would test ordinary pasting.
    QVERIFY(clipboard->text().isEmpty());
    auto* header = control<QLineEdit>("headlineEdit");
    auto* memo = control<QPlainTextEdit>("articleEdit");
    if (field == QLatin1String("headline")) {
        QTest::mouseDClick(header, Qt::LeftButton);
        QCOMPARE(header->text(), QString());
    } else {
        // Gives the article something to lose. The headline branch needs no such line, since it
        // still holds its start text.
        memo->setPlainText(QStringLiteral("An unsaved article"));
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
        QCOMPARE(memo->toPlainText(), QString());
    }
}

// The clipboard's text replaces the field's text as one step: Ctrl+Z brings the old text back.
void TestWindow::doubleClickReplacementCanBeUndone() {
    auto* header = control<QLineEdit>("headlineEdit");
    auto* memo = control<QPlainTextEdit>("articleEdit");
    // The texts are typed and not set, because setText() and setPlainText() clear the undo history
    // and the test would not start from a user's situation.
    header->setFocus();
    header->selectAll();
    QTest::keyClicks(header, QStringLiteral("An hour's headline"));
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("An hour's work"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("of writing"));

    QApplication::clipboard()->setText(QStringLiteral("X"));
    QTest::mouseDClick(header, Qt::LeftButton);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    QCOMPARE(header->text(), QStringLiteral("X"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("X"));

    // A single Ctrl+Z has to be enough. If the replacement were a deletion followed by an
    // insertion as separate steps, the first undo would stop at an empty field.
    QTest::keyClick(header, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(header->text(), QStringLiteral("An hour's headline"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // The Return key typed above comes back from the editor as one newline character.
    QCOMPARE(memo->toPlainText(), QStringLiteral("An hour's work\nof writing"));

    // An empty clipboard's replacement is undone the same way.
    QApplication::clipboard()->clear();
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QString());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("An hour's work\nof writing"));
}

// Tab moves on from the article as from every other control; Ctrl+Tab types a tab.
void TestWindow::tabLeavesTheArticle() {
    auto* memo = control<QPlainTextEdit>("articleEdit");
    m_form->activateWindow();
    memo->setFocus();
    // The focus may arrive only after the window has become active, so this keeps processing
    // events until it does.
    QTRY_VERIFY(memo->hasFocus());
    memo->setPlainText(QStringLiteral("text"));
    // setPlainText() leaves the cursor at the start, and the tab typed next would land before the
    // text.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("text\t"));
    QTest::keyClick(memo, Qt::Key_Tab);
    // The text is still the one from before: plain Tab moved the focus and added no second tab
    // character.
    QCOMPARE(memo->toPlainText(), QStringLiteral("text\t"));
    QVERIFY(!memo->hasFocus());
    QCOMPARE(QApplication::focusWidget(), control<PicturePanel>("picturePanel"));
    // Qt reports Shift+Tab as the key Backtab with Shift held, so both are given here. It must
    // lead back to the article.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(memo->hasFocus());
}

void TestWindow::boxesDuringACommandAreNotCovered_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("question") << "question";
    QTest::newRow("trust question") << "trust question";
    QTest::newRow("information") << "information";
}

// The progress box stays on top of every window. While a command shows a message or asks a
// question, it steps aside so that it covers no part of that box, and comes back afterwards.
void TestWindow::boxesDuringACommandAreNotCovered() {
    QFETCH(QString, kind);
    // Starts as true, so that the check after the command fails if the box never appeared and this
    // was never written.
    bool progressShownAtBox = true;
    QString boxText;
    // Fires while the command is blocked in the box, which is the only moment when the progress
    // box's absence can be seen.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(WaitForModal());
        if (!box)
            return;
        boxText = box->text();
        progressShownAtBox = m_form->progressDialog->isVisible();
        // Closes the box so that the command can go on. The answer it gives does not matter here.
        box->reject();
    });
    // A failed check inside the command returns only from this lambda, so the checks after
    // runCommand() still run.
    m_form->runCommand([&] {
        m_form->showProgress(QStringLiteral("Upload"), QStringLiteral("Sending..."), 0, 10);
        QVERIFY(m_form->progressDialog->isVisible());
        if (kind == QLatin1String("message"))
            m_form->showMessage(QStringLiteral("A long message"));
        else if (kind == QLatin1String("question"))
            m_form->confirmOkCancel(QStringLiteral("A long message"));
        else if (kind == QLatin1String("trust question"))
            m_form->confirmYesNoDefaultNo(QStringLiteral("A long message"));
        else
            m_form->showInformation(QStringLiteral("A long message"));
        // The box is closed by now, and the progress box must be back without another
        // showProgress(), with its text kept.
        QVERIFY(m_form->progressDialog->isVisible());
        QCOMPARE(m_form->progressDialog->actionLabel->text(), QStringLiteral("Sending..."));
        m_form->hideProgress();
    });
    QCOMPARE(boxText, QStringLiteral("A long message"));
    QVERIFY(!progressShownAtBox);
    QVERIFY(!m_form->progressDialog->isVisible());
}

// A question whose Yes trusts a certificate or host key has No as its default: Return alone
// answers No. Other questions keep their usual default.
void TestWindow::trustQuestionsDefaultToNo() {
    // Runs the same steps for both kinds of question, so the difference in the answer to Return
    // comes from the question alone.
    for (const bool trust : {true, false}) {
        QString defaultText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(WaitForModal());
            if (!box)
                return;
            // With no default button the text stays empty, and the comparison for the trust
            // question fails without a null pointer being used.
            if (box->defaultButton())
                defaultText = box->defaultButton()->text();
            // The key goes to the box itself and not to a button, so the box has to pick its
            // default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool answer = trust ? m_form->confirmYesNoDefaultNo(QStringLiteral("Trust it?"))
                                  : m_form->confirmYesNo(QStringLiteral("Go on?"));
        if (trust) {
            QCOMPARE(defaultText, QStringLiteral("&No"));
            QVERIFY(!answer);
        } else {
            QVERIFY(answer);
        }
    }
}

// The password question tells why it asks, as plain text, and never shows what is typed; OK
// gives the text, Cancel nothing.
void TestWindow::passwordQuestion() {
    // The tags in the address show the difference: as rich text they would vanish and make the
    // name bold.
    const QString reason = QStringLiteral("The system keyring is locked, so the password for "
                                          "ftp://<b>me</b>@example.org could not be read from it.");
    for (const bool ok : {true, false}) {
        QString label, shown;
        // The format and the echo mode start with values that the checks below reject, so a dialog
        // that never came up cannot pass.
        Qt::TextFormat format = Qt::AutoText;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(WaitForModal());
            if (!dialog)
                return;
            auto* reasonLabel = dialog->findChild<QLabel*>(QStringLiteral("passwordReasonLabel"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            // Rejects the dialog before giving up. Left open, it would keep askPassword() waiting
            // for good.
            if (!reasonLabel || !edit)
                return dialog->reject();
            label = reasonLabel->text();
            format = reasonLabel->textFormat();
            QTest::keyClicks(edit, QStringLiteral("s3cret"));
            echo = edit->echoMode();
            // displayText() is what the field shows on screen, read after typing so that there is
            // something to mask.
            shown = edit->displayText();
            if (ok)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                dialog->reject();
        });
        const std::optional<QString> answer = m_form->askPassword(reason);
        QCOMPARE(label, reason + QStringLiteral("\n\nPassword:"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(echo, QLineEdit::Password);
        QVERIFY(!shown.contains(QStringLiteral("s3cret")));
        // Cancel must give no value at all, although the text had been typed by then. The optional
        // keeps that apart from an empty answer given with OK.
        QCOMPARE(answer, ok ? std::optional<QString>(QStringLiteral("s3cret")) : std::nullopt);
    }
}

void TestWindow::saveLocalShowsThePage() {
    // Only the folder is lent to the window's state. The blog stays alive to the end of the test
    // because its files are read back after the save.
    TempBlog blog;
    m_state.blogDir = blog.state.blogDir;
    // The set-up first offers the load dialog in the blog folder; cancel it.
    QString dialogTitle, dialogFolder;
    // Must be queued before the set-up starts, since the set-up waits for this dialog to close.
    QTimer::singleShot(0, this, [&] { CloseModalDialog(dialogTitle, dialogFolder); });
    m_form->runCommand([&] { StartUp::prepareBlogFolder(m_state, *m_form, m_session); });
    QCOMPARE(dialogTitle, QStringLiteral("Load Configuration"));
    // Compared as QDir because the state's folder ends with a slash and absolutePath() returns
    // none, so the plain strings would differ.
    QCOMPARE(QDir(dialogFolder), QDir(blog.state.blogDir));
    QVERIFY(blog.exists("css/morvane.css"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Morvane 1.a"));
    control<QLineEdit>("headlineEdit")->setText("Window post");
    // Holds a no-break space on purpose: QPlainTextEdit::toPlainText() turns that character into
    // an ordinary blank, so the save has to read the article in another way to keep it.
    control<QPlainTextEdit>("articleEdit")->setPlainText("first\nsecond\u00A0third");
    QVERIFY(m_form->saveLocalAction->isEnabled());
    QVERIFY(TriggerAndWait(*m_form, m_form->saveLocalAction));

    // The blog folder already ends with a slash, so the file name follows directly.
    const QString address = "file://" + blog.state.blogDir + "index.htm";
    QCOMPARE(control<QLabel>("detailStatusLabel")->text(), address);
    QCOMPARE(control<QLabel>("statusLabel")->text(), QStringLiteral("locally saved html"));
    QCOMPARE(control<QWebEngineView>("webView")->url(), QUrl(address));
    // Each newline of the article becomes a break tag followed by CR LF, and the no-break space is
    // stored as the two UTF-8 bytes C2 A0. The post is looked for in preview.htm, while the window
    // shows index.htm.
    QVERIFY(
        blog.read("preview.htm").contains("Window post</div><br>first<BR>\r\nsecond\xC2\xA0third"));
    // Both upload commands start disabled, so this shows that the local save has released them.
    QVERIFY(m_form->uploadPostAction->isEnabled());
    QVERIFY(m_form->uploadCompleteAction->isEnabled());
    QVERIFY(m_form->onlineFrameAction->isEnabled());
    QVERIFY(m_form->saveLocalAction->isEnabled());
    // The saved texts are now the remembered ones, in place of the start texts.
    QCOMPARE(m_state.lastSaved.headline, QStringLiteral("Window post"));
}

void TestWindow::boxesShowServerTextAsPlainText_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("information") << "information";
    QTest::newRow("question") << "question";
}

// A server's reply in a box is shown as the text it is, never rendered as markup.
void TestWindow::boxesShowServerTextAsPlainText() {
    QFETCH(QString, kind);
    const QString reply = QStringLiteral("550 <img src=x><b>bold</b>");
    // Starts as Qt's default, which would guess from the tags and render this reply as markup.
    // Only a label that was found and set to plain text changes it.
    Qt::TextFormat format = Qt::AutoText;
    bool found = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(WaitForModal());
        if (!box)
            return;
        // QMessageBox keeps its text in an inner label, so the label is recognised by its text,
        // and the format is read from what is really displayed.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == reply) {
                found = true;
                format = label->textFormat();
            }
        }
        box->reject();
    });
    if (kind == QLatin1String("message"))
        m_form->showMessage(reply);
    else if (kind == QLatin1String("information"))
        m_form->showInformation(reply);
    else
        m_form->confirmYesNo(reply);
    QVERIFY(found);
    QCOMPARE(format, Qt::PlainText);
}

// OFFLINE PREVIEW opens the page of a blog folder whose name holds characters that mean
// something in an address.
void TestWindow::localPageInAnyFolder() {
    TempBlog blog;
    // In an address # starts the fragment, ? starts the query and % starts an escape, so a path
    // pasted in unencoded would end at "blog ".
    const QString folder = QStringLiteral("blog #1?%");
    QVERIFY(QDir(blog.state.blogDir).mkdir(folder));
    // The slash at the end is part of the rule for blogDir: file names are appended to it without
    // a separator.
    m_state.blogDir = blog.state.blogDir + folder + QLatin1Char('/');
    const QString page = m_state.blogDir + QStringLiteral("index.htm");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The title is the proof that this file was loaded and not an error page.
    file.write("<html><head><title>Folder page</title></head><body>posts</body></html>\r\n");
    file.close();
    auto* view = control<QWebEngineView>("webView");
    // Connected before the command starts, so that a fast load cannot finish unnoticed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);

    m_form->offlinePreviewAction->trigger();

    // Loading runs asynchronously in the web engine, whose first start can be slow, hence the long
    // limit.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    // toLocalFile() undoes the encoding, so the result must equal the raw path, special characters
    // included.
    QCOMPARE(view->url().toLocalFile(), page);
    QCOMPARE(view->title(), QStringLiteral("Folder page"));
    // The panel shows the encoded form: # is %23, ? is %3F and % is %25, while the blank stays
    // readable.
    QCOMPARE(control<QLabel>("detailStatusLabel")->text(),
             "file://" + blog.state.blogDir + "blog %231%3F%25/index.htm");
    QCOMPARE(control<QLabel>("statusLabel")->text(), QStringLiteral("show local html"));
}

// An address without a scheme gets http and blanks around it are dropped. One that already has a
// scheme stays as it is: %20 must not be encoded again to %2520.
void TestWindow::publicAddressAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QUrl>("address");
    QTest::newRow("without a scheme")
        << "www.example.com/blog/" << QUrl("http://www.example.com/blog/");
    QTest::newRow("blanks around it") << " example.com/blog/ " << QUrl("http://example.com/blog/");
    QTest::newRow("http with a query")
        << "http://links.example/?id=927" << QUrl("http://links.example/?id=927");
    QTest::newRow("https") << "https://example.org/my%20blog/"
                           << QUrl("https://example.org/my%20blog/");
}

// ONLINE FRAME and BROWSER VIEW read the public address as a user types it.
void TestWindow::publicAddressAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QUrl, address);
    m_state.config.publicUrl = typed;
    auto* view = control<QWebEngineView>("webView");
    QSignalSpy changed(view, &QWebEngineView::urlChanged);

    m_form->onlineFrameAction->trigger();
    // Waits only for the view to take the address, not for a page to load, so the test does not
    // depend on the host answering.
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(view->url(), address);

    // Created only now, so it records what BROWSER VIEW opens and nothing earlier. It gives the
    // schemes back at the end of the test.
    BrowserStandIn browser;
    m_form->browserViewAction->trigger();
    QCOMPARE(browser.opened, QList<QUrl>{address});
    QCOMPARE(control<QLabel>("statusLabel")->text(),
             QStringLiteral("Display online page in standard browser"));
}

// The keys are stored as int and turned back into Qt::Key where they are pressed.
void TestWindow::statusKeptWhenStartedByAccessKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("status");
    QTest::newRow("Alt+P, OFFLINE PREVIEW") << int(Qt::Key_P) << "show local html";
    QTest::newRow("Alt+O, ONLINE FRAME") << int(Qt::Key_O) << "displaying online version";
}

// A command started by its access key keeps its status text when the menu bar lets go of the
// item: the empty tip it sends then takes back the item's hint only. A hint on its own is still
// taken back.
void TestWindow::statusKeptWhenStartedByAccessKey() {
    QFETCH(int, key);
    QFETCH(QString, status);
    TempBlog blog;
    // Each row uses only one of these: OFFLINE PREVIEW the folder and ONLINE FRAME the address.
    // Setting both keeps the rows alike.
    m_state.blogDir = blog.state.blogDir;
    m_state.config.publicUrl = QStringLiteral("http://links.example/");
    auto* panel0 = control<QLabel>("statusLabel");
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    QTest::keyClick(m_form.get(), Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(panel0->text(), status);
    // The test sends the empty tip itself, so the result does not depend on when the menu bar does
    // it. The braces matter: with round brackets C++ would read this line as a function
    // declaration.
    QStatusTipEvent letGo{QString()};
    QApplication::sendEvent(m_form->menuBar(), &letGo);
    QCOMPARE(panel0->text(), status);

    // The opposite case: a hint with no command after it is cleared by the empty tip. The panel
    // then ends up empty and does not return to the command's earlier status.
    QStatusTipEvent hint(QStringLiteral("Set proportional image width"));
    QApplication::sendEvent(control<QSlider>("widthSlider"), &hint);
    QCOMPARE(panel0->text(), QStringLiteral("Set proportional image width"));
    QStatusTipEvent withdrawn{QString()};
    QApplication::sendEvent(control<QSlider>("widthSlider"), &withdrawn);
    QCOMPARE(panel0->text(), QString());
}

// A transfer whose size the server did not tell leaves the bar as empty as before it, never
// with Qt's moving "busy" stripes; a known size fills it and the end empties it again.
void TestWindow::transferOfUnknownSizeLeavesTheBarEmpty() {
    auto* bar = control<QProgressBar>("transferBar");
    // The reference picture, taken before any transfer. The bar is compared as an image because
    // its value alone would not reveal the moving stripes.
    const QImage empty = bar->grab().toImage();

    // A size of 0 means that it is unknown; the bytes reported afterwards must not move the bar.
    m_form->transferStarted(0);
    m_form->transferProgressed(4096);
    // Gives an animation time to draw something, so that stripes would show up in the image taken
    // next.
    QTest::qWait(100);
    // Qt draws the busy stripes when minimum and maximum are both 0, so the size 0 must not be
    // passed on as the bar's maximum.
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->grab().toImage(), empty);
    m_form->transferFinished();
    QCOMPARE(bar->grab().toImage(), empty);

    // With a known size the maximum is that size and the value is the bytes so far, so 2500 of
    // 5000 fills half the bar.
    m_form->transferStarted(5000);
    m_form->transferProgressed(2500);
    QCOMPARE(bar->maximum(), 5000);
    QCOMPARE(bar->value(), 2500);
    QVERIFY(bar->grab().toImage() != empty);
    m_form->transferFinished();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->grab().toImage(), empty);
}

// The load dialog holds the path last chosen for loading: the next time it opens in that
// folder, with that name.
void TestWindow::loadDialogOpensWhereTheLastFileCameFrom() {
    TempBlog blog;
    m_state.blogDir = blog.state.blogDir;
    QVERIFY(QDir(blog.state.blogDir).mkdir("configs"));
    const QString chosen = blog.path("configs/mine.ini");
    blog.write("configs/mine.ini", "[FTP]\r\nTag=Mine\r\n");

    QString firstFolder, firstName;
    AnswerFileDialog(m_form->loadConfigAction, [&](QFileDialog* dialog) {
        firstFolder = dialog->directory().absolutePath();
        // value(0) gives an empty string when nothing is selected, where indexing the list would
        // fail.
        firstName = dialog->selectedFiles().value(0);
        dialog->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog, so the call goes through the
        // base class. It is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(QDir(firstFolder), QDir(blog.state.blogDir));
    // Before any file was chosen the dialog offers the pattern *.ini in the place of a name.
    QVERIFY2(firstName.endsWith("/*.ini"), qPrintable(firstName));
    // The name comes from the Tag entry of the file, which shows that the file was really read and
    // not only selected.
    QCOMPARE(m_state.config.name, QStringLiteral("Mine"));
    QCOMPARE(m_form->openConfigFileName(), chosen);

    QString folder, name;
    // Only reads the dialog this time, so the helper cancels it. The last check depends on that.
    AnswerFileDialog(m_form->loadConfigAction, [&](QFileDialog* dialog) {
        folder = dialog->directory().absolutePath();
        name = dialog->selectedFiles().value(0);
    });
    QCOMPARE(QDir(folder), QDir(blog.path("configs")));
    QCOMPARE(name, chosen);
    // Cancelled: the dialog keeps the file it held.
    QCOMPARE(m_form->openConfigFileName(), chosen);
}

// The same date in four locales, which differ in the order of day and month and in the separator.
void TestWindow::datePickerShowsSeparators_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("C") << QLocale::c() << "15.12.26";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "12/15/26";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "15.12.26";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "15/12/26";
}

// The date picker shows day, month and year apart in every locale, and within its field.
void TestWindow::datePickerShowsSeparators() {
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    // A default-constructed QLocale is a copy of the current default, kept here to put back later.
    const QLocale before;
    QLocale::setDefault(locale);
    // The window from init() was built under the old locale, so the test builds its own, with its
    // own state declared first so that it outlives the window.
    AppState state;
    MainWindow form(state, m_session);
    // Put back before the first check. The default is global, and a failed check returns at once
    // and would leave it changed for the tests that follow.
    QLocale::setDefault(before);
    auto* picker = form.findChild<QDateTimeEdit*>(QStringLiteral("datePicker"));
    QVERIFY(picker);
    // 15 cannot be a month, so swapped day and month are noticed.
    picker->setDate(QDate(2026, 12, 15));
    QCOMPARE(picker->text(), shown);
    // At the picker's width of 81 pixels the date must take less than 61, which leaves room beside
    // the text.
    QVERIFY(picker->fontMetrics().horizontalAdvance(shown) < picker->width() - 20);
}

// Every hint fits status panel 0, and every label and radio button of the window and its dialogs
// ends before the control beside it: the font's texts take no more room than the controls were
// sized for.
void TestWindow::textsFitTheirPlaces() {
    auto* panel0 = control<QLabel>("statusLabel");
    QStringList hints;
    for (QAction* action : m_form->menuBar()->actions())
        hints << action->statusTip();
    // Widgets without a hint add an empty string, which has no width and passes.
    for (QWidget* widget : m_form->findChildren<QWidget*>())
        hints << widget->statusTip();
    // These are status texts written by commands and not tips of any control, so the loops above
    // cannot find them. New status texts have to be added here by hand.
    hints << QStringLiteral("Display online page in standard browser")
          << QStringLiteral("displaying online version") << QStringLiteral("locally saved html");
    for (const QString& hint : hints)
        QVERIFY2(panel0->fontMetrics().horizontalAdvance(hint) <= panel0->contentsRect().width(),
                 qPrintable(hint));

    // Each widget's text ends before the next one's place.
    auto fits = [](QWidget* widget, int end) {
        return widget->x() + widget->sizeHint().width() <= end;
    };
    const QGroupBox* group = control<QGroupBox>("alignmentGroupBox");
    QVERIFY(
        fits(control<QRadioButton>("alignLeftRadio"), control<QRadioButton>("noImageRadio")->x()));
    QVERIFY(
        fits(control<QRadioButton>("noImageRadio"), control<QRadioButton>("alignRightRadio")->x()));
    // The last button has no neighbour, so the group's own width is the limit; the button's x
    // counts from the group's left edge.
    QVERIFY(fits(control<QRadioButton>("alignRightRadio"), group->width()));
    // 100% is the longest text this label can show, so it is set before measuring.
    control<QSlider>("qualitySlider")->setValue(10);
    QVERIFY(fits(control<QLabel>("qualityLabel"), m_form->width()));

    // The dialogs belong to the window and can be measured without being opened, because size
    // hints do not need a visible widget.
    PostingConfigDialog* posting = m_form->postingConfigDialog;
    QVERIFY(fits(posting->widthLabel, posting->widthValueLabel->x()));
    QVERIFY(fits(posting->qualityLabel, posting->qualityValueLabel->x()));
    QVERIFY(fits(posting->alignLeftRadio, posting->noImageRadio->x()));
    QVERIFY(fits(posting->noImageRadio, posting->alignRightRadio->x()));
    QVERIFY(fits(posting->alignRightRadio, posting->alignmentGroup->geometry().right()));
    QVERIFY(fits(posting->styleSheetLabel, posting->width()));

    FtpConfigDialog* ftp = m_form->ftpConfigDialog;
    QVERIFY(fits(ftp->nameLabel, ftp->nameEdit->x()));
    QVERIFY(fits(ftp->publicUrlLabel, ftp->publicUrlEdit->x()));
    // Host and user have a label to their right, which sets the limit. Directory and password are
    // the right-hand ones and may reach to the dialog's edge.
    QVERIFY(fits(ftp->hostLabel, ftp->directoryLabel->x()));
    QVERIFY(fits(ftp->userLabel, ftp->passwordLabel->x()));
    QVERIFY(fits(ftp->directoryLabel, ftp->width()));
    QVERIFY(fits(ftp->passwordLabel, ftp->width()));
}

// Supplies main() with a QApplication and runs the class. The moc include after it is needed
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
