#include "ui/CommandWorker.h"

#include "core/ThreadHandoff.h"

#include <QEventLoop>
#include <QMetaObject>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The window's Shell as the job sees it: each call runs on the window's thread and the job waits
// for it, so the calls keep their order and a question's answer comes back as a return value.
class CommandWorker::WindowProxy : public Shell {
public:
    WindowProxy(Shell& window, QObject* windowObject)
        : m_window(window), m_windowObject(windowObject) {}

    void showMessage(const QString& text) override {
        onWindow([&] { m_window.showMessage(text); });
    }
    void showInformation(const QString& text) override {
        onWindow([&] { m_window.showInformation(text); });
    }
    bool confirmOkCancel(const QString& text) override {
        return onWindow([&] { return m_window.confirmOkCancel(text); });
    }
    bool confirmYesNo(const QString& text) override {
        return onWindow([&] { return m_window.confirmYesNo(text); });
    }
    bool confirmYesNoDefaultNo(const QString& text) override {
        return onWindow([&] { return m_window.confirmYesNoDefaultNo(text); });
    }
    std::optional<QString> askPassword(const QString& reason) override {
        return onWindow([&] { return m_window.askPassword(reason); });
    }
    QString askOpenConfigFile() override {
        return onWindow([&] { return m_window.askOpenConfigFile(); });
    }
    QString askSaveConfigFile() override {
        return onWindow([&] { return m_window.askSaveConfigFile(); });
    }
    QString openConfigFileName() const override {
        return onWindow([&] { return m_window.openConfigFileName(); });
    }

    void showStatus(const QString& text) override {
        onWindow([&] { m_window.showStatus(text); });
    }
    void showDetailStatus(const QString& text) override {
        onWindow([&] { m_window.showDetailStatus(text); });
    }
    void setCommandEnabled(MenuCommand command, bool enabled) override {
        onWindow([&] { m_window.setCommandEnabled(command, enabled); });
    }
    void setCommandsLocked(bool locked) override {
        onWindow([&] { m_window.setCommandsLocked(locked); });
    }
    // The window's thread runs its own events all the time.
    void letEventsThrough() override {}
    void transferStarted(std::int64_t expected) override {
        onWindow([&] { m_window.transferStarted(expected); });
    }
    void transferProgressed(std::int64_t done) override {
        onWindow([&] { m_window.transferProgressed(done); });
    }
    void transferFinished() override {
        onWindow([&] { m_window.transferFinished(); });
    }
    void showPage(const QString& url) override {
        onWindow([&] { m_window.showPage(url); });
    }
    void openInBrowser(const QString& url) override {
        onWindow([&] { m_window.openInBrowser(url); });
    }
    void setCaption(const QString& caption) override {
        onWindow([&] { m_window.setCaption(caption); });
    }
    void showPostingDefaults(int widthStep, int qualityStep, const QString& alignment) override {
        onWindow([&] { m_window.showPostingDefaults(widthStep, qualityStep, alignment); });
    }
    void showAlignment(const QString& alignment) override {
        onWindow([&] { m_window.showAlignment(alignment); });
    }

    void showProgress(const QString& caption, const QString& action, int minimum,
                      int maximum) override {
        onWindow([&] { m_window.showProgress(caption, action, minimum, maximum); });
    }
    void setProgressAction(const QString& text) override {
        onWindow([&] { m_window.setProgressAction(text); });
    }
    void setProgressRange(int minimum, int maximum) override {
        onWindow([&] { m_window.setProgressRange(minimum, maximum); });
    }
    void setProgressPosition(int position) override {
        onWindow([&] { m_window.setProgressPosition(position); });
    }
    void hideProgress() override {
        onWindow([&] { m_window.hideProgress(); });
    }

private:
    // Runs call on the window's thread and waits for it; on that thread itself, at once. What
    // the call throws reaches the job.
    template <typename Call> std::invoke_result_t<Call> onWindow(Call call) const {
        using Result = std::invoke_result_t<Call>;
        if (QThread::currentThread() == m_windowObject->thread())
            return call();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            awaitOnWindow([&] {
                try {
                    call();
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            awaitOnWindow([&] {
                try {
                    result.emplace(call());
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            if (failure)
                std::rethrow_exception(failure);
            return std::move(*result);
        }
    }

    // Queues body to the window's thread and waits until it has run there. The job waits on a
    // lock of its own rather than in a blocking queued call: ThreadSanitizer follows this lock,
    // but not Qt's semaphore, nor Qt's reading of the call's arguments on the window's thread
    // after the call. Should the window drop the call unrun, the wait ends as well.
    template <typename Body> void awaitOnWindow(Body body) const {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool ran = false;
        // Ends the wait when the queued call goes, run or not; a moved-from copy ends nothing.
        class Answer {
        public:
            Answer(std::mutex& mutex, std::condition_variable& answered, bool& done)
                : m_mutex(&mutex), m_answered(&answered), m_done(&done) {}
            Answer(Answer&& other) noexcept
                : m_mutex(std::exchange(other.m_mutex, nullptr)), m_answered(other.m_answered),
                  m_done(other.m_done) {}
            Answer(const Answer&) = delete;
            Answer& operator=(const Answer&) = delete;
            Answer& operator=(Answer&&) = delete;
            ~Answer() {
                if (!m_mutex)
                    return;
                const std::lock_guard lock(*m_mutex);
                *m_done = true;
                m_answered->notify_one();
            }

        private:
            std::mutex* m_mutex;
            std::condition_variable* m_answered;
            bool* m_done;
        };
        QMetaObject::invokeMethod(
            m_windowObject,
            ThreadHandoff::HandedOver(
                [&body, &ran, answer = Answer(mutex, answered, done)]() mutable {
                    body();
                    ran = true;
                    const Answer ending = std::move(answer);
                }),
            Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
        if (!ran)
            throw std::runtime_error("The window closed before it could answer");
    }

    Shell& m_window;
    QObject* m_windowObject;
};

CommandWorker::CommandWorker(Shell& window, QObject* windowObject)
    : m_proxy(std::make_unique<WindowProxy>(window, windowObject)) {
    m_thread.setObjectName(QStringLiteral("command"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

CommandWorker::~CommandWorker() {
    m_thread.quit();
    m_thread.wait();
}

void CommandWorker::run(const std::function<void(Shell&)>& job) {
    if (QThread::currentThread() == &m_thread) {
        job(*m_proxy);
        return;
    }
    std::exception_ptr failure;
    QEventLoop loop;
    QMetaObject::invokeMethod(&m_context, ThreadHandoff::HandedOver([&] {
        try {
            job(*m_proxy);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, ThreadHandoff::HandedOver([&loop] { loop.quit(); }),
                                  Qt::QueuedConnection);
    }),
                              Qt::QueuedConnection);
    // The window's events go on meanwhile; the command lock refuses every other command.
    loop.exec();
    ThreadHandoff::takeOver();
    if (failure)
        std::rethrow_exception(failure);
}
