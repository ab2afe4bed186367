#include "net/FtpTransfer.h"

#include "core/AtomicFile.h"
#include "core/SystemError.h"
#include "net/TlsChannel.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <utility>
#include <vector>

// Uploads and downloads: the passive data connection (EPSV, PASV, the request sent ahead of the
// next transfer), TLS on it, the reply that starts a transfer and the one that ends it, and the
// wind-up of a transfer that was stopped.

using FtpWire::kAbortReplyTimeoutMs;
using FtpWire::kChunk;
using FtpWire::LosesPairedCommands;
using FtpWire::replyCode;
using FtpWire::toWire;
using Transport::steadyNow;

namespace {

// The expected size in a 150 reply such as "150 Opening BINARY mode data connection for
// index.htm (812 bytes).", 0 when it names none.
std::int64_t countInReply(const std::string& reply) {
    static const QRegularExpression pattern(QStringLiteral("\\((\\d+) bytes\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(reply.c_str()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// The port of a 229 reply, "(|||port|)" with any one delimiter; 0 when it names none.
int extendedPassivePort(const std::string& reply) {
    static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
    const QRegularExpressionMatch match = epsv.match(QString::fromUtf8(reply.c_str()));
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

} // namespace

int passivePort(const QString& reply) {
    // The address in the reply is not used: the data goes to the host we are talking to. Only
    // the port, the last two numbers, counts, so an address in any form will do: "h1,h2,h3,h4"
    // as the standard has it, or "::1" from servers that listen on IPv6. The numbers are the
    // ones in parentheses when there are any, as some servers add more numbers after them.
    QString numbers = reply.mid(3);
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*,[^()]*)\\)"));
    if (const QRegularExpressionMatch match = inParentheses.match(numbers); match.hasMatch())
        numbers = match.captured(1);
    static const QRegularExpression lastTwo(
        QStringLiteral("(?:^|[^0-9])([0-9]{1,3})\\s*,\\s*([0-9]{1,3})[^0-9]*$"));
    const QRegularExpressionMatch match = lastTwo.match(numbers);
    if (!match.hasMatch())
        return 0;
    const int high = match.captured(1).toInt();
    const int low = match.captured(2).toInt();
    if (high > 255 || low > 255)
        return 0;
    return high * 256 + low;
}

std::unique_ptr<FtpClient::Channel> FtpClient::openDataConnection() {
    std::string reply;
    int port = 0;
    if (m_passiveAhead) {
        // The request went ahead, after the last upload: its reply is on its way or here.
        awaitPassiveAheadReply();
        m_passiveAhead = false;
        reply = std::exchange(m_passiveAheadReply, std::string());
        const int code = replyCode(reply);
        if (code == 229 || code == 227)
            port = code == 229 ? extendedPassivePort(reply)
                               : passivePort(QString::fromUtf8(reply.c_str()));
        else if (code / 100 == 5 && !m_epsvRefused)
            m_epsvRefused = true;
        // Any other answer: the request is asked again below, as it would have been.
    }
    if (port <= 0 && !m_epsvRefused) {
        const int code = sendCommand("EPSV", reply);
        if (code == 229) {
            port = extendedPassivePort(reply);
            if (port <= 0)
                fail(reply, code);
        } else if (code / 100 == 5) {
            m_epsvRefused = true; // this server only knows PASV; ask it directly from now on
        } else {
            fail(reply, code);
        }
    }
    if (port <= 0) {
        const int code = sendCommand("PASV", reply);
        if (code != 227)
            fail(reply, code);
        port = passivePort(QString::fromUtf8(reply.c_str()));
        if (port <= 0)
            fail(reply, code);
    }
    if (port <= 0 || port > 65535)
        fail(reply, 0);

    int error = 0;
    TcpSocket socket;
    try {
        socket = TcpSocket::beginConnect(m_control->socket.peerAddress(port), error);
    } catch (const SocketError& failure) {
        throw SiteError(QStringLiteral("Cannot open the data connection to %1: %2")
                            .arg(m_host, QString::fromStdString(failure.what())));
    }
    if (error != 0 && error != EINPROGRESS)
        throw SiteError(QStringLiteral("Cannot open the data connection to %1: %2")
                            .arg(m_host, systemErrorText(error)));
    auto channel = std::make_unique<Channel>(std::move(socket));
    channel->connecting = error == EINPROGRESS;
    return channel;
}

void FtpClient::awaitDataConnection() {
    if (!m_data->connecting)
        return;
    int error = 0;
    try {
        error = m_data->socket.awaitConnected(steadyNow() + m_connectTimeoutMs, stopCheck());
    } catch (const SiteAborted&) {
        // The server has the command and waits for the data connection: the exchange cannot go
        // on in step.
        close();
        throw;
    }
    if (error != 0)
        failConnection(
            QStringLiteral("Cannot open the data connection to %1: %2")
                .arg(m_host, error == TcpSocket::ConnectTimedOut
                                 ? QStringLiteral("no answer within %1 ms").arg(m_connectTimeoutMs)
                                 : systemErrorText(error)));
    m_data->connecting = false;
}

// Opens the data connection, sends the command and waits for the server to start the transfer.
// The command goes while the data connection is still being made: the server listens on the
// passive port from its reply on and takes the connection once it has read the command, so both
// cost one round trip together. With TLS the handshake on the data connection follows the
// server's 150: servers such as vsftpd take it only once they know the command.
void FtpClient::startTransfer(const std::string& command, bool sendsFirst) {
    m_data = openDataConnection();
    sendLine(command);
    awaitDataConnection();
    m_transferRunning = true;
    m_abortRequested = false;
    m_startPending = true;
    m_startReply.clear();
    if (m_control->secured()) {
        // The TLS handshake starts at once as well: the server takes it up once it has taken
        // the connection, right after its 150, which is read as soon as it comes.
        startDataTls();
    } else if (sendsFirst) {
        // An upload's bytes go on the data connection at once, without waiting for the server's
        // 150: the server reads them once it has taken the connection. Its reply is read as
        // soon as it comes (see sendData()), and a refusal ends the transfer there.
        return;
    }
    if (m_startPending)
        readStartReply(true);
    if (command.rfind("RETR ", 0) == 0)
        m_lastSize = m_lastSize > 0 ? m_lastSize : countInReply(m_startReply);
}

void FtpClient::awaitDataOrReply(Channel& data, short events, std::int64_t deadline, bool& ready,
                                 bool& replied) {
    switch (Transport::awaitEither(data.fd, events, m_control->fd, POLLIN, deadline, stopCheck(),
                                   ready, replied)) {
    case Transport::Readiness::Stopped:
        throw SiteAborted(QStringLiteral("Cancelled."));
    case Transport::Readiness::TimedOut:
        throw SocketTimeout("nothing moved on the socket");
    case Transport::Readiness::Ready:
        break;
    }
}

void FtpClient::readStartReply(bool dropData) {
    m_startPending = false;
    const int code = readReply(m_startReply);
    if (code == 125 || code == 150)
        return;
    // Refused: what went of the file was never read.
    if (dropData)
        m_data.reset();
    m_transferRunning = false;
    fail(m_startReply, code);
}

void FtpClient::sendData(const char* data, qint64 length) {
    if (!m_startPending) {
        sendAll(*m_data, data, length, m_stallTimeoutMs);
        return;
    }
    const std::int64_t deadline = steadyNow() + m_stallTimeoutMs;
    while (length > 0) {
        if (!m_input.empty())
            readStartReply(true);
        if (!m_startPending) {
            sendAll(*m_data, data, length, m_stallTimeoutMs);
            return;
        }
        bool writable = false;
        bool replied = false;
        awaitDataOrReply(*m_data, POLLOUT, deadline, writable, replied);
        if (replied) {
            readStartReply(true);
            continue;
        }
        if (writable) {
            const qint64 sent = m_data->socket.sendSome(data, std::min<qint64>(length, kChunk));
            data += sent;
            length -= sent;
        }
    }
}

// Closes the data connection and reads the transfer's closing reply (unless Abort did).
void FtpClient::finishTransfer(bool asksAhead) {
    m_transferRunning = false;
    m_startPending = false;
    // A TLS data connection stays open until the reply has come: the server may have sent bytes
    // that were never read (a session ticket), and closing a socket that holds unread bytes
    // resets the connection, which could cost the server the end of an upload it has not read
    // yet. endDataTls() has told the server that the data is complete.
    std::unique_ptr<Channel> data = std::move(m_data);
    if (asksAhead && !std::exchange(m_lastUpload, false) && data && !m_abortRequested &&
        !LosesPairedCommands::holds(serverKey()))
        askPassiveAhead(*data);
    if (data && !data->secured())
        data.reset();
    if (m_abortRequested)
        throw SiteAborted(QStringLiteral("Transfer aborted."));
    std::string reply;
    int code = readFinalReply(reply);
    if (m_passiveAhead && m_passiveAheadReply.empty() && (code == 229 || code == 227)) {
        // A server that answered the request sent ahead before the transfer's own reply, which
        // never is a passive-mode reply: the next reply is the transfer's.
        m_passiveAheadReply = reply;
        code = readFinalReply(reply);
    }
    if (code != 226 && code != 250)
        fail(reply, code);
}

void FtpClient::awaitPassiveAheadReply() {
    if (!m_passiveAheadReply.empty())
        return;
    try {
        readReply(m_passiveAheadReply);
    } catch (const ConnectFailure&) {
        // No answer at all: the server lost the request that came during the upload.
        LosesPairedCommands::note(serverKey());
        throw;
    }
}

void FtpClient::askPassiveAhead(Channel& data) {
    // The end of the upload goes now (it would with the socket's close), and the server's end of
    // the connection is waited for as long as a reply may take. A closing reply that comes first
    // leaves things as they always were; a preliminary one (150 to a small upload, read only now)
    // is read on the way.
    if (!data.secured())
        data.socket.shutdownWrite();
    const std::int64_t deadline = steadyNow() + m_readTimeoutMs;
    for (;;) {
        for (;;) {
            const std::size_t end = m_input.find('\n');
            if (end == std::string::npos)
                break;
            if (replyCode(m_input.substr(0, end)) / 100 != 1)
                return;
            std::string preliminary;
            readReply(preliminary);
        }
        bool closed = false;
        bool replied = m_control->secured() && m_control->holdsUnread();
        if (!replied &&
            Transport::awaitEither(
                data.fd, POLLRDHUP, m_control->fd, POLLIN, deadline,
                [this] { return stopRequested(); }, closed, replied) != Transport::Readiness::Ready)
            return;
        if (!replied)
            break;
        char buffer[4096];
        int received = 0;
        try {
            received = receiveSome(*m_control, buffer, int(sizeof buffer),
                                   std::max<std::int64_t>(deadline - steadyNow(), 0));
        } catch (const SocketError&) {
            return; // the closing reply's reading meets it again and tells
        }
        if (received <= 0)
            return;
        m_input.append(buffer, std::size_t(received));
    }
    sendLine(m_epsvRefused ? "PASV" : "EPSV");
    m_passiveAhead = true;
}

void FtpClient::awaitHandshake(Channel& channel, short events, std::int64_t timeoutMs) {
    const std::int64_t deadline = steadyNow() + timeoutMs;
    // On a data connection whose command has not been answered yet, the answer is read as soon
    // as it comes: a server that refuses the command never takes up the handshake.
    while (&channel == m_data.get() && m_startPending) {
        if (!m_input.empty() || (m_control->secured() && m_control->holdsDecrypted())) {
            readStartReply(false);
            break;
        }
        bool ready = false;
        bool replied = false;
        awaitDataOrReply(channel, events, deadline, ready, replied);
        if (replied)
            readStartReply(false);
        if (ready)
            return;
    }
    awaitSocket(channel, events, std::max<std::int64_t>(deadline - steadyNow(), 0));
}

void FtpClient::startDataTls() {
    // The session as the control connection holds it now. With TLS 1.3 only a session made from
    // a ticket that the server sends after the handshake can be resumed; the replies read over
    // TLS since the login have brought it. The data connection gets a copy: OpenSSL marks the
    // session of a connection that ends without close_notify (an aborted transfer's) as not
    // resumable, and the control connection's must stay resumable for the next transfer.
    const TlsChannel::Session session = m_control->sessionCopy();
    QString failure;
    try {
        failure = handshake(*m_data, m_control->context(), session.get(), m_readTimeoutMs);
    } catch (const SocketTimeout&) {
        failConnection(QStringLiteral("No TLS handshake on the data connection with %1 within "
                                      "%2 ms.")
                           .arg(m_host)
                           .arg(m_readTimeoutMs));
    } catch (const SiteAborted&) {
        // The server waits for the handshake: the exchange cannot go on in step.
        close();
        throw;
    } catch (const SiteError&) {
        // The server refused the command while the handshake was on its way.
        m_data.reset();
        throw;
    }
    if (failure.isEmpty()) {
        note(QStringLiteral("data connection: TLS %1, session %2")
                 .arg(m_data->version(),
                      m_data->sessionReused() ? QStringLiteral("resumed") : QStringLiteral("new")));
        if (m_data->sessionReused())
            return;
        // A server that does not resume must at least show the certificate checked at login.
        if (m_data->showsCertificateOf(*m_control))
            return;
        failConnection(QStringLiteral("The data connection to %1 showed another certificate "
                                      "than the control connection; the connection was closed.")
                           .arg(m_host));
    }
    // The server's reply tells why it did not take the data connection.
    m_data.reset();
    m_transferRunning = false;
    m_startPending = false;
    std::string reply;
    const int code = readFinalReply(reply);
    throw SiteError(
        QStringLiteral("TLS on the data connection failed (%1): %2").arg(failure, shown(reply)),
        code);
}

void FtpClient::endDataTls() {
    if (!m_data || !m_data->secured() || m_abortRequested)
        return;
    // close_notify tells the server that it has all of an upload: without it, a closed
    // connection could as well be one cut off on the way. A server that has closed already
    // tells in its reply how the transfer ended.
    while (m_data->shutdownStep() == TlsChannel::Step::WantWrite)
        awaitSocket(*m_data, POLLOUT, m_stallTimeoutMs);
    // The end of the stream for servers that wait for it after close_notify; the socket stays
    // open for what the server still sends until the transfer's reply (see finishTransfer()).
    m_data->socket.shutdownWrite();
}

void FtpClient::abortTransferFromOutside() {
    // The running transfer ends at once, as Cancel must end the command without waiting for the
    // server: its data connection goes, which ends the transfer on the server. What the server
    // owes for it is read before the next command on this connection (settleAbort()), when one
    // comes; a command that ends here closes the connection without waiting for it.
    m_owesTransferReply = m_transferRunning && !m_abortRequested;
    if (m_owesTransferReply) {
        m_abortRequested = true;
        // Closed without close_notify: a TLS server that looks for it sees a cut-off upload.
        m_data.reset();
    }
    m_owesAbort = true;
}

void FtpClient::settleAbort() {
    m_owesAbort = false;
    const bool transferReply = std::exchange(m_owesTransferReply, false);
    // As abort() winds a transfer up: the transfer's own reply first (226 for a shortened
    // upload, 426 for a download), then ABOR and its reply, so that both stay in step. All of it
    // has a hard limit; a server that does not answer in time, or keeps answering "still busy",
    // has the connection closed. A Cancel meanwhile ends it at once, and closes it too.
    m_finishingAbort = true;
    m_windUpDeadline = steadyNow() + std::min(m_readTimeoutMs, kAbortReplyTimeoutMs);
    try {
        std::string reply;
        if (transferReply)
            readFinalReply(reply);
        sendLine("ABOR");
        int code = 0;
        do {
            code = readReply(reply);
            if ((code / 100 == 1 || code / 100 == 4) && steadyNow() > m_windUpDeadline) {
                close();
                break;
            }
        } while (code / 100 == 1 || code / 100 == 4);
    } catch (const SiteError&) {
        close();
    }
    m_finishingAbort = false;
}

void FtpClient::failStalled(const QString& what) {
    failConnection(QStringLiteral("Nothing moved for %1 s while %2.")
                       .arg(m_stallTimeoutMs / 1000.0)
                       .arg(what));
}

void FtpClient::put(const QString& localPath, const QString& remoteName, ContentDigest* sent) {
    requireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    const std::int64_t size = file.size();

    naming(QStringLiteral("Could not send %1").arg(remoteName), [&] {
        startTransfer("STOR " + toWire(remoteName), true);
        m_events.started(size);
        std::vector<char> buffer(kChunk);
        moveData(
            QStringLiteral("sending %1 to %2").arg(remoteName, m_host), true,
            [&] {
                std::int64_t done = 0;
                while (!m_abortRequested) {
                    const qint64 n = file.read(buffer.data(), kChunk);
                    if (n < 0)
                        throw CommandError(QStringLiteral("Cannot read %1: %2")
                                               .arg(localPath, file.errorString()));
                    if (n == 0)
                        break;
                    if (sent)
                        sent->add(buffer.data(), n);
                    sendData(buffer.data(), n);
                    done += n;
                    m_events.progressed(done);
                }
            },
            true);
    });
}

void FtpClient::get(const QString& remoteName, const QString& localPath) {
    requireConnected();
    AtomicFile file(localPath);
    file.open();

    // What the server announced is all it may send: a hostile server must not fill the disk.
    // The size that SIZE reported is the byte count in binary mode. In ASCII mode a server may
    // turn each LF into CR LF on the way, which blog files (whose lines are longer than a few
    // characters) grow by far less than half; a file much larger than announced is refused too.
    const bool sized = m_lastSizeName == remoteName && m_lastSize >= 0;
    const bool announced = sized && m_type == TransferType::Binary;
    const std::int64_t limit = announced ? m_lastSize
                               : sized   ? m_lastSize + m_lastSize / 2 + AsciiRoomBytes
                                         : MaxDownloadSize;
    if (m_lastSizeName != remoteName)
        m_lastSize = -1;
    m_lastSizeAnnounced = m_lastSize;

    naming(QStringLiteral("Could not download %1").arg(remoteName), [&] {
        startTransfer("RETR " + toWire(remoteName));
        m_events.started(std::max<std::int64_t>(m_lastSize, 0));
        m_lastSizeName.clear();
        m_lastSize = -1;

        std::int64_t done = 0;
        std::vector<char> buffer(std::size_t{64} * 1024);
        moveData(QStringLiteral("receiving %1 from %2").arg(remoteName, m_host), true, [&] {
            while (!m_abortRequested) {
                const int n =
                    receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
                if (n <= 0)
                    break;
                if (done + n > limit)
                    throw SiteError(announced
                                        ? QStringLiteral("the server sent more than the %1 bytes "
                                                         "it announced")
                                              .arg(limit)
                                        : QStringLiteral("the server sent more than %1 bytes for "
                                                         "a file it announced with %2")
                                              .arg(limit)
                                              .arg(m_lastSizeAnnounced));
                file.write(buffer.data(), n);
                done += n;
                m_events.progressed(done);
            }
        });
        // A download that ends short of the announced size is cut off, whatever the server
        // says of it: the local file stays as it was.
        if (announced && done < limit)
            throw SiteError(QStringLiteral("the server sent %1 of the %2 bytes it announced")
                                .arg(done)
                                .arg(limit),
                            451);
    });
    file.commit();
}

void FtpClient::abort() {
    if (!connected())
        return;
    try {
        std::string reply;
        if (m_transferRunning && !m_abortRequested) {
            m_abortRequested = true;
            // Closed without close_notify: a TLS server that looks for it sees a cut-off upload.
            m_data.reset();
            // Closing the data connection ends the transfer on the server, which answers for
            // it first (226 for a shortened upload, 426 for a download); only then does ABOR
            // get a reply of its own, so reading it here keeps both in step.
            readFinalReply(reply);
        }
        sendLine("ABOR");
        // The wind-up has a hard limit of its own: a server that keeps answering the abort with
        // "still busy" gets the connection closed instead.
        const std::int64_t deadline =
            m_finishingAbort ? m_windUpDeadline : steadyNow() + m_readTimeoutMs;
        int code = 0;
        do {
            code = readReply(reply);
            if ((code / 100 == 1 || code / 100 == 4) && steadyNow() > deadline) {
                close();
                return;
            }
        } while (code / 100 == 1 || code / 100 == 4);
    } catch (const SiteError&) {
        // The connection is closed by now when the server failed to answer.
    }
}
