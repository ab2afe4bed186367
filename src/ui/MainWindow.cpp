#include "ui/MainWindow.h"

#include "backup/BlogBackup.h"
#include "blog/PageMerge.h"
#include "blog/PostRow.h"
#include "config/ConfigFile.h"
#include "config/PasswordKeyring.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/CommandLock.h"
#include "core/EditorRecovery.h"
#include "core/Texts.h"
#include "core/Translation.h"
#include "publish/Cleanup.h"
#include "publish/FullUpload.h"
#include "publish/PostEdit.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/Sync.h"
#include "ui/Accessibility.h"
#include "ui/ColorPickerDialog.h"
#include "ui/ConnectionLogWindow.h"
#include "ui/DialogFont.h"
#include "ui/EditorSpelling.h"
#include "ui/FtpConfigDialog.h"
#include "ui/PicturePanel.h"
#include "ui/PostListDialog.h"
#include "ui/PostingConfigDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/TextFit.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

namespace {

// The outer size limits of the window include the window manager's frame; these are the frame
// sizes they were measured with (borders left and right; title bar and borders top and bottom).
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 31;
constexpr int kClientWidth = 622;
constexpr int kClientHeight = 412;
// The web view's top edge, below the picture description's row.
constexpr int kWebViewTop = 201;
constexpr int kStatusBarHeight = 17;

// The locale's short date, kept narrow enough for the 81-pixel field: a two-digit year and the
// month as a number. Fields that the locale parts by blanks alone (the C locale's "d MMM yyyy")
// would read as one number, "15 12 26", so dots part them.
QString pickerDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MM"));
    format.replace(QStringLiteral("MMM"), QStringLiteral("MM"));
    static const QRegularExpression blanksBetweenFields(QStringLiteral("(?<=[dMy])\\s+(?=[dMy])"));
    format.replace(blanksBetweenFields, QStringLiteral("."));
    return format;
}

void useInfoTipBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

MainWindow::MainWindow(AppState& state, Publish::Session& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_session(session), m_worker(std::make_unique<CommandWorker>(*this, this)) {
    setObjectName(QStringLiteral("mainWindow"));

    const QFont font = DialogFont::windowFont();
    setFont(font);

    buildControls();
    buildMenu();

    datePicker->setDateTime(QDateTime::currentDateTime());
    initTexts();
    versionAction->setEnabled(false);
    statusBar()->show();
    PageMerge::rememberPost(m_state, headlineEdit->text(), articleText());
    setCommandEnabled(MenuCommand::UploadPost, false);
    setCommandEnabled(MenuCommand::SaveLocal, false);
    setCommandEnabled(MenuCommand::SaveConfig, false);
    setCommandEnabled(MenuCommand::SyncFromServer, false);
    setCommandEnabled(MenuCommand::UploadComplete, false);

    colorPicker = new ColorPickerDialog(this);
    colorPicker->hide();
    ftpConfigDialog = new FtpConfigDialog(this);
    ftpConfigDialog->hide();
    postingConfigDialog = new PostingConfigDialog(m_state, this);
    postingConfigDialog->hide();
    progressDialog = new ProgressDialog(this);
    connect(progressDialog, &ProgressDialog::cancelRequested, this, &MainWindow::cancelCommand);
    progressDialog->setFont(font);
    progressDialog->hide();

    // The recovery follows every control of the editor.
    m_recoveryIdleTimer = new QTimer(this);
    m_recoveryIdleTimer->setSingleShot(true);
    m_recoveryIdleTimer->setInterval(RecoveryIdleMs);
    m_recoveryLongestTimer = new QTimer(this);
    m_recoveryLongestTimer->setSingleShot(true);
    m_recoveryLongestTimer->setInterval(RecoveryLongestMs);
    connect(m_recoveryIdleTimer, &QTimer::timeout, this, &MainWindow::writeRecovery);
    connect(m_recoveryLongestTimer, &QTimer::timeout, this, &MainWindow::writeRecovery);
    connect(headlineEdit, &QLineEdit::textChanged, this, &MainWindow::editorChanged);
    connect(articleEdit, &QPlainTextEdit::textChanged, this, &MainWindow::editorChanged);
    connect(datePicker, &QDateTimeEdit::dateTimeChanged, this, &MainWindow::editorChanged);
    connect(alignmentButtons, &QButtonGroup::buttonToggled, this, &MainWindow::editorChanged);
    connect(widthSlider, &QSlider::valueChanged, this, &MainWindow::editorChanged);
    connect(qualitySlider, &QSlider::valueChanged, this, &MainWindow::editorChanged);
    connect(picturePanel, &PicturePanel::pictureTaken, this, &MainWindow::editorChanged);

    setAccessibleTexts();

    resize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);
    setMinimumSize(630 - kFrameWidth, 412 - kFrameHeight);
    setMaximumSize(1000 - kFrameWidth, 900 - kFrameHeight);
}

MainWindow::~MainWindow() {
    // A job still running works on this window: it is stopped, and the worker waits for it.
    if (m_worker->busy())
        m_session.requestCancel();
    m_worker.reset();
    // The lock of a command stopped so goes while the window is still whole.
    m_commandLock.reset();
}

