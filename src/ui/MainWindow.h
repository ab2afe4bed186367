#pragma once

#include "core/PostDraft.h"
#include "core/Shell.h"
#include "image/PictureDrop.h"
#include "ui/CommandWorker.h"

#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>

struct AppState;
namespace ConfigFile {
struct Steps;
}
struct RecoveredEditor;
class CommandLock;
namespace Publish {
class Session;
}
class ColorPickerDialog;
class FtpConfigDialog;
class PostingConfigDialog;
class PicturePanel;
class ProgressDialog;
class QAction;
class QButtonGroup;
class QDateTimeEdit;
class QDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QTimer;
class QWebEngineView;

// The main window: the post editor, the status bar and the menu that starts every command.
// It builds controls and forwards events; the commands themselves take the run-time state, this
// window as a Shell and the publishing session.
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    MainWindow(AppState& state, Publish::Session& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Starts one command under the command lock, through the top-level error handler: command
    // runs now, on this thread. When it starts a job (runOnWorker), the lock is held until the
    // job has ended; otherwise it is let go when command returns. False when it was refused
    // because another command runs.
    bool runCommand(const std::function<void()>& command);
    // Starts the long part of a command (network, picture conversion) on the command worker's
    // thread and returns at once; the job speaks to the window through the Shell it is given.
    // then runs on this thread once the job has ended without an error, before the command
    // lock is let go; it may start the command's next job. Called inside runCommand() or then.
    void runOnWorker(std::function<void(Shell&)> job, std::function<void()> then = {});
    // Whether a command holds the command lock.
    bool commandRunning() const;

    // What the user asks of the window while it runs.
    enum class WindowRequest {
        // A menu command, a drop or a choice of picture.
        Command,
        // Cancel in the progress box.
        Cancel,
        // Closing the window.
        Close,
        // Comparing the editor with the post last saved, after an edit.
        EditorComparison
    };
    // The window's one rule of what may happen now: while a command runs, only Cancel; a close
    // waits for the command to stop, and an edit is compared with the saved post when it ends.
    bool allows(WindowRequest request) const;

    // Keeps the editor in its recovery file in stateFolder from now on, so that what is typed
    // survives a crash: written RecoveryIdleMs after the last change and at least every
    // RecoveryLongestMs while changes go on, removed once the post is stored or the editor holds
    // nothing of its own. First, a recovery left by an earlier run that holds more than the
    // saved post is offered back with a question. Runs once; later calls do nothing.
    void offerRecovery(const QString& stateFolder);
    // The same within a running command, its question opened with open(); then runs once the
    // offer is settled (at once when there is nothing to ask, or it ran before).
    void offerRecoveryInCommand(const QString& stateFolder, std::function<void()> then);
    // File > Load Config as a step of the running command (the load dialog opened with open());
    // then, when given, runs after it. An error in the file ends the command with its message,
    // unless goOnAfterError: it is shown, and then runs all the same.
    void loadConfigInCommand(std::function<void()> then, bool goOnAfterError = false);
    // The recovery file of this blog folder; empty until offerRecovery() ran.
    QString recoveryFile() const { return m_recoveryFile; }
    static constexpr int RecoveryIdleMs = 2000;
    static constexpr int RecoveryLongestMs = 30000;
    // Other timings than the two above, for tests that cannot type for half a minute.
    void setRecoveryIntervals(int idleMs, int longestMs);

    // The editor's content as a command sees it.
    PostDraft draft() const;
    // The article as typed, one "\n" for each line break.
    QString articleText() const;

    // Shell. The questions that return their answer (showMessage(), showInformation(), the
    // confirm boxes, askPassword(), askOpenConfigFile(), askSaveConfigFile()) wait for it in
    // the box's own event loop (exec()). No command of the window uses them: the
    // commands ask through openDialog() and askInCommand(), and their jobs through the command
    // worker. They serve what runs outside any command (offerRecovery()), where the box is
    // application-modal and so no command can start while it is open.
    void showStatus(const QString& text) override;
    void showDetailStatus(const QString& text) override;
    void showMessage(const QString& text) override;
    bool confirmOkCancel(const QString& text) override;
    bool confirmYesNo(const QString& text) override;
    bool confirmYesNoDefaultNo(const QString& text) override;
    std::optional<QString> askPassword(const QString& reason) override;
    void showInformation(const QString& text) override;
    void setCommandEnabled(MenuCommand command, bool enabled) override;
    void setCommandsLocked(bool locked) override;
    void showProgress(const QString& caption, const QString& action, int minimum,
                      int maximum) override;
    void setProgressAction(const QString& text) override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgressPosition(int position) override;
    void hideProgress() override;
    void transferStarted(std::int64_t expected) override;
    void transferProgressed(std::int64_t done) override;
    void transferFinished() override;
    void showPage(const QString& url) override;
    void openInBrowser(const QString& url) override;
    QString askOpenConfigFile() override;
    QString askSaveConfigFile() override;
    void setCaption(const QString& caption) override;
    void showPostingDefaults(int widthStep, int qualityStep, const QString& alignment) override;
    void showAlignment(const QString& alignment) override;
    QString openConfigFileName() const override;
    // A job's message or question: opened over the window with open(); answered when the user
    // has answered it.
    void openDialog(const DialogRequest& request,
                    const std::function<void(const DialogAnswer&)>& answered) override;

signals:
    // A command that the window started has ended and let go of the command lock.
    void commandEnded();

public:
    // Controls, named as the rest of the program refers to them.
    QDateTimeEdit* datePicker;
    QLineEdit* headlineEdit;
    QPlainTextEdit* articleEdit;
    QProgressBar* transferBar;
    PicturePanel* picturePanel;
    // The optional description of the picture, for readers who cannot see it (its alt text).
    QLabel* pictureDescriptionLabel;
    QLineEdit* pictureDescriptionEdit;
    QGroupBox* alignmentGroupBox;
    QRadioButton* alignLeftRadio;
    QRadioButton* noImageRadio;
    QRadioButton* alignRightRadio;
    QButtonGroup* alignmentButtons;
    QLabel* widthLabel;
    QSlider* widthSlider;
    QLabel* qualityLabel;
    QSlider* qualitySlider;
    QWebEngineView* webView;
    QLabel* statusLabel;
    QLabel* detailStatusLabel;
    ProgressDialog* progressDialog;
    // The colour picker and the two configuration dialogs, created hidden with the window.
    ColorPickerDialog* colorPicker;
    FtpConfigDialog* ftpConfigDialog;
    PostingConfigDialog* postingConfigDialog;

    QMenu* fileMenu;
    QAction *newPostAction, *editPostsAction;
    QAction *loadConfigAction, *saveConfigAction, *editFtpConfigAction, *editDesignConfigAction;
    QAction *syncAction, *uploadCompleteAction, *clearCacheAction, *cleanupAction, *exitAction;
    // Upload Complete that sends every file, also those the server holds unchanged.
    QAction* uploadEveryFileAction;
    // Back up the blog folder to one archive, and restore it from one.
    QAction *backUpAction, *restoreAction;
    QAction *uploadPostAction, *saveLocalAction, *offlinePreviewAction, *onlineFrameAction;
    QAction* browserViewAction;
    QMenu* helpMenu;
    QAction *versionAction, *onlineHelpAction;
    // Opens the connection log window, which stays open beside the main window.
    QAction* connectionLogAction;
    // Help > Language: English and every language a translation is installed for, one checked.
    QMenu* languageMenu;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void initTexts();
    // The names and descriptions that a screen reader speaks for the controls.
    void setAccessibleTexts();

    void headlineChanged();
    void articleChanged();
    void pictureClicked();
    void pasteIntoHeadline();
    void pasteIntoArticle();
    void widthChanged();
    void qualityChanged();
    void loadConfig();
    void saveConfig();
    void editFtpConfig();
    void editDesignConfig();

    // Before a configuration dialog: the load comes first while no file was chosen.
    void whenConfigChosen(std::function<void()> then);
    // File > Save Config as a step of the running command.
    void saveConfigInCommand();
    // Questions as steps of the running command (askInCommand()).
    AskUser askingInCommand();
    // The configuration's questions and keyring calls as steps of the running command.
    ConfigFile::Steps configStepsInCommand();
    void syncFromServer();
    void uploadComplete();
    void uploadEveryFile();
    // Upload Complete; everyFile sends also the files that the server holds unchanged.
    void runUploadComplete(bool everyFile);
    void cleanupOldFiles();
    void backUpBlog();
    void restoreBlog();
    void uploadPost();
    void saveLocal();
    void newPost();
    void editPublishedPosts();
    // Loads published post file<index>.htm into the editor to correct it; UPLOAD POST becomes
    // UPDATE POST.
    void loadPublishedPost(int index, const QByteArray& row);
    // The UPLOAD POST item's caption and hint for a new post or a correction (editedPost).
    void showEditingMode();
    // Back to writing a new post: an empty editor, UPLOAD POST as such.
    void startNewPost();
    // Runs then when the editor's text may be replaced: at once when SAVE LOCAL saved it, else
    // once the user agreed to lose what was typed since.
    void whenEditorMayBeReplaced(std::function<void()> then);
    // Deletes published post file<index>.htm, whose row is row, and publishes the page again.
    void deletePublishedPost(int index, const QByteArray& row);
    void showOfflinePreview();
    void showOnlineFrame();
    void openBrowserView();
    void clearCache();
    void exitProgram();
    void openOnlineHelp();
    // Keeps code as the user's language; the windows speak it from the next start on.
    void chooseLanguage(const QString& code);

    QAction* actionOf(MenuCommand command) const;
    // A message or question box over the window; its text is plain text.
    QMessageBox* makeBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton) const;
    // Shows a message or question box over the window and returns the button chosen; it waits
    // in the box's event loop, so never during a command (see the Shell methods above).
    int execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Opens the same box and returns at once; answered gets the button chosen (NoButton when
    // the box was closed otherwise).
    void openBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                 std::function<void(QMessageBox::StandardButton)> answered);
    // The progress box stays on top of every window; a box shown during a command must be read
    // whole, so the progress box steps aside while it is open. True when it was shown.
    bool stepProgressAside();
    void bringProgressBack(bool wasShown);
    // The configuration file dialogs of askOpenConfigFile() and askSaveConfigFile().
    QFileDialog* makeOpenConfigDialog();
    QFileDialog* makeSaveConfigDialog();
    // The password dialog of askPassword(), with its edit field.
    QDialog* makePasswordDialog(const QString& reason, QLineEdit*& passwordEdit);
    // Shows what a command threw, in a message box opened over the window.
    void showFailure(const std::exception_ptr& failure);
    // The command has ended: the lock goes.
    void endCommand();
    // Ends the command once its job has ended and no question or dialog of it is open.
    void endCommandWhenIdle();
    // A question or dialog that the running command opens over the window with open(): the
    // command goes on in answered (finished) and holds its lock until then.
    void askInCommand(const DialogRequest& request,
                      std::function<void(const DialogAnswer&)> answered);
    void openInCommand(QDialog* dialog, std::function<void(int)> finished);
    // Runs the rest of a command after one of its questions or dialogs, through the error
    // handler.
    void runStep(const std::function<void()>& step);
    // The progress box's Cancel, and closing the window while a command runs.
    void cancelCommand();
    // Enables SAVE LOCAL when the editor differs from the post last saved.
    void offerSaveWhenChanged();

    // The editor as the recovery file keeps it.
    RecoveredEditor currentEditor() const;
    // Any change in the editor: the recovery is written once the changes pause.
    void editorChanged();
    // Writes the recovery file now, or removes it when the editor holds nothing to lose.
    void writeRecovery();
    // The editor as stored is in the preview or a post file (or is the empty or placeholder
    // editor): the recovery goes, unless the editor changed since.
    void markEditorStored(const RecoveredEditor& stored);
    // A picture read for the panel, or why it could not be.
    struct Reading {
        PictureDrop::TakenPicture taken;
        QString failure;
    };
    static Reading readPicture(const QString& blogDir, const QString& path);
    // Hands on a picture read for the panel: none, with the reason in failure, when it could not
    // be read.
    using PictureTaken =
        std::function<void(const PictureDrop::TakenPicture* taken, const QString& failure)>;
    // Reads the picture at path and calls taken with it, at once or once it has been read.
    using PictureRead = std::function<void(const QString& path, PictureTaken taken)>;
    // Puts a recovered editor back, picture and correction included, its picture read by read;
    // done then gets why the picture could not come back, empty when it did or there was none.
    void restoreEditor(const RecoveredEditor& editor, const PictureRead& read,
                       const std::function<void(const QString&)>& done);
    // The part of restoreEditor() that follows the picture's reading.
    void restorePicture(const RecoveredEditor& editor, bool dropped,
                        const PictureDrop::TakenPicture* taken, const QString& failure);
    // offerRecovery() with its questions asked by ask and the picture read by read.
    void offerRecoveryWith(const QString& stateFolder, const AskUser& ask, const PictureRead& read,
                           std::function<void()> then);
    // Whether a recovered editor holds more than what the blog folder has saved.
    bool recoveryHoldsMore(const RecoveredEditor& editor) const;

    AppState& m_state;
    Publish::Session& m_session;
    std::unique_ptr<CommandWorker> m_worker;
    // Held from the start of a command until it, and its job, have ended.
    std::unique_ptr<CommandLock> m_commandLock;
    // The questions and dialogs of the running command that are open now.
    int m_openSteps = 0;
    // The file name the load dialog holds: the last one chosen there.
    QString m_openConfigFileName = QStringLiteral("*.ini");
    // Panel 0 shows a hint, not a status text: an empty tip may clear it.
    bool m_statusShowsHint = false;
    // While a command runs: every command's action with the enabling it returns to afterwards.
    QList<QPair<QAction*, bool>> m_lockedActions;
    // The user closed the window while a command ran: it closes once the command has stopped.
    bool m_closeWhenIdle = false;
    // File > Exit: the window closes once its command has ended.
    bool m_closeAtEnd = false;
    // While a published post is corrected: a new picture was dropped for it. The panel shows the
    // post's own picture until then, which is no dropped picture to convert.
    bool m_editPictureDropped = false;

    QString m_recoveryFile;
    QTimer* m_recoveryIdleTimer = nullptr;
    QTimer* m_recoveryLongestTimer = nullptr;
    // The editor as it was last stored; the recovery holds only an editor that differs.
    QByteArray m_storedEditorKey;
    // The picture whose copy the recovery holds (path, size and time of change).
    QString m_recoveryPictureStamp;
    // The status says so once when the recovery cannot be written, not at every change.
    bool m_recoveryFailureShown = false;
    bool m_recoveryOffered = false;
};
