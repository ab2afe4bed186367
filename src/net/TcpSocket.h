#pragma once

#include "net/SiteError.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sys/socket.h>
#include <type_traits>
#include <utility>
#include <vector>

// The network underneath both clients: name resolution, a connection made without blocking, and
// waits for a socket that end at a deadline or when the user asks to stop. Sockets are
// non-blocking from the start; every wait happens in awaitReady(), which sleeps on the socket and
// on the stop request's wake-up descriptor together, so that a stop request from another thread
// ends the wait at once whatever the server does. Name lookup runs on a thread of its own, and
// its wait is one of these too.
namespace Transport {

// Milliseconds of the steady clock; every deadline of the clients is one of these.
std::int64_t steadyNow();

// The longest a wait goes without looking at a stop request that has no wake-up descriptor.
constexpr int SliceMs = 100;

// What a wait asks whether to stop. requested() says whether the user has asked the running
// operation to stop; wakeFd, when there is one (a StopSignal's), turns readable as soon as that
// happens, so that the wait sleeps on it rather than asking in slices.
struct StopCheck {
    StopCheck() = default;
    template <typename Asked,
              typename = std::enable_if_t<std::is_invocable_r_v<bool, Asked&> &&
                                          !std::is_same_v<std::decay_t<Asked>, StopCheck>>>
    StopCheck(Asked asked, int wakeFd = -1) : asked(std::move(asked)), wakeFd(wakeFd) {}

    bool requested() const { return asked && asked(); }

    std::function<bool()> asked;
    int wakeFd = -1;
};

// A stop request that one thread raises and the waits of another wake up on at once: a flag and
// an event descriptor that is readable while the flag is up. Raised and cleared from any thread.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise();
    void clear();
    bool raised() const { return m_raised; }
    // Readable once raise() has been called, until clear().
    int fd() const { return m_fd; }
    // The check of this signal alone, for a wait.
    StopCheck check() const {
        return StopCheck([this] { return raised(); }, m_fd);
    }
    // Sleeps for milliseconds, or until raise(): whether it was raised.
    bool sleepFor(int milliseconds) const;

private:
    std::atomic<bool> m_raised = false;
    int m_fd = -1;
};

enum class Readiness { Ready, TimedOut, Stopped };

// Waits until fd is ready for events (POLLIN, POLLOUT) or has failed, until deadline, or until
// stop (which may be empty) asks to stop. An error or hang-up on the socket counts as ready: the
// next read or write reports it. A stop check with a wake-up descriptor ends the wait the moment
// it is raised; one without is asked in slices of SliceMs.
Readiness awaitReady(int fd, short events, std::int64_t deadline, const StopCheck& stop);

// awaitReady() for two sockets at once: Ready when either is; first and second tell which.
Readiness awaitEither(int fd, short events, int otherFd, short otherEvents, std::int64_t deadline,
                      const StopCheck& stop, bool& first, bool& second);

} // namespace Transport

// One address to connect to.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    // "192.0.2.1" or "2001:db8::1".
    QString text() const;
};

// A TCP connection, non-blocking, closed when the object goes. Its descriptor is closed exactly
// once: by close() or the destructor, or by whoever it was handed to with release().
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // The addresses of host (a name, or an IPv4 or IPv6 address) with port, in the order the
    // resolver prefers. Throws ConnectFailure when the name is unknown or the resolver has not
    // answered by deadline, SiteAborted when stop asks to. A name is looked up on a thread of
    // its own, so that neither a resolver that never answers nor a stop request holds the
    // caller: a lookup given up on runs to its end by itself and frees what it found.
    static std::vector<SocketAddress>
    resolve(const QString& host, int port,
            std::int64_t deadline = std::numeric_limits<std::int64_t>::max(),
            const Transport::StopCheck& stop = {});

    // Looks host up and connects to its addresses in turn until one accepts; the lookup and all
    // tries together end within timeoutMs, each try getting its share of what is left, so an
    // address that swallows packets leaves time for the next. Throws ConnectFailure when the
    // host is unknown, nothing answers on the port or nothing answered at all in time,
    // SiteAborted when stop asks to, SiteError for any other failure. host names the server in
    // the messages.
    static TcpSocket connectToHost(const QString& host, int port, int timeoutMs,
                                   const Transport::StopCheck& stop);
    // As above, with the time-out counted from earlier: it ends at deadline (of the steady
    // clock), and the messages still name timeoutMs, the time allowed.
    static TcpSocket connectToHostBefore(const QString& host, int port, std::int64_t deadline,
                                         int timeoutMs, const Transport::StopCheck& stop);
    static TcpSocket connectToAny(const std::vector<SocketAddress>& addresses, const QString& host,
                                  int port, int timeoutMs, const Transport::StopCheck& stop);

    // Starts a connection to address without waiting for it; awaitConnected() waits. error is 0
    // when the connection is made already, EINPROGRESS while it is on its way, and otherwise the
    // reason it failed at once.
    static TcpSocket beginConnect(const SocketAddress& address, int& error);
    // Waits until the connection that beginConnect() started is made, until deadline: 0 once it
    // is, ConnectTimedOut at the deadline, otherwise the reason it failed. Throws SiteAborted
    // when stop asks to.
    int awaitConnected(std::int64_t deadline, const Transport::StopCheck& stop);
    static constexpr int ConnectTimedOut = -1;

    // Takes over a connected descriptor that nothing else closes any more.
    static TcpSocket adopt(int fd) { return TcpSocket(fd); }

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();
    // Gives the descriptor up without closing it: from now on its new owner closes it. The
    // number must not be used here any more, as it may soon name another file.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

    // The address of the other end, with its port replaced by port: where a data connection of
    // the same server goes.
    SocketAddress peerAddress(int port) const;

    // Hands bytes to the socket without SIGPIPE: how many it took, 0 when it takes none now.
    // Throws SocketError when the connection has failed.
    qint64 sendSome(const char* data, qint64 length);
    // Bytes that have arrived: how many, 0 at the end of the stream, -1 when none wait now.
    // Throws SocketError when the connection has failed.
    qint64 receiveSome(char* buffer, qint64 length);
    // Whether bytes or the end of the stream wait to be read, without waiting.
    bool hasInput() const;
    // Tells the other end that nothing more comes; what it still sends can be read.
    void shutdownWrite();

private:
    explicit TcpSocket(int fd) : m_fd(fd) {}
    void noDelay();
    // connectToAny() until deadline; timeoutMs is the whole time allowed, for the message.
    static TcpSocket connectBefore(const std::vector<SocketAddress>& addresses, const QString& host,
                                   int port, std::int64_t deadline, int timeoutMs,
                                   const Transport::StopCheck& stop);

    int m_fd = -1;
};
