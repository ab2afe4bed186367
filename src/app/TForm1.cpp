/*
 * Builds the main window, with the post editor, sliders, menu and web view, and serves as the
 * Shell through which commands report and ask. A menu click lands in a handler that wraps its
 * command in RunCommand, where errors become message boxes; the command works on m_state and calls
 * back into the Shell methods. Publishing commands run exclusively: Busy is set, the actions are
 * locked, and enabling changes wait in m_lockedActions until the command ends. Edits to the post
 * take another path, through Edit_headerChange, which can enable M30.
 */
#include "app/TForm1.h"

#include "app/AppState.h"
#include "app/CommandError.h"
#include "app/Texts.h"
#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "config/ColorDlg.h"
#include "config/ConfigDlg.h"
#include "config/ConfigFile.h"
#include "config/DesignDlg.h"
#include "image/PicturePanel.h"
#include "publish/Cleanup.h"
#include "publish/FtpClient.h"
#include "publish/FtpCommands.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"
#include "publish/ProgressDlg.h"
#include "publish/Sync.h"

#include <Poco/Exception.h>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// The outer size limits of the window include the window manager's frame; these are the frame
// sizes they were measured with (borders left and right; title bar and borders top and bottom).
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 31;
constexpr int kClientWidth = 622;
// Covers the central area and the status bar together; the constructor adds the menu bar's height,
// which depends on font and style.
constexpr int kClientHeight = 412;
constexpr int kStatusBarHeight = 17;

// Changes the text colour along with the background, so the two stay a readable pair in any
// desktop theme. The automatic fill is for widgets that do not paint their own background.
void UseInfoTipBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TForm1::TForm1(AppState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state) {
    setObjectName(QStringLiteral("Form1"));

    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    // The order matters: BuildControls connects the text fields to Edit_headerChange, which may
    // enable M30, so InitTexts can fill those fields only after BuildMenu has created the actions.
    BuildControls();
    BuildMenu();

    DateTimePicker1->setDateTime(QDateTime::currentDateTime());
    InitTexts();
    // M91 only displays the version text. It has no handler and is absent from the list in
    // SetCommandsLocked, so unlocking never enables it.
    M91->setEnabled(false);
    statusBar()->show();
    m_state.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    PageMerge::RememberPost(m_state, Edit_header->text(), ArticleText());
    // Comes after InitTexts, because filling the text fields there runs Edit_headerChange, which
    // can enable M30. Disabled any earlier, the item could start out enabled although the user has
    // typed nothing.
    EnableItem(MenuItem::M20, false);
    EnableItem(MenuItem::M30, false);
    EnableItem(MenuItem::M12, false);
    EnableItem(MenuItem::M15, false);
    EnableItem(MenuItem::M16, false);

    Form2 = new TForm2(this);
    Form2->hide();
    Form3 = new TForm3(this);
    Form3->hide();
    Form4 = new TForm4(m_state, this);
    Form4->hide();
    ProgressBox = new TProgressBox(m_state.Cancelled, this);
    ProgressBox->setFont(font);
    ProgressBox->hide();

    // Qt sizes leave out the window frame, hence the subtraction in the limits: the minimum is 622
    // by 381 and the maximum 992 by 869. The start width of 622 is therefore also the narrowest
    // allowed.
    resize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);
    setMinimumSize(630 - kFrameWidth, 412 - kFrameHeight);
    setMaximumSize(1000 - kFrameWidth, 900 - kFrameHeight);
}

TForm1::~TForm1() = default;

// The client is made on first use and then kept for the life of the window, so successive commands
// share one object and whatever connection it holds. The window keeps ownership; callers must not
// delete the pointer.
FtpClient* TForm1::Ftp() {
    if (!m_ftp)
        m_ftp = std::make_unique<FtpClient>();
    return m_ftp.get();
}

