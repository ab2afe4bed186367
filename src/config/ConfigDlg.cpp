/*
 * Builds the FTP account dialog in code and runs one edit of the configuration through it.
 * EditFtpConfig copies the configuration into the edits, waits in ShowModal for a button, and
 * copies the edits back unless the dialog was cancelled. The dialog object is reused, so its
 * fields are filled anew before it is shown. The layout is measured at a fixed client width, and
 * resizeEvent spreads any extra width over the right-hand widgets.
 */
#include "config/ConfigDlg.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "config/ConfigFile.h"
#include "config/DialogFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

namespace {

// The width that the positions in the constructor are laid out for; resizeEvent measures growth
// from it.
constexpr int kClientWidth = 322;
constexpr int kClientHeight = 209;
// The outer width may change between 330 and 500 pixels; the frame takes 8 of them.
constexpr int kFrameWidth = 8;

// Shows every character of a password edit as "#", at once.
class HashPasswordStyle : public QProxyStyle {
public:
    // Replaces two style hints and leaves the rest to the base style, so the edit otherwise looks
    // like its neighbours.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        // With no delay a typed character is masked immediately, also on platforms whose style
        // would show it briefly.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The label has no text yet, so it gets only a position here; FormCreate sizes it once the caption
// is set.
QLabel* AddLabel(QWidget* parent, const char* name, int x, int y) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y, int width, int height) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The widget's name stands in the field only until FormCreate clears it.
    edit->setText(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, height);
    // A one-line field keeps one line: a pasted text ends at its first line break, as it
    // could not be stored in the configuration file otherwise.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // "ab\r\ncd" is cut at index 2 and leaves "ab". textEdited reports user edits but not
        // setText, so the call below does not start this handler again, and text filled in by the
        // program passes through uncut.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
                edit->setText(text.left(i));
                return;
            }
        }
    });
    return edit;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, height);
    return button;
}

} // namespace

