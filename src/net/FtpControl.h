#pragma once

#include "net/ClientDiagnostics.h"
#include "net/TcpSocket.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class TlsChannel;

// The control connection of the FTP client, which its login, listings, transfers and file
// commands all use: commands out and replies in (multi-line replies, the longest reply, the read
// time-out and the shorter one of a wind-up), the server's text as the log and messages may show
// it, the stop request with the wake-up of the running wait, the waits and moves of bytes of any
// of the client's connections, and the replies that a stopped transfer or a passive-mode request
// sent ahead left due, which are read before the next command goes.
//
// The client derives from it: it says whether the connection can take a command (connected())
// and closes the whole connection (dropConnection()), data connection included.
class FtpControl : public ClientDiagnostics {
protected:
    FtpControl() = default;
    ~FtpControl() = default;
    FtpControl(const FtpControl&) = delete;
    FtpControl& operator=(const FtpControl&) = delete;

    // A connection to the server: its socket and, once TLS is up on it, the TLS session.
    using Channel = TlsChannel;

    // Whether a command can be sent (the client's check, which may close the connection).
    virtual bool connected() = 0;
    // Throws "Not connected." unless connected().
    void requireConnected();

    // "ftp", "ftps" or "ftps-implicit" with the host and port, for the connection log.
    LogPeer logPeer() const override;
    // The server as its memory of how it takes commands knows it: "host:port".
    std::string serverKey() const;

    void sendLine(const std::string& line);
    // The lines in one write: the server reads them one after the other.
    void sendLines(std::initializer_list<std::string> lines);
    int readReply(std::string& text);
    // One line of the control connection without its line end, read before deadline (in
    // milliseconds of the steady clock); replySoFar counts against MaxReplySize.
    std::string readLine(std::int64_t deadline, std::size_t replySoFar);
    int sendCommand(const std::string& line, std::string& reply);
    // sendCommand(), and fail() with the reply unless its code is one of expected.
    void sendExpecting(const std::string& line, std::initializer_list<int> expected);
    int readFinalReply(std::string& reply);
    [[noreturn]] void fail(const std::string& reply, int code);
    // A reply or other server text as the log and messages may show it: escaped, and without
    // the password once it has been sent (ServerTextFilter).
    QString shown(const std::string& reply) const;

    // Waits until the channel's socket can be read or written (POLLIN, POLLOUT); throws
    // SiteAborted on a stop request, SocketTimeout when nothing moved for timeoutMs.
    void awaitSocket(Channel& channel, short events, std::int64_t timeoutMs);
    // Whether requestAbort() asked to stop.
    bool stopRequested() const;
    // stopRequested() for the transport's waits, which requestAbort() wakes at once.
    Transport::StopCheck stopCheck() const;
    // Throws SiteAborted when stopRequested().
    void checkAbortRequest() const;
    void sendAll(Channel& channel, const char* data, qint64 length, std::int64_t timeoutMs);
    // Some bytes of the connection (decrypted with TLS), 0 at its end.
    int receiveSome(Channel& channel, char* buffer, int length, std::int64_t timeoutMs);

    // Reads the replies that a transfer stopped from outside left due, and sends its ABOR; a
    // connection that falls out of step there is closed.
    void settleAbort();
    // "ABOR" and its replies, until one is neither 1xx nor 4xx; a server that keeps answering so
    // past the wind-up's time has the connection closed.
    void exchangeAbor();
    // Reads the reply to the request sent ahead into m_passiveAheadReply, unless it is there
    // already; a server that never answers it is noted to get one command at a time.
    void awaitPassiveAheadReply();
    // Forgets the control connection and everything due on it (the client's close()).
    void resetControl();

    // The longest reply taken from the server; a longer one closes the connection.
    static constexpr int MaxReplySize = 64 * 1024;

    QString m_host;
    QString m_password;
    int m_port = 21; // FtpClient::DefaultPort
    // FTPS: every connection encrypted, after "AUTH TLS" or (implicit TLS) from the first byte.
    bool m_tls = false;
    bool m_implicitTls = false;
    int m_readTimeoutMs = 15000;

    std::unique_ptr<Channel> m_control;
    // Bytes of the control connection received but not yet read as a reply.
    std::string m_input;
    // PASS has gone out on this connection: from now on the server may repeat the password.
    bool m_passwordSent = false;
    // When the last command went out, for the time its reply took in the connection log.
    std::int64_t m_lastSentAt = 0;

    // Set by requestAbort() from another thread; the waits of this thread look at it.
    std::atomic<bool> m_abortFromOutside = false;
    // Raised with it: wakes the wait that runs.
    Transport::StopSignal m_wake;
    // Set while the replies of a transfer stopped from outside are read: they get the wind-up's
    // time alone.
    bool m_finishingAbort = false;
    // A transfer stopped from outside has left its reply (m_owesTransferReply) and the ABOR
    // exchange due.
    bool m_owesAbort = false;
    bool m_owesTransferReply = false;
    // When that wind-up ends, whatever the server still owes.
    std::int64_t m_windUpDeadline = 0;
    // A passive-mode request (EPSV, or PASV where the server refused EPSV) has gone ahead of the
    // next transfer; its reply has not been read yet, unless it is in m_passiveAheadReply (a
    // server that answered it before the transfer's closing reply). Read by the next transfer;
    // any other command reads and drops it first.
    bool m_passiveAhead = false;
    std::string m_passiveAheadReply;
};