void TForm1::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->installEventFilter(this);

    DateTimePicker1 = new QDateTimeEdit(client);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    // The locale's short date, kept narrow enough for the 81-pixel field.
    QString dateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    // Shortens only what is displayed; Draft() reads the date itself, with its full year.
    // "dd.MM.yyyy" becomes "dd.MM.yy", and "d MMMM yyyy" becomes "d MM yy".
    dateFormat.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    // Four letters go before three: replacing "MMM" first would turn "MMMM" into "MMM", still a
    // month name instead of a number.
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MM"));
    dateFormat.replace(QStringLiteral("MMM"), QStringLiteral("MM"));
    DateTimePicker1->setDisplayFormat(dateFormat);
    DateTimePicker1->setGeometry(3, 8, 81, 21);

    Edit_header = new QLineEdit(client);
    Edit_header->setObjectName(QStringLiteral("Edit_header"));
    Edit_header->setGeometry(84, 8, 141, 21);
    UseInfoTipBackground(Edit_header);
    Edit_header->installEventFilter(this);
    connect(Edit_header, &QLineEdit::textChanged, this, &TForm1::Edit_headerChange);

    Memo_main = new QPlainTextEdit(client);
    Memo_main->setObjectName(QStringLiteral("Memo_main"));
    Memo_main->setGeometry(3, 37, 222, 115);
    UseInfoTipBackground(Memo_main);
    Memo_main->viewport()->installEventFilter(this);
    connect(Memo_main, &QPlainTextEdit::textChanged, this, &TForm1::Memo_mainChange);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(3, 152, 222, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    UseInfoTipBackground(ProgressBar1);

    Panel_back = new PicturePanel(m_state, *this, client);
    Panel_back->setGeometry(230, 8, 185, 163);
    connect(Panel_back, &PicturePanel::Image1Click, this, &TForm1::Image1Click);
    connect(Panel_back, &PicturePanel::Image1MouseUp, this, &TForm1::Image1Click);

    GroupBox1 = new QGroupBox(QStringLiteral("Align image:"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(421, 8, 192, 47);
    Radio_left = new QRadioButton(QStringLiteral("left"), GroupBox1);
    Radio_left->setObjectName(QStringLiteral("Radio_left"));
    Radio_left->move(11, 19);
    Radio_no = new QRadioButton(QStringLiteral("no image"), GroupBox1);
    Radio_no->setObjectName(QStringLiteral("Radio_no"));
    Radio_no->move(64, 19);
    Radio_right = new QRadioButton(QStringLiteral("right"), GroupBox1);
    Radio_right->setObjectName(QStringLiteral("Radio_right"));
    Radio_right->move(138, 19);
    for (QRadioButton* radio : {Radio_left, Radio_no, Radio_right})
        radio->adjustSize();
    // The explicit group lets ShowAlignment lift the exclusive rule for a moment and clear all
    // three buttons, a state that radio buttons left to themselves do not allow.
    AlignGroup = new QButtonGroup(this);
    AlignGroup->addButton(Radio_left);
    AlignGroup->addButton(Radio_no);
    AlignGroup->addButton(Radio_right);
    Radio_no->setChecked(true);

    Label_Size = new QLabel(client);
    Label_Size->setObjectName(QStringLiteral("Label_Size"));
    Label_Size->setGeometry(434, 61, 170, 14);
    TrackBar_Size = new QSlider(Qt::Horizontal, client);
    TrackBar_Size->setObjectName(QStringLiteral("TrackBar_Size"));
    // The range is set before the signal is connected. It lifts the value from 0 to 1 without
    // calling the slot, which is why the label gets its first text by hand below.
    TrackBar_Size->setRange(1, 8);
    TrackBar_Size->setTickPosition(QSlider::TicksAbove);
    TrackBar_Size->setTickInterval(1);
    TrackBar_Size->setPageStep(1);
    TrackBar_Size->setGeometry(418, 75, 195, 36);
    connect(TrackBar_Size, &QSlider::valueChanged, this, &TForm1::TrackBar_SizeChange);

    Label_Quali = new QLabel(client);
    Label_Quali->setObjectName(QStringLiteral("Label_Quali"));
    Label_Quali->setGeometry(434, 123, 170, 14);
    TrackBar_Sharp = new QSlider(Qt::Horizontal, client);
    TrackBar_Sharp->setObjectName(QStringLiteral("TrackBar_Sharp"));
    TrackBar_Sharp->setRange(1, 10);
    TrackBar_Sharp->setTickPosition(QSlider::TicksAbove);
    TrackBar_Sharp->setTickInterval(1);
    TrackBar_Sharp->setPageStep(1);
    TrackBar_Sharp->setGeometry(418, 136, 195, 35);
    connect(TrackBar_Sharp, &QSlider::valueChanged, this, &TForm1::TrackBar_SharpChange);
    // Both sliders start at their lowest step; InitTexts moves them, which sets their labels.
    Label_Size->setText(Texts::WidthLabel(1));
    Label_Quali->setText(Texts::QualityLabel(1));

    WebBrowser1 = new QWebEngineView(client);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(3, 177, 614, 282);
    // Only the picture panel takes dropped files.
    Memo_main->setAcceptDrops(false);
    Memo_main->viewport()->setAcceptDrops(false);
    Edit_header->setAcceptDrops(false);
    WebBrowser1->setAcceptDrops(false);
    // A filter on the application sees events ahead of their receiver, including those of widgets
    // that the web view creates later. It is installed once the controls that eventFilter compares
    // against exist.
    qApp->installEventFilter(this);

    StatusPanel0Label = new QLabel(this);
    StatusPanel0Label->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0Label->setFixedWidth(200);
    StatusPanel1Label = new QLabel(this);
    StatusPanel1Label->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1Label->setMinimumWidth(50);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel0Label);
    statusBar()->addWidget(StatusPanel1Label, 1);
    statusBar()->setFixedHeight(kStatusBarHeight + 4);
    statusBar()->setSizeGripEnabled(false);
}

void TForm1::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Compact items, so that the whole bar fits the window's start width.
    bar->setStyleSheet(QStringLiteral("QMenuBar::item { padding: 1px 3px; }"));

    M10 = bar->addMenu(QStringLiteral("&File... |"));
    M10->setObjectName(QStringLiteral("M10"));
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    M11 = addItem(M10, "M11", QStringLiteral("&Load Config"));
    M12 = addItem(M10, "M12", QStringLiteral("&Save Config"));
    M10->addSeparator()->setObjectName(QStringLiteral("N2"));
    M13 = addItem(M10, "M13", QStringLiteral("Edit &FTP Config"));
    M14 = addItem(M10, "M14", QStringLiteral("Edit &Design Config"));
    M10->addSeparator()->setObjectName(QStringLiteral("N3"));
    M15 = addItem(M10, "M15", QStringLiteral("&Sync From Server"));
    M16 = addItem(M10, "M16", QStringLiteral("&Upload Complete"));
    M17 = addItem(M10, "M17", QStringLiteral("&Clear Cache"));
    M18 = addItem(M10, "M18", QStringLiteral("Cleanup &Old Files"));
    M10->addSeparator()->setObjectName(QStringLiteral("N1"));
    M19 = addItem(M10, "M19", QStringLiteral("E&xit"));
    // Hidden items stay connected and still take part in locking and in EnableItem.
    M15->setVisible(false);
    M18->setVisible(false);

    auto addBarItem = [bar](const char* name, const QString& caption) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    M30 = addBarItem("M30", QStringLiteral("SAVE &LOCAL |"));
    M40 = addBarItem("M40", QStringLiteral("OFFLINE &PREVIEW |"));
    M20 = addBarItem("M20", QStringLiteral("&UPLOAD POST |"));
    M50 = addBarItem("M50", QStringLiteral("&ONLINE FRAME |"));
    M60 = addBarItem("M60", QStringLiteral("&BROWSER VIEW |"));

    M90 = bar->addMenu(QStringLiteral("&Help..."));
    M90->setObjectName(QStringLiteral("M90"));
    M91 = addItem(M90, "M91", QString());
    M92 = addItem(M90, "M92", QStringLiteral("&Online Help"));

    connect(M11, &QAction::triggered, this, &TForm1::M11Click);
    connect(M12, &QAction::triggered, this, &TForm1::M12Click);
    connect(M13, &QAction::triggered, this, &TForm1::M13Click);
    connect(M14, &QAction::triggered, this, &TForm1::M14Click);
    connect(M15, &QAction::triggered, this, &TForm1::M15Click);
    connect(M16, &QAction::triggered, this, &TForm1::M16Click);
    connect(M18, &QAction::triggered, this, &TForm1::M18Click);
    connect(M20, &QAction::triggered, this, &TForm1::M20Click);
    connect(M30, &QAction::triggered, this, &TForm1::M30Click);
    connect(M40, &QAction::triggered, this, &TForm1::M40Click);
    connect(M50, &QAction::triggered, this, &TForm1::M50Click);
    connect(M60, &QAction::triggered, this, &TForm1::M60Click);
    connect(M17, &QAction::triggered, this, &TForm1::M17Click);
    connect(M19, &QAction::triggered, this, &TForm1::M19Click);
    connect(M92, &QAction::triggered, this, &TForm1::M92Click);
}

