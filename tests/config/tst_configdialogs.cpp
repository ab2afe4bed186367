/*
 * Tests the FTP, posting and color dialogs through their widgets: geometry and texts on freshly
 * built dialogs, and whole edit sessions with key and mouse events. A modal call blocks its
 * caller, so a test first hands its actions to WhenShown and then calls EditFtpConfig,
 * EditDesignConfig or the dialog itself; the actions run inside the modal event loop and copy what
 * they see into local variables. After the call returns, the test compares those copies, the
 * configuration in blog.state and what ConfigShell recorded. The flag m_leftOpen tells whether a
 * dialog had to be closed by force.
 */
#include "ConfigShell.h"
#include "TempBlog.h"
#include "app/Texts.h"
#include "config/ColorDlg.h"
#include "config/ConfigDlg.h"
#include "config/ConfigFile.h"
#include "config/DesignDlg.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <functional>

namespace {

// The texts set here are non-empty and the sliders stand at 2 and 9, away from the 4 that a new
// posting dialog shows. A value that is not carried into a dialog, or that a cancelled dialog
// changes, therefore shows up in a comparison.
TConfig Sample() {
    TConfig config;
    config.user = QStringLiteral("blogger");
    config.host = QStringLiteral("ftp.example.org");
    config.subdir = QStringLiteral("www/blog");
    config.pw = QStringLiteral("abc");
    config.tag = QStringLiteral("My Blog");
    config.PubURL = QStringLiteral("http://example.org/blog/");
    config.ImgWidthPos = 2;
    config.ImgSharpPos = 9;
    config.ImgFloat = QStringLiteral("right");
    config.CSSfile = QStringLiteral("b.css");
    return config;
}

// The widgets of a dialog that take focus with Tab, in the order Tab visits them.
QStringList TabOrder(QWidget* dialog, QWidget* first) {
    // The focus chain is a ring, so the walk ends when it comes back to first, which must not be
    // null.
    QStringList names;
    QWidget* widget = first;
    do {
        // The chain also holds inner widgets, such as the line edit of an editable combo box;
        // their parent is not the dialog, so they are left out. The policy is tested by bit:
        // Qt::StrongFocus contains Qt::TabFocus and counts, Qt::ClickFocus does not.
        if (widget->parentWidget() == dialog && (widget->focusPolicy() & Qt::TabFocus))
            names.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// Replaces the text with key events, which go through the field's own input handling as typing
// does. Deleting first matters when text is empty or shorter than the old value.
void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// The FTP and posting configuration dialogs on the offscreen platform, driven through their
// controls while they run modally.
class TestConfigDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row that it added.
    void layout_data();
    void layout();
    void ftpDialogControls();
    void editFtpConfig_data();
    void editFtpConfig();
    void ftpDialogAsksForFileFirst_data();
    void ftpDialogAsksForFileFirst();
    void pastedLineBreaksEndTheField();
    void readOuts_data();
    void readOuts();
    void postingDialogControls();
    void editDesignConfig_data();
    void editDesignConfig();
    void postingDialogChoicesTakenOnOk();
    void styleSheetList();
    void colorPickerExistsHidden();

private:
    // Runs action once the dialog is shown modally. A dialog that the action leaves open is
    // closed after a while and the test fails, so that a fault cannot hang the run.
    void WhenShown(QDialog& dialog, std::function<void()> action);
    // Cleared at the start of WhenShown, so a test has to look at it before it prepares the next
    // dialog run.
    bool m_leftOpen = false;
};

// Must be called before the blocking modal call, as nothing after that call runs until the dialog
// is closed. A timer polls every 5 ms from inside the modal event loop and starts the action on
// the first tick that finds the dialog ready.
void TestConfigDialogs::WhenShown(QDialog& dialog, std::function<void()> action) {
    m_leftOpen = false;
    // As a child of the dialog, the timer goes away with it if the dialog is never shown.
    auto* poll = new QTimer(&dialog);
    poll->setInterval(5);
    // The function has returned long before the timer fires, so poll and action are captured by
    // value. The dialog is captured by reference and is also the context object, which drops the
    // connection when the dialog is destroyed.
    connect(poll, &QTimer::timeout, &dialog, [this, poll, &dialog, action] {
        // Being visible is not enough: until the dialog is the active modal widget, another modal
        // window could still take the input.
        if (!dialog.isVisible() || QApplication::activeModalWidget() != &dialog)
            return;
        // The timer is stopped before the action, because an action that runs the event loop would
        // otherwise be started a second time. It cannot be deleted directly here, since its own
        // signal is still being delivered.
        poll->deleteLater();
        poll->stop();
        action();
        // The wait starts after the action has returned. With the dialog as context, the check is
        // dropped if the dialog is destroyed within the five seconds.
        QTimer::singleShot(5000, &dialog, [this, &dialog] {
            if (dialog.isVisible()) {
                m_leftOpen = true;
                // Ending the modal loop lets the blocked call return, and the test then fails on
                // m_leftOpen.
                dialog.done(0);
            }
        });
    });
    poll->start();
}

// Places are x, y, width and height inside the dialog. A size of 0 by 0, used for the labels and
// also for the three radio buttons, makes layout() compare the position only.
void TestConfigDialogs::layout_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");

    // Labels are placed by their corner only.
    const QList<std::tuple<const char*, QRect>> ftp = {
        {"Label_Caption", {8, 12, 0, 0}},     {"Edit_Caption", {83, 8, 231, 21}},
        {"Label_PubURL", {8, 43, 0, 0}},      {"Edit_PubURL", {83, 42, 231, 21}},
        {"Label_Host", {8, 68, 0, 0}},        {"Edit_Host", {8, 87, 105, 21}},
        {"Label_subdir", {119, 68, 0, 0}},    {"Edit_subdir", {119, 87, 195, 21}},
        {"Label_User", {8, 121, 0, 0}},       {"Edit_User", {8, 140, 105, 21}},
        {"Label_PW", {119, 121, 0, 0}},       {"Edit_PW", {119, 140, 195, 21}},
        {"Button_OK", {8, 177, 57, 25}},      {"Button_Save", {119, 177, 70, 25}},
        {"Button_Cancel", {257, 177, 57, 25}}};
    // The prefix keeps the row names apart, as both dialogs have a Button_OK and a Button_Cancel.
    for (const auto& [name, place] : ftp)
        QTest::addRow("FTP %s", name) << "ftp" << name << place;
    // The radio buttons have dialog coordinates although they lie within the frame of RadioGroup1:
    // Radio_L at 16,147 is inside the box that starts at 8,129 and is 184 by 43 large.
    const QList<std::tuple<const char*, QRect>> posting = {{"Label_width", {8, 15, 0, 0}},
                                                           {"Label_pixel", {161, 15, 0, 0}},
                                                           {"TrackBar_width", {8, 34, 184, 33}},
                                                           {"Label_Quali", {8, 70, 0, 0}},
                                                           {"Label_QualiPercent", {161, 70, 0, 0}},
                                                           {"TrackBar_Sharp", {8, 89, 184, 37}},
                                                           {"RadioGroup1", {8, 129, 184, 43}},
                                                           {"Radio_L", {16, 147, 0, 0}},
                                                           {"Radio_N", {72, 147, 0, 0}},
                                                           {"Radio_R", {143, 147, 0, 0}},
                                                           {"Label_CSS", {8, 185, 0, 0}},
                                                           {"ComboBox_CSS", {16, 204, 169, 21}},
                                                           {"Button_OK", {16, 243, 75, 25}},
                                                           {"Button_Cancel", {110, 243, 75, 25}}};
    for (const auto& [name, place] : posting)
        QTest::addRow("posting %s", name) << "posting" << name << place;
}

// Only the dialog named by the row is built. TForm4 needs the blog state for its constructor,
// TForm3 takes nothing.
void TestConfigDialogs::layout() {
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QRect, place);

