#include "net/TcpSocket.h"

#include "core/HostName.h"
#include "core/SystemError.h"
#include "net/RemoteSite.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Transport {

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StopSignal::StopSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without a descriptor (none left) the waits ask the flag in slices, as they always could.
}

StopSignal::~StopSignal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopSignal::raise() {
    // The flag first: a wait that the descriptor wakes finds it up.
    m_raised = true;
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        static_cast<void>(::write(m_fd, &one, sizeof one));
    }
}

void StopSignal::clear() {
    // The descriptor is emptied before the flag goes down: a raise() that comes meanwhile and
    // keeps its flag up has written after the emptying, so its wake-up is not lost.
    if (m_fd >= 0) {
        std::uint64_t count = 0;
        static_cast<void>(::read(m_fd, &count, sizeof count));
    }
    m_raised = false;
}

bool StopSignal::sleepFor(int milliseconds) const {
    const std::int64_t deadline = steadyNow() + milliseconds;
    // Any descriptor that never turns readable does for the socket: the event descriptor itself
    // with no events asked of it.
    return awaitReady(m_fd, 0, deadline, check()) == Readiness::Stopped;
}

Readiness awaitReady(int fd, short events, std::int64_t deadline, const StopCheck& stop) {
    // poll() leaves out a negative descriptor: one socket alone.
    bool ready = false;
    bool unused = false;
    return awaitEither(fd, events, -1, 0, deadline, stop, ready, unused);
}

Readiness awaitEither(int fd, short events, int otherFd, short otherEvents, std::int64_t deadline,
                      const StopCheck& stop, bool& first, bool& second) {
    int wakeFd = stop.asked ? stop.wakeFd : -1;
    for (;;) {
        // Asked before every wait, also when a socket is ready at once: a transfer that never
        // has to wait must still stop when asked.
        if (stop.requested())
            return Readiness::Stopped;
        const std::int64_t remaining = deadline - steadyNow();
        if (remaining <= 0)
            return Readiness::TimedOut;
        // With a wake-up descriptor the wait sleeps until the deadline; a stop request without
        // one is asked in slices.
        const std::int64_t longest =
            wakeFd >= 0 || !stop.asked ? std::int64_t(std::numeric_limits<int>::max()) : SliceMs;
        pollfd sockets[3] = {{fd, events, 0}, {otherFd, otherEvents, 0}, {wakeFd, POLLIN, 0}};
        const int result = ::poll(sockets, 3, int(std::min(remaining, longest)));
        if (result < 0 && errno != EINTR) {
            first = second = true;
            return Readiness::Ready;
        }
        if (result <= 0)
            continue;
        if (sockets[2].revents != 0) {
            if (stop.requested())
                return Readiness::Stopped;
            // Woken, but this wait is not to stop (one that winds up a stopped transfer, or a
            // raise that raced with a clear): the descriptor stays readable, so the rest of the
            // wait asks in slices.
            wakeFd = -1;
        }
        first = sockets[0].revents != 0;
        second = sockets[1].revents != 0;
        if (first || second)
            return Readiness::Ready;
    }
}

} // namespace Transport

using Transport::Readiness;
using Transport::steadyNow;

namespace {

QString errorText(int error) {
    return systemErrorText(error);
}

} // namespace

