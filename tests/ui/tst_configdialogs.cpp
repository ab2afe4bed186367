/*
 * Qt Test cases that play user input into the FTP, posting and colour dialogs and check what they
 * show and what they hand back. A test that needs a modal run first arms WhenShown with the input
 * to play, then makes the blocking call (runFtpConfigDialog, runPostingConfigDialog, showModal or
 * exec); a timer plays the input inside that call, and a button click ends it. Values travel from
 * blog.state.config into the controls and, when taken, back again. The ConfigShell object holds
 * the prepared answers of the load and save dialogs and records what was asked, enabled and
 * captioned, while TempBlog supplies the files. A test with a _data partner runs once for each row
 * of that table.
 */
#include "ConfigShell.h"
#include "TempBlog.h"
#include "config/ConfigFile.h"
#include "core/Texts.h"
#include "ui/ColorPickerDialog.h"
#include "ui/FtpConfigDialog.h"
#include "ui/PostingConfigDialog.h"

#include <QCheckBox>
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

// Makes SiteProtocol usable as a column type, since QTest::addColumn and QFETCH pass values
// through Qt's meta-type system. The macro has to stand outside any namespace, so it cannot move
// into the block below.
Q_DECLARE_METATYPE(SiteProtocol)

namespace {

// A filled account and design whose texts all differ, so that two swapped fields would show up.
// Tests compare the configuration with a fresh copy changed in just the expected fields. Some
// expectations repeat these values literally, for example 2, 9, "right" and "b.css" in
// postingDialogChoicesTakenOnOk, so a change here has to be carried over there.
Configuration Sample() {
    Configuration config;
    config.user = QStringLiteral("blogger");
    config.host = QStringLiteral("ftp.example.org");
    config.directory = QStringLiteral("www/blog");
    config.password = QStringLiteral("abc");
    config.name = QStringLiteral("My Blog");
    config.publicUrl = QStringLiteral("http://example.org/blog/");
    config.widthStep = 2;
    config.qualityStep = 9;
    config.alignment = QStringLiteral("right");
    config.styleSheet = QStringLiteral("b.css");
    return config;
}

// The widgets of a dialog that take focus with Tab, in the order Tab visits them.
QStringList TabOrder(QWidget* dialog, QWidget* first) {
    QStringList names;
    // The focus chain is a ring, so the walk ends when it comes back to its start. The test stands
    // at the end of the loop because the start itself has to be visited too.
    QWidget* widget = first;
    do {
        // Inner parts of a control, such as the line edit of an editable combo box, are in the
        // chain as well but have the control as parent, so they are left out. The focus policy
        // decides, not the state: hidden and disabled widgets are listed like the others.
        if (widget->parentWidget() == dialog && (widget->focusPolicy() & Qt::TabFocus))
            names.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// Goes through key events because setText() would bypass the validator, while typed characters are
// checked one by one. An empty text just clears the field, as keyClicks() then sends nothing.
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
    // Qt Test finds the tests through these private slots. A slot ending in _data is not a test of
    // its own: it fills the table for the slot with the same name less the ending, so the two have
    // to be renamed together.
    void layout_data();
    void layout();
    void ftpDialogControls();
    void ftpDialogKeyFileRow();
    void editKeyFile();
    void editFtpConfig_data();
    void editFtpConfig();
    void ftpDialogAsksForFileFirst_data();
    void ftpDialogAsksForFileFirst();
    void pastedLineBreaksEndTheField();
    void keyringSetting_data();
    void keyringSetting();
    void connectionsSetting();
    void protocolAndPort_data();
    void protocolAndPort();
    void portFromHost_data();
    void portFromHost();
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
    // Set when the time limit of WhenShown closes a dialog. Each WhenShown call clears it, so a
    // test has to read it after the blocking call returns and before it arms the next run.
    bool m_leftOpen = false;
};

// Has to be called before the blocking modal call, because the timer fires from the event loop
// which that call runs. The action is copied into the handler, but whatever it captures by
// reference has to live until the modal call has returned.
void TestConfigDialogs::WhenShown(QDialog& dialog, std::function<void()> action) {
    m_leftOpen = false;
    // As a child of the dialog the timer goes away with it, even if the dialog is never shown.
    auto* poll = new QTimer(&dialog);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, &dialog, [this, poll, &dialog, action] {
        // Being visible is not enough: a dialog opened with show() is not modal, and another modal
        // window may be in front. Until both conditions hold, the handler returns and tries again
        // 5 ms later.
        if (!dialog.isVisible() || QApplication::activeModalWidget() != &dialog)
            return;
        // The poll has to end before the action runs, because an action that spins the event loop
        // would let the next tick play the same input again. deleteLater() waits until control is
        // back in the event loop, so the running handler and its copy of the action stay valid to
        // the end.
        poll->deleteLater();
        poll->stop();
        action();
        // The five seconds count from the end of the action. With the dialog as context object,
        // the callback is dropped if the dialog is destroyed earlier; if the dialog is merely
        // closed, the visibility test makes it do nothing.
        QTimer::singleShot(5000, &dialog, [this, &dialog] {
            if (dialog.isVisible()) {
                m_leftOpen = true;
                // Ends the modal loop so that the blocked call returns and the test goes on to its
                // check of m_leftOpen.
                dialog.done(0);
            }
        });
    });
    poll->start();
}

void TestConfigDialogs::layout_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    // Position and size in the coordinates of the dialog. A size of 0 by 0, as in {8, 12, 0, 0},
    // tells layout() to compare the corner and leave the size unchecked; the radio buttons use
    // this too.
    QTest::addColumn<QRect>("place");