    TempBlog blog;
    std::unique_ptr<QDialog> window;
    if (dialog == "ftp")
        window = std::make_unique<TForm3>();
    else
        window = std::make_unique<TForm4>(blog.state);
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);
    // The expected places are relative to the dialog, so a control moved into a container would be
    // measured from another origin. This also holds for the radio buttons, which are not children
    // of the group box.
    QCOMPARE(widget->parentWidget(), window.get());
    QCOMPARE(widget->pos(), place.topLeft());
    if (!place.size().isEmpty())
        QCOMPARE(widget->size(), place.size());
    // QFont::pixelSize() gives -1 for a font set in points, so the dialog font has to be set in
    // pixels.
    QCOMPARE(window->font().pixelSize(), 11);
    // No buttons in the title bar.
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowSystemMenuHint));
}

// Checks the dialog as constructed, before EditFtpConfig has filled it, and then how it behaves
// when it is made wider.
void TestConfigDialogs::ftpDialogControls() {
    TForm3 dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FTP Configuration"));
    QCOMPARE(dialog.size(), QSize(322, 209));
    QCOMPARE(dialog.Label_Caption->text(), QStringLiteral("Config name:"));
    QCOMPARE(dialog.Label_PubURL->text(), QStringLiteral("Public URL:"));
    QCOMPARE(dialog.Label_Host->text(), QStringLiteral("Host:"));
    QCOMPARE(dialog.Label_subdir->text(), QStringLiteral("Host sub directory:"));
    QCOMPARE(dialog.Label_User->text(), QStringLiteral("User:"));
    QCOMPARE(dialog.Label_PW->text(), QStringLiteral("Password:"));
    // The constructor leaves the fields empty; the values come from the configuration when the
    // dialog is run.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        QCOMPARE(edit->text(), QString());
    QVERIFY(dialog.Edit_PubURL->font().bold() && dialog.Edit_PubURL->font().underline());
    QCOMPARE(dialog.Button_OK->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.Button_Save->text(), QStringLiteral("&Save as..."));
    QCOMPARE(dialog.Button_Cancel->text(), QStringLiteral("&Cancel"));
    // This is why Enter in a field ends the dialog without taking the edits, which the "enter" row
    // of editFtpConfig checks.
    QVERIFY(dialog.Button_Cancel->isDefault());
    QCOMPARE(TabOrder(&dialog, dialog.Edit_Caption),
             QStringList({"Edit_Caption", "Edit_PubURL", "Edit_Host", "Edit_subdir", "Edit_User",
                          "Edit_PW", "Button_OK", "Button_Save", "Button_Cancel"}));

    // One "#" for each character of the password.
    dialog.Edit_PW->setText(QStringLiteral("s3cr3t"));
    QCOMPARE(dialog.Edit_PW->displayText(), QStringLiteral("######"));

    // The outer width may change between 330 and 500 (frame included), the height not.
    QCOMPARE(dialog.minimumSize(), QSize(322, 209));
    // With 8 pixels of frame, the outer limits of 330 and 500 become 322 and 492 for the inner
    // width.
    QCOMPARE(dialog.maximumSize(), QSize(492, 209));
    dialog.show();
    dialog.resize(492, 209);
    // A window system may apply the new size later, so the width is polled until it arrives.
    QTRY_COMPARE(dialog.width(), 492);
    // The dialog grew by 492 - 322 = 170 pixels. The fields that reach the right edge take up all
    // of it, Edit_Host keeps its width, Button_Cancel moves along and Button_OK stays on the left.
    QCOMPARE(dialog.Edit_Caption->width(), 231 + 170);
    QCOMPARE(dialog.Edit_PubURL->width(), 231 + 170);
    QCOMPARE(dialog.Edit_subdir->width(), 195 + 170);
    QCOMPARE(dialog.Edit_PW->width(), 195 + 170);
    QCOMPARE(dialog.Edit_Host->width(), 105);
    QCOMPARE(dialog.Button_Cancel->x(), 257 + 170);
    QCOMPARE(dialog.Button_OK->x(), 8);
}

