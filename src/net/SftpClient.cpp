#include "net/SftpClient.h"

#include "net/ConnectionLog.h"
#include "net/SftpConnection.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

using namespace SftpMessages;

namespace SftpDetail {

QString normalized(const QString& absolute) {
    QStringList parts;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString hostName(const SiteAccount& account) {
    if (account.port > 0 && account.port != SftpClient::DefaultPort)
        return QStringLiteral("%1 (port %2)").arg(account.host).arg(account.port);
    return account.host;
}

} // namespace SftpDetail

using namespace SftpDetail;

SftpClient::SftpClient() = default;

SftpClient::~SftpClient() {
    close();
}

void SftpClient::setAccount(const SiteAccount& account) {
    m_account = account;
}

void SftpClient::setWorkEvents(WorkEvents events) {
    m_events = std::move(events);
}

void SftpClient::setTimeout(int milliseconds) {
    m_timeoutMs = milliseconds;
}

QString SftpClient::homeDir() const {
    return m_connection ? m_connection->home : QString();
}

QString SftpClient::currentDir() const {
    return m_connection ? m_connection->current : QString();
}

ServerTextFilter SftpClient::serverTextFilter() const {
    ServerTextFilter filter;
    filter.setPassword(m_account.password);
    if (m_loginStarted)
        filter.passwordSent();
    return filter;
}

QString SftpClient::sshError(ssh_session session) const {
    // libssh's error texts carry the server's words (a disconnect's reason, the methods it
    // takes), which may repeat the password once the login has begun.
    return serverTextFilter().text(QString::fromUtf8(ssh_get_error(session)));
}

void SftpClient::close() {
    m_loginStarted = false;
    m_connection.reset();
    m_windingUp = false;
}

void SftpClient::failMalformed() {
    failConnection(SiteText::translate("SftpClient", "%1 sent a malformed SFTP reply.")
                       .arg(hostName(m_account)));
}

void SftpClient::requireConnected() {
    if (m_abortFromOutside)
        throw SiteAborted();
    if (!connected())
        throw SiteError(QCoreApplication::translate("SftpClient", "Not connected."));
}

std::int64_t SftpClient::replyDeadline() const {
    return m_windingUp ? m_windUpDeadline : Transport::steadyNow() + m_timeoutMs;
}

bool SftpClient::stopRequested() const {
    return m_abortFromOutside && !m_windingUp;
}

Transport::StopCheck SftpClient::stopCheck() const {
    return Transport::StopCheck([this] { return stopRequested(); }, m_wake.fd());
}

void SftpClient::waitForSocket(std::int64_t deadline) {
    if (stopRequested())
        throw SiteAborted();
    if (deadline <= Transport::steadyNow()) {
        const QString host = hostName(m_account);
        close();
        throw ConnectFailure::silence(host,
                                      m_windingUp ? std::min(m_timeoutMs, kWindUpMs) : m_timeoutMs);
    }
    short events = POLLIN;
    // libssh wants to know when it can write: the bytes it holds, or a connection being made.
    if ((ssh_get_poll_flags(m_connection->session) & SSH_WRITE_PENDING) != 0)
        events |= POLLOUT;
    // One slice at most: libssh may hold bytes it has read already, which the socket does not
    // show, so the caller asks it again after every slice.
    const std::int64_t sliceEnd = Transport::steadyNow() + Transport::SliceMs;
    // The socket is libssh's while a call of it waits; libssh has closed it when the connection
    // failed, and nothing is left to wait for.
    const int fd = ssh_get_fd(m_connection->session);
    if (fd < 0)
        failConnection(
            SiteText::translate("SftpClient", "Connection to %1 lost.").arg(hostName(m_account)));
    // Whatever arrives while we wait is acknowledged at once. sshd leaves Nagle's algorithm on
    // for a session without a terminal, so a small message of its own (a window adjustment, one
    // reply of several) holds back the next one until our acknowledgement comes back, and a
    // delayed acknowledgement would add its 40 ms to every such round trip. Linux turns the
    // flag off again by itself, so it is set before every wait.
    const int quickAck = 1;
    static_cast<void>(::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &quickAck, sizeof quickAck));
    if (Transport::awaitReady(fd, events, std::min(deadline, sliceEnd), stopCheck()) ==
        Transport::Readiness::Stopped)
        throw SiteAborted();
}

