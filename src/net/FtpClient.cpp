#include "net/FtpClient.h"

#include "net/FtpTransfer.h"
#include "net/FtpWire.h"
#include "net/TlsChannel.h"

#include <algorithm>
#include <poll.h>

// The client as a whole: the check that the connection can take a command, its close, and the
// TLS handshake of any of its connections.

using FtpWire::replyCode;
using Transport::steadyNow;

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
    close();
}

bool FtpClient::connected() {
    // A transfer that Cancel stopped has replies due: whether the connection is in step shows
    // once they are read (at once when the stop request is still up: it closes the connection).
    if (m_owesAbort)
        settleAbort();
    if (!m_control)
        return false;
    // Between commands the server has nothing to say. Anything it sent meanwhile is its notice
    // that it ends the session (421 after an idle time-out), or the connection is out of step;
    // either way the next command could not work on it.
    if (m_transfer && m_transfer->running())
        return true;
    if (m_passiveAhead && m_passiveAheadReply.empty()) {
        // The reply to the passive-mode request sent ahead is due, and the next command needs
        // it: it is read now and kept for the next transfer, so that nothing else is waiting
        // when the connection is looked at. A server that ends the session instead says so with
        // 421.
        try {
            awaitPassiveAheadReply();
        } catch (const SiteError&) {
            close();
            return false;
        }
        if (replyCode(m_passiveAheadReply) == 421) {
            close();
            return false;
        }
    }
    if (!m_input.empty()) {
        close();
        return false;
    }
    if (m_control->secured()) {
        // Decrypted bytes may wait inside TLS while the socket shows nothing to read.
        if (!m_control->holdsUnread() && !m_control->socket.hasInput())
            return true;
        if (m_control->onlyTlsWaiting())
            return true;
        close();
        return false;
    }
    if (m_control->socket.hasInput()) {
        close();
        return false;
    }
    return true;
}

void FtpClient::close() {
    // No close_notify: a connection closed here ends abruptly, so that a transfer cut off by an
    // error never looks complete to the server.
    if (m_transfer)
        m_transfer->drop();
    resetControl();
    m_hasMlsd = false;
    m_digestOffers.clear();
    m_hashAlgorithm.reset();
    m_epsvRefused = false;
}

QString FtpClient::handshake(Channel& channel, ssl_ctx_st* context, ssl_session_st* session,
                             std::int64_t timeoutMs, Transfer* transfer) {
    QString unset = channel.beginHandshake(context, session, m_host);
    if (!unset.isEmpty())
        return unset;
    // The socket is non-blocking: a TLS call may need it in either direction, and only the waits
    // of awaitSocket() block, until requestAbort() wakes them.

    const std::int64_t deadline = steadyNow() + timeoutMs;
    for (;;) {
        QString failure;
        const TlsChannel::Step step = channel.handshakeStep(failure);
        if (step == TlsChannel::Step::Done)
            return QString();
        const std::int64_t remaining = std::max<std::int64_t>(deadline - steadyNow(), 0);
        if (step != TlsChannel::Step::WantRead && step != TlsChannel::Step::WantWrite)
            return failure;
        const short events = step == TlsChannel::Step::WantRead ? POLLIN : POLLOUT;
        if (transfer)
            transfer->awaitHandshake(events, remaining);
        else
            awaitSocket(channel, events, remaining);
    }
}