// The text in "how" is a small script that the test takes apart by its beginning and end. "taken"
// tells whether the edits reach the configuration, "saved" whether a file is written.
void TestConfigDialogs::editFtpConfig_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("saved");

    QTest::newRow("OK") << "ok" << true << false;
    QTest::newRow("Escape does nothing, then OK") << "escape, ok" << true << false;
    QTest::newRow("Cancel") << "cancel" << false << false;
    QTest::newRow("Enter in a field closes as Cancel") << "enter" << false << false;
    // The two results differ here: Save as... takes the fields into the configuration first, so
    // they stay even when no file name is given.
    QTest::newRow("Save as..., save dialog cancelled") << "save as, cancel" << true << false;
    QTest::newRow("Save as... to a new file") << "save as" << true << true;
}

// Runs one edit session through EditFtpConfig with a file already chosen, and follows the values
// from configuration to fields, back again and, for a save, through the file.
void TestConfigDialogs::editFtpConfig() {
    QFETCH(QString, how);
    QFETCH(bool, taken);
    QFETCH(bool, saved);

    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\nUser=blogger\r\n");
    // A known file name is what keeps EditFtpConfig from opening the load dialog first. The file's
    // own content is not loaded, as the shown values come from Sample().
    shell.openFileName = blog.path("chosen.ini");
    blog.state.Config = Sample();
    shell.caption = QStringLiteral("*** My Blog");
    // Only the exact text "save as" gets a path. For "save as, cancel" the answer is empty, which
    // stands for a cancelled file dialog.
    shell.saveFileAnswer = how == "save as" ? blog.path("saved.ini") : QString();

    TForm3 dialog;
    QStringList shown;
    // Capturing by reference is fine because the action runs during EditFtpConfig below, while
    // these locals are alive.
    WhenShown(dialog, [&] {
        // The fields are read before any typing, so that the list holds what the configuration put
        // there.
        for (QLineEdit* edit : {dialog.Edit_Caption, dialog.Edit_PubURL, dialog.Edit_Host,
                                dialog.Edit_subdir, dialog.Edit_User, dialog.Edit_PW})
            shown.append(edit->text());
        Retype(dialog.Edit_Caption, QStringLiteral("New name"));
        // The blanks at both ends are deliberate: the field's text has to be taken over untrimmed.
        Retype(dialog.Edit_Host, QStringLiteral(" ftp.new.example "));
        Retype(dialog.Edit_User, QStringLiteral("me"));
        Retype(dialog.Edit_PW, QStringLiteral("p w"));
        // An emptied field has to replace the old "www/blog" with an empty text.
        dialog.Edit_subdir->clear();
        if (how.startsWith("escape")) {
            QTest::keyClick(dialog.Edit_User, Qt::Key_Escape);
            // A failing check leaves only this lambda, not the test. The dialog then stays open
            // until WhenShown closes it, and the m_leftOpen check follows.
            QVERIFY(dialog.isVisible());
        }
        // "ok" and "escape, ok" both end here. Both save rows fall through to the last branch and
        // differ only in the answer given to the save dialog.
        if (how.endsWith("ok"))
            QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(dialog.Edit_Host, Qt::Key_Return);
        else
            QTest::mouseClick(dialog.Button_Save, Qt::LeftButton);
    });
    EditFtpConfig(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    // A file was chosen before, so no load dialog came first.
    QCOMPARE(shell.openAsked, 0);
    QCOMPARE(shown, QStringList({"My Blog", "http://example.org/blog/", "ftp.example.org",
                                 "www/blog", "blogger", "abc"}));
    // The public URL is not retyped, so it keeps the value of Sample() in every row.
    TConfig expected = Sample();
    if (taken) {
        expected.tag = "New name";
        expected.host = " ftp.new.example ";
        expected.user = "me";
        expected.pw = "p w";
        expected.subdir = "";
    }
    QCOMPARE(blog.state.Config, expected);
    // The menu item is enabled by taking the edits, with or without a written file.
    QCOMPARE(shell.enabled[MenuItem::M12], taken);
    QCOMPARE(shell.saveAsked, how.startsWith("save as") ? 1 : 0);
    QCOMPARE(blog.exists("saved.ini"), saved);
    // The caption changes only with a write.
    QCOMPARE(shell.caption, saved ? QStringLiteral("New name") : QStringLiteral("*** My Blog"));
    // Reading the written file back shows that the blanks around the host and the blank within the
    // password survive the file.
    if (saved) {
        ConfigFile::ReadConfig(blog.state, shell, blog.path("saved.ini"));
        QCOMPARE(blog.state.Config, expected);
    }
}

void TestConfigDialogs::ftpDialogAsksForFileFirst_data() {
    QTest::addColumn<bool>("pick");

    QTest::newRow("load dialog cancelled") << false;
    QTest::newRow("a file picked") << true;
}

// With no file name known, EditFtpConfig asks for one before it shows the dialog. Cancelling that
// question does not stop the dialog; it then shows the configuration as it is.
void TestConfigDialogs::ftpDialogAsksForFileFirst() {
    QFETCH(bool, pick);

    TempBlog blog;
    ConfigShell shell;
    // Tag, Subdir and PubURL are left out, so their fields show the defaults "x", "x" and the
    // default public URL. PW=cab is the stored form of "abc".
    blog.write("c.ini", "[FTP]\r\nUser=picked\r\nHost=ftp.example.org\r\nPW=cab\r\n");
    // This address shows up in the field only when no file is loaded, because loading replaces it
    // with the default one.
    blog.state.Config.PubURL = Texts::StartPublicUrl();
    shell.openFileAnswer = pick ? blog.path("c.ini") : QString();

    TForm3 dialog;
    QStringList shown;
    WhenShown(dialog, [&] {
        for (QLineEdit* edit : {dialog.Edit_Caption, dialog.Edit_PubURL, dialog.Edit_Host,
                                dialog.Edit_subdir, dialog.Edit_User, dialog.Edit_PW})
            shown.append(edit->text());
        QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
    });
    EditFtpConfig(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    QCOMPARE(shell.openAsked, 1);
    if (pick) {
        QCOMPARE(shown, QStringList({"x", ConfigFile::DefaultPublicUrl(), "ftp.example.org", "x",
                                     "picked", "abc"}));
        // Loading enabled the account's commands; the cancelled dialog took nothing.
        QVERIFY(shell.enabled[MenuItem::M16]);
    } else {
        QCOMPARE(shown, QStringList({"", Texts::StartPublicUrl(), "", "", "", ""}));
        QVERIFY(!shell.enabled[MenuItem::M12]);
    }

    // Once a file is chosen, the next run goes straight to the dialog.
    WhenShown(dialog, [&] { QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton); });
    EditFtpConfig(blog.state, shell, dialog);
    // The counter covers both runs: 1 + 0 after a picked file, 1 + 1 when the first load dialog
    // was cancelled, since there is still no file name.
    QCOMPARE(shell.openAsked, pick ? 1 : 2);
}

// A break kept in a field would start a line of its own in the INI file, and the rest of the text
// would be read as another key. The fields therefore keep only the text before the first break.
void TestConfigDialogs::pastedLineBreaksEndTheField() {
    TForm3 dialog;
    QGuiApplication::clipboard()->setText(QStringLiteral("ftp.example.org\r\nPW=planted"));
    if (QGuiApplication::clipboard()->text().isEmpty())
        QSKIP("this platform has no clipboard");
    dialog.Edit_Host->paste();
    QCOMPARE(dialog.Edit_Host->text(), QStringLiteral("ftp.example.org"));
    // A bare line feed has to cut the text just as CR LF does, in the password field too.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    dialog.Edit_PW->paste();
    QCOMPARE(dialog.Edit_PW->text(), QStringLiteral("one"));
}

void TestConfigDialogs::readOuts_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("quality");

    // The width slider ends at 8, so setting 9 or 10 leaves it there and the label stays at 600px.
    // The quality slider goes up to 10 and shows ten percent a step, so position 7 gives 70%.
    const char* widths[] = {"100px", "150px", "200px", "250px", "300px",
                            "400px", "500px", "600px", "600px", "600px"};
    for (int position = 1; position <= 10; ++position)
        QTest::addRow("position %d", position)
            << position << widths[position - 1] << QStringLiteral("%1%").arg(position * 10);
}

