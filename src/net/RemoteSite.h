#pragma once

#include "core/CommandError.h"
#include "core/Configuration.h"
#include "net/ContentDigest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

// An error of the exchange with the server. Its message names the step and holds the server's
// reply (code and text) or what went wrong with the connection; it never holds the password.
class FtpError : public CommandError {
public:
    explicit FtpError(const QString& message, int code = 0) : CommandError(message), m_code(code) {}
    // The reply code that caused it, 0 when the connection itself failed.
    int code() const { return m_code; }

private:
    int m_code;
};

// A transfer or wait that abort() or requestAbort() stopped.
class FtpAborted : public FtpError {
public:
    using FtpError::FtpError;
};

// The server's identity could not be checked: a TLS certificate that the system's certificate
// store does not vouch for (self-signed, expired, another host's), or an SSH host key that is not
// in the user's known hosts yet. The connection is closed; the user may choose to trust the
// fingerprint and connect again with it in SiteAccount.
class UnverifiedPeer : public FtpError {
public:
    enum class Kind { Certificate, HostKey };
    // details: what the user needs to decide, one item per line (why the check failed, subject,
    // issuer and validity of a certificate, or the key's type; the fingerprint).
    UnverifiedPeer(Kind kind, const QString& details, const QString& fingerprint)
        : FtpError(details), m_kind(kind), m_fingerprint(fingerprint) {}
    Kind kind() const { return m_kind; }
    // A certificate's SHA-256 as colon-separated hex, or a host key's "SHA256:..." form.
    QString fingerprint() const { return m_fingerprint; }

private:
    Kind m_kind;
    QString m_fingerprint;
};

// A connection refused because it would not be safe: the server does not offer TLS where the
// account asks for it, or it shows another certificate or host key than the one trusted for this
// site before. The connection is closed; the message is the warning for the user.
class UnsafeConnection : public FtpError {
public:
    using FtpError::FtpError;
};

// The connection or the login failed for a reason that the user can act on: the host name is
// unknown, nothing answers on the port, the server keeps silent, or it refused the login.
// reason() says it in plain words for the user (never with the password); the message keeps the
// technical detail.
class ConnectFailure : public FtpError {
public:
    ConnectFailure(const QString& reason, const QString& message, int code = 0)
        : FtpError(message, code), m_reason(reason) {}
    QString reason() const { return m_reason; }

    // The server sent nothing, or no complete reply, within the time-out.
    static ConnectFailure silence(const QString& host, std::int64_t timeoutMs) {
        // Whole seconds where they are whole; a test's short time-out keeps its fraction.
        const QString seconds = QString::number(double(timeoutMs) / 1000.0, 'g', 3);
        const QString unit =
            timeoutMs == 1000 ? QStringLiteral("second") : QStringLiteral("seconds");
        return ConnectFailure(
            QStringLiteral("The server did not answer within %1 %2.").arg(seconds, unit),
            QStringLiteral("No complete reply from %1 within %2 %3.").arg(host, seconds, unit));
    }

private:
    QString m_reason;
};

// Everything a connection needs to know of the account.
struct SiteAccount {
    SiteProtocol protocol = SiteProtocol::Ftp;
    QString host;
    // 0: the protocol's default port.
    int port = 0;
    QString user;
    QString password;
    // FTPS: the fingerprint of a certificate that the user trusts for this site although the
    // system does not vouch for it (colon-separated SHA-256 hex, as UnverifiedPeer gives it).
    QString trustedCertificate;
    // SFTP: the fingerprint of an unknown host key that the user has just accepted; when the
    // server shows that key, it is added to the known hosts and the connection goes on.
    QString acceptedHostKey;
    // SFTP: the key file named in the settings, and the passphrase of a protected key (empty
    // until the user has given it).
    QString keyFile;
    QString keyPassphrase;
};

// SFTP: the key file to log in with is protected by a passphrase that the account does not hold
// (or holds wrong): the caller asks for it and connects again.
class KeyPassphraseNeeded : public FtpError {
public:
    KeyPassphraseNeeded(const QString& keyFile, bool wrong)
        : FtpError(
              wrong ? QStringLiteral("The passphrase of the key file %1 is wrong.").arg(keyFile)
                    : QStringLiteral("The key file %1 is protected by a passphrase.").arg(keyFile)),
          m_keyFile(keyFile), m_wrong(wrong) {}
    QString keyFile() const { return m_keyFile; }
    bool wrong() const { return m_wrong; }

private:
    QString m_keyFile;
    bool m_wrong;
};

// A file as its directory's listing shows it.
struct RemoteFile {
    QString name;
    // -1 when the listing gives none.
    std::int64_t size = -1;
    // The modify time as the listing writes it ("20261216121200", "Dec 16 12:12", seconds since
    // 1970 over SFTP); empty when it gives none. Only compared with what a later listing of the
    // same server writes, never read as a date.
    QString modified;

    bool operator==(const RemoteFile&) const = default;
};