// The window flags ask for a title bar without a close button, which leaves the three buttons as
// the regular way out.
TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("FTP Configuration"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    setFont(DialogFont::Tahoma11());
    setModal(true);

    Label_Caption = AddLabel(this, "Label_Caption", 8, 12);
    Edit_Caption = AddEdit(this, "Edit_Caption", 83, 8, 231, 21);
    Label_PubURL = AddLabel(this, "Label_PubURL", 8, 43);
    Edit_PubURL = AddEdit(this, "Edit_PubURL", 83, 42, 231, 21);
    // Starting from the edit's current font keeps the dialog's family and size and adds just the
    // two attributes.
    QFont urlFont = Edit_PubURL->font();
    urlFont.setBold(true);
    urlFont.setUnderline(true);
    Edit_PubURL->setFont(urlFont);
    Label_Host = AddLabel(this, "Label_Host", 8, 68);
    Edit_Host = AddEdit(this, "Edit_Host", 8, 87, 105, 21);
    Label_subdir = AddLabel(this, "Label_subdir", 119, 68);
    Edit_subdir = AddEdit(this, "Edit_subdir", 119, 87, 195, 21);
    Label_User = AddLabel(this, "Label_User", 8, 121);
    Edit_User = AddEdit(this, "Edit_User", 8, 140, 105, 21);
    Label_PW = AddLabel(this, "Label_PW", 119, 121);
    Edit_PW = AddEdit(this, "Edit_PW", 119, 140, 195, 21);
    // setStyle does not take ownership of a style, so the dialog is made its parent and deletes
    // it.
    auto* passwordStyle = new HashPasswordStyle;
    passwordStyle->setParent(this);
    Edit_PW->setStyle(passwordStyle);
    Edit_PW->setEchoMode(QLineEdit::Password);

    Button_OK = AddButton(this, "Button_OK", QStringLiteral("&OK"), 8, 177, 57, 25);
    Button_Save = AddButton(this, "Button_Save", QStringLiteral("&Save as..."), 119, 177, 70, 25);
    Button_Cancel = AddButton(this, "Button_Cancel", QStringLiteral("&Cancel"), 257, 177, 57, 25);
    // Cancel is the default button: Enter in any field closes the dialog as Cancel.
    Button_Cancel->setDefault(true);
    // done() ends the exec() that ShowModal waits in and becomes its return value.
    connect(Button_OK, &QPushButton::clicked, this, [this] { done(ResultOk); });
    connect(Button_Save, &QPushButton::clicked, this, [this] { done(ResultSaveAs); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    // Each call puts its second widget right after its first, so the pairs have to run from front
    // to back.
    setTabOrder(Edit_Caption, Edit_PubURL);
    setTabOrder(Edit_PubURL, Edit_Host);
    setTabOrder(Edit_Host, Edit_subdir);
    setTabOrder(Edit_subdir, Edit_User);
    setTabOrder(Edit_User, Edit_PW);
    setTabOrder(Edit_PW, Button_OK);
    setTabOrder(Button_OK, Button_Save);
    setTabOrder(Button_Save, Button_Cancel);

    // The client width runs from 322 to 492, so growth over the layout width is 0 to 170 and never
    // negative. Equal minimum and maximum heights keep the height fixed.
    setMinimumSize(330 - kFrameWidth, kClientHeight);
    setMaximumSize(500 - kFrameWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);

    // Has to come last, as it uses the labels and edits created above.
    FormCreate();
}

void TForm3::FormCreate() {
    Edit_Caption->clear();
    Edit_Host->clear();
    Edit_User->clear();
    Edit_PW->clear();
    Edit_PubURL->clear();
    Edit_subdir->clear();
    Label_Caption->setText(QStringLiteral("Config name:"));
    Label_Host->setText(QStringLiteral("Host:"));
    Label_User->setText(QStringLiteral("User:"));
    Label_PW->setText(QStringLiteral("Password:"));
    Label_PubURL->setText(QStringLiteral("Public URL:"));
    Label_subdir->setText(QStringLiteral("Host sub directory:"));
    for (QLabel* label :
         {Label_Caption, Label_Host, Label_User, Label_PW, Label_PubURL, Label_subdir})
        label->adjustSize();
}

// The dialog is reused, so focus would otherwise start wherever the previous run left it.
int TForm3::ShowModal() {
    Edit_Caption->setFocus();
    return exec();
}

// QDialog would answer Escape with reject() and close, so that key is stopped before it gets
// there.
void TForm3::keyPressEvent(QKeyEvent* event) {
    // No button reacts to Escape; Enter goes to the default button as usual.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The right-hand edits widen with the window and Cancel keeps its distance to the edge.
    const int grow = width() - kClientWidth;
    // Sizes are worked out from the constructor's numbers, not from the current ones, so repeated
    // events do not add up; change both places together. At width 400, grow is 78: Edit_Caption
    // becomes 309 wide and Button_Cancel moves to 335, both ending at 392, 8 pixels from the edge.
    Edit_Caption->resize(231 + grow, Edit_Caption->height());
    Edit_PubURL->resize(231 + grow, Edit_PubURL->height());
    Edit_subdir->resize(195 + grow, Edit_subdir->height());
    Edit_PW->resize(195 + grow, Edit_PW->height());
    Button_Cancel->move(257 + grow, Button_Cancel->y());
}

void EditFtpConfig(AppState& state, Shell& shell, TForm3& dialog) {
    // Comes before the fields are filled so that they show what was loaded; a later Cancel does
    // not undo it.
    ConfigFile::LoadConfigUnlessChosen(state, shell);

    // A reference, so the assignments after the dialog change the shared configuration itself.
    TConfig& config = state.Config;
    dialog.Edit_User->setText(config.user);
    dialog.Edit_Host->setText(config.host);
    dialog.Edit_subdir->setText(config.subdir);
    dialog.Edit_PW->setText(config.pw);
    dialog.Edit_Caption->setText(config.tag);
    dialog.Edit_PubURL->setText(config.PubURL);

    // Anything but the two accepting results counts as Cancel, including the 0 that QDialog gives
    // on reject(), and leaves the configuration untouched.
    const int result = dialog.ShowModal();
    if (result != TForm3::ResultOk && result != TForm3::ResultSaveAs)
        return;
    // Taken as typed: nothing is trimmed or checked here.
    config.user = dialog.Edit_User->text();
    config.host = dialog.Edit_Host->text();
    config.subdir = dialog.Edit_subdir->text();
    config.pw = dialog.Edit_PW->text();
    config.tag = dialog.Edit_Caption->text();
    config.PubURL = dialog.Edit_PubURL->text();
    // Done for OK as well as for "Save as...", and before the save, so it holds whatever becomes
    // of that save.
    shell.EnableItem(MenuItem::M12, true);
    // The save gets no dialog, just the state, so the edits must already be stored there. OK alone
    // keeps them in memory.
    if (result == TForm3::ResultSaveAs)
        ConfigFile::SaveConfig(state, shell);
}
