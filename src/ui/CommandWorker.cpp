#include "ui/CommandWorker.h"

#include "core/ThreadHandoff.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>

namespace {

// The progress slots: each kind of progress is coalesced on its own.
enum ProgressSlot { TransferSlot, PositionSlot, ActionSlot };

} // namespace

// What the job's thread and the window's thread share: the queued calls, and the answers that
// the job waits for. The answer of a box outlives the worker when the box does.
struct CommandWorker::Channel {
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<Mail> mail;
    bool drainPosted = false;
    // The worker is going: nothing more reaches the window, and no question waits.
    bool closing = false;
};

// The window's Shell as the job sees it. Status texts and progress are queued for the window;
// messages and questions wait for the user, as the job needs their answer (or, for a message,
// must not go on before it was read).
class CommandWorker::JobShell : public Shell {
public:
    explicit JobShell(CommandWorker& worker) : m_worker(worker) {}

    void showMessage(const QString& text) override { ask(DialogRequest::Kind::Message, text); }
    void showInformation(const QString& text) override {
        ask(DialogRequest::Kind::Information, text);
    }
    bool confirmOkCancel(const QString& text) override {
        return ask(DialogRequest::Kind::OkCancel, text).yes;
    }
    bool confirmYesNo(const QString& text) override {
        return ask(DialogRequest::Kind::YesNo, text).yes;
    }
    bool confirmYesNoDefaultNo(const QString& text) override {
        return ask(DialogRequest::Kind::YesNoDefaultNo, text).yes;
    }
    std::optional<QString> askPassword(const QString& reason) override {
        return ask(DialogRequest::Kind::Password, reason).text;
    }
    QString askOpenConfigFile() override {
        return ask(DialogRequest::Kind::OpenConfigFile).text.value_or(QString());
    }
    QString askSaveConfigFile() override {
        return ask(DialogRequest::Kind::SaveConfigFile).text.value_or(QString());
    }
    QString openConfigFileName() const override {
        return ask(DialogRequest::Kind::ConfigFileName).text.value_or(QStringLiteral("*.ini"));
    }
    void openDialog(const DialogRequest& request,
                    const std::function<void(const DialogAnswer&)>& answered) override {
        answered(m_worker.ask(request));
    }

    void showStatus(const QString& text) override {
        post([text](Shell& window) { window.showStatus(text); });
    }
    void showDetailStatus(const QString& text) override {
        post([text](Shell& window) { window.showDetailStatus(text); });
    }
    void setCommandEnabled(MenuCommand command, bool enabled) override {
        post([command, enabled](Shell& window) { window.setCommandEnabled(command, enabled); });
    }
    void setCommandsLocked(bool locked) override {
        post([locked](Shell& window) { window.setCommandsLocked(locked); });
    }
    // The window's thread runs its own events all the time.
    void letEventsThrough() override {}
    void transferStarted(std::int64_t expected) override {
        post([expected](Shell& window) { window.transferStarted(expected); });
    }
    void transferProgressed(std::int64_t done) override {
        progress(TransferSlot, [done](Shell& window) { window.transferProgressed(done); });
    }
    void transferFinished() override {
        post([](Shell& window) { window.transferFinished(); });
    }
    void showPage(const QString& url) override {
        post([url](Shell& window) { window.showPage(url); });
    }
    void openInBrowser(const QString& url) override {
        post([url](Shell& window) { window.openInBrowser(url); });
    }
    void setCaption(const QString& caption) override {
        post([caption](Shell& window) { window.setCaption(caption); });
    }
    void showPostingDefaults(int widthStep, int qualityStep, const QString& alignment) override {
        post([=](Shell& window) { window.showPostingDefaults(widthStep, qualityStep, alignment); });
    }
    void showAlignment(const QString& alignment) override {
        post([alignment](Shell& window) { window.showAlignment(alignment); });
    }

    void showProgress(const QString& caption, const QString& action, int minimum,
                      int maximum) override {
        post([=](Shell& window) { window.showProgress(caption, action, minimum, maximum); });
    }
    void setProgressAction(const QString& text) override {
        progress(ActionSlot, [text](Shell& window) { window.setProgressAction(text); });
    }
    void setProgressRange(int minimum, int maximum) override {
        post([=](Shell& window) { window.setProgressRange(minimum, maximum); });
    }
    void setProgressPosition(int position) override {
        progress(PositionSlot, [position](Shell& window) { window.setProgressPosition(position); });
    }
    void hideProgress() override {
        post([](Shell& window) { window.hideProgress(); });
    }

private:
    template <typename Call> void post(Call call) {
        Shell& window = *m_worker.m_window;
        m_worker.post([&window, call = std::move(call)] { call(window); });
    }
    template <typename Call> void progress(int slot, Call call) {
        Shell& window = *m_worker.m_window;
        m_worker.postProgress(slot, [&window, call = std::move(call)] { call(window); });
    }
    DialogAnswer ask(DialogRequest::Kind kind, const QString& text = QString()) const {
        return m_worker.ask(DialogRequest{kind, text});
    }