// The user's web space as the publishing commands talk to it: one connection, its current
// directory, and the files in it. Every operation that talks to the server throws FtpError when
// the server refuses it or the connection fails.
class RemoteSite {
public:
    enum class TransferType { Ascii, Binary };

    // Work events of get() and put(): begin with the expected byte count (0 when unknown),
    // progress with the bytes moved so far, end.
    struct WorkEvents {
        std::function<void(std::int64_t expected)> begin;
        std::function<void(std::int64_t done)> progress;
        std::function<void()> end;

        // Each calls its handler when one is set.
        void started(std::int64_t expected) const {
            if (begin)
                begin(expected);
        }
        void progressed(std::int64_t done) const {
            if (progress)
                progress(done);
        }
        void finished() const {
            if (end)
                end();
        }
    };

    virtual ~RemoteSite() = default;

    // The account, taken at the next connect().
    virtual void setAccount(const SiteAccount& account) = 0;
    virtual void setWorkEvents(WorkEvents events) = 0;

    // Connects and logs in; on any failure the connection is closed and FtpError thrown
    // (UnverifiedPeer or UnsafeConnection when the connection cannot be trusted).
    virtual void connect() = 0;
    // Whether a command can be sent; a connection the server has closed is noticed here.
    virtual bool connected() = 0;
    // Ends the session politely; nothing happens when not connected.
    virtual void disconnect() = 0;

    virtual void changeDir(const QString& path) = 0;
    // The folder the server put the login in, as the server names it (FTP asks with PWD);
    // empty when the server does not say.
    virtual QString loginFolder() = 0;
    // path, as changeDir() takes it, as the server's full path: FTP sends it as it is, SFTP takes
    // it below the login folder.
    virtual QString serverPath(const QString& path) const = 0;
    virtual void makeDir(const QString& name) = 0;
    virtual void remove(const QString& name) = 0;
    // Renames from to to within the current directory.
    virtual void rename(const QString& from, const QString& to) = 0;

    // The names of the current directory, files and directories, in the server's order.
    virtual void list(QStringList& names) = 0;
    // The names of the plain files of the current directory, from its detailed listing.
    virtual QStringList listFiles() = 0;
    // The same files with their sizes and modify times.
    virtual QList<RemoteFile> listFileDetails() = 0;
    // Whether the last listFiles() could read every entry of the listing. When it could not, a
    // name missing from it may still exist on the server.
    virtual bool listingComplete() = 0;
    // The size of a file, -1 when the server reports none.
    virtual std::int64_t size(const QString& name) = 0;

    // Downloads into localPath, which is replaced only when the whole file has arrived.
    virtual void get(const QString& remoteName, const QString& localPath) = 0;
    // Uploads the local file's bytes under remoteName. sent, when given, digests the bytes as
    // they are read for the transfer: what it tells went to the server, whatever happens to the
    // local file meanwhile.
    virtual void put(const QString& localPath, const QString& remoteName,
                     ContentDigest* sent = nullptr) = 0;
    virtual void setTransferType(TransferType type) = 0;
    // The type the next transfer uses, as the server is told it. A text (ASCII) transfer lets
    // the server store its own line ends.
    virtual TransferType transferType() const = 0;

    // A digest that the server computed of one of its files: lower-case hex in algorithm.
    struct FileDigest {
        ContentDigest::Algorithm algorithm = ContentDigest::Algorithm::Sha256;
        QByteArray hex;
    };
    // Whether the server offered at login to compute digests of its files in an algorithm known
    // here. Asking costs a round trip per file.
    virtual bool offersDigests() const = 0;
    // The server's digest of its file name (a path of the server, or a name in the current
    // directory), in the strongest algorithm it offers (SHA-256, then SHA-1, then MD5); none when
    // it gives none (no such file, a refusal, a reply of no known form). Throws FtpError when
    // the connection fails.
    virtual std::optional<FileDigest> digest(const QString& name) = 0;

    // Stops a running transfer from its own thread (a work event's handler); the transfer
    // throws FtpAborted.
    virtual void abort() = 0;
    // Asks, from any thread, that the running operation stop as soon as it can: a transfer is
    // aborted (FtpAborted), a wait for the server given up with the connection closed. The
    // operations that follow stop the same way until clearAbortRequest().
    virtual void requestAbort() = 0;
    virtual void clearAbortRequest() = 0;

    // Steps of connect() that the connection's owner hears of, on the connecting thread (a
    // client may leave them out; the FTP client calls each). greeted: the server has greeted
    // the connection (with TLS: TLS is up) and nothing of the login has gone yet. beforeLogin:
    // just before the login goes; it may wait, and throws to end the connect. loggedIn: the
    // server has taken the login, before the rest of connect() (FEAT, TYPE).
    struct LoginEvents {
        std::function<void()> greeted;
        std::function<void()> beforeLogin;
        std::function<void()> loggedIn;
    };
    virtual void setLoginEvents(LoginEvents events) { m_loginEvents = std::move(events); }

protected:
    const LoginEvents& loginEvents() const { return m_loginEvents; }

private:
    LoginEvents m_loginEvents;
};