// The dialog is never shown here: the labels have to follow the change of the slider's value
// alone.
void TestConfigDialogs::readOuts() {
    QFETCH(int, position);
    QFETCH(QString, width);
    QFETCH(QString, quality);

    TempBlog blog;
    TForm4 dialog(blog.state);
    // Away from the position first, so that setting it is a change.
    dialog.TrackBar_width->setValue(position == 1 ? 2 : 1);
    dialog.TrackBar_Sharp->setValue(position == 1 ? 2 : 1);
    dialog.TrackBar_width->setValue(position);
    dialog.TrackBar_Sharp->setValue(position);
    QCOMPARE(dialog.Label_pixel->text(), width);
    QCOMPARE(dialog.Label_QualiPercent->text(), quality);
}

// Covers the dialog as constructed, the grouping of the radio buttons, and its reaction to keys
// while it runs modally.
void TestConfigDialogs::postingDialogControls() {
    TempBlog blog;
    TForm4 dialog(blog.state);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Posting Configuration"));
    QCOMPARE(dialog.size(), QSize(200, 280));
    QCOMPARE(dialog.Label_width->text(), QStringLiteral("Standard image width:"));
    QCOMPARE(dialog.Label_Quali->text(), QStringLiteral("Standard image quality:"));
    QCOMPARE(dialog.RadioGroup1->title(), QStringLiteral("Standard image alignment:"));
    QCOMPARE(dialog.Label_CSS->text(), QStringLiteral("Select CSS-File from subfolder ../CSS/"));
    QCOMPARE(dialog.Radio_L->text(), QStringLiteral("left"));
    QCOMPARE(dialog.Radio_N->text(), QStringLiteral("no image"));
    QCOMPARE(dialog.Radio_R->text(), QStringLiteral("right"));
    QCOMPARE(dialog.TrackBar_width->maximum(), 8);
    QCOMPARE(dialog.TrackBar_Sharp->maximum(), 10);
    // As made at start-up: the fourth steps and "no image".
    QCOMPARE(dialog.TrackBar_width->value(), 4);
    QCOMPARE(dialog.TrackBar_Sharp->value(), 4);
    QCOMPARE(dialog.Label_pixel->text(), QStringLiteral("250px"));
    QCOMPARE(dialog.Label_QualiPercent->text(), QStringLiteral("40%"));
    QVERIFY(dialog.Radio_N->isChecked());
    QVERIFY(dialog.ComboBox_CSS->isEditable());
    // RadioGroup1 is itself a stop in the Tab order. The combo box's inner line edit is not
    // listed, because TabOrder takes direct children of the dialog only.
    QCOMPARE(TabOrder(&dialog, dialog.TrackBar_width),
             QStringList({"TrackBar_width", "TrackBar_Sharp", "RadioGroup1", "Radio_L", "Radio_N",
                          "Radio_R", "ComboBox_CSS", "Button_OK", "Button_Cancel"}));
    // The three buttons form one group.
    dialog.Radio_L->setChecked(true);
    QVERIFY(!dialog.Radio_N->isChecked() && !dialog.Radio_R->isChecked());

    // Neither button reacts to Enter or Escape.
    WhenShown(dialog, [&] {
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QWidget* target :
             {static_cast<QWidget*>(dialog.Button_OK), static_cast<QWidget*>(dialog.ComboBox_CSS),
              static_cast<QWidget*>(dialog.TrackBar_width)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        // A plain QDialog would be rejected by Escape, so staying open through all three targets
        // has to come from the dialog's own key handling.
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
    });
    // The dialog is run without EditDesignConfig here; the action prepared above clicks Cancel
    // inside this call.
    QCOMPARE(dialog.ShowModal(), TForm4::ResultCancel);
    QVERIFY(!m_leftOpen);
}

// The first four columns are the configuration before the dialog, the others what the dialog shows
// and what OK stores. The stored slider positions and sheet are the shown ones, so only the
// alignment needs a column of its own.
void TestConfigDialogs::editDesignConfig_data() {
    QTest::addColumn<int>("widthPos");
    QTest::addColumn<int>("sharpPos");
    QTest::addColumn<QString>("imgFloat");
    QTest::addColumn<QString>("cssFile");
    QTest::addColumn<int>("shownWidth");
    QTest::addColumn<int>("shownSharp");
    QTest::addColumn<QString>("shownRadio");
    QTest::addColumn<QString>("shownCss");
    QTest::addColumn<QString>("storedFloat");

    // Zeros are shown as the first step, and an empty alignment counts as "none".
    QTest::newRow("never loaded") << 0 << 0 << ""
                                  << "" << 1 << 1 << "Radio_N"
                                  << ""
                                  << "none";
    // 12 is clamped to 8 and -5 to 1. Alignment and sheet name are matched without regard to case,
    // and the dialog's own spelling is stored.
    QTest::newRow("outside the ranges, other letter case") << 12 << -5 << "Right"
                                                           << "MORVANE.CSS" << 8 << 1 << "Radio_R"
                                                           << "morvane.css"
                                                           << "right";
    QTest::newRow("left") << 3 << 7 << "left"
                          << "b.css" << 3 << 7 << "Radio_L"
                          << "b.css"
                          << "left";
    // "none" is not the name of a sheet in the folder, so nothing is selected and an empty name is
    // stored.
    QTest::newRow("defaults of a file without the keys") << 4 << 4 << "none"
                                                         << "none" << 4 << 4 << "Radio_N"
                                                         << ""
                                                         << "none";
    QTest::newRow("unknown alignment") << 5 << 10 << "center"
                                       << "a.css" << 5 << 10 << "Radio_N"
                                       << "a.css"
                                       << "none";
    // The alignment is compared with its blank, so " left" is unknown and becomes "none". With
    // a.css and A.css both present, the exact spelling wins over the other one.
    QTest::newRow("alignment with a blank") << 8 << 1 << " left"
                                            << "A.css" << 8 << 1 << "Radio_N"
                                            << "A.css"
                                            << "none";
}

void TestConfigDialogs::editDesignConfig() {
    QFETCH(int, widthPos);
    QFETCH(int, sharpPos);
    QFETCH(QString, imgFloat);
    QFETCH(QString, cssFile);
    QFETCH(int, shownWidth);
    QFETCH(int, shownSharp);
    QFETCH(QString, shownRadio);
    QFETCH(QString, shownCss);
    QFETCH(QString, storedFloat);

    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.AppDir).mkdir("css"));
    // Two names that differ in case only need a file system that tells them apart.
    for (const char* name : {"morvane.css", "b.css", "a.css", "A.css"})
        blog.write(QStringLiteral("css/") + name, "body{}");
    // The file only serves as the chosen name, so that no load dialog comes first; its content is
    // not used.
    blog.write("chosen.ini", QByteArray());
    shell.openFileName = blog.path("chosen.ini");
    blog.state.Config = Sample();
    blog.state.Config.ImgWidthPos = widthPos;
    blog.state.Config.ImgSharpPos = sharpPos;
    blog.state.Config.ImgFloat = imgFloat;
    blog.state.Config.CSSfile = cssFile;
    // 99 lies outside both sliders, so any write to the window's positions would be noticed.
    shell.widthPos = shell.qualityPos = 99;

    TForm4 dialog(blog.state);
    int width = 0, sharp = 0;
    QString radio, css, pixel;
    WhenShown(dialog, [&] {
        width = dialog.TrackBar_width->value();
        sharp = dialog.TrackBar_Sharp->value();
        pixel = dialog.Label_pixel->text();
        // The names are joined, so two checked buttons would give a text that matches no row.
        for (QRadioButton* button : {dialog.Radio_L, dialog.Radio_N, dialog.Radio_R})
            if (button->isChecked())
                radio += button->objectName();
        css = dialog.ComboBox_CSS->currentText();
        QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    });
    EditDesignConfig(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    QCOMPARE(width, shownWidth);
    QCOMPARE(sharp, shownSharp);
    // The table starts at position 1: shownWidth 8 reads entry 7 and gives "600px".
    QCOMPARE(pixel, QString::number(
                        QList<int>{100, 150, 200, 250, 300, 400, 500, 600}.at(shownWidth - 1)) +
                        "px");
    QCOMPARE(radio, shownRadio);
    QCOMPARE(css, shownCss);
    // Without a match the combo box must be at index -1 and not merely show an empty text.
    QCOMPARE(dialog.ComboBox_CSS->currentIndex() >= 0, !shownCss.isEmpty());

    // OK takes what the dialog shows.
    QCOMPARE(blog.state.Config.ImgWidthPos, shownWidth);
    QCOMPARE(blog.state.Config.ImgSharpPos, shownSharp);
    QCOMPARE(blog.state.Config.ImgFloat, storedFloat);
    QCOMPARE(blog.state.Config.CSSfile, shownCss);
    // The window takes the alignment at once, its sliders not.
    QCOMPARE(shell.alignments, QStringList{storedFloat});
    QCOMPARE(shell.widthPos, 99);
    QCOMPARE(shell.qualityPos, 99);
    QCOMPARE(shell.openAsked, 0);
}

