#pragma once

#include "core/Shell.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// Runs the long part of a command (connecting, listings, transfers, picture conversion) as one
// job on a thread of its own, so that nothing of it blocks the window's thread. The job speaks to
// the window only through the Shell it is given: every call of that Shell runs on the window's
// thread while the job waits for it (a question returns the user's answer, a status text is shown
// before the job goes on). Meanwhile the window's thread handles its own events: it paints, takes
// typing and the Cancel of the progress box. The command lock keeps every other command out.
class CommandWorker {
public:
    // window: the Shell that the job's calls reach; windowObject: an object of the window's
    // thread, in whose thread those calls run.
    CommandWorker(Shell& window, QObject* windowObject);
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Runs job on the worker thread and returns once it has ended; what it throws is thrown
    // again here, on the window's thread. Called from a job, it runs the job right away.
    void run(const std::function<void(Shell&)>& job);

private:
    class WindowProxy;

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<WindowProxy> m_proxy;
};
