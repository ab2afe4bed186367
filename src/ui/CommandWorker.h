#pragma once

#include "core/Shell.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

// Runs the long part of a command (connecting, listings, transfers, picture conversion, the
// account checks) as a job on a thread of its own. start() returns at once: the window's thread
// goes back to its events, paints, takes typing and the Cancel of the progress box, and never
// waits for the job. The job speaks to the window by queued calls only, delivered in the order it
// made them; progress is coalesced to at most one update every ProgressIntervalMs, the last one
// always shown. A question is opened on the window (UserDialogs::openDialog) and the job waits
// for its answer on its own thread. When the job has ended and everything it said has been
// shown, its continuation runs on the window's thread with what it threw.
class CommandWorker : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void()>;
    using Ended = std::function<void(std::exception_ptr failure)>;

    static constexpr int ProgressIntervalMs = 50;

    // dialogs: where the job's questions are opened; window: the Shell whose calls the job's
    // Shell (shell()) reaches on this thread, none for a job that speaks other interfaces.
    explicit CommandWorker(UserDialogs& dialogs, Shell* window = nullptr,
                           QObject* parent = nullptr);
    // Waits for a running job, which the owner must have asked to stop; questions still open
    // are answered as cancelled, and what the job says from now on is dropped.
    ~CommandWorker() override;
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Starts job on the worker thread and returns at once. ended runs on this thread once the
    // job has ended. One job at a time: false (and nothing started) while one runs.
    bool start(Job job, Ended ended);
    // From start() until the continuation of its job has run.
    bool busy() const { return m_busy; }

    // The window as the job sees it: from the worker thread, each call is queued for the window,
    // and a question waits for the user's answer.
    Shell& shell();

    // From the job: queues call for the window's thread, after everything queued before it.
    void post(std::function<void()> call);
    // From the job: like post(), for one kind of progress (slot): a call of the same slot that
    // has not been shown yet is replaced by this one.
    void postProgress(int slot, std::function<void()> call);
    // From the job: opens request on the window and waits for the answer.
    DialogAnswer ask(const DialogRequest& request);

private:
    class JobShell;
    struct Channel;
    struct Mail {
        std::function<void()> call;
        // -1 for calls that are shown one by one, else the progress slot.
        int slot = -1;
    };

    void deliver(Mail mail);
    // On the window's thread: runs the queued calls; progress waits for its interval.
    void drain();

    UserDialogs& m_dialogs;
    Shell* m_window;
    std::shared_ptr<Channel> m_channel;
    std::unique_ptr<JobShell> m_shell;
    QThread m_thread;
    QObject m_context;
    QTimer m_progressTimer;
    QElapsedTimer m_sinceProgress;
    bool m_busy = false;
    bool m_draining = false;
};
