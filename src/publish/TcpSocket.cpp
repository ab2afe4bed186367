/*
 * Opens non-blocking TCP connections and moves bytes over them. A host name becomes a list of
 * addresses, which are tried in turn within one shared time limit until one connects. Waiting for
 * a socket is cut into slices, so that a stop request is noticed between them. Sending and
 * receiving return at once when nothing can move; the caller then waits with awaitReady or
 * awaitEither and tries again. The descriptor moves from one TcpSocket to another and is closed by
 * the one that holds it last.
 */
#include "publish/TcpSocket.h"

#include "core/HostName.h"
#include "core/SystemError.h"
#include "publish/RemoteSite.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace Transport {

// Deadlines are points on the steady clock, in milliseconds, so setting the system time neither
// shortens nor prolongs a wait.
std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Readiness awaitReady(int fd, short events, std::int64_t deadline, const StopCheck& stop) {
    // poll() leaves out a negative descriptor: one socket alone.
    bool ready = false;
    bool unused = false;
    return awaitEither(fd, events, -1, 0, deadline, stop, ready, unused);
}

// Sets first and second only when it returns Ready; after Stopped or TimedOut they keep what the
// caller put in.
Readiness awaitEither(int fd, short events, int otherFd, short otherEvents, std::int64_t deadline,
                      const StopCheck& stop, bool& first, bool& second) {
    for (;;) {
        // Asked before every slice, also when a socket is ready at once: a transfer that never
        // has to wait must still stop when asked.
        if (stop && stop())
            return Readiness::Stopped;
        const std::int64_t remaining = deadline - steadyNow();
        if (remaining <= 0)
            return Readiness::TimedOut;
        pollfd sockets[2] = {{fd, events, 0}, {otherFd, otherEvents, 0}};
        // A slice that ends without an event gives 0 and goes round again, as an interrupted poll
        // does, so stop and the deadline are looked at anew.
        const int result = ::poll(sockets, 2, int(std::min<std::int64_t>(remaining, SliceMs)));
        if (result > 0) {
            // poll reports POLLERR and POLLHUP without being asked, so a socket can count as ready
            // because it failed; the next call on it tells which.
            first = sockets[0].revents != 0;
            second = sockets[1].revents != 0;
            return Readiness::Ready;
        }
        if (result < 0 && errno != EINTR) {
            // When poll itself fails, both count as ready, so the caller goes on to its socket
            // call instead of looping here until the deadline.
            first = second = true;
            return Readiness::Ready;
        }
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

// The source is left with -1, so its destructor closes nothing.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void TcpSocket::close() {
    // m_fd is -1 before the descriptor is closed, which makes a second close() do nothing; the
    // number may belong to another file by then.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

// Gives the addresses in the order getaddrinfo ranks them, IPv4 and IPv6 mixed, and never an empty
// list: finding none throws.
std::vector<SocketAddress> TcpSocket::resolve(const QString& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric ports only; a host given as an address is not looked up.
    hints.ai_flags = AI_NUMERICSERV | (isNumericAddress(host) ? AI_NUMERICHOST : 0);
    addrinfo* found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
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
    if (addresses.empty())
        throw ConnectFailure(QStringLiteral("The host %1 was not found.").arg(host),
                             QStringLiteral("Host %1 not found.").arg(host));
    return addresses;
}

TcpSocket TcpSocket::connectToHost(const QString& host, int port, int timeoutMs,
                                   const Transport::StopCheck& stop) {
    // The time limit starts in connectToAny, after the lookup has returned.
    return connectToAny(resolve(host, port), host, port, timeoutMs, stop);
}

TcpSocket TcpSocket::connectToAny(const std::vector<SocketAddress>& addresses, const QString& host,
                                  int port, int timeoutMs, const Transport::StopCheck& stop) {
    const std::int64_t deadline = steadyNow() + timeoutMs;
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
        // The time left is shared among the addresses not yet tried. With 30000 ms and three
        // addresses the first gets 10000; if it refuses at once, the second gets about 15000, and
        // the last gets whatever remains.
        const std::int64_t tryDeadline = steadyNow() + left / std::int64_t(addresses.size() - i);
        int error = 0;
        TcpSocket socket = beginConnect(address, error);
        if (error == EINPROGRESS)
            error = socket.awaitConnected(tryDeadline, stop);
        if (error == 0)
            return socket;
        // A silent address uses up its share only, and the next one is still tried. A stop request
        // is different: awaitConnected throws, which ends the whole loop.
        if (error == ConnectTimedOut) {
            timedOut = true;
            continue;
        }
        lastError = error;
        refused = refused || error == ECONNREFUSED;
    }
    // One refusal outweighs time-outs and other errors of the remaining addresses, as it shows
    // that a machine answered.
    if (refused)
        throw ConnectFailure(
            QStringLiteral("Nothing answers on port %1 of %2.").arg(port).arg(host),
            QStringLiteral("Cannot connect to %1: %2").arg(host, errorText(ECONNREFUSED)));
    if (timedOut)
        throw ConnectFailure::silence(host, timeoutMs);
    throw FtpError(QStringLiteral("Cannot connect to %1: %2").arg(host, errorText(lastError)));
}

// Leaves error at 0 when connected at once, at EINPROGRESS when the caller must go on with
// awaitConnected, and at another errno when the attempt failed.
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
        throw FtpAborted(QStringLiteral("Cancelled."));
    case Readiness::TimedOut:
        return ConnectTimedOut;
    case Readiness::Ready:
        break;
    }
    // A socket turns writable when its connection attempt ends, whether it worked or not; SO_ERROR
    // holds the outcome, 0 for success.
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

// The address of the connected peer with its port replaced, for a further connection to the same
// machine. Everything else, such as an IPv6 scope, stays as the system gave it.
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

// May send less than length, so the caller must go on from the count returned; 0 means that the
// send buffer is full.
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

// Here 0 means that the peer has ended its sending, and -1 that nothing has arrived yet; mixing
// them up would cut a transfer short or wait for data that never comes.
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

// Looks without waiting. An end of the connection or an error counts as input too, so true does
// not promise bytes.
bool TcpSocket::hasInput() const {
    pollfd socket{};
    socket.fd = m_fd;
    socket.events = POLLIN;
    return ::poll(&socket, 1, 0) > 0;
}

// Ends the sending direction only: the peer reads an end of data, while receiving still works.
void TcpSocket::shutdownWrite() {
    ::shutdown(m_fd, SHUT_WR);
}
