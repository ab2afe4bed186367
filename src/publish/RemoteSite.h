#pragma once

#include "core/CommandError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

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
    };

    virtual ~RemoteSite() = default;

    // The account, taken at the next connect().
    virtual void setAccount(const QString& host, const QString& user, const QString& password) = 0;
    virtual void setWorkEvents(WorkEvents events) = 0;

    // Connects and logs in; on any failure the connection is closed and FtpError thrown.
    virtual void connect() = 0;
    // Whether a command can be sent; a connection the server has closed is noticed here.
    virtual bool connected() = 0;
    // Ends the session politely; nothing happens when not connected.
    virtual void disconnect() = 0;

    virtual void changeDir(const QString& path) = 0;
    virtual void makeDir(const QString& name) = 0;
    virtual void remove(const QString& name) = 0;
    // Renames from to to within the current directory.
    virtual void rename(const QString& from, const QString& to) = 0;

    // The names of the current directory, files and directories, in the server's order.
    virtual void list(QStringList& names) = 0;
    // The names of the plain files of the current directory, from its detailed listing.
    virtual QStringList listFiles() = 0;
    // The size of a file, -1 when the server reports none.
    virtual std::int64_t size(const QString& name) = 0;

    // Downloads into localPath, which is replaced only when the whole file has arrived.
    virtual void get(const QString& remoteName, const QString& localPath) = 0;
    // Uploads the local file's bytes under remoteName.
    virtual void put(const QString& localPath, const QString& remoteName) = 0;
    virtual void setTransferType(TransferType type) = 0;

    // Stops a running transfer from its own thread (a work event's handler); the transfer
    // throws FtpAborted.
    virtual void abort() = 0;
    // Asks, from any thread, that the running operation stop as soon as it can: a transfer is
    // aborted (FtpAborted), a wait for the server given up with the connection closed. The
    // operations that follow stop the same way until clearAbortRequest().
    virtual void requestAbort() = 0;
    virtual void clearAbortRequest() = 0;
};