    CommandWorker& m_worker;
};

CommandWorker::CommandWorker(UserDialogs& dialogs, Shell* window, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_window(window), m_channel(std::make_shared<Channel>()),
      m_shell(std::make_unique<JobShell>(*this)) {
    m_thread.setObjectName(QStringLiteral("command"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, &CommandWorker::drain);
}

CommandWorker::~CommandWorker() {
    {
        const std::lock_guard lock(m_channel->mutex);
        m_channel->closing = true;
        m_channel->mail.clear();
    }
    m_channel->answered.notify_all();
    m_thread.quit();
    m_thread.wait();
}

Shell& CommandWorker::shell() {
    return *m_shell;
}

bool CommandWorker::start(Job job, Ended ended) {
    if (m_busy)
        return false;
    m_busy = true;
    // Qt's queue hands the job to the worker's thread (marked for ThreadSanitizer, which does
    // not see Qt's locks); all that comes back goes through the channel's lock.
    QMetaObject::invokeMethod(
        &m_context,
        ThreadHandoff::HandedOver([this, job = std::move(job), ended = std::move(ended)] {
            std::exception_ptr failure;
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
            // The end comes after everything the job said, the last progress included.
            post([this, ended, failure] {
                m_busy = false;
                if (ended)
                    ended(failure);
            });
        }),
        Qt::QueuedConnection);
    return true;
}

void CommandWorker::post(std::function<void()> call) {
    deliver(Mail{std::move(call), -1});
}

void CommandWorker::postProgress(int slot, std::function<void()> call) {
    deliver(Mail{std::move(call), slot});
}

void CommandWorker::deliver(Mail mail) {
    const std::lock_guard lock(m_channel->mutex);
    if (m_channel->closing)
        return;
    std::deque<Mail>& queue = m_channel->mail;
    bool replaced = false;
    if (mail.slot >= 0) {
        // Within the progress at the end of the queue, one call per slot: the kinds of progress
        // are independent of each other, but not of what came before them.
        for (auto it = queue.rbegin(); it != queue.rend() && it->slot >= 0; ++it) {
            if (it->slot == mail.slot) {
                it->call = std::move(mail.call);
                replaced = true;
                break;
            }
        }
    }
    if (!replaced)
        queue.push_back(std::move(mail));
    if (!m_channel->drainPosted) {
        m_channel->drainPosted = true;
        QMetaObject::invokeMethod(this, &CommandWorker::drain, Qt::QueuedConnection);
    }
}

void CommandWorker::drain() {
    // A call that lets events through must not start the queue over from within.
    if (m_draining)
        return;
    m_draining = true;
    std::unique_lock lock(m_channel->mutex);
    m_channel->drainPosted = false;
    std::deque<Mail>& queue = m_channel->mail;
    while (!queue.empty() && !m_channel->closing) {
        if (queue.front().slot < 0) {
            const std::function<void()> call = std::move(queue.front().call);
            queue.pop_front();
            lock.unlock();
            call();
            lock.lock();
            continue;
        }
        // Progress at most every ProgressIntervalMs; the rest of the queue waits behind it.
        if (m_sinceProgress.isValid() && m_sinceProgress.elapsed() < ProgressIntervalMs) {
            if (!m_progressTimer.isActive())
                m_progressTimer.start(int(ProgressIntervalMs - m_sinceProgress.elapsed()));
            break;
        }
        std::vector<std::function<void()>> calls;
        while (!queue.empty() && queue.front().slot >= 0) {
            calls.push_back(std::move(queue.front().call));
            queue.pop_front();
        }
        m_sinceProgress.start();
        lock.unlock();
        for (const std::function<void()>& call : calls)
            call();
        lock.lock();
    }
    lock.unlock();
    m_draining = false;
}

DialogAnswer CommandWorker::ask(const DialogRequest& request) {
    struct Pending {
        bool done = false;
        DialogAnswer answer;
    };
    auto pending = std::make_shared<Pending>();
    const std::shared_ptr<Channel> channel = m_channel;
    post([this, request, pending, channel] {
        m_dialogs.openDialog(request, [pending, channel](const DialogAnswer& answer) {
            {
                const std::lock_guard lock(channel->mutex);
                pending->answer = answer;
                pending->done = true;
            }
            channel->answered.notify_all();
        });
    });
    std::unique_lock lock(channel->mutex);
    channel->answered.wait(lock, [&] { return pending->done || channel->closing; });
    return pending->done ? pending->answer : DialogAnswer{};
}
