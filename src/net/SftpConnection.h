#pragma once

// What the units of the SFTP client share and its callers never see: one connection's state
// (the SSH session and its channel, the queued output, the replies filed by request id) and a
// reply with its checks. Only the client's own files include this.

#include "net/ServerText.h"
#include "net/SftpClient.h"
#include "net/SftpMessageText.h"
#include "net/SftpMessages.h"
#include "net/TcpSocket.h"

#include <QCoreApplication>
#include <libssh/libssh.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace SftpDetail {

// The longest wait for the replies that wind up a stopped transfer.
constexpr int kWindUpMs = 500;
// Data per read or write request when the server names no limits of its own: every server
// takes packets of this size.
constexpr std::uint32_t kDefaultChunk = 32 * 1024;
// The most we ask for at once when the server allows more.
constexpr std::uint32_t kMaxChunk = 256 * 1024;
// The code a refusal of the server carries: FTP's "file unavailable", as the FTP client reports
// the same refusals.
constexpr int kRefused = 550;

// A path of the server in its plain form: no empty or "." parts, ".." taken away with the part
// before it but never above "/".
QString normalized(const QString& absolute);
// The host as messages name it: with its port when that is not the default one.
QString hostName(const SiteAccount& account);

} // namespace SftpDetail

struct SftpClient::Reply {
    std::uint8_t type = 0;
    // The message after its request id.
    QByteArray body;
    // How its text may be shown: escaped, and without the password once the login began.
    ServerTextFilter shown;

    // The code and message of a status reply; a reply too short for its code reads as code 0
    // without a message.
    SftpMessages::Status status() const {
        return SftpMessages::readStatus(body).value_or(SftpMessages::Status{});
    }
    // Whether this is a status reply "OK".
    bool ok() const {
        return type == SftpMessages::FxpStatus && status().code == SftpMessages::FxOk;
    }
    // Why the request failed, as a text: the status's reason, or the unexpected type.
    QString reason() const {
        if (type != SftpMessages::FxpStatus)
            return QCoreApplication::translate("SftpClient", "Unexpected reply %1").arg(type);
        const SftpMessages::Status failure = status();
        return SftpMessages::statusText(failure.code, failure.message, shown);
    }
    // A status reply that is not "OK" as an SiteError.
    [[noreturn]] void fail() const {
        if (type != SftpMessages::FxpStatus)
            throw SiteError(
                QCoreApplication::translate("SftpClient", "Unexpected reply %1 from the server.")
                    .arg(type),
                SftpDetail::kRefused);
        throw SiteError(reason(), SftpDetail::kRefused);
    }
    void expectOk() const {
        if (!ok())
            fail();
    }
};

struct SftpClient::Connection {
    // The TCP connection while it is ours: from its making until libssh takes it over in
    // ssh_connect(), and again after ssh_disconnect() has handed it back.
    TcpSocket socket;
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    // Bytes of queued messages; the channel has taken those before outputAt.
    QByteArray output;
    qsizetype outputAt = 0;
    // Bytes received; those before inputAt are filed as replies.
    QByteArray input;
    qsizetype inputAt = 0;
    std::vector<char> buffer = std::vector<char>(std::size_t{64} * 1024);
    std::uint32_t nextId = 1;
    // Replies that have arrived, by request id (0: the server's version message).
    std::map<std::uint32_t, Reply> replies;
    // Requests whose replies are dropped when they come (those of a stopped transfer).
    std::set<std::uint32_t> abandoned;
    // Requests sent whose replies have not come yet; a reply to any other id is a fault.
    std::set<std::uint32_t> outstanding;
    bool posixRename = false;
    std::uint32_t readChunk = SftpDetail::kDefaultChunk;
    std::uint32_t writeChunk = SftpDetail::kDefaultChunk;
    // The limits@openssh.com request whose answer has not been read yet; 0 when there is none.
    std::uint32_t limitsId = 0;
    QString home;
    QString current;
    // The directories that a STAT on this connection has shown to be directories: entering
    // one of them again costs no round trip.
    std::set<QString> directories;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // Frees the channel with the session, and closes the socket if libssh still holds it.
        // A socket of ours is closed after the session, as the members go.
        if (session != nullptr)
            ssh_free(session);
    }

    // The reply to request id when it has arrived, taken out of the filed ones.
    std::optional<Reply> take(std::uint32_t id) {
        const auto found = replies.find(id);
        if (found == replies.end())
            return std::nullopt;
        Reply reply = std::move(found->second);
        replies.erase(found);
        return reply;
    }
    // The reply to request id is of no use: dropped now if it is here, else when it comes.
    void drop(std::uint32_t id) {
        if (replies.erase(id) == 0)
            abandoned.insert(id);
    }
};

template <typename Call> int SftpClient::repeat(Call call, int again, std::int64_t deadline) {
    for (;;) {
        const int result = call();
        if (result != again)
            return result;
        waitForSocket(deadline);
    }
}
