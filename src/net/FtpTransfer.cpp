#include "net/FtpTransfer.h"

#include "core/AtomicFile.h"
#include "core/SystemError.h"
#include "net/TlsChannel.h"

#include <QCoreApplication>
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

// Bytes read from a data connection at a time.
constexpr std::size_t kReceiveBytes = std::size_t{64} * 1024;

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
        throw SiteError(
            QCoreApplication::translate("FtpClient", "Cannot open the data connection to %1: %2")
                .arg(m_host, QString::fromStdString(failure.what())));
    }
    if (error != 0 && error != EINPROGRESS)
        throw SiteError(
            QCoreApplication::translate("FtpClient", "Cannot open the data connection to %1: %2")
                .arg(m_host, systemErrorText(error)));
    auto channel = std::make_unique<Channel>(std::move(socket));
    channel->connecting = error == EINPROGRESS;
    return channel;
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

FtpClient::Transfer::Transfer(FtpClient& client, std::string command)
    : m_client(client), m_command(std::move(command)) {
    m_client.m_transfer = this;
}

FtpClient::Transfer::~Transfer() {
    m_client.m_transfer = nullptr;
}

bool FtpClient::Transfer::abandon() {
    if (!m_running || m_abortRequested)
        return false;
    m_abortRequested = true;
    // Closed without close_notify: a TLS server that looks for it sees a cut-off upload.
    m_data.reset();
    return true;
}

void FtpClient::Transfer::drop() {
    m_data.reset();
    m_running = false;
    m_startPending = false;
}

void FtpClient::Transfer::upload(QFile& source, ContentDigest* digest, const SiteText& activity) {
    m_source = &source;
    m_digest = digest;
    start(true);
    m_client.m_events.started(source.size());
    m_buffer.resize(std::size_t(kChunk));
    run(activity, true, &Transfer::sendFile, true);
}

void FtpClient::Transfer::download(AtomicFile& target, std::int64_t limit, bool exact,
                                   std::int64_t announced, const SiteText& activity) {
    m_target = &target;
    m_limit = limit;
    m_exact = exact;
    m_announced = announced;
    start(false);
    // The size that SIZE gave, else the one the 150 names, is what the work events expect.
    const std::int64_t expected =
        m_client.m_lastSize > 0 ? m_client.m_lastSize : countInReply(m_startReply);
    m_client.m_events.started(std::max<std::int64_t>(expected, 0));
    m_client.m_lastSizeName.clear();
    m_client.m_lastSize = -1;
    m_buffer.resize(kReceiveBytes);
    run(activity, true, &Transfer::receiveFile, false);
    // A download that ends short of the announced size is cut off, whatever the server says of
    // it: the local file stays as it was.
    if (m_exact && m_done < m_limit)
        throw SiteError(QCoreApplication::translate(
                            "FtpClient", "the server sent %1 of the %2 bytes it announced")
                            .arg(m_done)
                            .arg(m_limit),
                        451);
}

QByteArray FtpClient::Transfer::listing(const SiteText& activity) {
    start(false);
    m_buffer.resize(kReceiveBytes);
    run(activity, false, &Transfer::receiveListing, false);
    return m_listing;
}

void FtpClient::Transfer::awaitDataConnection() {
    if (!m_data->connecting)
        return;
    int error = 0;
    try {
        error = m_data->socket.awaitConnected(steadyNow() + m_client.m_connectTimeoutMs,
                                              m_client.stopCheck());
    } catch (const SiteAborted&) {
        // The server has the command and waits for the data connection: the exchange cannot go
        // on in step.
        m_client.close();
        throw;
    }
    if (error != 0)
        m_client.failConnection(
            SiteText::translate("FtpClient", "Cannot open the data connection to %1: %2")
                .arg(m_client.m_host,
                     error == TcpSocket::ConnectTimedOut
                         ? QCoreApplication::translate("FtpClient", "no answer within %1 ms")
                               .arg(m_client.m_connectTimeoutMs)
                         : systemErrorText(error)));
    m_data->connecting = false;
}

