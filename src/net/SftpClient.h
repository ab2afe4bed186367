#pragma once

#include "net/ClientDiagnostics.h"
#include "net/RemoteSite.h"
#include "net/ServerText.h"
#include "net/TcpSocket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SftpFileTransfer;

// The client side of SFTP (SSH File Transfer Protocol, version 3) on libssh: one SSH session with
// its SFTP channel, blocking calls on the caller's thread (which requestAbort() may interrupt
// from another thread).
//
// libssh carries the SSH connection, non-blocking; the SFTP messages are made and read here (their
// bytes by SftpMessages), so that a transfer keeps many reads or writes on their way at once
// (libssh's own SFTP calls wait for each reply) and every wait for the server runs in short
// slices that look at the stop request and the time-out. Each file of a transfer is an
// SftpFileTransfer; connecting, logging in, listing and transfers each have a unit of their own.
//
// The server's host key is checked against the user's ~/.ssh/known_hosts as OpenSSH does: an
// unknown key ends connect() with UnverifiedPeer (unless it is the one SiteAccount says the user
// has just accepted, which is then added to the file), a changed key with UnsafeConnection. The
// login uses the password, or, when the password is empty, the SSH agent, the account's key file
// (or else the IdentityFile entries of ~/.ssh/config for the host) and the user's default keys; a
// protected key file without its passphrase (or with a wrong one) ends connect() with
// KeyPassphraseNeeded. A server that closes the connection before its greeting (sshd's
// "Exceeded MaxStartups") ends it with ConnectFailure code 421, as a busy FTP server does; one
// that greets with a reply code (FTP's "220") ends it at once.
//
// Paths: an FTP server shows the account's home as "/", so the commands address the blog as
// "/subdir/". This client reads such an absolute path below the login directory (the path the
// server reports for "."), so the same setting finds the same folder over either protocol.
//
// Every operation that talks to the server throws SiteError: code 0 when the connection failed
// (it is closed then, so connected() tells whether the next call can work), 550 when the server
// refused the operation.
class SftpClient : public RemoteSite, private ClientDiagnostics {
public:
    SftpClient();
    ~SftpClient() override;
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    static constexpr int DefaultPort = 22;

    void setAccount(const SiteAccount& account) override;
    void setWorkEvents(WorkEvents events) override;
    // The longest wait for the server in one step (connect, a reply, a packet of a transfer).
    void setTimeout(int milliseconds);

    void connect() override;
    bool connected() override;
    void disconnect() override;

    void changeDir(const QString& path) override;
    QString loginFolder() override { return homeDir(); }
    QString serverPath(const QString& path) const override;
    void makeDir(const QString& name) override;
    void remove(const QString& name) override;
    // "posix-rename@openssh.com" when the server offers it, which replaces an existing file;
    // otherwise a plain RENAME, which SFTP version 3 servers refuse onto an existing name.
    void rename(const QString& from, const QString& to) override;

    void list(QStringList& names) override;
    QStringList listFiles() override;
    QList<RemoteFile> listFileDetails() override;
    bool listingComplete() override { return m_listingComplete; }
    std::int64_t size(const QString& name) override;

    // As FtpClient::get(): a temporary file replaces localPath only when the whole file has
    // arrived, and no more bytes are taken than the size the server reported.
    void get(const QString& remoteName, const QString& localPath) override;
    void put(const QString& localPath, const QString& remoteName,
             ContentDigest* sent = nullptr) override;
    // SFTP has no ASCII mode: every file moves as it is.
    void setTransferType(TransferType type) override;
    TransferType transferType() const override { return TransferType::Binary; }
    // None: the digest extensions of SFTP (check-file-name, check-file-handle) are not in the
    // version 3 extension list of OpenSSH, paramiko or ProFTPD (ProFTPD names them only to
    // clients of version 5 and later), and a request that the server did not offer is not made.
    bool offersDigests() const override { return false; }
    std::optional<FileDigest> digest(const QString& /*name*/) override { return std::nullopt; }

