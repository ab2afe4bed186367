#pragma once

#include "net/FtpClient.h"
#include "net/SftpClient.h"
#include "publish/PublishRecord.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

class WindowStatus;
struct AppState;

namespace Publish {

class UploadConnectionFactory;
class UploadQueue;

// The client of the account's protocol: the FTP client for FTP and FTPS, the SFTP client for
// SFTP, chosen by setAccount(). Work events and stop requests reach both.
class ProtocolSite : public RemoteSite {
public:
    ProtocolSite(FtpClient& ftp, SftpClient& sftp) : m_ftp(ftp), m_sftp(sftp) {}

    void setAccount(const SiteAccount& account) override;
    void setWorkEvents(WorkEvents events) override;
    void connect() override { current().connect(); }
    bool connected() override { return current().connected(); }
    void disconnect() override { current().disconnect(); }
    void changeDir(const QString& path) override { current().changeDir(path); }
    QString loginFolder() override { return current().loginFolder(); }
    QString serverPath(const QString& path) const override { return current().serverPath(path); }
    void makeDir(const QString& name) override { current().makeDir(name); }
    void remove(const QString& name) override { current().remove(name); }
    void rename(const QString& from, const QString& to) override { current().rename(from, to); }
    void list(QStringList& names) override { current().list(names); }
    QStringList listFiles() override { return current().listFiles(); }
    QList<RemoteFile> listFileDetails() override { return current().listFileDetails(); }
    bool listingComplete() override { return current().listingComplete(); }
    std::int64_t size(const QString& name) override { return current().size(name); }
    void get(const QString& remoteName, const QString& localPath) override {
        current().get(remoteName, localPath);
    }
    void put(const QString& localPath, const QString& remoteName,
             ContentDigest* sent = nullptr) override {
        current().put(localPath, remoteName, sent);
    }
    void setTransferType(TransferType type) override { current().setTransferType(type); }
    void lastUploadFollows() override { current().lastUploadFollows(); }
    TransferType transferType() const override { return current().transferType(); }
    bool offersDigests() const override { return current().offersDigests(); }
    std::optional<FileDigest> digest(const QString& name) override {
        return current().digest(name);
    }
    void abort() override { current().abort(); }
    void setLoginEvents(LoginEvents events) override {
        m_ftp.setLoginEvents(events);
        m_sftp.setLoginEvents(std::move(events));
    }
    void requestAbort() override;
    void clearAbortRequest() override;

    // The SFTP client when the account is an SFTP one, for what only SFTP offers.
    SftpClient* sftp() { return m_useSftp ? &m_sftp : nullptr; }

private:
    RemoteSite& current() { return m_useSftp ? static_cast<RemoteSite&>(m_sftp) : m_ftp; }
    const RemoteSite& current() const {
        return m_useSftp ? static_cast<const RemoteSite&>(m_sftp) : m_ftp;
    }

    FtpClient& m_ftp;
    SftpClient& m_sftp;
    bool m_useSftp = false;
};

// The connection to the user's web space that every publishing command goes through. It owns the
// network clients, so that a connection that one step opens is the one the next step uses. Its
// calls block the thread that makes them: the window runs each command on a worker thread of its
// own, from which requestCancel() stops it.
class Session {
public:
    Session();
    // A session over a connection of another kind than the account's protocols: site takes the
    // place of the FTP and SFTP clients in everything the commands do (a scripted connection).
    explicit Session(std::unique_ptr<RemoteSite> site);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The network clients themselves, for their settings (time-outs).
    FtpClient& ftpClient() { return m_ftp; }
    SftpClient& sftpClient() { return m_sftp; }

    // The site as the commands use it; the transfers' work events drive the window's transfer
    // bar.
    RemoteSite& siteFor(WindowStatus& window);
    RemoteSite& site();
    // site()'s SFTP client when the account is an SFTP one; nullptr otherwise.
    SftpClient* sftp() { return m_site == &m_protocolSite ? m_protocolSite.sftp() : nullptr; }

    // From any thread: the running network call and every following one stop at once
    // (SiteAborted), until the command takes notice with clearCancel().
    void requestCancel();
    void clearCancel();
    // Whether the user asked to stop the running command (and it has not taken notice yet).
    bool cancelRequested() const { return m_cancel.raised(); }

