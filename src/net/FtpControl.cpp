#include "net/FtpControl.h"

#include "net/ConnectionLog.h"
#include "net/FtpWire.h"
#include "net/ServerText.h"
#include "net/TlsChannel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <poll.h>
#include <strings.h>

// The control connection (FtpControl.h): commands and replies, their time-outs, the stop request,
// the replies left due, and the waits and moves of bytes that every connection of the client
// shares.

using Transport::steadyNow;

namespace FtpWire {

// The reply code of a reply's first line ("220 Ready", "220-Welcome"), 0 when it has none.
int replyCode(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return std::stoi(line.substr(0, 3));
}

// A name, path or login value as it goes on the control connection. A line break or a NUL in it
// would end the command early and let the rest pass as a command of its own (a name "a\r\nDELE
// b" from a listing or a file name), so such a value is refused before anything is sent. The
// message names no value: it may be the password.
std::string toWire(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw SiteError(QCoreApplication::translate(
                "FtpClient", "A name or login value for the FTP server holds a line "
                             "break; it was not sent."));
    return text.toUtf8().toStdString();
}

} // namespace FtpWire

using FtpWire::kAbortReplyTimeoutMs;
using FtpWire::kChunk;
using FtpWire::LosesPairedCommands;
using FtpWire::replyCode;
using FtpWire::toWire;
void FtpControl::requireConnected() {
    if (!connected())
        throw SiteError(QCoreApplication::translate("FtpClient", "Not connected."));
}

std::string FtpControl::serverKey() const {
    return toWire(m_host) + ':' + std::to_string(m_port);
}

ClientDiagnostics::LogPeer FtpControl::logPeer() const {
    return {m_implicitTls ? "ftps-implicit" : m_tls ? "ftps" : "ftp", m_host, m_port};
}

void FtpControl::fail(const std::string& reply, int code) {
    throw SiteError(shown(reply), code);
}

QString FtpControl::shown(const std::string& reply) const {
    ServerTextFilter filter;
    filter.setPassword(m_password);
    if (m_passwordSent)
        filter.passwordSent();
    return filter.text(reply);
}

void FtpControl::sendLine(const std::string& line) {
    sendLines({line});
}

void FtpControl::sendLines(std::initializer_list<std::string> lines) {
    // Nothing goes before the replies that a transfer stopped by Cancel still has due.
    if (m_owesAbort) {
        settleAbort();
        requireConnected();
    }
    if (m_passiveAhead) {
        // A passive-mode request went ahead for a transfer that does not follow: its reply is
        // read first, so that every reply stays with its command.
        awaitPassiveAheadReply();
        m_passiveAhead = false;
        m_passiveAheadReply.clear();
    }
    std::string wire;
    for (const std::string& line : lines) {
        // The password is never put into a log line: its command goes there as a word and a
        // mask.
        if (line.size() >= 5 && ::strncasecmp(line.c_str(), "PASS ", 5) == 0) {
            note(QStringLiteral("> PASS ****"));
            m_passwordSent = true;
        } else
            note(QStringLiteral("> ") + QString::fromUtf8(line.c_str()));
        wire += line;
        wire += "\r\n";
    }
    m_lastSentAt = steadyNow();
    try {
        sendAll(*m_control, wire.data(), qint64(wire.size()), m_readTimeoutMs);
    } catch (const SocketError& error) {
        failConnection(SiteText::translate("FtpClient", "Connection to %1 lost: %2")
                           .arg(m_host, QString::fromStdString(error.what())));
    }
}