bool SftpClient::pump() {
    Connection& c = *m_connection;
    bool moved = false;
    while (c.outputAt < c.output.size()) {
        const qsizetype left = c.output.size() - c.outputAt;
        const int sent =
            ssh_channel_write(c.channel, c.output.constData() + c.outputAt,
                              std::uint32_t(std::min<qsizetype>(left, qsizetype{1} << 20)));
        if (sent == SSH_ERROR)
            failConnection(SiteText::translate("SftpClient", "Connection to %1 lost: %2")
                               .arg(hostName(m_account), sshError(c.session)));
        if (sent <= 0)
            break; // the server's window is full
        c.outputAt += sent;
        moved = true;
    }
    if (c.outputAt == c.output.size()) {
        c.output.clear();
        c.outputAt = 0;
    }

    for (;;) {
        const int got = ssh_channel_read_nonblocking(c.channel, c.buffer.data(),
                                                     std::uint32_t(c.buffer.size()), 0);
        if (got == 0 || got == SSH_AGAIN)
            break;
        if (got == SSH_EOF)
            failConnection(SiteText::translate("SftpClient", "%1 closed the connection.")
                               .arg(hostName(m_account)));
        if (got < 0)
            failConnection(SiteText::translate("SftpClient", "Connection to %1 lost: %2")
                               .arg(hostName(m_account), sshError(c.session)));
        c.input.append(c.buffer.data(), got);
        moved = true;
    }
    // What the server writes to its error output is not part of the exchange.
    while (ssh_channel_read_nonblocking(c.channel, c.buffer.data(), std::uint32_t(c.buffer.size()),
                                        1) > 0) {
    }

    for (;;) {
        Frame frame = nextPacket(QByteArrayView(c.input).sliced(c.inputAt));
        if (frame.status == Frame::Incomplete)
            break;
        if (frame.status == Frame::Malformed)
            failConnection(SiteText::translate("SftpClient", "%1 sent a malformed SFTP packet.")
                               .arg(hostName(m_account)));
        c.inputAt += frame.size;
        const std::uint32_t id = frame.packet.id;
        Reply reply{frame.packet.type, std::move(frame.packet.body), serverTextFilter()};
        // A reply to no request would be kept for nobody: a server that floods them could take
        // all memory while every one of them looked like progress.
        if (reply.type != FxpVersion && c.outstanding.erase(id) == 0)
            failConnection(SiteText::translate("SftpClient",
                                               "%1 answered a request that was never made; the "
                                               "connection was closed.")
                               .arg(hostName(m_account)));
        if (c.abandoned.erase(id) == 0)
            c.replies[id] = std::move(reply);
    }
    if (c.inputAt == c.input.size()) {
        c.input.clear();
        c.inputAt = 0;
    } else if (c.inputAt > qsizetype{1} << 20) {
        c.input.remove(0, c.inputAt);
        c.inputAt = 0;
    }
    return moved;
}

std::uint32_t SftpClient::send(std::uint8_t type, const QByteArray& body) {
    Connection& c = *m_connection;
    const std::uint32_t id = c.nextId;
    c.nextId = c.nextId == std::numeric_limits<std::uint32_t>::max() ? 1 : c.nextId + 1;
    Writer head;
    head.u32(std::uint32_t(body.size() + 5)).u8(type).u32(id);
    c.output.append(head.bytes());
    c.output.append(body);
    c.outstanding.insert(id);
    return id;
}

SftpClient::Reply SftpClient::awaitReply(std::uint32_t id) {
    std::int64_t deadline = replyDeadline();
    try {
        for (;;) {
            // What arrives extends the wait, except while a stopped transfer is wound up: that
            // has a hard limit, whatever the server sends meanwhile.
            if (pump() && !m_windingUp)
                deadline = replyDeadline();
            Connection& c = *m_connection;
            const auto found = c.replies.find(id);
            if (found != c.replies.end()) {
                Reply reply = std::move(found->second);
                c.replies.erase(found);
                return reply;
            }
            waitForSocket(deadline);
        }
    } catch (const SiteAborted&) {
        // A request whose reply was not awaited leaves the exchange out of step.
        close();
        throw;
    }
}

SftpClient::Reply SftpClient::request(std::uint8_t type, const QByteArray& body) {
    if (!lcConnection().isInfoEnabled())
        return awaitReply(send(type, body));
    note(QStringLiteral("> ") + requestText(type, body));
    const std::int64_t started = Transport::steadyNow();
    Reply reply = awaitReply(send(type, body));
    note(QStringLiteral("< %1 (%2 ms)")
             .arg(replyText(reply.type, reply.body, reply.shown))
             .arg(Transport::steadyNow() - started));
    return reply;
}

std::uint32_t SftpClient::ask(std::uint8_t type, const QByteArray& body) {
    if (lcConnection().isInfoEnabled())
        note(QStringLiteral("> ") + requestText(type, body));
    return send(type, body);
}

void SftpClient::noteReply(const Reply& reply) const {
    if (lcConnection().isInfoEnabled())
        note(QStringLiteral("< ") + replyText(reply.type, reply.body, reply.shown));
}

QString SftpClient::serverPath(const QString& path) const {
    if (!m_connection)
        return path;
    const QString full = resolve(path);
    // A folder keeps the slash it was named with.
    return path.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/'))
               ? full + QLatin1Char('/')
               : full;
}