// One dialog object goes through four runs, and each run starts from the configuration that the
// one before left behind. This shows that the dialog is filled anew each time.
void TestConfigDialogs::postingDialogChoicesTakenOnOk() {
    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.AppDir).mkdir("css"));
    blog.write("css/morvane.css", "body{}");
    blog.write("css/Dark.css", "body{}");
    blog.state.Config = Sample();
    shell.openFileAnswer = QString(); // no file chosen: the load dialog comes first, cancelled

    TForm4 dialog(blog.state);
    // "act" works the controls, "ok" tells whether the run ends with OK, and the remaining members
    // are the expected values after it.
    struct Run {
        const char* name;
        std::function<void()> act;
        bool ok;
        int width, sharp;
        const char *floatText, *css;
    };
    const QList<Run> runs = {{"changes then Cancel",
                              [&] {
                                  // The slider goes to 7, but the expected width is still the 2 of
                                  // Sample(), because Cancel drops it.
                                  dialog.TrackBar_width->setValue(7);
                                  QTest::mouseClick(dialog.Radio_L, Qt::LeftButton);
                                  QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
                              },
                              false, 2, 9, "right", "b.css"},
                             {"slider, alignment and list entry",
                              [&] {
                                  dialog.TrackBar_width->setValue(7);
                                  // Home moves a slider to its minimum, which gives the expected
                                  // quality step 1.
                                  QTest::keyClick(dialog.TrackBar_Sharp, Qt::Key_Home);
                                  QTest::mouseClick(dialog.Radio_L, Qt::LeftButton);
                                  dialog.ComboBox_CSS->setCurrentIndex(
                                      dialog.ComboBox_CSS->findText("Dark.css"));
                                  QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
                              },
                              true, 7, 1, "left", "Dark.css"},
                             {"typed name of a listed sheet in other letter case",
                              [&] {
                                  // Only alignment and sheet are touched here; width 7 and quality
                                  // 1 come from the run before.
                                  QTest::mouseClick(dialog.Radio_N, Qt::LeftButton);
                                  dialog.ComboBox_CSS->lineEdit()->selectAll();
                                  QTest::keyClicks(dialog.ComboBox_CSS->lineEdit(), "MORVANE.CSS");
                                  QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
                              },
                              true, 7, 1, "none", "morvane.css"},
                             {"typed name that is not listed",
                              [&] {
                                  // There is no other.css in the folder, so OK stores an empty
                                  // name and not the typed text.
                                  dialog.ComboBox_CSS->lineEdit()->selectAll();
                                  QTest::keyClicks(dialog.ComboBox_CSS->lineEdit(), "other.css");
                                  QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
                              },
                              true, 7, 1, "none", ""}};

    for (const Run& run : runs) {
        // Starting from a copy means that the account fields are compared too and must stay as
        // they were.
        const TConfig before = blog.state.Config;
        shell.alignments.clear();
        WhenShown(dialog, run.act);
        EditDesignConfig(blog.state, shell, dialog);
        QVERIFY2(!m_leftOpen, run.name);
        TConfig expected = before;
        expected.ImgWidthPos = run.width;
        expected.ImgSharpPos = run.sharp;
        expected.ImgFloat = QString::fromLatin1(run.floatText);
        expected.CSSfile = QString::fromLatin1(run.css);
        // The message names the run, which a failure inside a loop would not tell otherwise.
        QVERIFY2(blog.state.Config == expected, run.name);
        // OK reports the alignment to the window exactly once, Cancel not at all.
        QCOMPARE(shell.alignments, run.ok ? QStringList{run.floatText} : QStringList());
    }
    // Every run asked for a file first, as none was chosen.
    QCOMPARE(shell.openAsked, int(runs.size()));
}