    // Labels are placed by their corner only.
    const QList<std::tuple<const char*, QRect>> ftp = {
        {"nameLabel", {8, 12, 0, 0}},           {"nameEdit", {83, 8, 231, 21}},
        {"publicUrlLabel", {8, 43, 0, 0}},      {"publicUrlEdit", {83, 42, 231, 21}},
        {"hostLabel", {8, 68, 0, 0}},           {"hostEdit", {8, 87, 105, 21}},
        {"directoryLabel", {119, 68, 0, 0}},    {"directoryEdit", {119, 87, 195, 21}},
        {"userLabel", {8, 121, 0, 0}},          {"userEdit", {8, 140, 105, 21}},
        {"passwordLabel", {119, 121, 0, 0}},    {"passwordEdit", {119, 140, 195, 21}},
        {"protocolLabel", {8, 174, 0, 0}},      {"protocolBox", {8, 193, 181, 22}},
        {"portLabel", {195, 174, 0, 0}},        {"portEdit", {195, 193, 60, 21}},
        {"certificateLabel", {261, 174, 0, 0}}, {"forgetCertificateButton", {261, 192, 53, 23}},
        {"keyringCheckBox", {8, 224, 306, 20}}, {"testButton", {8, 252, 75, 25}},
        {"detectButton", {89, 252, 75, 25}},    {"okButton", {8, 288, 57, 25}},
        {"saveAsButton", {119, 288, 70, 25}},   {"cancelButton", {257, 288, 57, 25}}};
    // The prefix keeps the row names apart, since okButton and cancelButton occur in both lists.
    for (const auto& [name, place] : ftp)
        QTest::addRow("FTP %s", name) << "ftp" << name << place;
    const QList<std::tuple<const char*, QRect>> posting = {
        {"widthLabel", {8, 15, 0, 0}},          {"widthValueLabel", {161, 15, 0, 0}},
        {"widthSlider", {8, 34, 184, 33}},      {"qualityLabel", {8, 70, 0, 0}},
        {"qualityValueLabel", {161, 70, 0, 0}}, {"qualitySlider", {8, 89, 184, 37}},
        {"alignmentGroup", {8, 129, 184, 43}},  {"alignLeftRadio", {16, 147, 0, 0}},
        {"noImageRadio", {72, 147, 0, 0}},      {"alignRightRadio", {143, 147, 0, 0}},
        {"styleSheetLabel", {8, 185, 0, 0}},    {"styleSheetBox", {16, 204, 169, 21}},
        {"archiveCheckBox", {8, 236, 190, 20}}, {"okButton", {16, 266, 75, 25}},
        {"cancelButton", {110, 266, 75, 25}}};
    for (const auto& [name, place] : posting)
        QTest::addRow("posting %s", name) << "posting" << name << place;
}

// Builds the dialog named by the row and finds the control by its object name, so the names in the
// table have to match those that the dialogs give to their widgets.
void TestConfigDialogs::layout() {
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QRect, place);

    // Declared before the window so that it is destroyed after it: the posting dialog is built on
    // blog.state.
    TempBlog blog;
    std::unique_ptr<QDialog> window;
    if (dialog == "ftp")
        window = std::make_unique<FtpConfigDialog>();
    else
        window = std::make_unique<PostingConfigDialog>(blog.state);
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);
    // pos() counts from the parent, so the numbers in the table hold just for direct children of
    // the dialog. This includes the alignment radio buttons: they lie within the rectangle of
    // alignmentGroup, yet are its siblings.
    QCOMPARE(widget->parentWidget(), window.get());
    QCOMPARE(widget->pos(), place.topLeft());
    // isEmpty() is true as soon as the width or the height is zero, which is how a row without a
    // size skips this comparison.
    if (!place.size().isEmpty())
        QCOMPARE(widget->size(), place.size());
    QCOMPARE(window->font().pixelSize(), 11);
    // No buttons in the title bar.
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowSystemMenuHint));
}

// Checks a dialog that no configuration has been put into, first at its starting size and then
// stretched to its full width.
void TestConfigDialogs::ftpDialogControls() {
    FtpConfigDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FTP Configuration"));
    QCOMPARE(dialog.size(), QSize(322, 320));
    QCOMPARE(dialog.nameLabel->text(), QStringLiteral("Config name:"));
    QCOMPARE(dialog.publicUrlLabel->text(), QStringLiteral("Public URL:"));
    QCOMPARE(dialog.hostLabel->text(), QStringLiteral("Host:"));
    QCOMPARE(dialog.directoryLabel->text(), QStringLiteral("Host sub directory:"));
    QCOMPARE(dialog.userLabel->text(), QStringLiteral("User:"));
    QCOMPARE(dialog.passwordLabel->text(), QStringLiteral("Password:"));
    QCOMPARE(dialog.protocolLabel->text(), QStringLiteral("Protocol:"));
    QCOMPARE(dialog.portLabel->text(), QStringLiteral("Port:"));
    QStringList protocols;
    for (int i = 0; i < dialog.protocolBox->count(); ++i)
        protocols.append(dialog.protocolBox->itemText(i));
    // The order is part of the contract, because the index in the box stands for the SiteProtocol
    // value: the third entry, index 2, is Sftp, and other tests select it with
    // int(SiteProtocol::Sftp).
    QCOMPARE(protocols, QStringList({"FTP", "FTP over TLS (explicit)", "SFTP (SSH)",
                                     "FTP over TLS (implicit)"}));
    // An empty port stands for the protocol's default, which shows greyed.
    QCOMPARE(dialog.portEdit->placeholderText(), QStringLiteral("21"));
    dialog.protocolBox->setCurrentIndex(2);
    QCOMPARE(dialog.portEdit->placeholderText(), QStringLiteral("22"));
    dialog.protocolBox->setCurrentIndex(3);
    QCOMPARE(dialog.portEdit->placeholderText(), QStringLiteral("990"));
    QVERIFY(dialog.protocolBox->width() >= dialog.protocolBox->sizeHint().width());
    // Back to the first entry, so that the checks below see the dialog as it starts, without the
    // key file row.
    dialog.protocolBox->setCurrentIndex(0);
    // Every label shows its whole text.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        QCOMPARE(edit->text(), QString());
    QVERIFY(dialog.publicUrlEdit->font().bold() && dialog.publicUrlEdit->font().underline());
    QCOMPARE(dialog.okButton->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.saveAsButton->text(), QStringLiteral("&Save as..."));
    QCOMPARE(dialog.cancelButton->text(), QStringLiteral("&Cancel"));
    // Because Cancel is the default button, Enter in a field closes the dialog without taking
    // anything; the "enter" row of editFtpConfig depends on it.
    QVERIFY(dialog.cancelButton->isDefault());
    QCOMPARE(dialog.testButton->text(), QStringLiteral("&Test"));
    QCOMPARE(dialog.detectButton->text(), QStringLiteral("&Detect"));
    // Both captions fit their buttons, which stay where they are as the dialog widens.
    for (QPushButton* button : {dialog.testButton, dialog.detectButton})
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))) +
                         12 <=
                     button->width(),
                 qPrintable(button->objectName()));
    QCOMPARE(dialog.keyringCheckBox->text(),
             QStringLiteral("&Keep the password in the system keyring"));
    QVERIFY(!dialog.keyringCheckBox->isChecked());
    QVERIFY(dialog.keyringCheckBox->width() >= dialog.keyringCheckBox->sizeHint().width());
    // keyFileEdit is hidden and forgetCertificateButton disabled at this point. They are listed
    // all the same because TabOrder goes by focus policy, so this fixes their place for the time
    // when they can be reached.
    QCOMPARE(TabOrder(&dialog, dialog.nameEdit),
             QStringList({"nameEdit", "publicUrlEdit", "hostEdit", "directoryEdit", "userEdit",
                          "passwordEdit", "protocolBox", "portEdit", "forgetCertificateButton",
                          "keyFileEdit", "keyringCheckBox", "testButton", "detectButton",
                          "connectionsBox", "okButton", "saveAsButton", "cancelButton"}));

    // One "#" for each character of the password.
    dialog.passwordEdit->setText(QStringLiteral("s3cr3t"));
    QCOMPARE(dialog.passwordEdit->displayText(), QStringLiteral("######"));

    // The outer width may change between 330 and 500 (frame included), the height not.
    QCOMPARE(dialog.minimumSize(), QSize(322, 320));
    // The frame accounts for 8 pixels: 330 - 8 = 322 and 500 - 8 = 492. The difference of 170 is
    // what the checks below add to widths and positions.
    QCOMPARE(dialog.maximumSize(), QSize(492, 320));
    dialog.show();
    dialog.resize(492, 320);
    // The new size of a shown window may arrive through the event loop, so this waits for it
    // before the controls are measured.
    QTRY_COMPARE(dialog.width(), 492);
    // Fields that reach the right edge take the whole gain, here 231 + 170 = 401. The host field
    // keeps its 105 pixels, while Cancel and the certificate button move right, Cancel from 257 to
    // 427.
    QCOMPARE(dialog.nameEdit->width(), 231 + 170);
    QCOMPARE(dialog.publicUrlEdit->width(), 231 + 170);
    QCOMPARE(dialog.directoryEdit->width(), 195 + 170);
    QCOMPARE(dialog.passwordEdit->width(), 195 + 170);
    QCOMPARE(dialog.hostEdit->width(), 105);
    QCOMPARE(dialog.cancelButton->x(), 257 + 170);
    QCOMPARE(dialog.okButton->x(), 8);
    QCOMPARE(dialog.forgetCertificateButton->x(), 261 + 170);
    QCOMPARE(dialog.detectButton->x(), 89);
    // There is no certificate in a fresh dialog and so nothing to forget. protocolAndPort covers
    // the button when one is stored.
    QVERIFY(!dialog.forgetCertificateButton->isEnabled());
}