// Opens the data connection, sends the command and waits for the server to start the transfer.
// The command goes while the data connection is still being made: the server listens on the
// passive port from its reply on and takes the connection once it has read the command, so both
// cost one round trip together. With TLS the handshake on the data connection follows the
// server's 150: servers such as vsftpd take it only once they know the command.
void FtpClient::Transfer::start(bool sendsFirst) {
    m_data = m_client.openDataConnection();
    m_client.sendLine(m_command);
    awaitDataConnection();
    m_running = true;
    m_abortRequested = false;
    m_startPending = true;
    m_startReply.clear();
    if (m_client.m_control->secured()) {
        // The TLS handshake starts at once as well: the server takes it up once it has taken
        // the connection, right after its 150, which is read as soon as it comes.
        startTls();
    } else if (sendsFirst) {
        // An upload's bytes go on the data connection at once, without waiting for the server's
        // 150: the server reads them once it has taken the connection. Its reply is read as
        // soon as it comes (see send()), and a refusal ends the transfer there.
        return;
    }
    if (m_startPending)
        readStartReply(true);
}

void FtpClient::Transfer::awaitDataOrReply(short events, std::int64_t deadline, bool& ready,
                                           bool& replied) {
    switch (Transport::awaitEither(m_data->fd, events, m_client.m_control->fd, POLLIN, deadline,
                                   m_client.stopCheck(), ready, replied)) {
    case Transport::Readiness::Stopped:
        throw SiteAborted();
    case Transport::Readiness::TimedOut:
        throw SocketTimeout(SiteText::translate("FtpClient", "nothing moved on the socket"));
    case Transport::Readiness::Ready:
        break;
    }
}

void FtpClient::Transfer::readStartReply(bool dropData) {
    m_startPending = false;
    const int code = m_client.readReply(m_startReply);
    if (code == 125 || code == 150)
        return;
    // Refused: what went of the file was never read.
    if (dropData)
        m_data.reset();
    m_running = false;
    m_client.fail(m_startReply, code);
}

