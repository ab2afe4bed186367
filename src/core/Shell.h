#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Menu commands whose enabling other commands change.
enum class MenuCommand {
    SaveConfig,
    SyncFromServer,
    UploadComplete,
    UploadPost,
    SaveLocal,
    OnlineFrame,
    BrowserView
};

// A message, question or file dialog as a job puts it to the user: the window opens it and
// answers later, without waiting for it.
struct DialogRequest {
    enum class Kind {
        Message,
        Information,
        OkCancel,
        YesNo,
        YesNoDefaultNo,
        Password,
        OpenConfigFile,
        SaveConfigFile,
        // The load dialog's file name (openConfigFileName()), answered at once.
        ConfigFileName
    };
    Kind kind = Kind::Message;
    QString text;
};

// The user's answer: yes for OK or Yes; text for a password (none when cancelled) or a file
// name (empty when cancelled).
struct DialogAnswer {
    bool yes = false;
    std::optional<QString> text;
};

// How a step of a command puts a question to the user: request is shown and answered runs with
// the answer. An asker that opens a box and returns at once (the window, during a command)
// answers later; one that waits for the user has answered before it returns. What answered
// throws goes to whoever runs it, so an asker that answers later must catch it.
using AskUser = std::function<void(const DialogRequest& request,
                                   std::function<void(const DialogAnswer& answer)> answered)>;

// Questions, messages and file dialogs, as the commands need them from the window.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A plain message box titled with the application title.
    virtual void showMessage(const QString& text) = 0;
    // The "Information" box.
    virtual void showInformation(const QString& text) = 0;
    // A "Confirm" box; true for OK (or Yes).
    virtual bool confirmOkCancel(const QString& text) = 0;
    virtual bool confirmYesNo(const QString& text) = 0;
    // A "Confirm" Yes/No box whose default button is No, for a question whose Yes weakens a
    // safeguard (trusting a certificate or a host key): Return alone never says Yes to it.
    virtual bool confirmYesNoDefaultNo(const QString& text) = 0;
    // Asks for a password that could not be had where it is kept, telling the user why (reason);
    // what is typed is never shown. Nothing when the user cancels.
    virtual std::optional<QString> askPassword(const QString& reason) = 0;

    // Configuration file dialogs, both starting in the blog folder; empty when cancelled.
    virtual QString askOpenConfigFile() = 0;
    virtual QString askSaveConfigFile() = 0;
    // The file name that the load dialog holds: the path last chosen there, "*.ini" until one
    // has been chosen. The configuration dialogs ask for a file first while it names none.
    virtual QString openConfigFileName() const { return QStringLiteral("*.ini"); }

    // Shows request and calls answered with the user's answer once it is given. A window opens
    // its box and returns at once, so that its thread goes on with its events; by default the
    // request is answered here and now by the methods above.
    virtual void openDialog(const DialogRequest& request,
                            const std::function<void(const DialogAnswer&)>& answered) {
        answered(answerNow(request));
    }

protected:
    // The answer of the methods above to request.
    DialogAnswer answerNow(const DialogRequest& request) {
        DialogAnswer answer;
        switch (request.kind) {
        case DialogRequest::Kind::Message:
            showMessage(request.text);
            break;
        case DialogRequest::Kind::Information:
            showInformation(request.text);
            break;
        case DialogRequest::Kind::OkCancel:
            answer.yes = confirmOkCancel(request.text);
            break;
        case DialogRequest::Kind::YesNo:
            answer.yes = confirmYesNo(request.text);
            break;
        case DialogRequest::Kind::YesNoDefaultNo:
            answer.yes = confirmYesNoDefaultNo(request.text);
            break;
        case DialogRequest::Kind::Password:
            answer.text = askPassword(request.text);
            break;
        case DialogRequest::Kind::OpenConfigFile:
            answer.text = askOpenConfigFile();
            break;
        case DialogRequest::Kind::SaveConfigFile:
            answer.text = askSaveConfigFile();
            break;
        case DialogRequest::Kind::ConfigFileName:
            answer.text = openConfigFileName();
            break;
        }
        return answer;
    }
};

// The window's status texts, indicators and views.
class WindowStatus {
public:
    virtual ~WindowStatus() = default;

    // Status bar: the first panel takes progress texts, the second the picture name and the
    // page address.
    virtual void showStatus(const QString& text) = 0;
    virtual void showDetailStatus(const QString& text) = 0;

    virtual void setCommandEnabled(MenuCommand command, bool enabled) = 0;
    // While a command runs, every other command of the window is refused: its menu items and
    // the picture drop are locked, and unlocked as they were when it ends.
    virtual void setCommandsLocked(bool locked) { (void)locked; }

    // Lets pending window events through so that the window keeps painting. The main window
    // runs its long work as jobs and is back in its event loop meanwhile, so it lets nothing
    // through here (no event loop ever runs inside another); a Shell without a window has
    // nothing to let through either.
    virtual void letEventsThrough() {}

    // The transfer bar below the article, driven by the FTP client's work events.
    virtual void transferStarted(std::int64_t expected) = 0;
    virtual void transferProgressed(std::int64_t done) = 0;
    virtual void transferFinished() = 0;

    // The web view, and the desktop's browser.
    virtual void showPage(const QString& url) = 0;
    virtual void openInBrowser(const QString& url) = 0;

    // The window caption, and the posting defaults shown by the sliders and alignment buttons.
    virtual void setCaption(const QString& caption) = 0;
    virtual void showPostingDefaults(int widthStep, int qualityStep, const QString& alignment) = 0;
    // The alignment buttons alone, selected as showPostingDefaults selects them; the sliders
    // stay where they are. The posting dialog sets them when it is confirmed.
    virtual void showAlignment(const QString& alignment) { (void)alignment; }
};

// The progress box of the long publishing commands. Commands use it through ProgressBox, which
// hides it again on every path.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    virtual void showProgress(const QString& caption, const QString& action, int minimum,
                              int maximum) = 0;
    virtual void setProgressAction(const QString& text) = 0;
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void hideProgress() = 0;
};

// Everything the commands need of the main window. The window implements it with Qt; tests
// implement it with a recorder that answers questions from a script and keeps everything it was
// told.
class Shell : public UserDialogs, public WindowStatus, public ProgressDisplay {};
