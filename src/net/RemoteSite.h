#pragma once

#include "core/Configuration.h"
#include "net/ContentDigest.h"
#include "net/SiteError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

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
// directory, and the files in it. Every operation that talks to the server throws SiteError when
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

    // Connects and logs in; on any failure the connection is closed and SiteError thrown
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
    // Tells that no other transfer follows the next upload on this connection (the page, the
    // last file of a queue): a client that prepares the next transfer during an upload leaves
    // that out for it. Holds for the next upload only.
    virtual void lastUploadFollows() {}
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
    // it gives none (no such file, a refusal, a reply of no known form). Throws SiteError when
    // the connection fails.
    virtual std::optional<FileDigest> digest(const QString& name) = 0;

    // Stops a running transfer from its own thread (a work event's handler); the transfer
    // throws SiteAborted.
    virtual void abort() = 0;
    // Asks, from any thread, that the running operation stop as soon as it can: a transfer is
    // aborted (SiteAborted), a wait for the server given up with the connection closed. The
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