std::string FtpControl::readLine(std::int64_t deadline, std::size_t replySoFar) {
    char buffer[4096];
    for (;;) {
        const std::size_t end = m_input.find('\n');
        if (end != std::string::npos) {
            std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (replySoFar + m_input.size() >= std::size_t(MaxReplySize))
            failConnection(
                SiteText::translate("FtpClient", "The reply from %1 is longer than %2 KiB.")
                    .arg(m_host)
                    .arg(MaxReplySize / 1024));
        int received = 0;
        try {
            received = receiveSome(*m_control, buffer, int(sizeof buffer),
                                   std::max<std::int64_t>(deadline - steadyNow(), 0));
        } catch (const SocketTimeout&) {
            dropConnection();
            throw ConnectFailure::silence(m_host, m_readTimeoutMs);
        } catch (const SiteAborted&) {
            // A reply half read leaves the exchange out of step: the connection cannot go on.
            dropConnection();
            throw;
        } catch (const SocketError& error) {
            failConnection(SiteText::translate("FtpClient", "Connection to %1 lost: %2")
                               .arg(m_host, QString::fromStdString(error.what())));
        }
        if (received <= 0) {
            if (m_input.empty() && replySoFar == 0)
                failConnection(
                    SiteText::translate("FtpClient", "Connection closed by %1.").arg(m_host));
            failConnection(SiteText::translate("FtpClient",
                                               "Connection to %1 closed in the middle of a reply.")
                               .arg(m_host));
        }
        m_input.append(buffer, std::size_t(received));
    }
}

int FtpControl::readReply(std::string& text) {
    text.clear();
    // The whole reply, all its lines, must come within the read time-out. While a transfer that
    // the user stopped is wound up, the replies get what is left of the wind-up's time: a closed
    // connection ends it too.
    const std::int64_t deadline = m_finishingAbort
                                      ? std::min(steadyNow() + m_readTimeoutMs, m_windUpDeadline)
                                      : steadyNow() + m_readTimeoutMs;
    text = readLine(deadline, 0);
    const int code = replyCode(text);
    if (code == 0)
        // A line without a reply code: the exchange is out of step and cannot go on.
        failConnection(SiteText::translate("FtpClient", "Unexpected reply from %1: %2")
                           .arg(m_host, shown(text)));
    if (text.size() > 3 && text[3] == '-') {
        // A multi-line reply ends with a line that starts with the same code and a blank.
        const std::string last = text.substr(0, 3) + ' ';
        for (;;) {
            const std::string line = readLine(deadline, text.size());
            text += '\n';
            text += line;
            if (line.rfind(last, 0) == 0 || line == text.substr(0, 3))
                break;
        }
    }
    if (lcConnection().isInfoEnabled()) {
        // A server that repeats what it was given must not carry the password into the log.
        const QStringList lines = shown(text).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            note(QStringLiteral("< ") + lines.at(i));
        note(QStringLiteral("< %1 (%2 ms)").arg(lines.last()).arg(steadyNow() - m_lastSentAt));
    }
    return code;
}

int FtpControl::sendCommand(const std::string& line, std::string& reply) {
    requireConnected();
    sendLine(line);
    return readReply(reply);
}

void FtpControl::sendExpecting(const std::string& line, std::initializer_list<int> expected) {
    std::string reply;
    const int code = sendCommand(line, reply);
    if (std::find(expected.begin(), expected.end(), code) == expected.end())
        fail(reply, code);
}

int FtpControl::readFinalReply(std::string& reply) {
    // Preliminary replies may precede the final one, but all of them together get the time of
    // one reply: a server that says "still busy" without end must not hold the command.
    const std::int64_t timeout =
        m_finishingAbort ? std::min(m_readTimeoutMs, kAbortReplyTimeoutMs) : m_readTimeoutMs;
    const std::int64_t deadline =
        m_finishingAbort ? m_windUpDeadline : steadyNow() + m_readTimeoutMs;
    int code = 0;
    for (;;) {
        code = readReply(reply);
        if (code / 100 != 1)
            return code;
        if (steadyNow() > deadline) {
            dropConnection();
            throw ConnectFailure::silence(m_host, timeout);
        }
    }
}

bool FtpControl::stopRequested() const {
    return m_abortFromOutside;
}

Transport::StopCheck FtpControl::stopCheck() const {
    return Transport::StopCheck([this] { return stopRequested(); }, m_wake.fd());
}

void FtpControl::awaitSocket(Channel& channel, short events, std::int64_t timeoutMs) {
    switch (Transport::awaitReady(channel.fd, events, steadyNow() + timeoutMs, stopCheck())) {
    case Transport::Readiness::Ready:
        return;
    case Transport::Readiness::Stopped:
        throw SiteAborted();
    case Transport::Readiness::TimedOut:
        throw SocketTimeout(SiteText::translate("FtpClient", "nothing moved on the socket"));
    }
}

void FtpControl::checkAbortRequest() const {
    if (stopRequested())
        throw SiteAborted();
}

void FtpControl::sendAll(Channel& channel, const char* data, qint64 length,
                         std::int64_t timeoutMs) {
    if (channel.secured()) {
        // A TLS write on a non-blocking socket asks for the socket it needs; the same bytes go
        // again after the wait, as OpenSSL requires. The stop request is looked at before every
        // block, also while the socket keeps taking data without a wait.
        while (length > 0) {
            checkAbortRequest();
            std::size_t sent = 0;
            QString failure;
            switch (
                channel.write(data, std::size_t(std::min<qint64>(length, kChunk)), sent, failure)) {
            case TlsChannel::Step::Done:
                data += sent;
                length -= qint64(sent);
                continue;
            case TlsChannel::Step::WantWrite:
                awaitSocket(channel, POLLOUT, timeoutMs);
                break;
            case TlsChannel::Step::WantRead:
                awaitSocket(channel, POLLIN, timeoutMs);
                break;
            case TlsChannel::Step::Closed:
            case TlsChannel::Step::Failed:
                throw SocketError(failure.toStdString());
            }
        }
        return;
    }
    while (length > 0) {
        awaitSocket(channel, POLLOUT, timeoutMs);
        const qint64 sent = channel.socket.sendSome(data, std::min<qint64>(length, kChunk));
        data += sent;
        length -= sent;
    }
}

int FtpControl::receiveSome(Channel& channel, char* buffer, int length, std::int64_t timeoutMs) {
    if (!channel.secured()) {
        for (;;) {
            awaitSocket(channel, POLLIN, timeoutMs);
            const qint64 received = channel.socket.receiveSome(buffer, length);
            if (received >= 0)
                return int(received);
        }
    }
    // TLS is asked first: it may hold decrypted bytes while the socket has nothing to read, and
    // a readable socket may hold only part of a record. The socket is waited for only when TLS
    // needs more from it.
    checkAbortRequest();
    const std::int64_t deadline = steadyNow() + timeoutMs;
    for (;;) {
        std::size_t received = 0;
        QString failure;
        const TlsChannel::Step step = channel.read(buffer, std::size_t(length), received, failure);
        if (step == TlsChannel::Step::Done)
            return int(received);
        const std::int64_t remaining = std::max<std::int64_t>(deadline - steadyNow(), 0);
        if (step == TlsChannel::Step::Closed)
            return 0;
        if (step == TlsChannel::Step::WantRead)
            awaitSocket(channel, POLLIN, remaining);
        else if (step == TlsChannel::Step::WantWrite)
            awaitSocket(channel, POLLOUT, remaining);
        else
            throw SocketError(failure.toStdString());
    }
}

void FtpControl::settleAbort() {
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
        exchangeAbor();
    } catch (const SiteError&) {
        dropConnection();
    }
    m_finishingAbort = false;
}

void FtpControl::exchangeAbor() {
    sendLine("ABOR");
    // The wind-up has a hard limit of its own: a server that keeps answering the abort with
    // "still busy" gets the connection closed instead.
    const std::int64_t deadline =
        m_finishingAbort ? m_windUpDeadline : steadyNow() + m_readTimeoutMs;
    std::string reply;
    int code = 0;
    do {
        code = readReply(reply);
        if ((code / 100 == 1 || code / 100 == 4) && steadyNow() > deadline) {
            dropConnection();
            return;
        }
    } while (code / 100 == 1 || code / 100 == 4);
}

void FtpControl::awaitPassiveAheadReply() {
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

void FtpControl::resetControl() {
    m_control.reset();
    m_input.clear();
    m_passiveAhead = false;
    m_passiveAheadReply.clear();
    m_passwordSent = false;
    m_owesAbort = false;
    m_owesTransferReply = false;
}
