#pragma once

#include "publish/RemoteSite.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

// The client side of SFTP (SSH File Transfer Protocol, version 3) on libssh: one SSH session with
// its SFTP channel, blocking calls on the caller's thread (which requestAbort() may interrupt
// from another thread).
//
// The server's host key is checked against the user's ~/.ssh/known_hosts as OpenSSH does: an
// unknown key ends connect() with UnverifiedPeer (unless it is the one SiteAccount says the user
// has just accepted, which is then added to the file), a changed key with UnsafeConnection. The login
// uses the password, or the SSH agent and the user's default keys when the password is empty.
//
// Paths: an FTP server shows the account's home as "/", so the commands address the blog as
// "/subdir/". This client reads such an absolute path below the login directory (the path the
// server reports for "."), so the same setting finds the same folder over either protocol.
//
// Every operation that talks to the server throws FtpError: code 0 when the connection failed
// (it is closed then, so connected() tells whether the next call can work), 550 when the server
// refused the operation.
class SftpClient : public RemoteSite {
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
    void makeDir(const QString& name) override;
    void remove(const QString& name) override;
    // Over an existing name: "posix-rename@openssh.com" when the server offers it, else the old
    // file is deleted first.
    void rename(const QString& from, const QString& to) override;

    void list(QStringList& names) override;
    QStringList listFiles() override;
    std::int64_t size(const QString& name) override;

    // As FtpClient::get(): a temporary file replaces localPath only when the whole file has
    // arrived, and no more bytes are taken than the size the server reported.
    void get(const QString& remoteName, const QString& localPath) override;
    void put(const QString& localPath, const QString& remoteName) override;
    // SFTP has no ASCII mode: every file moves as it is.
    void setTransferType(TransferType type) override;

    void abort() override;
    void requestAbort() override;
    void clearAbortRequest() override;

    // The directory that "/" stands for: the login directory as the server reported it.
    QString homeDir() const;
    // The current directory as a full path of the server.
    QString currentDir() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    SiteAccount m_account;
    WorkEvents m_events;
    int m_timeoutMs = 15000;
    std::atomic<bool> m_abortFromOutside = false;
    bool m_abortRequested = false;
};
