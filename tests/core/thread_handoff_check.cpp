// Hands a value from a worker thread to the main thread through Qt's queued calls, with the
// hand-over marks of ThreadHandoff ("marked") or without them ("unmarked"). In a ThreadSanitizer
// build, with the suppressions of tests/tsan.supp, the run without the marks must be reported
// as a race and the run with them must not: the suppressions leave this program's own races
// visible, and the marks are what keeps a correct hand-over out of the reports.

#include "core/ThreadHandoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

template <typename Call> void post(QObject* context, bool marked, Call call) {
    if (marked)
        QMetaObject::invokeMethod(context, ThreadHandoff::HandedOver(std::move(call)),
                                  Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool marked = argc > 1 && std::strcmp(argv[1], "marked") == 0;
    QThread worker;
    QObject workerContext;
    workerContext.moveToThread(&worker);
    worker.start();

    // Written on the worker, read on the main thread once the worker's call has reached it.
    auto* value = new long(0);
    long seen = 0;
    QObject* mainContext = &app;
    post(&workerContext, marked, [value, marked, mainContext, &seen] {
        *value = 42;
        post(mainContext, marked, [value, &seen] {
            seen = *value;
            delete value;
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
    worker.quit();
    worker.wait();
    std::printf("value seen on the main thread: %ld\n", seen);
    return seen == 42 ? 0 : 1;
}