QString SocketAddress::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (family() == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr;
    else if (family() == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr;
    if (!address || !inet_ntop(family(), address, buffer, sizeof buffer))
        return QStringLiteral("(unknown address)");
    return QString::fromLatin1(buffer);
}

TcpSocket::~TcpSocket() {
    close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void TcpSocket::close() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

namespace {

// One name lookup, shared by the thread that makes it and the one that waits for it: whichever
// lets go last frees it, so that a lookup the waiter has given up on ends by itself.
struct Lookup {
    Lookup() : doneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Lookup() {
        if (doneFd >= 0)
            ::close(doneFd);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    // Readable once the lookup has ended.
    const int doneFd;
    std::mutex mutex;
    bool done = false;
    std::vector<SocketAddress> addresses;
};

std::vector<SocketAddress> lookUp(const QByteArray& name, const QByteArray& service, bool numeric) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric ports only; a host given as an address is not looked up.
    hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
    addrinfo* found = nullptr;
    const int result = getaddrinfo(name.constData(), service.constData(), &hints, &found);
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = found; result == 0 && entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    if (found)
        freeaddrinfo(found);
    return addresses;
}

// The addresses of name, looked up on a thread of its own until deadline: nullopt when the
// resolver has not answered by then, or when no thread could be started.
std::optional<std::vector<SocketAddress>> lookUpAside(const QByteArray& name,
                                                      const QByteArray& service,
                                                      std::int64_t deadline,
                                                      const Transport::StopCheck& stop) {
    const auto lookup = std::make_shared<Lookup>();
    if (lookup->doneFd < 0)
        return std::nullopt;
    try {
        std::thread([lookup, name, service] {
            std::vector<SocketAddress> addresses = lookUp(name, service, false);
            const std::lock_guard lock(lookup->mutex);
            lookup->addresses = std::move(addresses);
            lookup->done = true;
            const std::uint64_t one = 1;
            static_cast<void>(::write(lookup->doneFd, &one, sizeof one));
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    switch (Transport::awaitReady(lookup->doneFd, POLLIN, deadline, stop)) {
    case Readiness::Stopped:
        throw SiteAborted();
    case Readiness::TimedOut:
        return std::vector<SocketAddress>();
    case Readiness::Ready:
        break;
    }
    const std::lock_guard lock(lookup->mutex);
    return std::move(lookup->addresses);
}

} // namespace

std::vector<SocketAddress> TcpSocket::resolve(const QString& host, int port, std::int64_t deadline,
                                              const Transport::StopCheck& stop) {
    if (stop.requested())
        throw SiteAborted();
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const bool numeric = isNumericAddress(host);
    // An address needs no resolver and is taken apart at once.
    std::optional<std::vector<SocketAddress>> addresses;
    if (!numeric)
        addresses = lookUpAside(name, service, deadline, stop);
    if (!addresses)
        addresses = lookUp(name, service, numeric);
    // A resolver that has not answered in time fails as one that could not find the name.
    if (addresses->empty())
        throw ConnectFailure(
            QCoreApplication::translate("TcpSocket", "The host %1 was not found.").arg(host),
            SiteText::translate("TcpSocket", "Host %1 not found.").arg(host));
    return std::move(*addresses);
}

TcpSocket TcpSocket::connectToHost(const QString& host, int port, int timeoutMs,
                                   const Transport::StopCheck& stop) {
    // The time allowed counts from before the lookup: a resolver that does not answer uses it
    // up as a server that does not answer would.
    return connectToHostBefore(host, port, steadyNow() + timeoutMs, timeoutMs, stop);
}

TcpSocket TcpSocket::connectToHostBefore(const QString& host, int port, std::int64_t deadline,
                                         int timeoutMs, const Transport::StopCheck& stop) {
    return connectBefore(resolve(host, port, deadline, stop), host, port, deadline, timeoutMs,
                         stop);
}

TcpSocket TcpSocket::connectToAny(const std::vector<SocketAddress>& addresses, const QString& host,
                                  int port, int timeoutMs, const Transport::StopCheck& stop) {
    return connectBefore(addresses, host, port, steadyNow() + timeoutMs, timeoutMs, stop);
}

TcpSocket TcpSocket::connectBefore(const std::vector<SocketAddress>& addresses, const QString& host,
                                   int port, std::int64_t deadline, int timeoutMs,
                                   const Transport::StopCheck& stop) {
    bool refused = false;
    bool timedOut = false;
    int lastError = 0;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const SocketAddress& address = addresses[i];
        const std::int64_t left = deadline - steadyNow();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const std::int64_t tryDeadline = steadyNow() + left / std::int64_t(addresses.size() - i);
        int error = 0;
        TcpSocket socket = beginConnect(address, error);
        if (error == EINPROGRESS)
            error = socket.awaitConnected(tryDeadline, stop);
        if (error == 0)
            return socket;
        if (error == ConnectTimedOut) {
            timedOut = true;
            continue;
        }
        lastError = error;
        refused = refused || error == ECONNREFUSED;
    }
    if (refused)
        throw ConnectFailure(
            QCoreApplication::translate("TcpSocket", "Nothing answers on port %1 of %2.")
                .arg(port)
                .arg(host),
            SiteText::translate("TcpSocket", "Cannot connect to %1: %2")
                .arg(host, errorText(ECONNREFUSED)));
    if (timedOut)
        throw ConnectFailure::silence(host, timeoutMs);
    throw SiteError(SiteText::translate("TcpSocket", "Cannot connect to %1: %2")
                        .arg(host, errorText(lastError)));
}

TcpSocket TcpSocket::beginConnect(const SocketAddress& address, int& error) {
    TcpSocket socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) {
        error = errno;
        return socket;
    }
    error = 0;
    if (::connect(socket.m_fd, reinterpret_cast<const sockaddr*>(&address.storage),
                  address.length) != 0)
        error = errno;
    if (error == 0)
        socket.noDelay();
    return socket;
}

int TcpSocket::awaitConnected(std::int64_t deadline, const Transport::StopCheck& stop) {
    switch (Transport::awaitReady(m_fd, POLLOUT, deadline, stop)) {
    case Readiness::Stopped:
        throw SiteAborted();
    case Readiness::TimedOut:
        return ConnectTimedOut;
    case Readiness::Ready:
        break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == 0)
        noDelay();
    return error;
}

void TcpSocket::noDelay() {
    // Commands and replies are small and each waits for the other: no delay for them.
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SocketAddress TcpSocket::peerAddress(int port) const {
    SocketAddress address;
    address.length = sizeof address.storage;
    if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&address.storage), &address.length) != 0)
        throw SocketError(errorText(errno).toStdString());
    if (address.family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(std::uint16_t(port));
    else if (address.family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(std::uint16_t(port));
    return address;
}

qint64 TcpSocket::sendSome(const char* data, qint64 length) {
    for (;;) {
        // A peer that has gone must give an error here, not a SIGPIPE that ends the program.
        const ssize_t sent = ::send(m_fd, data, std::size_t(length), MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        throw SocketError(errorText(errno).toStdString());
    }
}

qint64 TcpSocket::receiveSome(char* buffer, qint64 length) {
    for (;;) {
        const ssize_t received = ::recv(m_fd, buffer, std::size_t(length), 0);
        if (received >= 0)
            return received;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        throw SocketError(errorText(errno).toStdString());
    }
}

bool TcpSocket::hasInput() const {
    pollfd socket{};
    socket.fd = m_fd;
    socket.events = POLLIN;
    return ::poll(&socket, 1, 0) > 0;
}

void TcpSocket::shutdownWrite() {
    ::shutdown(m_fd, SHUT_WR);
}