    // A file of putBatch(): the local file and the name it is written under on the server;
    // sent, when given, digests its bytes as they are read (see put()). renameTo, when not
    // empty, is the name the file takes once it is on the server whole (as rename() gives it).
    struct BatchFile {
        QString localPath;
        QString remoteName;
        ContentDigest* sent = nullptr;
        QString renameTo = QString();
    };
    // Sends several files on the one channel at once, without a round trip between them: the
    // OPENs of all go out together; each file's WRITEs go as soon as its handle is there, its
    // CLOSE right behind the last of them, and its RENAME (when it has a name to take) as soon
    // as every WRITE and the CLOSE have been answered with success, never before. Returns a
    // text per file, in the order given: empty when the file arrived whole (and took its new
    // name), else why it did not (the server refused it or its rename, or the local file could
    // not be read), in which case what arrived of it may still be on the server under
    // remoteName. A lost connection or a stop request (SiteAborted) fails the whole call, and
    // closes the connection: which of the files arrived or took their names is then not known.
    std::vector<QString> putBatch(const std::vector<BatchFile>& files);
    // Renames several files at once (each from -> to, as rename() does), all requests on their
    // way before the first answer. Returns a text per rename as putBatch() does; a lost
    // connection or a stop request fails the whole call, with the renames done so far unknown.
    std::vector<QString> renameBatch(const std::vector<std::pair<QString, QString>>& moves);
    // Whether rename() replaces an existing file (the server offers posix-rename@openssh.com).
    bool renamesOntoNames() const;

    void abort() override;
    void requestAbort() override;
    void clearAbortRequest() override;

    // The directory that "/" stands for: the login directory as the server reported it.
    QString homeDir() const;
    // The current directory as a full path of the server.
    QString currentDir() const;

private:
    // One file's transfer: it sends its requests and takes its replies on this client's channel.
    friend class SftpFileTransfer;
    struct Connection;
    struct Reply;

    // Connecting, step by step; every step ends by deadline (steady clock, milliseconds).
    void openSession(std::int64_t deadline);
    // The session's options: host, port, user, the files of ~/.ssh, and the key files to log in
    // with when there is no password.
    void setSessionOptions();
    // After a wait of the SSH handshake, a look at the server's first bytes before libssh reads
    // them: fails the connection at once when they are not SSH's. Returns whether they are
    // still to come.
    bool stillLookingAtGreeting(int fd);
    void checkHostKey();
    void logIn(std::int64_t deadline);
    // The login's two ways, each returning libssh's result: the password (and the server's
    // keyboard-interactive questions when it takes the password only so), or the SSH agent and
    // the key files.
    int logInWithPassword(std::int64_t deadline, SiteText& unanswered);
    int logInWithKeys(std::int64_t deadline);
    // How the server answered a login step, with the time since started, in the connection log.
    void noteLoginResult(int result, std::int64_t started) const;
    // Keyboard-interactive login: every round's questions, all of them hidden ones, are
    // answered with the password. Returns the libssh result; a visible question or too many
    // rounds give SSH_AUTH_DENIED with the reason in unanswered.
    int answerQuestions(const QByteArray& password, std::int64_t deadline, SiteText& unanswered);
    void startSftp(std::int64_t deadline);
    // Reads the answer to the request for the server's limits, when it is still due, and takes
    // the sizes of reads and writes from it.
    void takeLimits();
    // Repeats a non-blocking libssh call while it asks to be called again, waiting for the
    // socket in between; returns its last result.
    template <typename Call> int repeat(Call call, int again, std::int64_t deadline);