void TForm1::InitTexts() {
    m_state.Cancelled = 0;
    m_state.NewImageNeeded = 1;
    m_state.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // A slider emits valueChanged only when its value really changes; going from 1 to 3 does, so
    // both labels follow.
    TrackBar_Size->setValue(3);
    TrackBar_Sharp->setValue(3);
    setWindowTitle(Texts::WindowCaption);

    M10->menuAction()->setStatusTip(QStringLiteral("Load and save actions"));
    M20->setStatusTip(QStringLiteral("Compile post into blog and upload all"));
    M30->setStatusTip(QStringLiteral("Save post and display local preview"));
    M40->setStatusTip(QStringLiteral("Display locally compiled table of posts"));
    M50->setStatusTip(QStringLiteral("Display published version in frame"));
    M60->setStatusTip(QStringLiteral("Open online version in browser"));
    M90->menuAction()->setStatusTip(QStringLiteral("Display version and help information"));
    DateTimePicker1->setStatusTip(QStringLiteral("Drop down to display calendar"));

    M91->setText(Texts::VersionText);

    Edit_header->setText(QStringLiteral("Put HEADER here"));
    Edit_header->setStatusTip(QStringLiteral("Double click to paste clipboard to header"));
    Memo_main->setPlainText(QStringLiteral("Put ARTICLE here"));
    Memo_main->setStatusTip(QStringLiteral("Double click to paste clipboard to body"));

    Panel_back->setStatusTip(QStringLiteral("Drag image from windows explorer"));
    GroupBox1->setStatusTip(QStringLiteral("Align image position in blog post"));
    TrackBar_Sharp->setStatusTip(QStringLiteral("Better quality -> more data volume"));
    TrackBar_Size->setStatusTip(QStringLiteral("Set proportional image width"));
    WebBrowser1->setStatusTip(QStringLiteral("Preview in Internet Explorer"));

    m_state.Config.PubURL = Texts::StartPublicUrl();
}