    // Waits; a cancel ends the wait early.
    void pause(int milliseconds);

    // Why the running command sent nothing, when the user declined to trust the server: the
    // status that its disconnect shows instead of "disconnected". Taking it clears it.
    void setRefusalStatus(const QString& status) { m_refusalStatus = status; }
    QString takeRefusalStatus() { return std::exchange(m_refusalStatus, QString()); }

    // Whether the server renames files, as far as the running command has found out (see
    // Uploader); every command starts from Unknown (ConnectionScope).
    enum class Renames { Unknown, Work, Refused };
    Renames renames() const { return m_renames; }
    void setRenames(Renames renames) { m_renames = renames; }

    // What the account last published, for the running command: read from the blog folder on
    // first use, dropped when the next command starts (ConnectionScope).
    PublishRecord& publishRecord(const AppState& state);
    void dropPublishRecord() { m_record.reset(); }
    // For an extra connection of lead's command: it keeps its record in lead's.
    void shareRecordOf(Session& lead, const AppState& state);

    // The running command's files that go over several connections at once (see UploadQueue),
    // made on first use with as many extra connections as the account allows; ended, every
    // extra connection closed, by endUploads() and when the command ends (ConnectionScope).
    UploadQueue& uploads(const AppState& state);
    // What makes the upload queue's extra connections, from the next queue on: the account's own
    // (FTP, FTPS, SFTP, see AccountConnections) unless set.
    void setUploadConnections(std::shared_ptr<UploadConnectionFactory> connections);
    // Has the extra connections of the upload queue (made now) connect beside this connection
    // from the moment the server has greeted it (a server that takes only so many connections
    // from one address takes this one first), and log in once the server has taken this one's
    // login (a wrong password is tried once).
    void connectUploadsEarly(const AppState& state);
    // The server greeted this connection.
    void noteGreeted();
    // The server has taken this connection's login.
    void noteLoggedIn();
    // Tells the upload queue, when there is one, that this connection has logged in.
    void noteConnected(const AppState& state);
    // Whether the account sends files over more than one connection.
    static bool usesExtraConnections(const AppState& state);
    void endUploads();
    // Whether uploads send every file, unchanged ones too (false: only what changed).
    bool sendsEverything() const { return m_sendEverything; }
    void setSendEverything(bool everything) { m_sendEverything = everything; }

private:
    FtpClient m_ftp;
    SftpClient m_sftp;
    ProtocolSite m_protocolSite{m_ftp, m_sftp};
    // The connection of another kind that replaces the protocol clients, when there is one.
    std::unique_ptr<RemoteSite> m_ownSite;
    // The site that every call goes to: m_protocolSite or m_ownSite.
    RemoteSite* m_site = &m_protocolSite;
    // Raised by requestCancel(): pause() wakes on it at once.
    Transport::StopSignal m_cancel;
    QString m_refusalStatus;
    Renames m_renames = Renames::Unknown;
    std::unique_ptr<PublishRecord> m_record;
    // The record of the session whose command this one's connection helps, when it helps one.
    PublishRecord* m_sharedRecord = nullptr;
    bool m_sendEverything = false;
    // Guards m_uploads against a cancel from another thread.
    std::mutex m_uploadsMutex;
    // Declared before the queue, which uses it as long as it lives.
    std::shared_ptr<UploadConnectionFactory> m_uploadConnections;
    std::unique_ptr<UploadQueue> m_uploads;
    bool m_uploadsEarly = false;
};

// Closes the session's connection when the command that holds it ends, on every path, so that
// an error never leaves a connection open behind the message that reports it.
class ConnectionScope {
public:
    explicit ConnectionScope(Session& session) : m_session(session) {
        m_session.setRenames(Session::Renames::Unknown);
        m_session.dropPublishRecord();
    }
    ~ConnectionScope() {
        m_session.endUploads();
        try {
            m_session.site().disconnect();
        } catch (...) {
            // Nothing is left to close when even that fails.
        }
    }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

private:
    Session& m_session;
};

} // namespace Publish