QString SftpClient::resolve(const QString& name) const {
    const Connection& c = *m_connection;
    // An absolute path lies below the login directory, as "/" of an FTP account is its home.
    if (name.startsWith(QLatin1Char('/'))) {
        const QString below = normalized(name);
        if (below == QStringLiteral("/"))
            return c.home;
        return c.home == QStringLiteral("/") ? below : c.home + below;
    }
    return normalized(c.current + QLatin1Char('/') + name);
}

QByteArray SftpClient::remotePath(const QString& name) const {
    return resolve(name).toUtf8();
}

void SftpClient::changeDir(const QString& path) {
    requireConnected();
    naming(SiteText::translate("SftpClient", "Could not enter the directory %1").arg(path), [&] {
        const QString target = resolve(path);
        Connection& c = *m_connection;
        if (target == c.current || c.directories.count(target) > 0) {
            c.current = target;
            return;
        }
        Writer body;
        body.string(target.toUtf8());
        const Reply reply = request(FxpStat, body.bytes());
        if (reply.type != FxpAttrs)
            reply.fail();
        const std::optional<Attributes> attributes = readAttributes(reply.body);
        if (!attributes || !attributes->isDirectory())
            throw SiteError(QCoreApplication::translate("SftpClient", "Not a directory"), kRefused);
        m_connection->directories.insert(target);
        m_connection->current = target;
    });
}

void SftpClient::makeDir(const QString& name) {
    requireConnected();
    naming(SiteText::translate("SftpClient", "Could not create the directory %1").arg(name), [&] {
        Writer body;
        body.string(remotePath(name)).u32(0);
        request(FxpMkdir, body.bytes()).expectOk();
    });
}

void SftpClient::remove(const QString& name) {
    requireConnected();
    naming(SiteText::translate("SftpClient", "Could not delete %1").arg(name), [&] {
        Writer body;
        body.string(remotePath(name));
        request(FxpRemove, body.bytes()).expectOk();
    });
}

std::pair<std::uint8_t, QByteArray> SftpClient::renameRequest(const QString& from,
                                                              const QString& to) const {
    Writer body;
    if (!m_connection->posixRename) {
        // SFTP version 3 does not rename onto an existing name: the caller decides what to do
        // about the old file.
        body.string(remotePath(from)).string(remotePath(to));
        return {FxpRename, body.bytes()};
    }
    body.string(QByteArrayLiteral("posix-rename@openssh.com"))
        .string(remotePath(from))
        .string(remotePath(to));
    return {FxpExtended, body.bytes()};
}

void SftpClient::rename(const QString& from, const QString& to) {
    requireConnected();
    naming(SiteText::translate("SftpClient", "Could not rename %1 to %2").arg(from, to), [&] {
        const auto [type, body] = renameRequest(from, to);
        request(type, body).expectOk();
    });
}

std::int64_t SftpClient::size(const QString& name) {
    requireConnected();
    Writer body;
    body.string(remotePath(name));
    const Reply reply =
        naming(SiteText::translate("SftpClient", "Could not ask for the size of %1").arg(name),
               [&] { return request(FxpStat, body.bytes()); });
    if (reply.type != FxpAttrs)
        return -1;
    const std::optional<Attributes> attributes = readAttributes(reply.body);
    if (!attributes || !attributes->hasSize() ||
        (attributes->hasType() && !attributes->isRegular()))
        return -1;
    return std::int64_t(attributes->size);
}

bool SftpClient::renamesOntoNames() const {
    return m_connection && m_connection->posixRename;
}

std::vector<QString>
SftpClient::renameBatch(const std::vector<std::pair<QString, QString>>& moves) {
    requireConnected();
    std::vector<QString> failures(moves.size());
    std::vector<std::uint32_t> ids;
    for (const auto& [from, to] : moves) {
        const auto [type, body] = renameRequest(from, to);
        ids.push_back(ask(type, body));
    }
    naming(SiteText::translate("SftpClient", "Could not rename files"), [&] {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const Reply reply = awaitReply(ids[i]);
            noteReply(reply);
            if (reply.ok())
                continue;
            const Status status = reply.status();
            failures[i] = QCoreApplication::translate("SftpClient", "Could not rename %1 to %2: %3")
                              .arg(moves[i].first, moves[i].second,
                                   statusText(status.code, status.message, serverTextFilter()));
        }
    });
    return failures;
}

void SftpClient::setTransferType(TransferType) {}

void SftpClient::abort() {
    m_abortRequested = true;
}

void SftpClient::requestAbort() {
    m_abortFromOutside = true;
    m_wake.raise();
}

void SftpClient::clearAbortRequest() {
    m_wake.clear();
    m_abortFromOutside = false;
}
