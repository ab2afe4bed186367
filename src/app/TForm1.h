#pragma once

#include "app/Shell.h"
#include "blog/PostDraft.h"

#include <QMainWindow>
#include <functional>
#include <memory>

struct AppState;
class FtpClient;
class TForm2;
class TForm3;
class TForm4;
class PicturePanel;
class TProgressBox;
class QAction;
class QButtonGroup;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QWebEngineView;

// The main window: the post editor, the status bar and the menu that starts every command.
// It builds controls and forwards events; the commands themselves take the run-time state and
// this window as a Shell.
class TForm1 : public QMainWindow, public Shell {
    Q_OBJECT
public:
    explicit TForm1(AppState& state, QWidget* parent = nullptr);
    ~TForm1() override;

    // The blog folder set-up, run once after the window is created.
    void PrepareBlogFolder();

    // The editor's content as a command sees it.
    PostDraft Draft() const;
    // The article as typed, one "\n" for each line break.
    QString ArticleText() const;

    // Shell
    void Status(const QString& text) override;
    void StatusPanel1(const QString& text) override;
    void Message(const QString& text) override;
    bool ConfirmOkCancel(const QString& text) override;
    bool ConfirmYesNo(const QString& text) override;
    void Information(const QString& text) override;
    void EnableItem(MenuItem item, bool enabled) override;
    bool IsItemEnabled(MenuItem item) const override;
    void ProcessMessages() override;
    void SetWaitCursor(bool wait) override;
    void ProgressCaption(const QString& caption) override;
    void ProgressAction(const QString& text) override;
    void ProgressRange(int minimum, int maximum) override;
    void ProgressPosition(int position) override;
    void ProgressShow() override;
    void ProgressHide() override;
    void TransferBegin(std::int64_t expected) override;
    void TransferProgress(std::int64_t done) override;
    void TransferEnd() override;
    void Navigate(const QString& url) override;
    void OpenInBrowser(const QString& url) override;
    QString AskOpenConfigFile() override;
    QString AskSaveConfigFile() override;
    void SetCaption(const QString& caption) override;
    void ShowPostingDefaults(int widthPos, int qualityPos, const QString& imgFloat) override;
    void ShowAlignment(const QString& imgFloat) override;
    QString OpenConfigFileName() const override;
    FtpClient* Ftp() override;

    // Controls, named as the rest of the program refers to them.
    QDateTimeEdit* DateTimePicker1;
    QLineEdit* Edit_header;
    QPlainTextEdit* Memo_main;
    QProgressBar* ProgressBar1;
    PicturePanel* Panel_back;
    QGroupBox* GroupBox1;
    QRadioButton* Radio_left;
    QRadioButton* Radio_no;
    QRadioButton* Radio_right;
    QButtonGroup* AlignGroup;
    QLabel* Label_Size;
    QSlider* TrackBar_Size;
    QLabel* Label_Quali;
    QSlider* TrackBar_Sharp;
    QWebEngineView* WebBrowser1;
    QLabel* StatusPanel0Label;
    QLabel* StatusPanel1Label;
    TProgressBox* ProgressBox;
    // The colour picker and the two configuration dialogs, created hidden with the window.
    TForm2* Form2;
    TForm3* Form3;
    TForm4* Form4;

    QMenu* M10;
    QAction *M11, *M12, *M13, *M14, *M15, *M16, *M17, *M18, *M19;
    QAction *M20, *M30, *M40, *M50, *M60;
    QMenu* M90;
    QAction *M91, *M92;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void InitTexts();

    // Runs one command through the top-level error handler. An exclusive command keeps every
    // other command out while it runs, also while it lets window events through.
    void RunCommand(const std::function<void()>& command, bool exclusive = false);
    void SetCommandsLocked(bool locked);

    void Edit_headerChange();
    void Memo_mainChange();
    void Image1Click();
    void Edit_headerDblClick();
    void Memo_mainDblClick();
    void TrackBar_SizeChange();
    void TrackBar_SharpChange();
    void M11Click();
    void M12Click();
    void M13Click();
    void M14Click();
    void M15Click();
    void M16Click();
    void M18Click();
    void M20Click();
    void M30Click();
    void M40Click();
    void M50Click();
    void M60Click();
    void M17Click();
    void M19Click();
    void M92Click();

    QAction* ActionOf(MenuItem item) const;

    AppState& m_state;
    std::unique_ptr<FtpClient> m_ftp;
    // The file name the load dialog holds: the last one chosen there.
    QString m_openConfigFileName = QStringLiteral("*.ini");
    QList<QPair<QAction*, bool>> m_lockedActions;
};