// The key file row shows for SFTP only, between the protocol row and the keyring box, and the
// rows below it move down by its height; another protocol closes it again.
void TestConfigDialogs::ftpDialogKeyFileRow() {
    FtpConfigDialog dialog;
    // isVisible() is false for every child of a window that is not shown, so without this step the
    // check for the hidden row would prove nothing.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.keyFileEdit->isVisible());
    QCOMPARE(dialog.size(), QSize(322, 320));
    QCOMPARE(dialog.okButton->y(), 288);

    dialog.protocolBox->setCurrentIndex(int(SiteProtocol::Sftp));
    QVERIFY(dialog.keyFileEdit->isVisible());
    QCOMPARE(dialog.keyFileLabel->text(), QStringLiteral("K&ey file:"));
    QCOMPARE(dialog.keyFileLabel->buddy(), dialog.keyFileEdit);
    QCOMPARE(dialog.keyFileEdit->geometry(), QRect(83, 224, 231, 21));
    // The new row sits at y 224, where the keyring box was, and moves the rows below by 28 pixels:
    // 21 for the field and 7 for the gap.
    QCOMPARE(dialog.keyringCheckBox->y(), 224 + 28);
    QCOMPARE(dialog.testButton->y(), 252 + 28);
    QCOMPARE(dialog.connectionsBox->y(), 253 + 28);
    QCOMPARE(dialog.okButton->y(), 288 + 28);
    QCOMPARE(dialog.cancelButton->y(), 288 + 28);
    // The children are compared directly because they have already moved when setCurrentIndex()
    // returns. The height of the window itself may follow through the event loop and is waited
    // for.
    QTRY_COMPARE(dialog.height(), 320 + 28);
    // The row is reached with Tab and takes the account's key file.
    dialog.keyFileEdit->setText(QStringLiteral("~/.ssh/id_blog"));
    QCOMPARE(dialog.typedAccount().keyFile, QStringLiteral("~/.ssh/id_blog"));
    // 322 + 100 = 422, so the field has to take all of the extra 100 pixels, as the other fields
    // at the right edge do.
    dialog.resize(422, dialog.height());
    QTRY_COMPARE(dialog.keyFileEdit->width(), 231 + 100);

    dialog.protocolBox->setCurrentIndex(int(SiteProtocol::Ftp));
    QVERIFY(!dialog.keyFileEdit->isVisible());
    QCOMPARE(dialog.okButton->y(), 288);
    QTRY_COMPARE(dialog.height(), 320);
    // The path was typed above and nothing here removed it from the field, but under plain FTP it
    // must not become part of the account.
    QCOMPARE(dialog.typedAccount().keyFile, QString());
}

// The key file goes from the configuration into the row and back, and Save as... writes it as
// KeyFile in [FTP], which the next load reads.
void TestConfigDialogs::editKeyFile() {
    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\nUser=blogger\r\n");
    // A file name in the shell counts as a file already chosen. Without it runFtpConfigDialog
    // would first ask for one, which is the case that ftpDialogAsksForFileFirst tests.
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    blog.state.config.protocol = SiteProtocol::Sftp;
    blog.state.config.keyFile = QStringLiteral("~/.ssh/id_old");
    shell.saveFileAnswer = blog.path("saved.ini");

    FtpConfigDialog dialog;
    QString shown;
    WhenShown(dialog, [&] {
        // Read through the visibility on purpose: if the row were hidden despite SFTP, the text
        // would stay empty and the comparison below would fail, even with the right path in the
        // field.
        shown = dialog.keyFileEdit->isVisible() ? dialog.keyFileEdit->text() : QString();
        // The path contains a blank, so both the writing and the reading of the file have to keep
        // it.
        Retype(dialog.keyFileEdit, QStringLiteral("~/keys/blog key"));
        QTest::mouseClick(dialog.saveAsButton, Qt::LeftButton);
    });
    // Blocks until the dialog is closed; the lambda above runs during this call, so its results
    // can be read from here on.
    runFtpConfigDialog(blog.state, shell, dialog);
    QCOMPARE(shown, QStringLiteral("~/.ssh/id_old"));
    QCOMPARE(blog.state.config.keyFile, QStringLiteral("~/keys/blog key"));
    QVERIFY(blog.read("saved.ini").contains("KeyFile=~/keys/blog key\r\n"));
    // Emptied first, so that the key file and the protocol compared below can come from the saved
    // file alone.
    blog.state.config = Configuration();
    ConfigFile::readConfig(blog.state, shell, blog.path("saved.ini"));
    QCOMPARE(blog.state.config.keyFile, QStringLiteral("~/keys/blog key"));
    QCOMPARE(blog.state.config.protocol, SiteProtocol::Sftp);
}

void TestConfigDialogs::editFtpConfig_data() {
    // The test reads this text in parts: a leading "escape" presses Escape first, a trailing "ok"
    // clicks OK, and "cancel" and "enter" have to match as a whole. Anything else clicks Save
    // as..., so a new kind of row needs its own branch there.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("saved");

    QTest::newRow("OK") << "ok" << true << false;
    QTest::newRow("Escape does nothing, then OK") << "escape, ok" << true << false;
    QTest::newRow("Cancel") << "cancel" << false << false;
    QTest::newRow("Enter in a field closes as Cancel") << "enter" << false << false;
    // Giving up in the save dialog drops the file but not the edits: the configuration takes them
    // as with OK.
    QTest::newRow("Save as..., save dialog cancelled") << "save as, cancel" << true << false;
    QTest::newRow("Save as... to a new file") << "save as" << true << true;
}