    void requireConnected();
    void close();
    LogPeer logPeer() const override {
        return {"sftp", m_account.host, m_account.port > 0 ? m_account.port : DefaultPort};
    }
    void dropConnection() override { close(); }
    // The server closed the connection before any byte of its greeting: ConnectFailure with the
    // code 421, a busy server's.
    [[noreturn]] void failBusy();
    // A reply that breaks the protocol: the exchange cannot go on.
    [[noreturn]] void failMalformed();
    // How server text may be shown now: escaped, without the password once the login began.
    ServerTextFilter serverTextFilter() const;
    // libssh's last error on the session, as the log and messages may show it.
    QString sshError(struct ssh_session_struct* session) const;
    // Whether requestAbort() asked to stop and no stopped transfer is being wound up.
    bool stopRequested() const;
    // stopRequested() for the transport's waits, which requestAbort() wakes at once.
    Transport::StopCheck stopCheck() const;
    // Waits until the socket may have moved (at most one slice of the transport's waits).
    // Throws SiteAborted on stopRequested(), and fails the connection when deadline has passed.
    void waitForSocket(std::int64_t deadline);
    // Moves what the channel takes of the queued output, reads what has arrived and files the
    // complete replies by request id. Returns whether anything moved.
    bool pump();
    std::uint32_t send(std::uint8_t type, const QByteArray& body);
    // send() with the request's line in the connection log.
    std::uint32_t ask(std::uint8_t type, const QByteArray& body);
    // The reply's line in the connection log (without the time it took).
    void noteReply(const Reply& reply) const;
    Reply awaitReply(std::uint32_t id);
    Reply request(std::uint8_t type, const QByteArray& body);
    std::int64_t replyDeadline() const;
    QByteArray remotePath(const QString& name) const;
    QString resolve(const QString& name) const;
    // The entries of the current directory: all names, or (filesOnly) the plain files.
    QList<RemoteFile> readDirectory(bool filesOnly);
    QByteArray openFile(const QByteArray& path, std::uint32_t flags);
    // The request that renames from to to: posix-rename@openssh.com when the server offers it,
    // else RENAME (see rename()). Its type and body.
    std::pair<std::uint8_t, QByteArray> renameRequest(const QString& from, const QString& to) const;
    // Sends the CLOSE of a handle whose answer nothing depends on (a directory listed to its
    // end, a file read whole), and goes on without waiting for it.
    void closeWithoutWaiting(const QByteArray& handle);
    // Runs loop, which moves the data of a transfer, and tells the work events that it ended.
    // When loop throws (a stop request, a refusal, a local file that cannot go on) while the
    // connection is still there, stop() winds the transfer up first.
    template <typename Stop, typename Loop> void moveData(Stop stop, Loop loop);
    // Throws SiteAborted when abort() or requestAbort() asked to stop.
    void throwIfStopped() const;
    // The rounds of a transfer until ended() says it is over: each sends what may go
    // (sendMore), moves the channel's bytes and files the replies (pump), lets receive take
    // those of the transfer (it sets moved when any came), reports done as progress, and waits
    // for the socket when nothing moved. Every round looks at the stop requests first.
    template <typename Send, typename Receive, typename Ended>
    void runRounds(const std::int64_t& done, Send sendMore, Receive receive, Ended ended);
    // After a transfer stopped early: the replies still due are dropped, the file handle is
    // closed within half a second, or else the connection. After Cancel the handle's CLOSE goes
    // without a wait.
    void windUp(SftpFileTransfer& transfer);

    std::unique_ptr<Connection> m_connection;
    // The login has begun on this connection: the server may repeat the password from now on.
    bool m_loginStarted = false;
    SiteAccount m_account;
    WorkEvents m_events;
    int m_timeoutMs = 15000;
    // Set by requestAbort() from another thread; every wait of this thread looks at it.
    std::atomic<bool> m_abortFromOutside = false;
    // Raised with it: wakes the wait that runs.
    Transport::StopSignal m_wake;
    bool m_listingComplete = true;
    // Set by abort() from a work event's handler while a transfer runs.
    bool m_abortRequested = false;
    // While a stopped transfer is wound up, the waits ignore the stop request and are short.
    bool m_windingUp = false;
    // When that wind-up ends, whatever the server still owes.
    std::int64_t m_windUpDeadline = 0;
};
