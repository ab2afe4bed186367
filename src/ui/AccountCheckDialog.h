#pragma once

#include "publish/AccountCheck.h"

#include <QDialog>
#include <functional>
#include <memory>

class CommandWorker;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UserDialogs;

// The window of the FTP dialog's Test and Detect: the steps of a check as they come, each with
// its outcome, while the check runs as a job on the command worker, so the window keeps painting.
// Its questions (trusting a certificate or host key) come up as during a command. Cancel (or
// Escape) stops the check within a second and closes the window; once the check has ended, the
// button reads Close.
class AccountCheckDialog : public QDialog {
    Q_OBJECT
public:
    // What runs on the check's thread; it returns the closing line shown below the steps.
    using Job = std::function<QString(Publish::CheckClients&, Publish::CheckListener&)>;

    AccountCheckDialog(const QString& title, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~AccountCheckDialog() override;
    AccountCheckDialog(const AccountCheckDialog&) = delete;
    AccountCheckDialog& operator=(const AccountCheckDialog&) = delete;

    // Opens the window (open()) and starts job with clients whose time-outs are timeoutMs;
    // returns at once. whenDone runs on this thread once the job has ended and was not
    // cancelled, with the window still open (to propose what was found). finished() comes when
    // the window is closed, always after the job has ended.
    void start(int timeoutMs, Job job, std::function<void()> whenDone = {});

    // Whether the check is still running.
    bool running() const { return m_running; }

    QPlainTextEdit* stepsView;
    // What the check is doing now, and at the end its closing line.
    QLabel* activityLabel;
    // Cancel while the check runs, Close afterwards.
    QPushButton* closeButton;

protected:
    void reject() override;

private:
    class Relay;

    void addStep(const Publish::CheckStep& step);
    void finish(const QString& summary);
    void cancel();

    UserDialogs& m_dialogs;
    std::unique_ptr<Publish::CheckClients> m_clients;
    std::unique_ptr<Relay> m_relay;
    // Goes before the clients and the relay that its job uses.
    std::unique_ptr<CommandWorker> m_worker;
    std::function<void()> m_whenDone;
    bool m_running = false;
    bool m_cancelled = false;
};
