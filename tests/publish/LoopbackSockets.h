#pragma once

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Plain blocking sockets on loopback for the tests' own probes: a port that listens but never
// answers, a server that closes every connection at once, a free port, and a client that reads a
// server's first bytes.
namespace LoopbackSockets {

// The address 127.0.0.1 (or ::1) with port in storage; returns its length.
inline socklen_t LoopbackAddress(bool ipv6, int port, sockaddr_storage& storage) {
    storage = {};
    if (ipv6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        address->sin6_port = htons(std::uint16_t(port));
        return sizeof *address;
    }
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = htons(std::uint16_t(port));
    return sizeof *address;
}

// A listening socket on 127.0.0.1 (or ::1) on a free port; the system completes connections to
// it, and nothing is ever sent. Closed when the object goes.
class Listener {
public:
    explicit Listener(bool ipv6 = false) {
        m_fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0: the system picks a free one.
        sockaddr_storage storage{};
        socklen_t length = LoopbackAddress(ipv6, 0, storage);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
            qFatal("cannot listen on loopback");
        m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return m_port; }
    int fd() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A server on 127.0.0.1 that accepts every connection and closes it at once, before it has said
// a word, as sshd does past its MaxStartups. It serves on a thread of its own until it goes.
class ClosingServer {
public:
    ClosingServer() : m_thread([this] { serve(); }) {}
    ~ClosingServer() {
        // Ends the wait in accept().
        ::shutdown(m_listener.fd(), SHUT_RDWR);
        m_thread.join();
    }
    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    int port() const { return m_listener.port(); }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                ::close(connection);
            else if (errno != EINTR && errno != ECONNABORTED)
                return;
        }
    }

    Listener m_listener;
    std::thread m_thread;
};

// A loopback port on which nothing listens (until a server is started on it).
inline int FreePort() {
    Listener probe;
    return probe.port();
}

// A client connection to 127.0.0.1:port (or [::1]:port); empty when nothing accepts there.
class Client {
public:
    explicit Client(int port, bool ipv6 = false) {
        m_fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage storage{};
        const socklen_t length = LoopbackAddress(ipv6, port, storage);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&storage), length) != 0)
            close();
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    Client(Client&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Client& operator=(Client&& other) noexcept {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }

    bool isOpen() const { return m_fd >= 0; }
    // Up to count bytes, waiting for the first; empty at the end of the stream or on an error.
    QByteArray read(int count) {
        if (m_fd < 0)
            return {};
        QByteArray bytes(count, '\0');
        const ssize_t got = ::recv(m_fd, bytes.data(), std::size_t(count), 0);
        bytes.truncate(got > 0 ? qsizetype(got) : 0);
        return bytes;
    }
    void close() {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

} // namespace LoopbackSockets
