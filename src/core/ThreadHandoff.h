#pragma once

#include <utility>

// Marks for ThreadSanitizer where one thread hands work or results to another through Qt's
// queued calls. Qt does the hand-over under its own locks, inside a library that is not built
// with the sanitizer: the sanitizer sees what both threads do with the data on this program's
// side, but not the lock between them, and would report every such hand-over as a race. The
// marks name the order that Qt's locks give: whatever a thread did before handOver() happens
// before whatever another thread does after its next takeOver(). In a build without
// ThreadSanitizer they compile to nothing.
//
// All hand-overs share one mark, which orders a little more than each pair of threads needs:
// a race between two threads that both hand over to a third may go unseen, never a report made
// up.

#if defined(__SANITIZE_THREAD__)
#define MORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MORVANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef MORVANE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadHandoff {

#ifdef MORVANE_THREAD_SANITIZER
inline char g_mark = 0;
inline void handOver() {
    __tsan_release(&g_mark);
}
inline void takeOver() {
    __tsan_acquire(&g_mark);
}
#else
inline void handOver() {}
inline void takeOver() {}
#endif

// A call to run on another thread (the functor given to a queued QMetaObject::invokeMethod).
// The hand-over is marked once the functor is in place, after every copy Qt makes of it; the
// receiving thread takes it over before the call and hands back after it, so that the caller of
// a blocking call sees what the call did once invokeMethod returns (after its own takeOver()).
// Whichever thread destroys the functor takes over first: after a blocking call that is the
// caller, which frees Qt's copy before invokeMethod returns.
template <typename Call> class HandedOver {
public:
    explicit HandedOver(Call call) : m_call(std::move(call)) {}

    void operator()() {
        takeOver();
        m_call();
        handOver();
    }

private:
    // Constructed after the call and destroyed before it: its constructors mark the hand-over
    // of the finished copy, its destructor the taking over before the copy goes.
    struct Mark {
        Mark() { handOver(); }
        Mark(const Mark& /*other*/) { handOver(); }
        Mark(Mark&& /*other*/) noexcept { handOver(); }
        Mark& operator=(const Mark&) = default;
        Mark& operator=(Mark&&) noexcept = default;
        ~Mark() { takeOver(); }
    };

    Call m_call;
    Mark m_mark;
};

} // namespace ThreadHandoff