void TForm1::PrepareBlogFolder() {
    RunCommand([this] { BlogFolder::PrepareBlogFolder(m_state, *this); });
}

QString TForm1::ArticleText() const {
    // The raw text keeps non-breaking spaces, which the plain-text view would turn into blanks.
    QString text = Memo_main->document()->toRawText();
    // The raw text separates paragraphs with U+2029 and line breaks inside a paragraph with
    // U+2028. Both become a newline, so the paragraphs "a" and "b" come out as "a\nb".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Takes a snapshot of the input widgets. An upload lets window events through while it runs, so
// the user may go on typing; the draft keeps the values from the moment the command started.
PostDraft TForm1::Draft() const {
    PostDraft draft;
    draft.date = DateTimePicker1->date();
    draft.headline = Edit_header->text();
    draft.article = ArticleText();
    // No button is checked after ShowAlignment was given a value it does not know; that state is
    // passed on as Alignment::None, distinct from the deliberate "no image".
    if (Radio_left->isChecked())
        draft.alignment = Alignment::Left;
    else if (Radio_no->isChecked())
        draft.alignment = Alignment::NoImage;
    else if (Radio_right->isChecked())
        draft.alignment = Alignment::Right;
    else
        draft.alignment = Alignment::None;
    draft.widthStep = TrackBar_Size->value();
    draft.qualityStep = TrackBar_Sharp->value();
    draft.hasPicture = Panel_back->HasPicture();
    return draft;
}

// ---- the top-level error handler ----

void TForm1::RunCommand(const std::function<void()>& command, bool exclusive) {
    // Refuses silently, without a message. Only exclusive commands set Busy, so an ordinary
    // command does not block another one.
    if (m_state.Busy)
        return;
    if (exclusive) {
        m_state.Busy = true;
        SetCommandsLocked(true);
    }
    // Errors are shown inside the handlers, before the unlocking below, so an exclusive command's
    // actions stay locked while its message box is open.
    try {
        command();
    } catch (const CommandError& error) {
        Message(error.message());
    } catch (const Poco::Exception& error) {
        // Poco::Exception derives from std::exception, so its handler has to come first.
        // displayText() includes the details, whereas what() gives just the name of the exception
        // class.
        Message(QString::fromStdString(error.displayText()));
    } catch (const std::exception& error) {
        Message(QString::fromLocal8Bit(error.what()));
    }
    // Also reached after a caught error, so a failed upload gives the menu back just as a finished
    // one does.
    if (exclusive) {
        SetCommandsLocked(false);
        m_state.Busy = false;
    }
}

void TForm1::SetCommandsLocked(bool locked) {
    // An action missing from this list stays clickable during an exclusive command, and EnableItem
    // changes it at once instead of recording the change. M19 is included, so while a command runs
    // the window can only be asked to close through closeEvent.
    const QList<QAction*> commands = {M11, M12, M13, M14, M15, M16, M17, M18,
                                      M19, M20, M30, M40, M50, M60, M92};
    if (locked) {
        m_lockedActions.clear();
        for (QAction* action : commands) {
            // Remembers the state from before the lock. If M20 was disabled, the entry is {M20,
            // false}; a command that calls EnableItem(MenuItem::M20, true) turns it into {M20,
            // true}, and unlocking then enables the item.
            m_lockedActions.append({action, action->isEnabled()});
            action->setEnabled(false);
        }
        return;
    }
    // What the command enabled or disabled meanwhile was recorded and takes effect now.
    for (const auto& [action, enabled] : m_lockedActions)
        action->setEnabled(enabled);
    // An empty list is what tells EnableItem and IsItemEnabled that nothing is locked. Entries
    // left behind would swallow later changes, which would never reach the action.
    m_lockedActions.clear();
}

// EnableItem and IsItemEnabled use the result without a null check, so each MenuItem value needs
// its case here. The nullptr at the end serves only values outside the enumeration.
QAction* TForm1::ActionOf(MenuItem item) const {
    switch (item) {
    case MenuItem::M12:
        return M12;
    case MenuItem::M15:
        return M15;
    case MenuItem::M16:
        return M16;
    case MenuItem::M20:
        return M20;
    case MenuItem::M30:
        return M30;
    case MenuItem::M50:
        return M50;
    case MenuItem::M60:
        return M60;
    }
    return nullptr;
}

// ---- Shell ----

void TForm1::Status(const QString& text) {
    StatusPanel0Label->setText(text);
}

void TForm1::StatusPanel1(const QString& text) {
    StatusPanel1Label->setText(text);
}

void TForm1::Message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Texts::AppTitle, text, QMessageBox::Ok, this);
    box.exec();
}