void MainWindow::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->installEventFilter(this);

    datePicker = new QDateTimeEdit(client);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(pickerDateFormat(datePicker->locale()));
    datePicker->setGeometry(3, 8, 81, 21);

    headlineEdit = new QLineEdit(client);
    headlineEdit->setObjectName(QStringLiteral("headlineEdit"));
    headlineEdit->setGeometry(84, 8, 141, 21);
    useInfoTipBackground(headlineEdit);
    headlineEdit->installEventFilter(this);
    connect(headlineEdit, &QLineEdit::textChanged, this, &MainWindow::headlineChanged);

    articleEdit = new QPlainTextEdit(client);
    articleEdit->setObjectName(QStringLiteral("articleEdit"));
    articleEdit->setGeometry(3, 37, 222, 115);
    useInfoTipBackground(articleEdit);
    articleEdit->viewport()->installEventFilter(this);
    // Tab moves on to the next control, as everywhere else on the desktop; Ctrl+Tab types a tab.
    articleEdit->setTabChangesFocus(true);
    articleEdit->installEventFilter(this);
    connect(articleEdit, &QPlainTextEdit::textChanged, this, &MainWindow::articleChanged);
    // Misspelt words of both fields underlined, and the spelling items in their edit menus.
    new EditorSpelling(headlineEdit, articleEdit, this);

    transferBar = new QProgressBar(client);
    transferBar->setObjectName(QStringLiteral("transferBar"));
    transferBar->setGeometry(3, 152, 222, 16);
    transferBar->setTextVisible(false);
    transferBar->setRange(0, 100);
    transferBar->setValue(0);
    useInfoTipBackground(transferBar);

    picturePanel = new PicturePanel(m_state, *this, client);
    picturePanel->setGeometry(230, 8, 185, 163);
    connect(picturePanel, &PicturePanel::pictureClicked, this, &MainWindow::pictureClicked);
    // A drop or a choice of picture is a command of the window's: its picture is read on the
    // command worker, so the window paints and answers meanwhile.
    picturePanel->setCommandRules([this] { return allows(WindowRequest::Command); },
                                  [this](std::function<void()> work, std::function<void()> then) {
                                      return runCommand([&] {
                                          runOnWorker([work = std::move(work)](Shell&) { work(); },
                                                      std::move(then));
                                      });
                                  });
    // A picture dropped for a published post under correction is its new picture.
    connect(picturePanel, &PicturePanel::pictureTaken, this, [this] {
        if (m_state.editedPost >= 0) {
            m_editPictureDropped = true;
            m_state.newPictureNeeded = true;
        }
    });
    connect(picturePanel, &PicturePanel::pictureReleased, this, &MainWindow::pictureClicked);

    // Beneath the picture and its sliders, reached with Tab after the panel or with Alt+D.
    pictureDescriptionLabel = new QLabel(tr("Picture &description:"), client);
    pictureDescriptionLabel->setObjectName(QStringLiteral("pictureDescriptionLabel"));
    // A longer label (a translation's) takes its room from the edit.
    const int descriptionWidth =
        std::max(105, pictureDescriptionLabel->fontMetrics().horizontalAdvance(
                          TextFit::shownText(pictureDescriptionLabel->text())) +
                          2);
    pictureDescriptionLabel->setGeometry(230, 177, descriptionWidth, 21);
    pictureDescriptionEdit = new QLineEdit(client);
    pictureDescriptionEdit->setObjectName(QStringLiteral("pictureDescriptionEdit"));
    pictureDescriptionEdit->setGeometry(232 + descriptionWidth, 177, 381 - descriptionWidth, 21);
    pictureDescriptionEdit->setPlaceholderText(tr("what the picture shows (optional)"));
    pictureDescriptionEdit->setAcceptDrops(false);
    pictureDescriptionLabel->setBuddy(pictureDescriptionEdit);

    alignmentGroupBox = new QGroupBox(tr("Align image:"), client);
    alignmentGroupBox->setObjectName(QStringLiteral("alignmentGroupBox"));
    alignmentGroupBox->setGeometry(421, 8, 192, 47);
    alignLeftRadio = new QRadioButton(tr("left"), alignmentGroupBox);
    alignLeftRadio->setObjectName(QStringLiteral("alignLeftRadio"));
    alignLeftRadio->move(11, 19);
    noImageRadio = new QRadioButton(tr("no image"), alignmentGroupBox);
    noImageRadio->setObjectName(QStringLiteral("noImageRadio"));
    noImageRadio->move(64, 19);
    alignRightRadio = new QRadioButton(tr("right"), alignmentGroupBox);
    alignRightRadio->setObjectName(QStringLiteral("alignRightRadio"));
    alignRightRadio->move(138, 19);
    // Longer captions (a translation's) follow each other with a gap, and the box grows to
    // the left as far as they need.
    QRadioButton* before = nullptr;
    for (QRadioButton* radio : {alignLeftRadio, noImageRadio, alignRightRadio}) {
        radio->adjustSize();
        if (before)
            radio->move(std::max(radio->x(), before->x() + before->width() + 2), radio->y());
        before = radio;
    }
    const int alignmentLack = alignRightRadio->x() + alignRightRadio->width() + 6 - 192;
    if (alignmentLack > 0)
        alignmentGroupBox->setGeometry(421 - alignmentLack, 8, 192 + alignmentLack, 47);
    alignmentButtons = new QButtonGroup(this);
    alignmentButtons->addButton(alignLeftRadio);
    alignmentButtons->addButton(noImageRadio);
    alignmentButtons->addButton(alignRightRadio);
    noImageRadio->setChecked(true);

    widthLabel = new QLabel(client);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    widthLabel->setGeometry(434, 61, 170, 14);
    widthSlider = new QSlider(Qt::Horizontal, client);
    widthSlider->setObjectName(QStringLiteral("widthSlider"));
    widthSlider->setRange(1, 8);
    widthSlider->setTickPosition(QSlider::TicksAbove);
    widthSlider->setTickInterval(1);
    widthSlider->setPageStep(1);
    widthSlider->setGeometry(418, 75, 195, 36);
    connect(widthSlider, &QSlider::valueChanged, this, &MainWindow::widthChanged);

    qualityLabel = new QLabel(client);
    qualityLabel->setObjectName(QStringLiteral("qualityLabel"));
    qualityLabel->setGeometry(434, 123, 170, 14);
    qualitySlider = new QSlider(Qt::Horizontal, client);
    qualitySlider->setObjectName(QStringLiteral("qualitySlider"));
    qualitySlider->setRange(1, 10);
    qualitySlider->setTickPosition(QSlider::TicksAbove);
    qualitySlider->setTickInterval(1);
    qualitySlider->setPageStep(1);
    qualitySlider->setGeometry(418, 136, 195, 35);
    connect(qualitySlider, &QSlider::valueChanged, this, &MainWindow::qualityChanged);
    // Both sliders start at their lowest step; InitTexts moves them, which sets their labels.
    widthLabel->setText(Texts::widthText(1));
    qualityLabel->setText(Texts::qualityText(1));

    webView = new QWebEngineView(client);
    webView->setObjectName(QStringLiteral("webView"));
    webView->setGeometry(3, kWebViewTop, 614, 459 - kWebViewTop);
    // Only the picture panel takes dropped files.
    articleEdit->setAcceptDrops(false);
    articleEdit->viewport()->setAcceptDrops(false);
    headlineEdit->setAcceptDrops(false);
    webView->setAcceptDrops(false);
    qApp->installEventFilter(this);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setFixedWidth(200);
    detailStatusLabel = new QLabel(this);
    detailStatusLabel->setObjectName(QStringLiteral("detailStatusLabel"));
    detailStatusLabel->setMinimumWidth(50);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->addWidget(statusLabel);
    statusBar()->addWidget(detailStatusLabel, 1);
    statusBar()->setFixedHeight(kStatusBarHeight + 4);
    statusBar()->setSizeGripEnabled(false);
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // Compact items, so that the whole bar fits the window's start width.
    bar->setStyleSheet(QStringLiteral("QMenuBar::item { padding: 1px 3px; }"));

    fileMenu = bar->addMenu(tr("&File... |"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    auto addItem = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    newPostAction = addItem(fileMenu, "newPostAction", tr("&New Post"));
    editPostsAction = addItem(fileMenu, "editPostsAction", tr("Edit &Published Posts..."));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N0"));
    loadConfigAction = addItem(fileMenu, "loadConfigAction", tr("&Load Config"));
    saveConfigAction = addItem(fileMenu, "saveConfigAction", tr("&Save Config"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    editFtpConfigAction = addItem(fileMenu, "editFtpConfigAction", tr("Edit &FTP Config"));
    editDesignConfigAction = addItem(fileMenu, "editDesignConfigAction", tr("Edit &Design Config"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    syncAction = addItem(fileMenu, "syncAction", tr("&Sync From Server"));
    uploadCompleteAction = addItem(fileMenu, "uploadCompleteAction", tr("&Upload Complete"));
    uploadEveryFileAction =
        addItem(fileMenu, "uploadEveryFileAction", tr("Upload Complete, &All Files"));
    uploadEveryFileAction->setStatusTip(
        tr("Send every file, also those the server already holds unchanged"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    backUpAction = addItem(fileMenu, "backUpAction", tr("&Back Up Blog..."));
    backUpAction->setStatusTip(
        tr("Keep the whole blog, its pictures and the configuration in one file"));
    restoreAction = addItem(fileMenu, "restoreAction", tr("&Restore Blog..."));
    restoreAction->setStatusTip(tr("Bring back the blog folder from a backup"));
    clearCacheAction = addItem(fileMenu, "clearCacheAction", tr("&Clear Cache"));
    cleanupAction = addItem(fileMenu, "cleanupAction", tr("Cleanup &Old Files"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    exitAction = addItem(fileMenu, "exitAction", tr("E&xit"));
    syncAction->setVisible(false);
    cleanupAction->setVisible(false);

    auto addBarItem = [bar](const char* name, const QString& caption) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    saveLocalAction = addBarItem("saveLocalAction", tr("SAVE &LOCAL |"));
    offlinePreviewAction = addBarItem("offlinePreviewAction", tr("OFFLINE &PREVIEW |"));
    uploadPostAction = addBarItem("uploadPostAction", tr("&UPLOAD POST |"));
    onlineFrameAction = addBarItem("onlineFrameAction", tr("&ONLINE FRAME |"));
    browserViewAction = addBarItem("browserViewAction", tr("&BROWSER VIEW |"));

    helpMenu = bar->addMenu(tr("&Help..."));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    versionAction = addItem(helpMenu, "versionAction", QString());
    onlineHelpAction = addItem(helpMenu, "onlineHelpAction", tr("&Online Help"));
    connectionLogAction = addItem(helpMenu, "connectionLogAction", tr("Connection &Log"));
    connectionLogAction->setStatusTip(tr("Show the exchange with the server"));
    connect(connectionLogAction, &QAction::triggered, this, [this] {
        auto* window = findChild<ConnectionLogWindow*>();
        if (!window)
            window = new ConnectionLogWindow(this);
        window->show();
        window->raise();
        window->activateWindow();
    });
    helpMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    languageMenu = helpMenu->addMenu(tr("Lan&guage"));
    languageMenu->setObjectName(QStringLiteral("languageMenu"));
    auto* languages = new QActionGroup(languageMenu);
    for (const QString& code : Translation::availableLanguages(Translation::folder())) {
        // Each language in its own name, as a user who cannot read the current one looks for it.
        QAction* language = languageMenu->addAction(Translation::nativeName(code));
        language->setObjectName(QStringLiteral("language_") + code);
        language->setCheckable(true);
        language->setChecked(code == Translation::current());
        languages->addAction(language);
        connect(language, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
    }

    connect(newPostAction, &QAction::triggered, this, &MainWindow::newPost);
    connect(editPostsAction, &QAction::triggered, this, &MainWindow::editPublishedPosts);
    connect(loadConfigAction, &QAction::triggered, this, &MainWindow::loadConfig);
    connect(saveConfigAction, &QAction::triggered, this, &MainWindow::saveConfig);
    connect(editFtpConfigAction, &QAction::triggered, this, &MainWindow::editFtpConfig);
    connect(editDesignConfigAction, &QAction::triggered, this, &MainWindow::editDesignConfig);
    connect(syncAction, &QAction::triggered, this, &MainWindow::syncFromServer);
    connect(uploadCompleteAction, &QAction::triggered, this, &MainWindow::uploadComplete);
    connect(uploadEveryFileAction, &QAction::triggered, this, &MainWindow::uploadEveryFile);

    connect(cleanupAction, &QAction::triggered, this, &MainWindow::cleanupOldFiles);
    connect(backUpAction, &QAction::triggered, this, &MainWindow::backUpBlog);
    connect(restoreAction, &QAction::triggered, this, &MainWindow::restoreBlog);
    connect(uploadPostAction, &QAction::triggered, this, &MainWindow::uploadPost);
    connect(saveLocalAction, &QAction::triggered, this, &MainWindow::saveLocal);
    connect(offlinePreviewAction, &QAction::triggered, this, &MainWindow::showOfflinePreview);
    connect(onlineFrameAction, &QAction::triggered, this, &MainWindow::showOnlineFrame);
    connect(browserViewAction, &QAction::triggered, this, &MainWindow::openBrowserView);
    connect(clearCacheAction, &QAction::triggered, this, &MainWindow::clearCache);
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(onlineHelpAction, &QAction::triggered, this, &MainWindow::openOnlineHelp);
}

void MainWindow::initTexts() {
    m_state.newPictureNeeded = true;
    widthSlider->setValue(3);
    qualitySlider->setValue(3);
    setWindowTitle(Texts::WindowCaption);

    fileMenu->menuAction()->setStatusTip(tr("Load and save actions"));
    uploadPostAction->setStatusTip(tr("Compile post into blog and upload all"));
    saveLocalAction->setStatusTip(tr("Save post and display local preview"));
    offlinePreviewAction->setStatusTip(tr("Display locally compiled table of posts"));
    onlineFrameAction->setStatusTip(tr("Display published version in frame"));
    browserViewAction->setStatusTip(tr("Open online version in browser"));
    helpMenu->menuAction()->setStatusTip(tr("Display version and help information"));
    datePicker->setStatusTip(tr("Drop down to display calendar"));

    versionAction->setText(Texts::VersionText);

    headlineEdit->setText(tr("Put HEADER here"));
    headlineEdit->setStatusTip(tr("Double click to paste clipboard to header"));
    articleEdit->setPlainText(tr("Put ARTICLE here"));
    articleEdit->setStatusTip(tr("Double click to paste clipboard to body"));

    picturePanel->setStatusTip(tr("Drag image from windows explorer"));
    alignmentGroupBox->setStatusTip(tr("Align image position in blog post"));
    qualitySlider->setStatusTip(tr("Better quality -> more data volume"));
    widthSlider->setStatusTip(tr("Set proportional image width"));
    webView->setStatusTip(tr("Preview in Internet Explorer"));

    m_state.config.publicUrl = Texts::startPublicUrl();
}

QString MainWindow::articleText() const {
    // The raw text keeps non-breaking spaces, which the plain-text view would turn into blanks.
    QString text = articleEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

PostDraft MainWindow::draft() const {
    PostDraft draft;
    draft.date = datePicker->date();
    draft.headline = headlineEdit->text();
    draft.article = articleText();
    if (alignLeftRadio->isChecked())
        draft.alignment = Alignment::Left;
    else if (noImageRadio->isChecked())
        draft.alignment = Alignment::NoImage;
    else if (alignRightRadio->isChecked())
        draft.alignment = Alignment::Right;
    else
        draft.alignment = Alignment::None;
    draft.pictureDescription = pictureDescriptionEdit->text();
    draft.widthStep = widthSlider->value();
    draft.qualityStep = qualitySlider->value();
    // A published post being corrected shows its own picture, which is converted already; only a
    // picture dropped for it is a new one.
    draft.hasPicture = m_state.editedPost >= 0 ? m_editPictureDropped : picturePanel->hasPicture();
    return draft;
}

// ---- commands ----

bool MainWindow::allows(WindowRequest request) const {
    if (!commandRunning())
        return true;
    switch (request) {
    case WindowRequest::Cancel:
        return true;
    case WindowRequest::Command:
    case WindowRequest::Close:
    case WindowRequest::EditorComparison:
        return false;
    }
    return false;
}

bool MainWindow::commandRunning() const {
    return m_state.commandRunning;
}

bool MainWindow::runCommand(const std::function<void()>& command) {
    if (!allows(WindowRequest::Command))
        return false;
    m_commandLock = std::make_unique<CommandLock>(m_state, *this);
    if (!m_commandLock->acquired()) {
        m_commandLock.reset();
        return false;
    }
    try {
        command();
    } catch (...) {
        showFailure(std::current_exception());
    }
    // A command that started a job, or opened a question, ends with it.
    endCommandWhenIdle();
    return true;
}

void MainWindow::endCommandWhenIdle() {
    if (m_commandLock && !m_worker->busy() && m_openSteps == 0)
        endCommand();
}

void MainWindow::runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        showFailure(std::current_exception());
    }
    --m_openSteps;
    endCommandWhenIdle();
}

void MainWindow::askInCommand(const DialogRequest& request,
                              std::function<void(const DialogAnswer&)> answered) {
    ++m_openSteps;
    openDialog(request, [this, answered = std::move(answered)](const DialogAnswer& answer) {
        runStep([&] { answered(answer); });
    });
}

void MainWindow::openInCommand(QDialog* dialog, std::function<void(int)> finished) {
    ++m_openSteps;
    // The configuration dialogs are opened again and again: each opening is answered once.
    connect(
        dialog, &QDialog::finished, this,
        [this, finished = std::move(finished)](int result) { runStep([&] { finished(result); }); },
        Qt::SingleShotConnection);
    dialog->open();
}

void MainWindow::runOnWorker(std::function<void(Shell&)> job, std::function<void()> then) {
    m_worker->start([this, job = std::move(job)] { job(m_worker->shell()); },
                    [this, then = std::move(then)](const std::exception_ptr& failure) {
                        try {
                            if (failure)
                                std::rethrow_exception(failure);
                            if (then)
                                then();
                        } catch (...) {
                            showFailure(std::current_exception());
                        }
                        endCommandWhenIdle();
                    });
}

void MainWindow::showFailure(const std::exception_ptr& failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const CommandError& error) {
        text = error.message();
    } catch (const std::exception& error) {
        text = QString::fromLocal8Bit(error.what());
    }
    openDialog(DialogRequest{DialogRequest::Kind::Message, text}, [](const DialogAnswer&) {});
}

void MainWindow::endCommand() {
    m_commandLock.reset();
    if (std::exchange(m_closeAtEnd, false))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    emit commandEnded();
}

void MainWindow::cancelCommand() {
    // The command sees the request between its steps; the session stops a running transfer or
    // wait at once. Only the session is told: the command runs on a thread of its own.
    m_session.requestCancel();
}

void MainWindow::setCommandsLocked(bool locked) {
    const QList<QAction*> commands = {
        newPostAction,         editPostsAction,        loadConfigAction,     saveConfigAction,
        editFtpConfigAction,   editDesignConfigAction, syncAction,           uploadCompleteAction,
        uploadEveryFileAction, clearCacheAction,       cleanupAction,        exitAction,
        uploadPostAction,      saveLocalAction,        offlinePreviewAction, onlineFrameAction,
        browserViewAction,     onlineHelpAction,       backUpAction,         restoreAction};
    // Dropping a picture changes what SAVE LOCAL and UPLOAD POST work on.
    picturePanel->setAcceptDrops(!locked);
    if (locked) {
        m_lockedActions.clear();
        for (QAction* action : commands) {
            m_lockedActions.append({action, action->isEnabled()});
            action->setEnabled(false);
        }
        return;
    }
    // What the command enabled or disabled meanwhile was recorded and takes effect now.
    for (const auto& [action, enabled] : m_lockedActions)
        action->setEnabled(enabled);
    m_lockedActions.clear();
    // Text typed while the command ran is an edit like any other: if the post now differs from
    // the one last saved, it can be saved.
    offerSaveWhenChanged();
    if (m_closeWhenIdle)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QAction* MainWindow::actionOf(MenuCommand item) const {
    switch (item) {
    case MenuCommand::SaveConfig:
        return saveConfigAction;
    case MenuCommand::SyncFromServer:
        return syncAction;
    case MenuCommand::UploadComplete:
        return uploadCompleteAction;
    case MenuCommand::UploadPost:
        return uploadPostAction;
    case MenuCommand::SaveLocal:
        return saveLocalAction;
    case MenuCommand::OnlineFrame:
        return onlineFrameAction;
    case MenuCommand::BrowserView:
        return browserViewAction;
    }
    return nullptr;
}

// ---- Shell ----

void MainWindow::showStatus(const QString& text) {
    statusLabel->setText(text);
    m_statusShowsHint = false;
}

void MainWindow::showDetailStatus(const QString& text) {
    detailStatusLabel->setText(text);
}

QMessageBox* MainWindow::makeBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) const {
    // Texts in boxes often carry a server's reply or a file name: they are shown as plain text,
    // never rendered as markup.
    auto* box = new QMessageBox(icon, title, text, buttons, const_cast<MainWindow*>(this));
    box->setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

bool MainWindow::stepProgressAside() {
    const bool shown = progressDialog->isVisible();
    if (shown)
        progressDialog->hide();
    return shown;
}

void MainWindow::bringProgressBack(bool wasShown) {
    if (wasShown && commandRunning())
        progressDialog->showCentred();
}

int MainWindow::execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton) {
    const std::unique_ptr<QMessageBox> box(makeBox(icon, title, text, buttons, defaultButton));
    const bool progressWasShown = stepProgressAside();
    const int answer = box->exec();
    bringProgressBack(progressWasShown);
    return answer;
}

void MainWindow::openBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton,
                         std::function<void(QMessageBox::StandardButton)> answered) {
    QMessageBox* box = makeBox(icon, title, text, buttons, defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const bool progressWasShown = stepProgressAside();
    connect(box, &QDialog::finished, this,
            [this, box, progressWasShown, answered = std::move(answered)] {
                const QMessageBox::StandardButton button =
                    box->clickedButton() ? box->standardButton(box->clickedButton())
                                         : QMessageBox::NoButton;
                bringProgressBack(progressWasShown);
                answered(button);
            });
    box->open();
}

void MainWindow::openDialog(const DialogRequest& request,
                            const std::function<void(const DialogAnswer&)>& answered) {
    using Kind = DialogRequest::Kind;
    // The user closed the window: what the stopped command has to say or ask no longer matters.
    if (m_closeWhenIdle && request.kind != Kind::ConfigFileName) {
        answered(DialogAnswer{});
        return;
    }
    const auto answerYes = [answered](QMessageBox::StandardButton yes) {
        return [answered, yes](QMessageBox::StandardButton button) {
            answered(DialogAnswer{button == yes, std::nullopt});
        };
    };
    switch (request.kind) {
    case Kind::Message:
        openBox(QMessageBox::NoIcon, Texts::AppTitle, request.text, QMessageBox::Ok,
                QMessageBox::NoButton, answerYes(QMessageBox::Ok));
        return;
    case Kind::Information:
        openBox(QMessageBox::Information, tr("Information"), request.text, QMessageBox::Ok,
                QMessageBox::NoButton, answerYes(QMessageBox::Ok));
        return;
    case Kind::OkCancel:
        openBox(QMessageBox::Question, tr("Confirm"), request.text,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton,
                answerYes(QMessageBox::Ok));
        return;
    case Kind::YesNo:
        openBox(QMessageBox::Question, tr("Confirm"), request.text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                answerYes(QMessageBox::Yes));
        return;
    case Kind::YesNoDefaultNo:
        openBox(QMessageBox::Question, tr("Confirm"), request.text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No, answerYes(QMessageBox::Yes));
        return;
    case Kind::Password: {
        QLineEdit* passwordEdit = nullptr;
        QDialog* dialog = makePasswordDialog(request.text, passwordEdit);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [passwordEdit, answered](int result) {
            DialogAnswer answer;
            if (result == QDialog::Accepted)
                answer.text = passwordEdit->text();
            answered(answer);
        });
        dialog->open();
        return;
    }
    case Kind::OpenConfigFile:
    case Kind::SaveConfigFile: {
        const bool open = request.kind == Kind::OpenConfigFile;
        QFileDialog* dialog = open ? makeOpenConfigDialog() : makeSaveConfigDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog, open, answered](int result) {
            QString chosen;
            if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                chosen = dialog->selectedFiles().constFirst();
            if (open && !chosen.isEmpty())
                m_openConfigFileName = chosen;
            answered(DialogAnswer{false, chosen});
        });
        dialog->open();
        return;
    }
    case Kind::ConfigFileName:
        answered(DialogAnswer{false, m_openConfigFileName});
        return;
    }
}

void MainWindow::showMessage(const QString& text) {
    // The user closed the window: what the stopped command has to say no longer matters.
    if (m_closeWhenIdle)
        return;
    execBox(QMessageBox::NoIcon, Texts::AppTitle, text, QMessageBox::Ok);
}

bool MainWindow::confirmOkCancel(const QString& text) {
    if (m_closeWhenIdle)
        return false;
    return execBox(QMessageBox::Question, tr("Confirm"), text,
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool MainWindow::confirmYesNo(const QString& text) {
    if (m_closeWhenIdle)
        return false;
    return execBox(QMessageBox::Question, tr("Confirm"), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MainWindow::confirmYesNoDefaultNo(const QString& text) {
    if (m_closeWhenIdle)
        return false;
    return execBox(QMessageBox::Question, tr("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

QDialog* MainWindow::makePasswordDialog(const QString& reason, QLineEdit*& passwordEdit) {
    auto* dialog = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("passwordDialog"));
    dialog->setWindowTitle(Texts::AppTitle);
    auto* layout = new QVBoxLayout(dialog);
    // The reason names the account, whose user name is the user's own text: never markup.
    auto* reasonLabel = new QLabel(reason + tr("\n\nPassword:"), dialog);
    reasonLabel->setObjectName(QStringLiteral("passwordReasonLabel"));
    reasonLabel->setTextFormat(Qt::PlainText);
    reasonLabel->setWordWrap(true);
    passwordEdit = new QLineEdit(dialog);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    reasonLabel->setBuddy(passwordEdit);
    passwordEdit->setAccessibleName(tr("Password"));
    passwordEdit->setAccessibleDescription(reason);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(reasonLabel);
    layout->addWidget(passwordEdit);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(360);
    passwordEdit->setFocus();
    return dialog;
}

std::optional<QString> MainWindow::askPassword(const QString& reason) {
    if (m_closeWhenIdle)
        return std::nullopt;
    QLineEdit* passwordEdit = nullptr;
    const std::unique_ptr<QDialog> dialog(makePasswordDialog(reason, passwordEdit));
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return passwordEdit->text();
}

void MainWindow::showInformation(const QString& text) {
    if (m_closeWhenIdle)
        return;
    execBox(QMessageBox::Information, tr("Information"), text, QMessageBox::Ok);
}

void MainWindow::setCommandEnabled(MenuCommand item, bool enabled) {
    QList<QAction*> actions{actionOf(item)};
    // Both upload the whole blog: they are enabled together.
    if (item == MenuCommand::UploadComplete)
        actions.append(uploadEveryFileAction);
    for (QAction* action : actions) {
        const auto locked =
            std::find_if(m_lockedActions.begin(), m_lockedActions.end(),
                         [action](const auto& entry) { return entry.first == action; });
        if (locked != m_lockedActions.end())
            locked->second = enabled;
        else
            action->setEnabled(enabled);
    }
}

void MainWindow::showProgress(const QString& caption, const QString& action, int minimum,
                              int maximum) {
    progressDialog->setWindowTitle(caption);
    progressDialog->actionLabel->setText(action);
    progressDialog->progressBar->setRange(minimum, maximum);
    progressDialog->progressBar->setValue(minimum);
    progressDialog->showCentred();
}

void MainWindow::setProgressAction(const QString& text) {
    progressDialog->actionLabel->setText(text);
}

void MainWindow::setProgressRange(int minimum, int maximum) {
    progressDialog->progressBar->setRange(minimum, maximum);
}

void MainWindow::setProgressPosition(int position) {
    progressDialog->progressBar->setValue(position);
}

void MainWindow::hideProgress() {
    progressDialog->hide();
}

void MainWindow::transferStarted(std::int64_t expected) {
    // The bar counts in 32 bits; beyond that it shows the transfer in KiB. A transfer of unknown
    // size leaves it empty: a range of 0..0 would show Qt's moving "busy" stripes instead.
    const bool large = expected > std::numeric_limits<int>::max();
    transferBar->setProperty("kib", large);
    transferBar->setProperty("unknownSize", expected <= 0);
    transferBar->setRange(0, expected <= 0 ? 1 : int(large ? expected / 1024 : expected));
    transferBar->setValue(0);
    transferBar->repaint();
}

void MainWindow::transferProgressed(std::int64_t done) {
    if (transferBar->property("unknownSize").toBool())
        return;
    const bool large = transferBar->property("kib").toBool();
    transferBar->setValue(
        int(std::min<std::int64_t>(large ? done / 1024 : done, transferBar->maximum())));
    transferBar->repaint();
}

void MainWindow::transferFinished() {
    transferBar->setValue(0);
    transferBar->repaint();
}

// An address is read as a user types it: "www.example.com/blog/" is the web address
// "http://www.example.com/blog/", not a file name relative to nothing.
void MainWindow::showPage(const QString& url) {
    webView->setUrl(QUrl::fromUserInput(url));
}

void MainWindow::openInBrowser(const QString& url) {
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

namespace {
// Qt's file dialog sizes its "Date Modified" column for a date like "10/29/81 02:02PM"; the
// locale's own dates are often longer ("16 Dec 2026 00:50:37" in C) and showed cut short. The
// column opens as wide as such a date, taking the room from the generous name column.
void fitDateColumn(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>();
    QHeaderView* header = details ? details->header() : nullptr;
    if (!header || header->count() < 2)
        return;
    const int dateColumn = header->count() - 1;
    const QString longDate =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    const int lacking =
        details->fontMetrics().horizontalAdvance(longDate) + 16 - header->sectionSize(dateColumn);
    const int spareInNames = header->sectionSize(0) / 2;
    if (lacking <= 0 || lacking > spareInNames)
        return;
    header->resizeSection(0, header->sectionSize(0) - lacking);
    header->resizeSection(dateColumn, header->sectionSize(dateColumn) + lacking);
}

QFileDialog* makeConfigFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& fileName, bool save) {
    auto* dialog = new QFileDialog(parent, title, folder);
    dialog->setNameFilters({MainWindow::tr("INI-Files (*.ini)"),
                            MainWindow::tr("Text-Files (*.txt)"), MainWindow::tr("All Files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("ini"));
    dialog->selectFile(fileName);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name that does not exist is accepted, as the load reads missing keys as defaults.
    dialog->setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    fitDateColumn(*dialog);
    return dialog;
}

QString execFileDialog(QFileDialog* dialog) {
    const std::unique_ptr<QFileDialog> owned(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}
} // namespace

QFileDialog* MainWindow::makeOpenConfigDialog() {
    // The dialog holds the path last chosen for loading: it opens in that file's folder with its
    // name, and in the blog folder with "*.ini" until a file has been chosen.
    const QFileInfo last(m_openConfigFileName);
    const bool chosenBefore = last.isAbsolute();
    return makeConfigFileDialog(this, tr("Load Configuration"),
                                chosenBefore ? last.absolutePath() : m_state.blogDir,
                                chosenBefore ? last.fileName() : QStringLiteral("*.ini"), false);
}

QFileDialog* MainWindow::makeSaveConfigDialog() {
    return makeConfigFileDialog(this, tr("Save Configuration"), m_state.blogDir,
                                QStringLiteral("*.ini"), true);
}

QString MainWindow::askOpenConfigFile() {
    QString chosen = execFileDialog(makeOpenConfigDialog());
    if (!chosen.isEmpty())
        m_openConfigFileName = chosen;
    return chosen;
}

QString MainWindow::openConfigFileName() const {
    return m_openConfigFileName;
}

QString MainWindow::askSaveConfigFile() {
    return execFileDialog(makeSaveConfigDialog());
}

void MainWindow::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void MainWindow::showPostingDefaults(int widthStep, int qualityStep, const QString& alignment) {
    widthSlider->setValue(std::clamp(widthStep, 1, 8));
    qualitySlider->setValue(std::clamp(qualityStep, 1, 10));
    showAlignment(alignment);
}

void MainWindow::showAlignment(const QString& alignment) {
    alignmentButtons->setExclusive(false);
    for (QRadioButton* radio : {alignLeftRadio, noImageRadio, alignRightRadio})
        radio->setChecked(false);
    alignmentButtons->setExclusive(true);
    // Only the letters A to Z are folded; any other value leaves no button selected.
    QString folded = alignment;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    if (folded == QLatin1String("left"))
        alignLeftRadio->setChecked(true);
    else if (folded == QLatin1String("none"))
        noImageRadio->setChecked(true);
    else if (folded == QLatin1String("right"))
        alignRightRadio->setChecked(true);
}

// ---- events ----

bool MainWindow::event(QEvent* event) {
    // Hints of menu items and controls go to panel 0, shared with the status texts. An empty
    // tip takes a hint back (the pointer left, or the menu bar let go of an item that was
    // started by its access key): it clears the hint, never a status text that a command wrote
    // after the hint was shown.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty() || m_statusShowsHint) {
            statusLabel->setText(tip);
            m_statusShowsHint = !tip.isEmpty();
        }
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running command still works on this window: closing it now would pull the window from
    // under it. The command is asked to stop at once, and the window closes when it has.
    if (!allows(WindowRequest::Close)) {
        m_closeWhenIdle = true;
        cancelCommand();
        event->ignore();
        return;
    }
    // Closing asks nothing: the recovery keeps what is unsaved, including the last changes that
    // its timer has not written yet.
    if (m_recoveryIdleTimer->isActive() || m_recoveryLongestTimer->isActive())
        writeRecovery();
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Dropped files are the picture panel's alone; the web view's inner widgets would otherwise
    // open them as pages.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && widget != picturePanel &&
            !picturePanel->isAncestorOf(widget)) {
            event->ignore();
            return true;
        }
    }
    if (watched == articleEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            articleEdit->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == headlineEdit) {
            pasteIntoHeadline();
            return true;
        }
        if (watched == articleEdit->viewport()) {
            pasteIntoArticle();
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == centralWidget()) {
        // The web view is anchored to all four sides.
        const QSize client = centralWidget()->size();
        webView->setGeometry(3, kWebViewTop, std::max(50, client.width() - 8),
                             std::max(50, client.height() - kWebViewTop - 3));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::headlineChanged() {
    // While a command runs on its own thread, the post it saves is its business; the comparison
    // follows when it ends (see setCommandsLocked).
    if (allows(WindowRequest::EditorComparison))
        offerSaveWhenChanged();
}

void MainWindow::offerSaveWhenChanged() {
    if (PageMerge::postChanged(m_state, headlineEdit->text(), articleText()))
        setCommandEnabled(MenuCommand::SaveLocal, true);
}

void MainWindow::articleChanged() {
    headlineChanged();
}

void MainWindow::pictureClicked() {
    headlineChanged();
}

// The clipboard's text replaces the field's text as one step that Ctrl+Z takes back. An empty
// clipboard, or one without text (nothing copied yet in this desktop session, or a picture),
// empties the field.
void MainWindow::pasteIntoHeadline() {
    const QString text = QGuiApplication::clipboard()->text();
    headlineEdit->selectAll();
    if (text.isEmpty())
        headlineEdit->del();
    else
        headlineEdit->insert(text);
}

void MainWindow::pasteIntoArticle() {
    const QString text = QGuiApplication::clipboard()->text();
    QTextCursor cursor(articleEdit->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.insertText(text);
    cursor.endEditBlock();
    articleEdit->setTextCursor(cursor);
}

void MainWindow::widthChanged() {
    widthLabel->setText(Texts::widthText(widthSlider->value()));
}

void MainWindow::qualityChanged() {
    qualityLabel->setText(Texts::qualityText(qualitySlider->value()));
}

void MainWindow::loadConfig() {
    runCommand([this] { loadConfigInCommand({}); });
}

AskUser MainWindow::askingInCommand() {
    return [this](const DialogRequest& request, std::function<void(const DialogAnswer&)> answered) {
        askInCommand(request, std::move(answered));
    };
}

ConfigFile::Steps MainWindow::configStepsInCommand() {
    // The keyring answers on this thread without an event loop of its own; until it has, the
    // command holds its lock like one whose question is open.
    const auto keyringStep = [this](PasswordKeyring::Answered answered) {
        ++m_openSteps;
        return [this, answered = std::move(answered)](const PasswordKeyring::Result& result) {
            runStep([&] { answered(result); });
        };
    };
    ConfigFile::Steps steps;
    steps.ask = askingInCommand();
    steps.readPassword = [this, keyringStep](const QString& key,
                                             PasswordKeyring::Answered answered) {
        PasswordKeyring::readPassword(key, this, keyringStep(std::move(answered)));
    };
    steps.writePassword = [this, keyringStep](const QString& key, const QString& password,
                                              PasswordKeyring::Answered answered) {
        PasswordKeyring::writePassword(key, password, this, keyringStep(std::move(answered)));
    };
    return steps;
}

void MainWindow::loadConfigInCommand(std::function<void()> then, bool goOnAfterError) {
    askInCommand(DialogRequest{DialogRequest::Kind::OpenConfigFile, QString()},
                 [this, then = std::move(then), goOnAfterError](const DialogAnswer& answer) {
                     const QString path = answer.text.value_or(QString());
                     if (path.isEmpty()) {
                         if (then)
                             then();
                         return;
                     }
                     // The keyring's password question opens over the window like any other of the
                     // command's; the load goes on once it is answered.
                     if (!goOnAfterError) {
                         ConfigFile::loadChosenConfig(m_state, *this, path, configStepsInCommand(),
                                                      then);
                         return;
                     }
                     // Before a configuration dialog: whatever happens, the dialog follows. Only
                     // the load's own error is caught here, never one of what follows it.
                     auto loaded = std::make_shared<bool>(false);
                     try {
                         ConfigFile::loadChosenConfig(m_state, *this, path, configStepsInCommand(),
                                                      [loaded, then] {
                                                          *loaded = true;
                                                          then();
                                                      });
                     } catch (const CommandError& error) {
                         if (*loaded)
                             throw;
                         askInCommand(DialogRequest{DialogRequest::Kind::Message, error.message()},
                                      [then](const DialogAnswer&) { then(); });
                     }
                 });
}

void MainWindow::whenConfigChosen(std::function<void()> then) {
    if (ConfigFile::configFileChosen(*this))
        then();
    else
        loadConfigInCommand(std::move(then), true);
}

void MainWindow::saveConfig() {
    runCommand([this] { saveConfigInCommand(); });
}

void MainWindow::saveConfigInCommand() {
    askInCommand(DialogRequest{DialogRequest::Kind::SaveConfigFile, QString()},
                 [this](const DialogAnswer& answer) {
                     const QString path = answer.text.value_or(QString());
                     if (path.isEmpty())
                         return;
                     if (ConfigFile::configFileIsNew(path)) {
                         ConfigFile::writeConfig(m_state, *this, path, configStepsInCommand(), {});
                         return;
                     }
                     askInCommand(DialogRequest{DialogRequest::Kind::OkCancel,
                                                ConfigFile::overwriteQuestion(path)},
                                  [this, path](const DialogAnswer& overwrite) {
                                      if (overwrite.yes)
                                          ConfigFile::writeConfig(m_state, *this, path,
                                                                  configStepsInCommand(), {});
                                  });
                 });
}

void MainWindow::editFtpConfig() {
    runCommand([this] {
        whenConfigChosen([this] {
            showFtpConfig(m_state, *this, *ftpConfigDialog);
            ftpConfigDialog->nameEdit->setFocus();
            openInCommand(ftpConfigDialog, [this](int result) {
                if (takeFtpConfig(m_state, *this, *ftpConfigDialog, result))
                    saveConfigInCommand();
            });
        });
    });
}

void MainWindow::editDesignConfig() {
    runCommand([this] {
        whenConfigChosen([this] {
            showPostingConfig(m_state, *postingConfigDialog);
            postingConfigDialog->widthSlider->setFocus();
            openInCommand(postingConfigDialog, [this](int result) {
                takePostingConfig(m_state, *this, *postingConfigDialog, result);
            });
        });
    });
}

void MainWindow::syncFromServer() {
    runCommand([this] {
        runOnWorker([this](Shell& shell) { Publish::syncFromServer(m_state, shell, m_session); });
    });
}

void MainWindow::uploadComplete() {
    runUploadComplete(false);
}

void MainWindow::uploadEveryFile() {
    runUploadComplete(true);
}

void MainWindow::runUploadComplete(bool everyFile) {
    runCommand([this, everyFile] {
        m_session.setSendEverything(everyFile);
        runOnWorker([this, everyFile](Shell& shell) {
            // The session goes back to sending changed files alone, whatever the end.
            struct SendChanged {
                Publish::Session& session;
                bool everyFile;
                ~SendChanged() {
                    if (everyFile)
                        session.setSendEverything(false);
                }
            } sendChanged{m_session, everyFile};
            Publish::uploadComplete(m_state, shell, m_session);
        });
    });
}

void MainWindow::backUpBlog() {
    // The archive is chosen before the command starts: no command waits for the file dialog. It
    // opens only while no command runs, and is application-modal, so none starts while it is
    // open.
    if (!allows(WindowRequest::Command))
        return;
    QFileDialog dialog(this, tr("Back Up Blog"), QDir::homePath());
    dialog.setNameFilters({tr("Blog Backups (*.tar.gz)"), tr("All Files (*)")});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without ".tar.gz" gets it.
    dialog.setDefaultSuffix(QStringLiteral("tar.gz"));
    dialog.selectFile(Backup::defaultArchiveName(QDate::currentDate()));
    fitDateColumn(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString archive = dialog.selectedFiles().constFirst();
    runCommand([this, archive] {
        // The configuration that was loaded goes with the blog, without its password.
        const QString config =
            QFileInfo(m_openConfigFileName).isAbsolute() ? m_openConfigFileName : QString();
        runOnWorker([this, archive, config](Shell& shell) {
            Backup::backUpBlog(m_state, shell, config, archive);
        });
    });
}

void MainWindow::restoreBlog() {
    // As for the backup: the dialog opens while no command runs, and none starts meanwhile.
    if (!allows(WindowRequest::Command))
        return;
    QFileDialog dialog(this, tr("Restore Blog"), QDir::homePath());
    dialog.setNameFilters({tr("Blog Backups (*.tar.gz)"), tr("All Files (*)")});
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    fitDateColumn(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString archive = dialog.selectedFiles().constFirst();
    runCommand([this, archive] {
        runOnWorker(
            [this, archive](Shell& shell) { Backup::restoreBlog(m_state, shell, archive); });
    });
}

void MainWindow::cleanupOldFiles() {
    runCommand([this] {
        runOnWorker([this](Shell& shell) { Publish::cleanupOldFiles(m_state, shell, m_session); });
    });
}

void MainWindow::uploadPost() {
    runCommand([this] {
        const PostDraft post = draft();
        if (m_state.editedPost < 0) {
            const RecoveredEditor stored = currentEditor();
            // The post is in file0.htm from here on, whether its upload completes or waits for
            // a retry.
            runOnWorker([this, post](
                            Shell& shell) { Publish::uploadPost(m_state, shell, m_session, post); },
                        [this, stored] { markEditorStored(stored); });
            return;
        }
        auto updated = std::make_shared<bool>(false);
        runOnWorker(
            [this, post, updated](Shell& shell) {
                *updated = Publish::updatePost(m_state, shell, m_session, post);
            },
            [this, updated] {
                if (*updated) {
                    startNewPost();
                    showStatus(tr("post updated"));
                } else {
                    // The post may have left the ten meanwhile: the editor then holds a new post.
                    showEditingMode();
                }
            });
    });
}

void MainWindow::newPost() {
    runCommand([this] { whenEditorMayBeReplaced([this] { startNewPost(); }); });
}

void MainWindow::whenEditorMayBeReplaced(std::function<void()> then) {
    // Text typed since the last SAVE LOCAL exists nowhere else.
    if (headlineEdit->text() == m_state.lastSaved.headline &&
        articleText() == m_state.lastSaved.article) {
        then();
        return;
    }
    askInCommand(
        DialogRequest{DialogRequest::Kind::OkCancel,
                      tr("The headline or article has changes that SAVE LOCAL did not save "
                         "yet.\n\nReplace them anyway?")},
        [then = std::move(then)](const DialogAnswer& answer) {
            if (answer.yes)
                then();
        });
}

void MainWindow::showEditingMode() {
    if (m_state.editedPost >= 0) {
        uploadPostAction->setText(tr("&UPDATE POST |"));
        uploadPostAction->setStatusTip(tr("Correct the published post and upload it"));
    } else {
        uploadPostAction->setText(tr("&UPLOAD POST |"));
        uploadPostAction->setStatusTip(tr("Compile post into blog and upload all"));
    }
}

void MainWindow::startNewPost() {
    m_state.editedPost = -1;
    m_state.editedPicture.clear();
    m_state.editedRow.clear();
    m_state.newPictureNeeded = true;
    // The emptied panel holds no picture, so the new post names none: the last post's picture
    // file stays where it is, but is no longer this post's.
    m_state.pictureName.clear();
    m_editPictureDropped = false;
    showEditingMode();
    datePicker->setDateTime(QDateTime::currentDateTime());
    headlineEdit->clear();
    articleEdit->clear();
    pictureDescriptionEdit->clear();
    picturePanel->clearPicture();
    showAlignment(m_state.config.alignment.isEmpty() ? QStringLiteral("none")
                                                     : m_state.config.alignment);
    // An empty editor holds nothing to save until both fields are written.
    PageMerge::rememberPost(m_state, QString(), QString());
    setCommandEnabled(MenuCommand::SaveLocal, false);
    setCommandEnabled(MenuCommand::UploadPost, false);
    headlineEdit->setFocus();
    markEditorStored(currentEditor());
}

void MainWindow::editPublishedPosts() {
    runCommand([this] {
        // While the newest post's upload is unfinished, the server's page and the post files
        // differ; a correction would publish a page that links to what is not there yet, and a
        // later UPLOAD POST of that post would rewrite a post file that moved meanwhile.
        if (m_state.pendingUpload || QFileInfo::exists(Publish::pendingUploadFile(m_state))) {
            askInCommand(DialogRequest{DialogRequest::Kind::Message,
                                       tr("The newest post has not been published completely "
                                          "yet.\n\nPublish it with UPLOAD POST first; then "
                                          "published posts can be corrected or deleted.")},
                         [](const DialogAnswer&) {});
            return;
        }
        auto* dialog = new PostListDialog(m_state, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (dialog->count() == 0) {
            delete dialog;
            askInCommand(DialogRequest{DialogRequest::Kind::Message,
                                       tr("There is no published post to edit yet.")},
                         [](const DialogAnswer&) {});
            return;
        }
        openInCommand(dialog, [this, dialog](int result) {
            const int index = dialog->chosenPost();
            const QByteArray row = dialog->chosenRow();
            if (index < 0)
                return;
            if (result == PostListDialog::ResultEdit) {
                whenEditorMayBeReplaced([this, index, row] { loadPublishedPost(index, row); });
            } else if (result == PostListDialog::ResultDelete) {
                askInCommand(
                    DialogRequest{DialogRequest::Kind::YesNoDefaultNo,
                                  tr("Delete the post \"%1\" from the blog?\n\nThe older posts "
                                     "move up one place, and the page is published again.")
                                      .arg(dialog->chosenText().simplified())},
                    [this, index, row](const DialogAnswer& answer) {
                        if (answer.yes)
                            deletePublishedPost(index, row);
                    });
            }
        });
    });
}

void MainWindow::deletePublishedPost(int index, const QByteArray& row) {
    auto deleted = std::make_shared<bool>(false);
    runOnWorker(
        [this, index, row, deleted](Shell& shell) {
            *deleted = Publish::deletePost(m_state, shell, m_session, index, row);
        },
        [this, deleted] {
            if (*deleted)
                showStatus(tr("post deleted"));
            // The page shows what is on disk now, published or not.
            PageMerge::showLocalIndex(m_state, *this);
            // The post under correction may be gone: what the editor holds can still go up as a
            // new post.
            showEditingMode();
        });
}

void MainWindow::loadPublishedPost(int index, const QByteArray& row) {
    const std::optional<PublishedPost> post = PostRow::parse(row);
    if (!post)
        return;
    m_state.editedPost = index;
    m_state.editedRow = row;
    m_state.editedPicture = post->pictureName;
    // The post's own picture stays its picture unless a new one is dropped.
    m_state.pictureName = post->pictureName;
    m_state.newPictureNeeded = false;
    m_editPictureDropped = false;
    datePicker->setDate(post->date);
    headlineEdit->setText(post->headline);
    articleEdit->setPlainText(post->article);
    pictureDescriptionEdit->setText(post->pictureDescription);
    // The loaded text is saved in its post file: nothing is lost when it is replaced unchanged.
    PageMerge::rememberPost(m_state, post->headline, articleText());
    const QString picture = m_state.blogDir + post->pictureName + QStringLiteral(".jpg");
    if (!post->pictureName.isEmpty() && QFileInfo::exists(picture))
        picturePanel->showPictureFile(picture);
    else
        picturePanel->clearPicture();
    showAlignment(alignmentName(post->alignment));
    showEditingMode();
    showStatus(tr("editing published post file%1.htm").arg(index));
    // SAVE LOCAL previews the correction in the post's place; UPDATE POST follows it.
    setCommandEnabled(MenuCommand::SaveLocal, true);
    setCommandEnabled(MenuCommand::UploadPost, false);
    // The post as loaded is its post file.
    markEditorStored(currentEditor());
}

void MainWindow::saveLocal() {
    runCommand([this] {
        // The picture's conversion runs on the worker: the window keeps painting meanwhile.
        const PostDraft post = draft();
        const RecoveredEditor saved = currentEditor();
        runOnWorker([this, post](Shell& shell) { PageMerge::saveLocal(m_state, shell, post); },
                    [this, saved] {
                        showEditingMode();
                        markEditorStored(saved);
                    });
    });
}

void MainWindow::showOfflinePreview() {
    runCommand([this] {
        showStatus(tr("show local html"));
        PageMerge::showLocalIndex(m_state, *this);
    });
}

void MainWindow::showOnlineFrame() {
    runCommand([this] {
        showStatus(tr("displaying online version"));
        showPage(m_state.config.publicUrl);
    });
}

void MainWindow::openBrowserView() {
    runCommand([this] {
        showStatus(tr("Display online page in standard browser"));
        openInBrowser(m_state.config.publicUrl);
    });
}

void MainWindow::chooseLanguage(const QString& code) {
    const QString settings = Translation::settingsFile();
    if (Translation::savedLanguage(settings, Translation::folder()) == code)
        return;
    QString text;
    if (!Translation::saveLanguage(settings, code))
        text = tr("The language cannot be kept: %1 cannot be written.")
                   .arg(QDir::toNativeSeparators(settings));
    // Back to the language the windows speak already: nothing changes.
    else if (code != Translation::current())
        text = tr("The windows speak the new language from the next start of the program on.");
    if (!text.isEmpty())
        openBox(QMessageBox::NoIcon, Texts::AppTitle, text, QMessageBox::Ok, QMessageBox::NoButton,
                [](QMessageBox::StandardButton) {});
}

void MainWindow::openOnlineHelp() {
    runCommand([this] { openInBrowser(Texts::helpUrl()); });
}

void MainWindow::clearCache() {
    runCommand([this] {
        // The web view's counterpart of the cache's normal and cookie entries; the visited
        // history stays.
        QWebEngineProfile* profile = webView->page()->profile();
        profile->clearHttpCache();
        profile->cookieStore()->deleteAllCookies();
    });
}

void MainWindow::exitProgram() {
    // The window closes once the command has let go of the lock; while a command holds it the
    // window stays, as a close would pull it from under that command.
    if (runCommand([this] {
            runOnWorker([this](Shell& shell) { Publish::disconnectFromSite(shell, m_session); });
        }))
        m_closeAtEnd = true;
    if (!commandRunning() && std::exchange(m_closeAtEnd, false))
        close();
}

// ---- recovery ----

namespace {

const char* const kHeadlinePlaceholder = QT_TRANSLATE_NOOP("MainWindow", "Put HEADER here");
const char* const kArticlePlaceholder = QT_TRANSLATE_NOOP("MainWindow", "Put ARTICLE here");

// An editor with nothing of the user's in its texts: the placeholders, in English or in the
// language of this run (a recovery may come from a run in the other), or nothing.
bool holdsNoText(const RecoveredEditor& editor) {
    const auto holds = [&editor](const QString& headline, const QString& article) {
        return editor.headline == headline && editor.article == article;
    };
    return holds(QString::fromLatin1(kHeadlinePlaceholder),
                 QString::fromLatin1(kArticlePlaceholder)) ||
           holds(MainWindow::tr(kHeadlinePlaceholder), MainWindow::tr(kArticlePlaceholder)) ||
           (editor.headline.isEmpty() && editor.article.isEmpty());
}

} // namespace

void MainWindow::setRecoveryIntervals(int idleMs, int longestMs) {
    m_recoveryIdleTimer->setInterval(idleMs);
    m_recoveryLongestTimer->setInterval(longestMs);
}

RecoveredEditor MainWindow::currentEditor() const {
    const PostDraft post = draft();
    RecoveredEditor editor;
    editor.date = datePicker->dateTime();
    editor.headline = post.headline;
    editor.article = post.article;
    editor.alignment = post.alignment;
    editor.widthStep = post.widthStep;
    editor.qualityStep = post.qualityStep;
    if (post.hasPicture)
        editor.picturePath = m_state.displayPicturePath;
    editor.pictureName = m_state.pictureName;
    editor.newPictureNeeded = m_state.newPictureNeeded;
    editor.editedPost = m_state.editedPost;
    editor.editedPicture = m_state.editedPicture;
    editor.editedRow = m_state.editedRow;
    editor.editPictureDropped = m_editPictureDropped;
    return editor;
}

void MainWindow::editorChanged() {
    if (m_recoveryFile.isEmpty())
        return;
    m_recoveryIdleTimer->start();
    // Typing that never pauses is kept all the same.
    if (!m_recoveryLongestTimer->isActive())
        m_recoveryLongestTimer->start();
}

void MainWindow::writeRecovery() {
    m_recoveryIdleTimer->stop();
    m_recoveryLongestTimer->stop();
    if (m_recoveryFile.isEmpty())
        return;
    RecoveredEditor editor = currentEditor();
    if (holdsNoText(editor) || editor.contentKey() == m_storedEditorKey) {
        EditorRecovery::remove(m_recoveryFile);
        m_recoveryPictureStamp.clear();
        return;
    }
    editor.savedAt = QDateTime::currentDateTime();
    QString stamp;
    if (!editor.picturePath.isEmpty()) {
        const QFileInfo picture(editor.picturePath);
        stamp = picture.absoluteFilePath() + QLatin1Char('|') + QString::number(picture.size()) +
                QLatin1Char('|') + picture.lastModified().toString(Qt::ISODateWithMs);
    }
    try {
        EditorRecovery::write(m_recoveryFile, editor, stamp != m_recoveryPictureStamp);
        m_recoveryPictureStamp = stamp;
        m_recoveryFailureShown = false;
    } catch (const CommandError&) {
        // The editor goes on as before; the user learns once that the text is not kept, not at
        // every key.
        m_recoveryPictureStamp.clear();
        if (!m_recoveryFailureShown) {
            m_recoveryFailureShown = true;
            showStatus(tr("recovery cannot be written"));
        }
    }
}

void MainWindow::markEditorStored(const RecoveredEditor& stored) {
    m_storedEditorKey = stored.contentKey();
    writeRecovery();
}

bool MainWindow::recoveryHoldsMore(const RecoveredEditor& editor) const {
    if (holdsNoText(editor))
        return false;
    // The post was stored just before the program ended, and the recovery was not yet removed.
    const auto holdsSameText = [&editor](const QByteArray& row) {
        const std::optional<PublishedPost> post = PostRow::parse(row);
        return post && post->headline == editor.headline && post->article == editor.article;
    };
    if (editor.editedPost >= 0 && holdsSameText(editor.editedRow))
        return false;
    // SAVE LOCAL keeps a new post and a correction in the preview; UPLOAD POST a new post in
    // file0.htm.
    QStringList files{QStringLiteral("preview.htm")};
    if (editor.editedPost < 0)
        files.append(QStringLiteral("file0.htm"));
    for (const QString& name : files) {
        QFile file(m_state.blogDir + name);
        if (file.open(QIODevice::ReadOnly) && holdsSameText(file.readAll()))
            return false;
    }
    return true;
}

void MainWindow::offerRecovery(const QString& stateFolder) {
    // Outside any command (at start-up, once the start-up command has ended): the question waits
    // here, application-modal, so no command can start while it is open; the picture is read
    // here as well.
    offerRecoveryWith(
        stateFolder,
        [this](const DialogRequest& request,
               const std::function<void(const DialogAnswer&)>& answered) {
            answered(answerNow(request));
        },
        [this](const QString& path, const PictureTaken& taken) {
            Reading reading = readPicture(m_state.blogDir, path);
            taken(reading.failure.isEmpty() ? &reading.taken : nullptr, reading.failure);
        },
        {});
}

void MainWindow::offerRecoveryInCommand(const QString& stateFolder, std::function<void()> then) {
    // The recovered picture is read on the command worker, as a drop's is.
    const auto readOnWorker = [this](const QString& path, PictureTaken taken) {
        auto reading = std::make_shared<Reading>();
        const QString blogDir = m_state.blogDir;
        runOnWorker([reading, blogDir, path](Shell&) { *reading = readPicture(blogDir, path); },
                    [reading, taken = std::move(taken)] {
                        taken(reading->failure.isEmpty() ? &reading->taken : nullptr,
                              reading->failure);
                    });
    };
    offerRecoveryWith(stateFolder, askingInCommand(), readOnWorker, std::move(then));
}

MainWindow::Reading MainWindow::readPicture(const QString& blogDir, const QString& path) {
    Reading reading;
    try {
        reading.taken = PictureDrop::readDroppedFile(blogDir, path);
    } catch (const CommandError& error) {
        reading.failure = error.message();
    } catch (const std::exception& error) {
        reading.failure = QString::fromLocal8Bit(error.what());
    }
    return reading;
}

void MainWindow::offerRecoveryWith(const QString& stateFolder, const AskUser& ask,
                                   const PictureRead& read, std::function<void()> then) {
    if (m_recoveryOffered) {
        if (then)
            then();
        return;
    }
    m_recoveryOffered = true;
    const QString path = EditorRecovery::filePath(stateFolder, m_state.blogDir);
    // The editor as start-up left it, with the configuration's defaults, holds nothing to keep.
    m_storedEditorKey = currentEditor().contentKey();
    const std::optional<RecoveredEditor> recovered = EditorRecovery::read(path);
    const auto finish = [this, path, recovered, ask, read, then = std::move(then)](bool restore) {
        const auto restored = [this, path, ask, then](const QString& failure) {
            m_recoveryFile = path;
            // A restored editor is kept again at once, its picture copy taken from the new
            // working copy.
            writeRecovery();
            if (failure.isEmpty()) {
                if (then)
                    then();
                return;
            }
            // The picture that could not come back is told before anything else goes on.
            ask(DialogRequest{DialogRequest::Kind::Message, failure}, [then](const DialogAnswer&) {
                if (then)
                    then();
            });
        };
        if (restore) {
            restoreEditor(*recovered, read, restored);
            return;
        }
        EditorRecovery::remove(path);
        restored(QString());
    };
    if (!recovered || !recoveryHoldsMore(*recovered)) {
        finish(false);
        return;
    }
    ask(DialogRequest{DialogRequest::Kind::YesNo,
                      tr("The post \"%1\" was not saved when the program last ended. "
                         "It was kept on %2.\n\nPut it back into the editor?")
                          .arg(recovered->headline.simplified(),
                               QLocale().toString(recovered->savedAt.toLocalTime(),
                                                  QLocale::ShortFormat))},
        [finish](const DialogAnswer& answer) { finish(answer.yes); });
}

void MainWindow::restoreEditor(const RecoveredEditor& editor, const PictureRead& read,
                               const std::function<void(const QString&)>& done) {
    m_state.editedPost = editor.editedPost;
    m_state.editedPicture = editor.editedPicture;
    m_state.editedRow = editor.editedRow;
    datePicker->setDateTime(editor.date);
    headlineEdit->setText(editor.headline);
    articleEdit->setPlainText(editor.article);
    showAlignment(alignmentName(editor.alignment));
    widthSlider->setValue(editor.widthStep);
    qualitySlider->setValue(editor.qualityStep);

    // A dropped picture comes back from the copy kept with the recovery, as a new drop of it.
    const bool dropped =
        editor.editedPost >= 0 ? editor.editPictureDropped : !editor.picturePath.isEmpty();
    if (!dropped || editor.pictureCopy.isEmpty()) {
        restorePicture(editor, dropped, nullptr, QString());
        done(QString());
        return;
    }
    read(editor.pictureCopy, [this, editor, dropped, done](const PictureDrop::TakenPicture* taken,
                                                           const QString& failure) {
        restorePicture(editor, dropped, taken, failure);
        done(failure);
    });
}

void MainWindow::restorePicture(const RecoveredEditor& editor, bool dropped,
                                const PictureDrop::TakenPicture* taken, const QString& failure) {
    const bool pictureTaken = taken && failure.isEmpty();
    if (pictureTaken)
        picturePanel->takePicture(*taken);
    m_editPictureDropped = editor.editedPost >= 0 && pictureTaken;
    const QString ownPicture = m_state.blogDir + editor.editedPicture + QStringLiteral(".jpg");
    if (!pictureTaken) {
        if (editor.editedPost >= 0 && !editor.editedPicture.isEmpty() &&
            QFileInfo::exists(ownPicture))
            picturePanel->showPictureFile(ownPicture);
        else
            picturePanel->clearPicture();
    }
    if (editor.editedPost >= 0 && !pictureTaken) {
        // The post keeps its own picture.
        m_state.pictureName = editor.editedPicture;
        m_state.newPictureNeeded = false;
    } else {
        m_state.pictureName = editor.pictureName;
        m_state.newPictureNeeded = editor.newPictureNeeded || (dropped && !pictureTaken);
    }

    showEditingMode();
    if (editor.editedPost >= 0) {
        // The correction compares with the post as it was loaded.
        if (const std::optional<PublishedPost> post = PostRow::parse(editor.editedRow))
            PageMerge::rememberPost(m_state, post->headline, post->article);
        setCommandEnabled(MenuCommand::SaveLocal, true);
    } else {
        offerSaveWhenChanged();
    }
    setCommandEnabled(MenuCommand::UploadPost, false);
    showStatus(tr("editor restored"));
}

void MainWindow::setAccessibleTexts() {
    Accessibility::install();
    datePicker->setAccessibleName(tr("Date"));
    headlineEdit->setAccessibleName(tr("Headline"));
    articleEdit->setAccessibleName(tr("Article"));
    transferBar->setAccessibleName(tr("Transfer"));
    pictureDescriptionEdit->setAccessibleName(tr("Picture description"));
    widthSlider->setAccessibleName(tr("Picture width"));
    qualitySlider->setAccessibleName(tr("Picture quality"));
    webView->setAccessibleName(tr("Preview"));
    // The picture panel names itself after its picture.

    // The sliders speak what their labels show, not their steps.
    Accessibility::setValueWording(
        widthSlider, [](int step) { return tr("%1 px").arg(Texts::widthOfStep(step)); },
        [](int step) { return double(Texts::widthOfStep(step)); });
    Accessibility::setValueWording(
        qualitySlider, [](int step) { return tr("%1 %").arg(step * 10); },
        [](int step) { return double(step * 10); });

    // The hints that the status bar shows for a control under the pointer describe it.
    for (QWidget* control :
         std::initializer_list<QWidget*>{datePicker, headlineEdit, articleEdit, picturePanel,
                                         alignmentGroupBox, widthSlider, qualitySlider, webView})
        control->setAccessibleDescription(control->statusTip());
    // Menu items are spoken without the " |" between the menu bar's commands (their interface
    // does that); the menus themselves too.
    for (QMenu* menu : {fileMenu, helpMenu})
        menu->setAccessibleName(Accessibility::menuItemName(menu->title()));
}