void FtpClient::Transfer::send(const char* data, qint64 length) {
    const std::int64_t stallMs = m_client.m_stallTimeoutMs;
    if (!m_startPending) {
        m_client.sendAll(*m_data, data, length, stallMs);
        return;
    }
    const std::int64_t deadline = steadyNow() + stallMs;
    while (length > 0) {
        if (!m_client.m_input.empty())
            readStartReply(true);
        if (!m_startPending) {
            m_client.sendAll(*m_data, data, length, stallMs);
            return;
        }
        bool writable = false;
        bool replied = false;
        awaitDataOrReply(POLLOUT, deadline, writable, replied);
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

int FtpClient::Transfer::receive() {
    return m_client.receiveSome(*m_data, m_buffer.data(), int(m_buffer.size()),
                                m_client.m_stallTimeoutMs);
}

void FtpClient::Transfer::sendFile() {
    while (!m_abortRequested) {
        const qint64 n = m_source->read(m_buffer.data(), kChunk);
        if (n < 0)
            throw CommandError(QCoreApplication::translate("FtpClient", "Cannot read %1: %2")
                                   .arg(m_source->fileName(), m_source->errorString()));
        if (n == 0)
            break;
        if (m_digest)
            m_digest->add(m_buffer.data(), n);
        send(m_buffer.data(), n);
        m_done += n;
        m_client.m_events.progressed(m_done);
    }
}

void FtpClient::Transfer::receiveFile() {
    while (!m_abortRequested) {
        const int n = receive();
        if (n <= 0)
            break;
        if (m_done + n > m_limit)
            throw SiteError(
                m_exact
                    ? QCoreApplication::translate(
                          "FtpClient", "the server sent more than the %1 bytes it announced")
                          .arg(m_limit)
                    : QCoreApplication::translate(
                          "FtpClient", "the server sent more than %1 bytes for a file it announced "
                                       "with %2")
                          .arg(m_limit)
                          .arg(m_announced));
        m_target->write(m_buffer.data(), n);
        m_done += n;
        m_client.m_events.progressed(m_done);
    }
}

void FtpClient::Transfer::receiveListing() {
    for (;;) {
        const int n = receive();
        if (n <= 0)
            break;
        // A blog directory lists a few hundred names; a listing without end would take all
        // memory.
        if (m_listing.size() + n > MaxListingBytes)
            m_client.failConnection(
                SiteText::translate("FtpClient",
                                    "The directory listing from %1 is longer than %2 MiB; the "
                                    "connection was closed.")
                    .arg(m_client.m_host)
                    .arg(MaxListingBytes / (qsizetype{1024} * 1024)));
        m_listing.append(m_buffer.data(), n);
        m_done += n;
    }
}

void FtpClient::Transfer::run(const SiteText& activity, bool reportsWork, Loop loop,
                              bool asksAhead) {
    const auto finished = [&] {
        if (reportsWork)
            m_client.m_events.finished();
    };
    try {
        (this->*loop)();
        endTls();
    } catch (const SocketTimeout&) {
        finished();
        m_client.failStalled(activity);
    } catch (const SiteAborted&) {
        m_client.abortTransferFromOutside();
    } catch (const SocketError&) {
        // The server closed the data connection; its closing reply says why.
    } catch (const CommandError&) {
        // This side cannot go on (the local file, a limit the server broke): the transfer is
        // stopped and the control connection kept in step for the next command.
        finished();
        m_client.abort();
        m_running = false;
        m_abortRequested = false;
        throw;
    }
    finished();
    finish(asksAhead);
}

// Closes the data connection and reads the transfer's closing reply (unless Abort did).
void FtpClient::Transfer::finish(bool asksAhead) {
    m_running = false;
    m_startPending = false;
    // A TLS data connection stays open until the reply has come: the server may have sent bytes
    // that were never read (a session ticket), and closing a socket that holds unread bytes
    // resets the connection, which could cost the server the end of an upload it has not read
    // yet. endTls() has told the server that the data is complete.
    std::unique_ptr<Channel> data = std::move(m_data);
    if (asksAhead && !std::exchange(m_client.m_lastUpload, false) && data && !m_abortRequested &&
        !LosesPairedCommands::holds(m_client.serverKey()))
        m_client.askPassiveAhead(*data);
    if (data && !data->secured())
        data.reset();
    if (m_abortRequested)
        throw SiteAborted(QCoreApplication::translate("FtpClient", "Transfer aborted."));
    m_client.readClosingReply();
}

void FtpClient::Transfer::awaitHandshake(short events, std::int64_t timeoutMs) {
    const std::int64_t deadline = steadyNow() + timeoutMs;
    // While the command has not been answered yet, the answer is read as soon as it comes: a
    // server that refuses the command never takes up the handshake.
    while (m_startPending) {
        const Channel& control = *m_client.m_control;
        if (!m_client.m_input.empty() || (control.secured() && control.holdsDecrypted())) {
            readStartReply(false);
            break;
        }
        bool ready = false;
        bool replied = false;
        awaitDataOrReply(events, deadline, ready, replied);
        if (replied)
            readStartReply(false);
        if (ready)
            return;
    }
    m_client.awaitSocket(*m_data, events, std::max<std::int64_t>(deadline - steadyNow(), 0));
}

void FtpClient::Transfer::startTls() {
    FtpClient& client = m_client;
    // The session as the control connection holds it now. With TLS 1.3 only a session made from
    // a ticket that the server sends after the handshake can be resumed; the replies read over
    // TLS since the login have brought it. The data connection gets a copy: OpenSSL marks the
    // session of a connection that ends without close_notify (an aborted transfer's) as not
    // resumable, and the control connection's must stay resumable for the next transfer.
    const TlsChannel::Session session = client.m_control->sessionCopy();
    QString failure;
    try {
        failure = client.handshake(*m_data, client.m_control->context(), session.get(),
                                   client.m_readTimeoutMs, this);
    } catch (const SocketTimeout&) {
        client.failConnection(SiteText::translate("FtpClient",
                                                  "No TLS handshake on the data connection with %1 "
                                                  "within %2 ms.")
                                  .arg(client.m_host)
                                  .arg(client.m_readTimeoutMs));
    } catch (const SiteAborted&) {
        // The server waits for the handshake: the exchange cannot go on in step.
        client.close();
        throw;
    } catch (const SiteError&) {
        // The server refused the command while the handshake was on its way.
        m_data.reset();
        throw;
    }
    if (failure.isEmpty()) {
        client.note(QStringLiteral("data connection: TLS %1, session %2")
                        .arg(m_data->version(), m_data->sessionReused() ? QStringLiteral("resumed")
                                                                        : QStringLiteral("new")));
        // A server that does not resume must at least show the certificate checked at login.
        if (m_data->sessionReused() || m_data->showsCertificateOf(*client.m_control))
            return;
        client.failConnection(SiteText::translate("FtpClient",
                                                  "The data connection to %1 showed another "
                                                  "certificate than the control connection; the "
                                                  "connection was closed.")
                                  .arg(client.m_host));
    }
    // The server's reply tells why it did not take the data connection.
    m_data.reset();
    m_running = false;
    m_startPending = false;
    std::string reply;
    const int code = client.readFinalReply(reply);
    throw SiteError(
        QCoreApplication::translate("FtpClient", "TLS on the data connection failed (%1): %2")
            .arg(failure, client.shown(reply)),
        code);
}

void FtpClient::Transfer::endTls() {
    if (!m_data || !m_data->secured() || m_abortRequested)
        return;
    // close_notify tells the server that it has all of an upload: without it, a closed
    // connection could as well be one cut off on the way. A server that has closed already
    // tells in its reply how the transfer ended.
    while (m_data->shutdownStep() == TlsChannel::Step::WantWrite)
        m_client.awaitSocket(*m_data, POLLOUT, m_client.m_stallTimeoutMs);
    // The end of the stream for servers that wait for it after close_notify; the socket stays
    // open for what the server still sends until the transfer's reply (see finish()).
    m_data->socket.shutdownWrite();
}

void FtpClient::readClosingReply() {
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

void FtpClient::abortTransferFromOutside() {
    // The running transfer ends at once, as Cancel must end the command without waiting for the
    // server: its data connection goes, which ends the transfer on the server. What the server
    // owes for it is read before the next command on this connection (settleAbort()), when one
    // comes; a command that ends here closes the connection without waiting for it.
    m_owesTransferReply = m_transfer && m_transfer->abandon();
    m_owesAbort = true;
}

void FtpClient::failStalled(const SiteText& what) {
    failConnection(SiteText::translate("FtpClient", "Nothing moved for %1 s while %2.")
                       .arg(m_stallTimeoutMs / 1000.0)
                       .arg(what));
}

void FtpClient::put(const QString& localPath, const QString& remoteName, ContentDigest* sent) {
    requireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QCoreApplication::translate("FtpClient", "Cannot read %1: %2")
                               .arg(localPath, file.errorString()));
    naming(SiteText::translate("FtpClient", "Could not send %1").arg(remoteName), [&] {
        Transfer transfer(*this, "STOR " + toWire(remoteName));
        transfer.upload(
            file, sent,
            SiteText::translate("FtpClient", "sending %1 to %2").arg(remoteName, m_host));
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
    const bool exact = sized && m_type == TransferType::Binary;
    const std::int64_t limit = exact   ? m_lastSize
                               : sized ? m_lastSize + m_lastSize / 2 + AsciiRoomBytes
                                       : MaxDownloadSize;
    if (m_lastSizeName != remoteName)
        m_lastSize = -1;
    const std::int64_t announced = m_lastSize;

    naming(SiteText::translate("FtpClient", "Could not download %1").arg(remoteName), [&] {
        Transfer transfer(*this, "RETR " + toWire(remoteName));
        transfer.download(
            file, limit, exact, announced,
            SiteText::translate("FtpClient", "receiving %1 from %2").arg(remoteName, m_host));
    });
    file.commit();
}

void FtpClient::abort() {
    if (!connected())
        return;
    try {
        // Closing the data connection ends the transfer on the server, which answers for it
        // first (226 for a shortened upload, 426 for a download); only then does ABOR get a
        // reply of its own, so reading it here keeps both in step.
        if (m_transfer && m_transfer->abandon()) {
            std::string reply;
            readFinalReply(reply);
        }
        exchangeAbor();
    } catch (const SiteError&) {
        // The connection is closed by now when the server failed to answer.
    }
}