bool TForm1::ConfirmOkCancel(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    return box.exec() == QMessageBox::Ok;
}

bool TForm1::ConfirmYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    // Dismissing the box with Escape counts as No, since only the Yes button gives true.
    return box.exec() == QMessageBox::Yes;
}

void TForm1::Information(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
                    this);
    box.exec();
}

// While the commands are locked, the wish is only written into the action's entry; enabling the
// action itself would make it clickable in the middle of an upload.
void TForm1::EnableItem(MenuItem item, bool enabled) {
    QAction* action = ActionOf(item);
    for (auto& entry : m_lockedActions) {
        if (entry.first == action) {
            entry.second = enabled;
            return;
        }
    }
    action->setEnabled(enabled);
}

bool TForm1::IsItemEnabled(MenuItem item) const {
    QAction* action = ActionOf(item);
    // Answers with the recorded state during a lock. The action itself is disabled then, and a
    // command asking about an item it has just enabled would get the wrong answer.
    for (const auto& entry : m_lockedActions)
        if (entry.first == action)
            return entry.second;
    return action->isEnabled();
}

void TForm1::ProcessMessages() {
    // Delivers clicks and key presses as well as paint events, so handlers can run in the middle
    // of a command. Busy guards against that: RunCommand refuses new commands and closeEvent turns
    // closing into a cancel request.
    QCoreApplication::processEvents();
}

