#pragma once

#include "net/FtpClient.h"
#include "net/FtpWire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AtomicFile;
class QFile;

// One transfer on a data connection of the FTP client: a file sent (STOR), a file received
// (RETR) or a directory listing. It holds the state of that one transfer, from the passive-mode
// request to the closing reply: the command, the data connection, whether the reply to the
// command is still due (an upload's bytes go ahead of it), the reply that started it, the size
// announced, the bytes moved and the digest of what was sent; and it runs the transfer's steps
// on the client's control connection. It lives for one call of put(), get() or a listing, and
// while it lives the client knows it as the running transfer: close() drops its data connection,
// abort() and a Cancel stop it.
class FtpClient::Transfer {
public:
    Transfer(FtpClient& client, std::string command);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The kinds of transfer, each from its command to its closing reply. upload(): the bytes of
    // source from its current position, added to digest when one is given. download(): into
    // target; more than limit bytes fail it, and so does less when exact (the size SIZE gave in
    // binary mode); announced is that size for the message (-1: none). listing(): the listing
    // as sent.
    void upload(QFile& source, ContentDigest* digest, const SiteText& activity);
    void download(AtomicFile& target, std::int64_t limit, bool exact, std::int64_t announced,
                  const SiteText& activity);
    QByteArray listing(const SiteText& activity);

    // Whether the transfer runs: its command has been taken and its closing reply not read.
    bool running() const { return m_running; }
    // Stops the running transfer: its data connection goes at once, which ends the transfer on
    // the server. False when it does not run or was stopped before.
    bool abandon();
    // The control connection was closed: the data connection goes with it.
    void drop();
    // A wait of the data connection's TLS handshake: while the reply to the command has not come,
    // the control connection is watched as well, and the reply read as soon as it comes.
    void awaitHandshake(short events, std::int64_t timeoutMs);

private:
    // A loop that moves the transfer's bytes: sendFile(), receiveFile() or receiveListing().
    using Loop = void (Transfer::*)();

    // Asks for a passive port, starts the data connection to it and sends the command; then
    // waits for the server to start the transfer, except for an upload without TLS (sendsFirst),
    // whose bytes may go before the server's 150 (see send()).
    void start(bool sendsFirst);
    void awaitDataConnection();
    // The handshake of the data connection, resuming the control connection's session.
    void startTls();
    // Ends an upload's or download's TLS with a close_notify and half-closes the socket.
    void endTls();
    // Waits until the data connection is ready for events or a reply waits on the control
    // connection, until deadline; throws at the deadline and on a stop request.
    void awaitDataOrReply(short events, std::int64_t deadline, bool& ready, bool& replied);
    // Reads the reply that starts the transfer; throws its refusal. dropData: the data connection
    // goes with a refusal (not while its handshake runs).
    void readStartReply(bool dropData);
    // Sends bytes of the upload, reading the server's start reply when it comes.
    void send(const char* data, qint64 length);
    // Some bytes of the data connection into the buffer, 0 at its end.
    int receive();
    void sendFile();
    void receiveFile();
    void receiveListing();
    // Runs loop and winds the transfer up the same way for every kind: nothing moving for the
    // stall time-out fails the connection (activity says what was going on), a stop request
    // aborts the transfer, a connection the server broke leaves the reason to its closing reply,
    // and a CommandError of loop's own (the local file, a limit) aborts the transfer, keeps the
    // control connection in step and is thrown on. reportsWork: whether the work events hear of
    // the end. asksAhead: see finish().
    void run(const SiteText& activity, bool reportsWork, Loop loop, bool asksAhead);
    // Closes the data connection and reads the transfer's closing reply (unless Abort did).
    // asksAhead: an upload, whose data connection the server may close before that reply, which
    // then asks for the next data connection (FtpClient::askPassiveAhead()).
    void finish(bool asksAhead);

    FtpClient& m_client;
    const std::string m_command;
    std::unique_ptr<Channel> m_data;
    bool m_running = false;
    // The reply to the command has not been read yet: an upload's bytes go meanwhile.
    bool m_startPending = false;
    bool m_abortRequested = false;
    // The reply that started the transfer.
    std::string m_startReply;
    // Where the bytes come from or go.
    QFile* m_source = nullptr;
    ContentDigest* m_digest = nullptr;
    AtomicFile* m_target = nullptr;
    QByteArray m_listing;
    std::int64_t m_limit = 0;
    bool m_exact = false;
    std::int64_t m_announced = -1;
    std::int64_t m_done = 0;
    std::vector<char> m_buffer;
};