void TestConfigDialogs::editFtpConfig() {
    QFETCH(QString, how);
    QFETCH(bool, taken);
    QFETCH(bool, saved);

    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\nUser=blogger\r\n");
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    // A caption that differs from both configuration names in this test, so that an unwanted
    // update can be told from none.
    shell.caption = QStringLiteral("*** My Blog");
    // An empty answer stands for a cancelled save dialog.
    shell.saveFileAnswer = how == "save as" ? blog.path("saved.ini") : QString();

    FtpConfigDialog dialog;
    QStringList shown;
    WhenShown(dialog, [&] {
        // The fields are read before anything is typed, so this records what the dialog got from
        // the configuration.
        for (QLineEdit* edit : {dialog.nameEdit, dialog.publicUrlEdit, dialog.hostEdit,
                                dialog.directoryEdit, dialog.userEdit, dialog.passwordEdit})
            shown.append(edit->text());
        Retype(dialog.nameEdit, QStringLiteral("New name"));
        // The blanks around the host are intended: they are expected back unchanged in the
        // configuration and, for the saved row, from the file as well.
        Retype(dialog.hostEdit, QStringLiteral(" ftp.new.example "));
        Retype(dialog.userEdit, QStringLiteral("me"));
        Retype(dialog.passwordEdit, QStringLiteral("p w"));
        // An emptied field has to replace the old value "www/blog" and not be passed over as
        // missing input.
        dialog.directoryEdit->clear();
        if (how.startsWith("escape")) {
            QTest::keyClick(dialog.userEdit, Qt::Key_Escape);
            // When this check fails it leaves the lambda, not the test. The dialog then stays open
            // until the time limit of WhenShown closes it.
            QVERIFY(dialog.isVisible());
        }
        if (how.endsWith("ok"))
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(dialog.hostEdit, Qt::Key_Return);
        else
            QTest::mouseClick(dialog.saveAsButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    // A file was chosen before, so no load dialog came first.
    QCOMPARE(shell.openAsked, 0);
    QCOMPARE(shown, QStringList({"My Blog", "http://example.org/blog/", "ftp.example.org",
                                 "www/blog", "blogger", "abc"}));
    Configuration expected = Sample();
    if (taken) {
        expected.name = "New name";
        expected.host = " ftp.new.example ";
        expected.user = "me";
        expected.password = "p w";
        expected.directory = "";
    }
    QCOMPARE(blog.state.config, expected);
    // Save Config becomes available as soon as values are taken, whether or not a file was
    // written, and stays off after Cancel.
    QCOMPARE(shell.enabled[MenuCommand::SaveConfig], taken);
    QCOMPARE(shell.saveAsked, how.startsWith("save as") ? 1 : 0);
    QCOMPARE(blog.exists("saved.ini"), saved);
    // The caption changes only with a write.
    QCOMPARE(shell.caption, saved ? QStringLiteral("New name") : QStringLiteral("*** My Blog"));
    if (saved) {
        // readConfig fills in "x" for a directory key that is absent, as ftpDialogAsksForFileFirst
        // shows. The emptied directory therefore has to survive in the file as an empty value.
        ConfigFile::readConfig(blog.state, shell, blog.path("saved.ini"));
        QCOMPARE(blog.state.config, expected);
    }
}

void TestConfigDialogs::ftpDialogAsksForFileFirst_data() {
    QTest::addColumn<bool>("pick");

    QTest::newRow("load dialog cancelled") << false;
    QTest::newRow("a file picked") << true;
}

void TestConfigDialogs::ftpDialogAsksForFileFirst() {
    QFETCH(bool, pick);

    TempBlog blog;
    ConfigShell shell;
    // The file has no name, directory or public URL, so the test also sees what the dialog shows
    // for absent keys.
    blog.write("c.ini", "[FTP]\r\nUser=picked\r\nHost=ftp.example.org\r\nPW=cab\r\n");
    // Differs in origin from the default that loading fills in: which of the two URLs appears
    // tells whether a file was read.
    blog.state.config.publicUrl = Texts::startPublicUrl();
    shell.openFileAnswer = pick ? blog.path("c.ini") : QString();

    FtpConfigDialog dialog;
    QStringList shown;
    WhenShown(dialog, [&] {
        for (QLineEdit* edit : {dialog.nameEdit, dialog.publicUrlEdit, dialog.hostEdit,
                                dialog.directoryEdit, dialog.userEdit, dialog.passwordEdit})
            shown.append(edit->text());
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    QCOMPARE(shell.openAsked, 1);
    if (pick) {
        // Absent name and directory appear as "x" and the public URL as its default. The password
        // is not stored as it is shown: PW=cab in the file appears as "abc".
        QCOMPARE(shown, QStringList({"x", ConfigFile::defaultPublicUrl(), "ftp.example.org", "x",
                                     "picked", "abc"}));
        // Loading enabled the account's commands; the cancelled dialog took nothing.
        QVERIFY(shell.enabled[MenuCommand::UploadComplete]);
    } else {
        // Cancelling the load dialog does not stop the configuration dialog. It opens all the same
        // and shows the state as it was.
        QCOMPARE(shown, QStringList({"", Texts::startPublicUrl(), "", "", "", ""}));
        QVERIFY(!shell.enabled[MenuCommand::SaveConfig]);
    }

    // Once a file is chosen, the next run goes straight to the dialog.
    WhenShown(dialog, [&] { QTest::mouseClick(dialog.cancelButton, Qt::LeftButton); });
    runFtpConfigDialog(blog.state, shell, dialog);
    // A cancelled load dialog leaves no file chosen, so the second run asks again and the count
    // reaches 2. After a pick it stays at 1.
    QCOMPARE(shell.openAsked, pick ? 1 : 2);
}

// The configuration file holds one value per line, so a line break within a value would start
// another key. The dialog therefore keeps just the text before the first break.
void TestConfigDialogs::pastedLineBreaksEndTheField() {
    FtpConfigDialog dialog;
    QGuiApplication::clipboard()->setText(QStringLiteral("ftp.example.org\r\nPW=planted"));
    if (QGuiApplication::clipboard()->text().isEmpty())
        QSKIP("this platform has no clipboard");
    dialog.hostEdit->paste();
    QCOMPARE(dialog.hostEdit->text(), QStringLiteral("ftp.example.org"));
    // The first paste breaks at a carriage return, this one at a bare line feed; both have to end
    // the value.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    dialog.passwordEdit->paste();
    QCOMPARE(dialog.passwordEdit->text(), QStringLiteral("one"));
}

// Where the password is kept is shown from the configuration and taken back with OK only.
void TestConfigDialogs::keyringSetting_data() {
    // inKeyring is the stored setting, click toggles the box, and ok selects OK or Cancel. With OK
    // the result is the toggled setting, so true with a click gives false; with Cancel the stored
    // one stays.
    QTest::addColumn<bool>("inKeyring");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("taken");

    QTest::newRow("kept in the keyring") << true << false << true << true;
    QTest::newRow("moved back to the file") << true << true << true << false;
    QTest::newRow("moved into the keyring") << false << true << true << true;
    QTest::newRow("ticked, then Cancel") << false << true << false << false;
}

void TestConfigDialogs::keyringSetting() {
    QFETCH(bool, inKeyring);
    QFETCH(bool, click);
    QFETCH(bool, ok);
    QFETCH(bool, taken);

    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\n");
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    blog.state.config.passwordInKeyring = inKeyring;

    FtpConfigDialog dialog;
    // Starts as the opposite of the expected value, so the comparison below fails if the action
    // never ran.
    bool shown = !inKeyring;
    WhenShown(dialog, [&] {
        shown = dialog.keyringCheckBox->isChecked();
        if (click)
            QTest::mouseClick(dialog.keyringCheckBox, Qt::LeftButton);
        QTest::mouseClick(ok ? dialog.okButton : dialog.cancelButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);
    QCOMPARE(shown, inKeyring);
    QCOMPARE(blog.state.config.passwordInKeyring, taken);
    // Nothing reaches a file before Save Config.
    QCOMPARE(blog.read("chosen.ini"), QByteArray("[FTP]\r\n"));
}

// The number of connections is shown as the configuration has it and taken back as chosen by
// keyboard.
void TestConfigDialogs::connectionsSetting() {
    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\n");
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    blog.state.config.connections = 5;

    FtpConfigDialog dialog;
    QString shown;
    WhenShown(dialog, [&] {
        shown = dialog.connectionsBox->currentText();
        // Sent to the dialog and not to the box, since the point is that Alt+N moves the focus
        // there. The digit typed next has to pick 2, which differs from the 5 set above.
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QVERIFY(dialog.connectionsBox->hasFocus());
        QTest::keyClick(dialog.connectionsBox, Qt::Key_2);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);
    QCOMPARE(shown, QStringLiteral("5"));
    QCOMPARE(blog.state.config.connections, 2);
}

// The protocol and the port are shown and taken back; a port typed after the host moves to the
// port field, and a certificate trusted for the old server is forgotten when the server changes.
void TestConfigDialogs::protocolAndPort_data() {
    // The first three columns are what is entered: the index in the protocol box and the texts for
    // host and port. The taken columns are the configuration after OK, and forget says whether the
    // certificate button is clicked. Every row starts from Ftps on ftp.example.org with port 990
    // and a stored certificate.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<SiteProtocol>("takenProtocol");
    QTest::addColumn<QString>("takenHost");
    QTest::addColumn<int>("takenPort");
    QTest::addColumn<bool>("forget");
    QTest::addColumn<bool>("certificateKept");

    // The one row in which the certificate stays: protocol, host and port are entered just as they
    // were, and the button is not clicked.
    QTest::newRow("nothing changed")
        << 1 << "ftp.example.org"
        << "990" << SiteProtocol::Ftps << "ftp.example.org" << 990 << false << true;
    QTest::newRow("certificate forgotten")
        << 1 << "ftp.example.org"
        << "990" << SiteProtocol::Ftps << "ftp.example.org" << 990 << true << false;
    // Host and port are the same as before, so the change of protocol alone is enough to drop the
    // certificate.
    QTest::newRow("implicit TLS, another protocol")
        << 3 << "ftp.example.org"
        << "990" << SiteProtocol::FtpsImplicit << "ftp.example.org" << 990 << false << false;
    // An empty port field is stored as 0, the value that stands for the default of the protocol.
    QTest::newRow("SFTP, default port")
        << 2 << "ftp.example.org"
        << "" << SiteProtocol::Sftp << "ftp.example.org" << 0 << false << false;
    // A port typed after the host wins over the one in the port field: 2121 is taken, not 990. As
    // the port differs from the stored one, the certificate goes too.
    QTest::newRow("host:port fills the port")
        << 1 << "ftp.example.org:2121"
        << "990" << SiteProtocol::Ftps << "ftp.example.org" << 2121 << false << false;
    QTest::newRow("plain FTP on another host")
        << 0 << "other.example.org"
        << "" << SiteProtocol::Ftp << "other.example.org" << 0 << false << false;
    // No port beyond 65535 can be typed: the last digit of 70000 is refused.
    QTest::newRow("port beyond 65535")
        << 1 << "ftp.example.org"
        << "70000" << SiteProtocol::Ftps << "ftp.example.org" << 7000 << false << false;
    QTest::newRow("port 0 is the default")
        << 1 << "ftp.example.org"
        << "0" << SiteProtocol::Ftps << "ftp.example.org" << 0 << false << false;
    QTest::newRow("letters refused")
        << 1 << "ftp.example.org"
        << "21a" << SiteProtocol::Ftps << "ftp.example.org" << 21 << false << false;
}

void TestConfigDialogs::protocolAndPort() {
    QFETCH(int, protocol);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(SiteProtocol, takenProtocol);
    QFETCH(QString, takenHost);
    QFETCH(int, takenPort);
    QFETCH(bool, forget);
    QFETCH(bool, certificateKept);

    TempBlog blog;
    ConfigShell shell;
    blog.write("chosen.ini", "[FTP]\r\n");
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    blog.state.config.protocol = SiteProtocol::Ftps;
    blog.state.config.port = 990;
    blog.state.config.tlsFingerprint = QStringLiteral("AB:CD");

    FtpConfigDialog dialog;
    // No entry of the box has the index -1, so a run in which the action never came is noticed
    // below.
    int shownProtocol = -1;
    QString shownPort;
    WhenShown(dialog, [&] {
        shownProtocol = dialog.protocolBox->currentIndex();
        shownPort = dialog.portEdit->text();
        dialog.protocolBox->setCurrentIndex(protocol);
        Retype(dialog.hostEdit, host);
        Retype(dialog.portEdit, port);
        // A certificate means nothing to an SSH server: its row is disabled for SFTP.
        const bool ssh = protocol == int(SiteProtocol::Sftp);
        QCOMPARE(dialog.forgetCertificateButton->isEnabled(), !ssh);
        QCOMPARE(dialog.certificateLabel->isEnabled(), !ssh);
        // The tool tip names the stored fingerprint in every row, including SFTP, where the button
        // is disabled.
        QVERIFY(dialog.forgetCertificateButton->toolTip().contains(QStringLiteral("AB:CD")));
        if (forget)
            QTest::mouseClick(dialog.forgetCertificateButton, Qt::LeftButton);
        // Once clicked, the button is disabled, as there is nothing left to forget.
        QCOMPARE(dialog.forgetCertificateButton->isEnabled(), !forget && !ssh);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);

    QCOMPARE(shownProtocol, 1);
    QCOMPARE(shownPort, QStringLiteral("990"));
    QCOMPARE(blog.state.config.protocol, takenProtocol);
    QCOMPARE(blog.state.config.host, takenHost);
    QCOMPARE(blog.state.config.port, takenPort);
    QCOMPARE(blog.state.config.tlsFingerprint,
             certificateKept ? QStringLiteral("AB:CD") : QString());
}

void TestConfigDialogs::portFromHost_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    // 0 means that no port is taken out of the host text.
    QTest::addColumn<int>("port");

    QTest::newRow("name:port") << "ftp.example.org:2222"
                               << "ftp.example.org" << 2222;
    QTest::newRow("IPv4:port") << "192.0.2.7:21"
                               << "192.0.2.7" << 21;
    // The brackets mark where the address ends, which makes the last colon the start of the port.
    // They are removed along with it.
    QTest::newRow("[IPv6]:port") << "[2001:db8::1]:990"
                                 << "2001:db8::1" << 990;
    // Without brackets the last colon belongs to the address. Splitting there would leave
    // "2001:db8:" as host and 1 as port.
    QTest::newRow("bare IPv6 stays") << "2001:db8::1"
                                     << "2001:db8::1" << 0;
    QTest::newRow("[IPv6] loses its brackets") << "[::1]"
                                               << "::1" << 0;
    // Brackets are taken off around an IPv6 address, not around a name.
    QTest::newRow("[name] stays") << "[ftp.example.org]"
                                  << "[ftp.example.org]" << 0;
    QTest::newRow("no port") << "ftp.example.org"
                             << "ftp.example.org" << 0;
    // Just 1 to 65535 counts as a port. With a number outside that range the text stays whole in
    // the host field, so the user still sees what was typed.
    QTest::newRow("port 0 stays") << "ftp.example.org:0"
                                  << "ftp.example.org:0" << 0;
    QTest::newRow("port 65536 stays") << "ftp.example.org:65536"
                                      << "ftp.example.org:65536" << 0;
    QTest::newRow("text after the colon stays") << "ftp.example.org:ab"
                                                << "ftp.example.org:ab" << 0;
    QTest::newRow("empty name stays") << ":21"
                                      << ":21" << 0;
}

void TestConfigDialogs::portFromHost() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);

    QString taken = typed;
    int takenPort = 0;
    // The result tells whether a port was taken, not whether the text changed: for "[::1]" it is
    // false although the brackets are gone.
    QCOMPARE(takePortFromHost(taken, takenPort), port != 0);
    QCOMPARE(taken, host);
    // takenPort started at 0, so the rows without a port also show that the function left the
    // variable at that value.
    QCOMPARE(takenPort, port);

    // Leaving the host field does the same in the dialog.
    FtpConfigDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus moves just in an active window, so the Tab below would not count as leaving
    // the field without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.hostEdit->setFocus();
    Retype(dialog.hostEdit, typed);
    QTest::keyClick(dialog.hostEdit, Qt::Key_Tab);
    QTRY_COMPARE(dialog.hostEdit->text(), host);
    QCOMPARE(dialog.portEdit->text(), port ? QString::number(port) : QString());
}

void TestConfigDialogs::readOuts_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("quality");

    // The width slider has eight steps and the quality slider ten. QSlider limits a larger value
    // to its maximum, so positions 9 and 10 still read 600px while the quality goes on to 100%.
    const char* widths[] = {"100px", "150px", "200px", "250px", "300px",
                            "400px", "500px", "600px", "600px", "600px"};
    // Positions count from 1 and the array from 0: position 4 reads widths[3], "250px", and 4 * 10
    // gives "40%".
    for (int position = 1; position <= 10; ++position)
        QTest::addRow("position %d", position)
            << position << widths[position - 1] << QStringLiteral("%1%").arg(position * 10);
}

void TestConfigDialogs::readOuts() {
    QFETCH(int, position);
    QFETCH(QString, width);
    QFETCH(QString, quality);

    TempBlog blog;
    PostingConfigDialog dialog(blog.state);
    // Away from the position first, so that setting it is a change.
    dialog.widthSlider->setValue(position == 1 ? 2 : 1);
    dialog.qualitySlider->setValue(position == 1 ? 2 : 1);
    // The sliders start at 4, where setValue(4) alone would emit no signal because QSlider reports
    // a value just when it changes.
    dialog.widthSlider->setValue(position);
    dialog.qualitySlider->setValue(position);
    QCOMPARE(dialog.widthValueLabel->text(), width);
    QCOMPARE(dialog.qualityValueLabel->text(), quality);
}

void TestConfigDialogs::postingDialogControls() {
    TempBlog blog;
    PostingConfigDialog dialog(blog.state);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Posting Configuration"));
    QCOMPARE(dialog.size(), QSize(200, 303));
    QCOMPARE(dialog.widthLabel->text(), QStringLiteral("Standard image width:"));
    QCOMPARE(dialog.qualityLabel->text(), QStringLiteral("Standard image quality:"));
    QCOMPARE(dialog.alignmentGroup->title(), QStringLiteral("Standard image alignment:"));
    QCOMPARE(dialog.styleSheetLabel->text(),
             QStringLiteral("Select CSS-File from subfolder ../CSS/"));
    QCOMPARE(dialog.alignLeftRadio->text(), QStringLiteral("left"));
    QCOMPARE(dialog.noImageRadio->text(), QStringLiteral("no image"));
    QCOMPARE(dialog.alignRightRadio->text(), QStringLiteral("right"));
    QCOMPARE(dialog.widthSlider->maximum(), 8);
    QCOMPARE(dialog.qualitySlider->maximum(), 10);
    // As made at start-up: the fourth steps and "no image".
    QCOMPARE(dialog.widthSlider->value(), 4);
    QCOMPARE(dialog.qualitySlider->value(), 4);
    QCOMPARE(dialog.widthValueLabel->text(), QStringLiteral("250px"));
    QCOMPARE(dialog.qualityValueLabel->text(), QStringLiteral("40%"));
    QVERIFY(dialog.noImageRadio->isChecked());
    QVERIFY(dialog.styleSheetBox->isEditable());
    // The group box takes a Tab stop of its own ahead of the three radio buttons, which appear
    // here because they are children of the dialog and not of the box.
    QCOMPARE(TabOrder(&dialog, dialog.widthSlider),
             QStringList({"widthSlider", "qualitySlider", "alignmentGroup", "alignLeftRadio",
                          "noImageRadio", "alignRightRadio", "styleSheetBox", "archiveCheckBox",
                          "okButton", "cancelButton"}));
    QCOMPARE(dialog.archiveCheckBox->text(), QStringLiteral("&Keep older posts in archive.htm"));
    QVERIFY(!dialog.archiveCheckBox->isChecked());
    // The three buttons form one group.
    dialog.alignLeftRadio->setChecked(true);
    QVERIFY(!dialog.noImageRadio->isChecked() && !dialog.alignRightRadio->isChecked());

    // Neither button reacts to Enter or Escape.
    WhenShown(dialog, [&] {
        // A push button, an editable combo box and a slider treat these keys differently, so each
        // is tried. This dialog differs from the FTP one, where Enter in a field closes as Cancel.
        for (QWidget* target :
             {static_cast<QWidget*>(dialog.okButton), static_cast<QWidget*>(dialog.styleSheetBox),
              static_cast<QWidget*>(dialog.widthSlider)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    });
    // The modal loop runs inside this call, so the keys above are played before it returns with
    // the result of the click on Cancel.
    QCOMPARE(dialog.showModal(), PostingConfigDialog::ResultCancel);
    QVERIFY(!m_leftOpen);
}

void TestConfigDialogs::editDesignConfig_data() {
    // The first four columns are put into the configuration, the shown columns are what the
    // controls make of them, and storedFloat is the alignment text after OK. Width, quality and
    // style sheet are stored as shown and need no column of their own.
    QTest::addColumn<int>("widthStep");
    QTest::addColumn<int>("sharpPos");
    QTest::addColumn<QString>("alignmentShown");
    QTest::addColumn<QString>("cssFile");
    QTest::addColumn<int>("shownWidth");
    QTest::addColumn<int>("shownSharp");
    QTest::addColumn<QString>("shownRadio");
    QTest::addColumn<QString>("shownCss");
    QTest::addColumn<QString>("storedFloat");

    // Step 0 lies below the sliders, whose lowest position is 1, so both show 1 and OK stores 1.
    QTest::newRow("never loaded") << 0 << 0 << ""
                                  << "" << 1 << 1 << "noImageRadio"
                                  << ""
                                  << "none";
    // Steps are brought to the nearest end of the range, 12 to 8 and -5 to 1. Alignment and style
    // sheet are matched without regard to case, and OK stores the dialog's own spelling, "right"
    // and "morvane.css".
    QTest::newRow("outside the ranges, other letter case")
        << 12 << -5 << "Right"
        << "MORVANE.CSS" << 8 << 1 << "alignRightRadio"
        << "morvane.css"
        << "right";
    QTest::newRow("left") << 3 << 7 << "left"
                          << "b.css" << 3 << 7 << "alignLeftRadio"
                          << "b.css"
                          << "left";
    // "none" is not the name of a listed sheet, so nothing is selected and OK stores an empty
    // name.
    QTest::newRow("defaults of a file without the keys") << 4 << 4 << "none"
                                                         << "none" << 4 << 4 << "noImageRadio"
                                                         << ""
                                                         << "none";
    // An alignment the dialog does not know is shown as "no image", and OK replaces the old text
    // with "none".
    QTest::newRow("unknown alignment") << 5 << 10 << "center"
                                       << "a.css" << 5 << 10 << "noImageRadio"
                                       << "a.css"
                                       << "none";
    // The alignment is compared without trimming, so " left" is unknown. For the sheet, an exact
    // match comes before one in other letter case: "A.css" is picked although "a.css" is listed as
    // well.
    QTest::newRow("alignment with a blank") << 8 << 1 << " left"
                                            << "A.css" << 8 << 1 << "noImageRadio"
                                            << "A.css"
                                            << "none";
}

void TestConfigDialogs::editDesignConfig() {
    QFETCH(int, widthStep);
    QFETCH(int, sharpPos);
    QFETCH(QString, alignmentShown);
    QFETCH(QString, cssFile);
    QFETCH(int, shownWidth);
    QFETCH(int, shownSharp);
    QFETCH(QString, shownRadio);
    QFETCH(QString, shownCss);
    QFETCH(QString, storedFloat);

    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.blogDir).mkdir("css"));
    // a.css and A.css are separate files just where the file system distinguishes letter case,
    // which the last two rows of the table rely on.
    for (const char* name : {"morvane.css", "b.css", "a.css", "A.css"})
        blog.write(QStringLiteral("css/") + name, "body{}");
    blog.write("chosen.ini", QByteArray());
    shell.openFileName = blog.path("chosen.ini");
    blog.state.config = Sample();
    blog.state.config.widthStep = widthStep;
    blog.state.config.qualityStep = sharpPos;
    blog.state.config.alignment = alignmentShown;
    blog.state.config.styleSheet = cssFile;
    // 99 lies outside both sliders, so finding it again below proves that nothing was written to
    // these two fields.
    shell.widthStep = shell.qualityStep = 99;

    PostingConfigDialog dialog(blog.state);
    int width = 0, sharp = 0;
    QString radio, css, pixel;
    WhenShown(dialog, [&] {
        width = dialog.widthSlider->value();
        sharp = dialog.qualitySlider->value();
        pixel = dialog.widthValueLabel->text();
        // The names are joined, so two checked buttons would give a text that matches no row.
        for (QRadioButton* button :
             {dialog.alignLeftRadio, dialog.noImageRadio, dialog.alignRightRadio})
            if (button->isChecked())
                radio += button->objectName();
        css = dialog.styleSheetBox->currentText();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    runPostingConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);

    QCOMPARE(width, shownWidth);
    QCOMPARE(sharp, shownSharp);
    // Steps count from 1 and the list from 0: step 8 reads entry 7 and gives "600px".
    QCOMPARE(pixel, QString::number(
                        QList<int>{100, 150, 200, 250, 300, 400, 500, 600}.at(shownWidth - 1)) +
                        "px");
    QCOMPARE(radio, shownRadio);
    QCOMPARE(css, shownCss);
    // A combo box without a selection has the index -1, so an empty text has to go with no
    // selected entry and a shown name with a real one.
    QCOMPARE(dialog.styleSheetBox->currentIndex() >= 0, !shownCss.isEmpty());

    // OK takes what the dialog shows.
    QCOMPARE(blog.state.config.widthStep, shownWidth);
    QCOMPARE(blog.state.config.qualityStep, shownSharp);
    QCOMPARE(blog.state.config.alignment, storedFloat);
    QCOMPARE(blog.state.config.styleSheet, shownCss);
    // The window takes the alignment at once, its sliders not.
    QCOMPARE(shell.alignments, QStringList{storedFloat});
    QCOMPARE(shell.widthStep, 99);
    QCOMPARE(shell.qualityStep, 99);
    QCOMPARE(shell.openAsked, 0);
}

void TestConfigDialogs::postingDialogChoicesTakenOnOk() {
    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.blogDir).mkdir("css"));
    blog.write("css/morvane.css", "body{}");
    blog.write("css/Dark.css", "body{}");
    blog.state.config = Sample();
    shell.openFileAnswer = QString(); // no file chosen: the load dialog comes first, cancelled

    // One dialog and one configuration serve all the runs, so every run starts from what the one
    // before has stored and their order matters.
    PostingConfigDialog dialog(blog.state);
    // One visit to the dialog: act is the input to play, and the values from width onwards are the
    // configuration expected afterwards. ok says whether the shell should be told an alignment.
    struct Run {
        const char* name;
        std::function<void()> act;
        bool ok;
        int width, sharp;
        const char *alignment, *css;
        bool archive = false;
    };
    const QList<Run> runs = {{"changes then Cancel",
                              [&] {
                                  // The changes are made in the controls and then cancelled, so
                                  // the values of Sample() are still expected: 2, 9, "right" and
                                  // "b.css".
                                  dialog.widthSlider->setValue(7);
                                  QTest::mouseClick(dialog.alignLeftRadio, Qt::LeftButton);
                                  QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
                              },
                              false, 2, 9, "right", "b.css"},
                             {"slider, alignment and list entry",
                              [&] {
                                  dialog.widthSlider->setValue(7);
                                  // Home moves the slider to its lowest position, hence the
                                  // expected quality of 1.
                                  QTest::keyClick(dialog.qualitySlider, Qt::Key_Home);
                                  QTest::mouseClick(dialog.alignLeftRadio, Qt::LeftButton);
                                  dialog.styleSheetBox->setCurrentIndex(
                                      dialog.styleSheetBox->findText("Dark.css"));
                                  QTest::mouseClick(dialog.okButton, Qt::LeftButton);
                              },
                              true, 7, 1, "left", "Dark.css"},
                             {"typed name of a listed sheet in other letter case",
                              [&] {
                                  // Width 7 and quality 1 are not touched here. They come from the
                                  // run before, by way of the configuration.
                                  QTest::mouseClick(dialog.noImageRadio, Qt::LeftButton);
                                  dialog.styleSheetBox->lineEdit()->selectAll();
                                  QTest::keyClicks(dialog.styleSheetBox->lineEdit(), "MORVANE.CSS");
                                  QTest::mouseClick(dialog.okButton, Qt::LeftButton);
                              },
                              true, 7, 1, "none", "morvane.css"},
                             {"typed name that is not listed",
                              [&] {
                                  // A name that is not in the list is not stored as typed: the
                                  // style sheet becomes empty.
                                  dialog.styleSheetBox->lineEdit()->selectAll();
                                  QTest::keyClicks(dialog.styleSheetBox->lineEdit(), "other.css");
                                  QTest::mouseClick(dialog.okButton, Qt::LeftButton);
                              },
                              true, 7, 1, "none", ""},
                             {"archive turned on",
                              [&] {
                                  // Stands last because the setting would stay on in the
                                  // configuration, while the runs above expect it off.
                                  QTest::mouseClick(dialog.archiveCheckBox, Qt::LeftButton);
                                  QTest::mouseClick(dialog.okButton, Qt::LeftButton);
                              },
                              true, 7, 1, "none", "", true}};

    for (const Run& run : runs) {
        // Copied before the run, so that fields without a column in the table, such as host and
        // password, are required to stay as they were.
        const Configuration before = blog.state.config;
        // Removes what the previous run reported, so the comparison at the end sees this run
        // alone.
        shell.alignments.clear();
        WhenShown(dialog, run.act);
        runPostingConfigDialog(blog.state, shell, dialog);
        QVERIFY2(!m_leftOpen, run.name);
        Configuration expected = before;
        expected.widthStep = run.width;
        expected.qualityStep = run.sharp;
        expected.alignment = QString::fromLatin1(run.alignment);
        expected.styleSheet = QString::fromLatin1(run.css);
        expected.keepArchive = run.archive;
        QVERIFY2(blog.state.config == expected, run.name);
        // OK reports the alignment to the shell exactly once, Cancel not at all.
        QCOMPARE(shell.alignments, run.ok ? QStringList{run.alignment} : QStringList());
    }
    // Every run asked for a file first, as none was chosen.
    QCOMPARE(shell.openAsked, int(runs.size()));
}

void TestConfigDialogs::styleSheetList() {
    TempBlog blog;
    PostingConfigDialog dialog(blog.state);
    // No css folder: an empty list and nothing selected.
    QCOMPARE(dialog.styleSheetBox->count(), 0);
    QCOMPARE(dialog.selectedStyleSheet(), QString());

    // Creates a folder that is itself named old.css, next to the files written below.
    QVERIFY(QDir(blog.state.blogDir).mkpath("css/old.css"));
    // Chosen to try the mask: an ending in capitals, a hidden file and the folder are expected in
    // the list, notes.txt is not.
    for (const char* name : {"zeta.css", "Beta.CSS", "alpha.css", "notes.txt", ".hidden.css"})
        blog.write(QStringLiteral("css/") + name, "body{}");
    dialog.fillStyleSheetBox();
    QStringList listed;
    for (int i = 0; i < dialog.styleSheetBox->count(); ++i)
        listed.append(dialog.styleSheetBox->itemText(i));
    // Sorted without regard to case; every entry of any kind that the mask matches.
    QCOMPARE(listed, QStringList({".hidden.css", "alpha.css", "Beta.CSS", "old.css", "zeta.css"}));
    // Filling leaves the first entry selected, so a caller that wants another one has to select it
    // afterwards.
    QCOMPARE(dialog.styleSheetBox->currentIndex(), 0);

    // A sheet added while the program runs is listed the next time.
    blog.write("css/gamma.css", "body{}");
    dialog.fillStyleSheetBox();
    // gamma.css belongs after .hidden.css, alpha.css and Beta.CSS, at index 3. Had the refill
    // added to the old five entries instead of replacing them, the index would be higher.
    QCOMPARE(dialog.styleSheetBox->findText("gamma.css", Qt::MatchExactly), 3);

    dialog.selectStyleSheet("BETA.css");
    // The name comes back in the spelling of the list, not in that of the request.
    QCOMPARE(dialog.selectedStyleSheet(), QStringLiteral("Beta.CSS"));
    // A name that is not found clears the selection made above instead of leaving the earlier
    // sheet in place.
    dialog.selectStyleSheet("missing.css");
    QCOMPARE(dialog.styleSheetBox->currentText(), QString());
    QCOMPARE(dialog.selectedStyleSheet(), QString());
}

void TestConfigDialogs::colorPickerExistsHidden() {
    ColorPickerDialog picker;
    QCOMPARE(picker.windowTitle(), QStringLiteral("Pick Color"));
    QVERIFY(!picker.isVisible());
    QVERIFY(picker.colorBox->count() > 0);
    // The picker has not been shown up to here; exec() below shows it modally, which is what lets
    // the armed click run and close it with ResultOk.
    WhenShown(picker, [&] { QTest::mouseClick(picker.okButton, Qt::LeftButton); });
    QCOMPARE(picker.exec(), ColorPickerDialog::ResultOk);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestConfigDialogs)
#include "tst_configdialogs.moc"
