/*
 * Runs a command's job on a worker thread while the window's thread stays in a local event loop.
 * CommandWorker::run posts the job to m_context, which lives on the worker thread, and the job's
 * Shell calls travel back through WindowProxy as blocking calls that the local loop delivers.
 * Exceptions cross in both directions as exception_ptr: from a window call to the job, and from
 * the job to the caller of run. One thread waits while the other works for it, so the variables
 * they share need no lock.
 */
#include "ui/CommandWorker.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <optional>
#include <type_traits>

// The window's Shell as the job sees it: each call runs on the window's thread and the job waits
// for it, so the calls keep their order and a question's answer comes back as a return value.
class CommandWorker::WindowProxy : public Shell {
public:
    // Both are borrowed and must outlive the proxy; windowObject only tells which thread the calls
    // go to.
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
        // A blocking queued call to the current thread would wait for itself forever, so such a
        // call is made directly.
        if (QThread::currentThread() == m_windowObject->thread())
            return call();
        // An exception must not pass through Qt's event delivery, so it is caught on the window's
        // thread, carried over in failure and thrown again on the job's side.
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                m_windowObject,
                [&] {
                    try {
                        call();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (failure)
                std::rethrow_exception(failure);
        } else {
            // The optional lets Result do without a default constructor. For askPassword, Result
            // is itself an optional: a refused password gives a filled outer optional holding an
            // empty inner one, so reading *result stays valid.
            std::optional<Result> result;
            QMetaObject::invokeMethod(
                m_windowObject,
                [&] {
                    try {
                        result.emplace(call());
                    } catch (...) {
                        failure = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (failure)
                std::rethrow_exception(failure);
            return std::move(*result);
        }
    }

    Shell& m_window;
    QObject* m_windowObject;
};

// m_context has no work of its own: calls posted to it run on the thread it belongs to. It is
// moved before the thread starts, from the thread that created it, as moveToThread demands.
CommandWorker::CommandWorker(Shell& window, QObject* windowObject)
    : m_proxy(std::make_unique<WindowProxy>(window, windowObject)) {
    m_thread.setObjectName(QStringLiteral("command"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

CommandWorker::~CommandWorker() {
    // quit ends the thread's event loop and wait lasts until the thread is gone. Only then may the
    // members go, since destroying a running QThread aborts the program.
    m_thread.quit();
    m_thread.wait();
}

void CommandWorker::run(const std::function<void(Shell&)>& job) {
    // A job that calls run is already on the right thread, so the inner job runs in place and its
    // exceptions simply pass up to the outer one.
    if (QThread::currentThread() == &m_thread) {
        job(*m_proxy);
        return;
    }
    std::exception_ptr failure;
    // The lambda may hold job, failure and loop by reference because run does not leave before the
    // loop has ended. The loop also delivers the job's window calls; without it the first of them
    // would block the job for good.
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &m_context,
        [&] {
            try {
                job(*m_proxy);
            } catch (...) {
                failure = std::current_exception();
            }
            // The quit is queued, not called directly: a short job can end before loop.exec has
            // started, and a quit made then would be lost. As a posted event it waits until the
            // loop runs. failure is written before it and read after the loop, so the order is
            // certain.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The window's events go on meanwhile; the command lock refuses every other command.
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}