// Follows the list from a missing folder through refills to selecting by name. FillCSSBox is
// called after each change, as the list does not watch the folder.
void TestConfigDialogs::styleSheetList() {
    TempBlog blog;
    TForm4 dialog(blog.state);
    // No css folder: an empty list and nothing selected.
    QCOMPARE(dialog.ComboBox_CSS->count(), 0);
    QCOMPARE(dialog.SelectedCSSFile(), QString());

    // This makes a folder, not a file, whose name matches the mask.
    QVERIFY(QDir(blog.state.AppDir).mkpath("css/old.css"));
    // Beta.CSS checks that the mask ignores case, notes.txt that it filters, and .hidden.css that
    // hidden files are listed.
    for (const char* name : {"zeta.css", "Beta.CSS", "alpha.css", "notes.txt", ".hidden.css"})
        blog.write(QStringLiteral("css/") + name, "body{}");
    dialog.FillCSSBox();
    QStringList listed;
    for (int i = 0; i < dialog.ComboBox_CSS->count(); ++i)
        listed.append(dialog.ComboBox_CSS->itemText(i));
    // Sorted without regard to case; every entry of any kind that the mask matches.
    QCOMPARE(listed, QStringList({".hidden.css", "alpha.css", "Beta.CSS", "old.css", "zeta.css"}));
    QCOMPARE(dialog.ComboBox_CSS->currentIndex(), 0);

    // A sheet added while the program runs is listed the next time.
    blog.write("css/gamma.css", "body{}");
    dialog.FillCSSBox();
    // The order is now .hidden.css, alpha.css, Beta.CSS, gamma.css, so the new sheet has index 3.
    QCOMPARE(dialog.ComboBox_CSS->findText("gamma.css", Qt::MatchExactly), 3);

    // The selection gives back the name as it is on disk, not as it was asked for.
    dialog.SelectCSSFile("BETA.css");
    QCOMPARE(dialog.SelectedCSSFile(), QStringLiteral("Beta.CSS"));
    // An unknown name has to clear the earlier selection of Beta.CSS.
    dialog.SelectCSSFile("missing.css");
    QCOMPARE(dialog.ComboBox_CSS->currentText(), QString());
    QCOMPARE(dialog.SelectedCSSFile(), QString());
}

void TestConfigDialogs::colorPickerExistsHidden() {
    TForm2 picker;
    QCOMPARE(picker.windowTitle(), QStringLiteral("Pick Color"));
    QVERIFY(!picker.isVisible());
    QVERIFY(picker.ColorBox->count() > 0);
    // The click is delivered within exec() below.
    WhenShown(picker, [&] { QTest::mouseClick(picker.Button_OK, Qt::LeftButton); });
    QCOMPARE(picker.exec(), TForm2::ResultOk);
}

// Widgets need a QApplication, which this main function creates. The moc output is included
// because the test class is defined in a source file.
QTEST_MAIN(TestConfigDialogs)
#include "tst_configdialogs.moc"