// Qt keeps override cursors on a stack, so each call with true needs its own call with false;
// after two calls with true, a single false still leaves the wait cursor showing.
void TForm1::SetWaitCursor(bool wait) {
    // Over the whole application, so that the edit fields show it too.
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::ProgressCaption(const QString& caption) {
    ProgressBox->setWindowTitle(caption);
}

void TForm1::ProgressAction(const QString& text) {
    ProgressBox->Label_Action->setText(text);
}

void TForm1::ProgressRange(int minimum, int maximum) {
    ProgressBox->ProgressBar1->setRange(minimum, maximum);
}

void TForm1::ProgressPosition(int position) {
    ProgressBox->ProgressBar1->setValue(position);
}

void TForm1::ProgressShow() {
    ProgressBox->ShowCentred();
}

void TForm1::ProgressHide() {
    ProgressBox->hide();
}

void TForm1::TransferBegin(std::int64_t expected) {
    // The bar counts in 32 bits; beyond that it shows the transfer in KiB.
    const bool large = expected > std::numeric_limits<int>::max();
    // The unit is stored on the bar because TransferProgress receives only a byte count. For 3
    // GiB, 3221225472 bytes exceed 2147483647, so the maximum becomes 3145728 KiB; a file of 5000
    // bytes is counted in bytes.
    ProgressBar1->setProperty("kib", large);
    ProgressBar1->setMaximum(int(large ? expected / 1024 : expected));
    ProgressBar1->setValue(0);
    // Paints at once instead of queueing an update, so the bar moves even while the transfer keeps
    // the event loop waiting.
    ProgressBar1->repaint();
}

void TForm1::TransferProgress(std::int64_t done) {
    const bool large = ProgressBar1->property("kib").toBool();
    // The bar ignores a value above its maximum and would stay where it was; capped, it shows
    // full. With 1000 bytes expected and 1200 done, it is set to 1000. The cap also keeps the
    // conversion to int in range.
    ProgressBar1->setValue(
        int(std::min<std::int64_t>(large ? done / 1024 : done, ProgressBar1->maximum())));
    ProgressBar1->repaint();
}

void TForm1::TransferEnd() {
    ProgressBar1->setValue(0);
    ProgressBar1->repaint();
}

void TForm1::Navigate(const QString& url) {
    WebBrowser1->setUrl(QUrl(url));
}

void TForm1::OpenInBrowser(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

namespace {
QString AskConfigFile(QWidget* parent, const QString& title, const QString& folder, bool save) {
    QFileDialog dialog(parent, title, folder);
    dialog.setNameFilters({QStringLiteral("INI-Files (*.ini)"),
                           QStringLiteral("Text-Files (*.txt)"), QStringLiteral("All Files (*)")});
    // Added when the typed name has no suffix: "site" becomes "site.ini", while "site.txt" stays
    // as it is.
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.selectFile(QStringLiteral("*.ini"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name that does not exist is accepted, as the load reads missing keys as defaults.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString TForm1::AskOpenConfigFile() {
    const QString chosen =
        AskConfigFile(this, QStringLiteral("Load Configuration"), m_state.AppDir, false);
    // Cancelling keeps the path chosen earlier, which OpenConfigFileName goes on reporting. A name
    // chosen in the save dialog is not recorded here.
    if (!chosen.isEmpty())
        m_openConfigFileName = chosen;
    return chosen;
}

QString TForm1::OpenConfigFileName() const {
    return m_openConfigFileName;
}

QString TForm1::AskSaveConfigFile() {
    return AskConfigFile(this, QStringLiteral("Save Configuration"), m_state.AppDir, true);
}

void TForm1::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TForm1::ShowPostingDefaults(int widthPos, int qualityPos, const QString& imgFloat) {
    // The positions come from the configuration, where a field left unset is 0. The clamp brings
    // them onto the slider's scale: a width of 0 becomes 1 and 12 becomes 8.
    TrackBar_Size->setValue(std::clamp(widthPos, 1, 8));
    TrackBar_Sharp->setValue(std::clamp(qualityPos, 1, 10));
    ShowAlignment(imgFloat);
}

void TForm1::ShowAlignment(const QString& imgFloat) {
    // An exclusive group does not let its checked button be unchecked without another one taking
    // over, so the rule is lifted while all three are cleared.
    AlignGroup->setExclusive(false);
    for (QRadioButton* radio : {Radio_left, Radio_no, Radio_right})
        radio->setChecked(false);
    AlignGroup->setExclusive(true);
    // Only the letters A to Z are folded; any other value leaves no button selected.
    QString folded = imgFloat;
    // Written out by hand so that the result depends on no locale: "LEFT" and "Left" both become
    // "left", while letters outside A to Z stay unchanged and cannot match by accident.
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    if (folded == QLatin1String("left"))
        Radio_left->setChecked(true);
    else if (folded == QLatin1String("none"))
        Radio_no->setChecked(true);
    else if (folded == QLatin1String("right"))
        Radio_right->setChecked(true);
}

// ---- events ----

bool TForm1::event(QEvent* event) {
    // Hints of menu items and controls go to panel 0, shared with the status texts.
    if (event->type() == QEvent::StatusTip) {
        // When the mouse leaves an item, Qt sends an empty tip, which clears panel 0 along with
        // any progress text in it. Left to QMainWindow, the tip would become a temporary status
        // bar message that covers both panel labels.
        Status(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A command that lets window events through still runs on this window: closing it now
    // would pull the window from under it. Ask the command to stop instead; the user closes
    // the window once it has.
    if (m_state.Busy) {
        m_state.Cancelled = 1;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Dropped files are the picture panel's alone; the web view's inner widgets would otherwise
    // open them as pages.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Let through are objects that are not widgets, widgets of other top-level windows such as
        // dialogs, and the picture panel with its children.
        if (widget && widget->window() == this && widget != Panel_back &&
            !Panel_back->isAncestorOf(widget)) {
            // Ignoring the event tells the drag source that the drop is refused; returning true
            // keeps it from the widget underneath.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Edit_header) {
            Edit_headerDblClick();
            return true;
        }
        // A text edit receives its mouse events on the viewport, so comparing with Memo_main
        // itself would never match. Returning true suppresses the usual selection of a word.
        if (watched == Memo_main->viewport()) {
            Memo_mainDblClick();
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == centralWidget()) {
        // The web view is anchored to all four sides.
        const QSize client = centralWidget()->size();
        // Leaves 3 pixels on the left, 5 on the right and 3 below, and starts under the controls
        // at 177. A client area of 622 by 462 gives a view of 614 by 282. The lower bound of 50
        // keeps the size positive in a very small window.
        WebBrowser1->setGeometry(3, 177, std::max(50, client.width() - 8),
                                 std::max(50, client.height() - 177 - 3));
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only ever enables M30; typing the old text back does not disable it here. During an exclusive
// command, EnableItem records the change and it takes effect at the unlock.
void TForm1::Edit_headerChange() {
    if (PageMerge::PostChanged(m_state, Edit_header->text(), ArticleText()))
        EnableItem(MenuItem::M30, true);
}

void TForm1::Memo_mainChange() {
    Edit_headerChange();
}

void TForm1::Image1Click() {
    Edit_headerChange();
}

void TForm1::Edit_headerDblClick() {
    // Clearing comes first, so the clipboard replaces the text instead of being inserted at the
    // cursor. A clipboard without text leaves the field empty.
    Edit_header->clear();
    Edit_header->paste();
}

void TForm1::Memo_mainDblClick() {
    Memo_main->clear();
    Memo_main->paste();
}

void TForm1::TrackBar_SizeChange() {
    Label_Size->setText(Texts::WidthLabel(TrackBar_Size->value()));
}

void TForm1::TrackBar_SharpChange() {
    Label_Quali->setText(Texts::QualityLabel(TrackBar_Sharp->value()));
}

void TForm1::M11Click() {
    RunCommand([this] { ConfigFile::LoadConfig(m_state, *this); });
}

void TForm1::M12Click() {
    RunCommand([this] { ConfigFile::SaveConfig(m_state, *this); });
}

void TForm1::M13Click() {
    RunCommand([this] { EditFtpConfig(m_state, *this, *Form3); });
}

void TForm1::M14Click() {
    RunCommand([this] { EditDesignConfig(m_state, *this, *Form4); });
}

// The publishing commands let window events through while they work; they run exclusively.
void TForm1::M15Click() {
    RunCommand([this] { Publish::M15Click(m_state, *this); }, true);
}

void TForm1::M16Click() {
    RunCommand([this] { Publish::M16Click(m_state, *this); }, true);
}

void TForm1::M18Click() {
    RunCommand([this] { Publish::M18Click(m_state, *this); }, true);
}

void TForm1::M20Click() {
    // Draft() is called inside the command, after the Busy check, so a refused click reads nothing
    // from the controls.
    RunCommand([this] { Publish::M20Click(m_state, *this, Draft()); }, true);
}

void TForm1::M30Click() {
    RunCommand([this] { PageMerge::SaveLocal(m_state, *this, Draft()); });
}

void TForm1::M40Click() {
    RunCommand([this] {
        Status(QStringLiteral("show local html"));
        PageMerge::ShowLocalIndex(m_state, *this);
    });
}

void TForm1::M50Click() {
    RunCommand([this] {
        Status(QStringLiteral("displaying online version"));
        // The address is read at the click, so a configuration changed in the meantime counts.
        // Until then it is the start address from InitTexts.
        Navigate(m_state.Config.PubURL);
    });
}

void TForm1::M60Click() {
    RunCommand([this] {
        Status(QStringLiteral("Display online page in standard browser"));
        OpenInBrowser(m_state.Config.PubURL);
    });
}

void TForm1::M92Click() {
    RunCommand([this] { OpenInBrowser(Texts::HelpUrl()); });
}

void TForm1::M17Click() {
    RunCommand([this] {
        // The web view's counterpart of the cache's normal and cookie entries; the visited
        // history stays.
        QWebEngineProfile* profile = WebBrowser1->page()->profile();
        // Touches only the profile of the embedded view; the desktop browser that OpenInBrowser
        // starts keeps its own cache and cookies.
        profile->clearHttpCache();
        profile->cookieStore()->deleteAllCookies();
    });
}

void TForm1::M19Click() {
    // Not run exclusively, because Busy would still be set when close() is called, and closeEvent
    // would ignore it and only request a cancel. If disconnecting throws, RunCommand shows the
    // error and the window stays open.
    RunCommand([this] {
        Publish::FtpDisconnect(m_state, *this);
        close();
    });
}
