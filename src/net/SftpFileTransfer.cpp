#include "net/SftpFileTransfer.h"

#include "core/AtomicFile.h"
#include "net/SftpConnection.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <limits>

using namespace SftpMessages;
using namespace SftpDetail;

namespace {

// The most a download takes when the server does not tell the file's size.
constexpr std::int64_t kMaxDownloadSize = std::int64_t{2} * 1024 * 1024 * 1024;

} // namespace

SftpFileTransfer::SftpFileTransfer(SftpClient& client, const SftpClient::BatchFile& file)
    : m_client(client), m_stage(Stage::Opening), m_localPath(file.localPath),
      m_remoteName(file.remoteName), m_renameTo(file.renameTo), m_sent(file.sent),
      m_source(std::make_unique<QFile>(file.localPath)) {}

SftpFileTransfer::SftpFileTransfer(SftpClient& client, const QString& remoteName, AtomicFile& local)
    : m_client(client), m_stage(Stage::Reading), m_remoteName(remoteName), m_target(&local),
      m_limit(kMaxDownloadSize), m_end(std::numeric_limits<std::int64_t>::max()) {}

SftpFileTransfer::~SftpFileTransfer() = default;

QByteArray SftpFileTransfer::openRequest(const QByteArray& path, std::uint32_t flags) {
    Writer body;
    body.string(path).u32(flags);
    if ((flags & FxfCreat) != 0)
        body.u32(AttrPermissions).u32(0644);
    else
        body.u32(0);
    return body.bytes();
}

bool SftpFileTransfer::openLocal() {
    // Read in large blocks straight into the window's buffer, with no second buffer in between.
    if (!m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_failure = QCoreApplication::translate("SftpClient", "Cannot read %1: %2")
                        .arg(m_localPath, m_source->errorString());
        m_stage = Stage::Failed;
        return false;
    }
    m_size = m_source->size();
    return true;
}

void SftpFileTransfer::open() {
    m_id = m_client.ask(
        FxpOpen, openRequest(m_client.remotePath(m_remoteName), FxfWrite | FxfCreat | FxfTrunc));
}

void SftpFileTransfer::opened(QByteArray handle) {
    m_handle = std::move(handle);
    m_stage = m_target != nullptr ? Stage::Reading : Stage::Writing;
}

QByteArray SftpFileTransfer::handleRequest() const {
    Writer body;
    body.string(m_handle);
    return body.bytes();
}

std::optional<SftpClient::Reply> SftpFileTransfer::take(std::uint32_t id) {
    return m_client.m_connection->take(id);
}

std::optional<QString> SftpFileTransfer::sendWrites(SftpTransferWindow& window) {
    while (m_stage == Stage::Writing && !m_endOfFile && m_client.m_connection->output.isEmpty() &&
           !window.full()) {
        const qint64 n = m_source->read(window.buffer.data(), window.chunk);
        if (n < 0)
            return QCoreApplication::translate("SftpClient", "Cannot read %1: %2")
                .arg(m_localPath, m_source->errorString());
        if (n == 0) {
            // The server handles the requests on one handle in the order sent: the file is
            // whole when every WRITE and this CLOSE are answered with success.
            m_endOfFile = true;
            m_closeId = m_client.ask(FxpClose, handleRequest());
            break;
        }
        if (m_sent)
            m_sent->add(window.buffer.constData(), n);
        Writer body;
        body.string(m_handle).u64(std::uint64_t(m_offset)).string(window.buffer.constData(), n);
        m_requests.emplace(m_client.send(FxpWrite, body.bytes()), Request{m_offset, n});
        window.inFlight += n;
        m_offset += n;
    }
    return std::nullopt;
}

template <typename Answered>
void SftpFileTransfer::takeAnswers(SftpTransferWindow& window, bool& moved, Answered answered) {
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        std::optional<SftpClient::Reply> reply = take(it->first);
        if (!reply) {
            ++it;
            continue;
        }
        moved = true;
        const Request request = it->second;
        it = m_requests.erase(it);
        window.inFlight -= request.length;
        if (!answered(request, *reply))
            return;
    }
}

std::optional<SftpClient::Reply> SftpFileTransfer::takeWritten(SftpTransferWindow& window,
                                                               bool& moved) {
    std::optional<SftpClient::Reply> refused;
    takeAnswers(window, moved, [&](const Request& request, SftpClient::Reply& reply) {
        if (!reply.ok()) {
            refused = std::move(reply);
            return false;
        }
        window.done += request.length;
        return true;
    });
    return refused;
}

std::optional<SftpClient::Reply> SftpFileTransfer::takeClosed() {
    std::optional<SftpClient::Reply> reply = take(m_closeId);
    if (!reply)
        return std::nullopt;
    m_closed = true;
    m_client.noteReply(*reply);
    return reply;
}

bool SftpFileTransfer::advance(SftpTransferWindow& window, bool& moved) {
    switch (m_stage) {
    case Stage::Opening:
        return takeHandle(moved);
    case Stage::Writing:
        // A file that was writing when the round began counts as waiting for this one.
        takeWriting(window, moved);
        return true;
    case Stage::Renaming:
        if (!takeRenamed())
            return true;
        moved = true;
        return false;
    default:
        return false;
    }
}

bool SftpFileTransfer::takeHandle(bool& moved) {
    std::optional<SftpClient::Reply> reply = take(m_id);
    if (!reply)
        return true;
    moved = true;
    m_client.noteReply(*reply);
    if (reply->type != FxpHandle) {
        m_failure = QCoreApplication::translate("SftpClient", "Could not send %1: %2")
                        .arg(m_remoteName, reply->reason());
        m_stage = Stage::Failed;
        return false;
    }
    std::optional<QByteArray> handle = readHandle(reply->body);
    if (!handle)
        m_client.failMalformed();
    opened(std::move(*handle));
    return true;
}

void SftpFileTransfer::takeWriting(SftpTransferWindow& window, bool& moved) {
    if (const std::optional<SftpClient::Reply> refused = takeWritten(window, moved)) {
        refuse(window, refused->reason());
        return;
    }
    if (m_closeId == 0)
        return;
    if (!m_closed) {
        const std::optional<SftpClient::Reply> reply = takeClosed();
        if (!reply)
            return;
        moved = true;
        if (!reply->ok()) {
            refuse(window, reply->reason());
            return;
        }
    }
    if (!m_requests.empty())
        return;
    // Only a file whose every WRITE and its CLOSE succeeded takes its name.
    if (m_renameTo.isEmpty())
        m_stage = Stage::Arrived;
    else
        sendRename();
}

void SftpFileTransfer::sendRename() {
    const auto [type, body] = m_client.renameRequest(m_remoteName, m_renameTo);
    m_id = m_client.ask(type, body);
    m_stage = Stage::Renaming;
}

bool SftpFileTransfer::takeRenamed() {
    const std::optional<SftpClient::Reply> reply = take(m_id);
    if (!reply)
        return false;
    m_client.noteReply(*reply);
    if (reply->ok()) {
        m_stage = Stage::Arrived;
        return true;
    }
    m_failure = QCoreApplication::translate("SftpClient", "Could not rename %1 to %2: %3")
                    .arg(m_remoteName, m_renameTo, reply->reason());
    m_stage = Stage::Failed;
    return true;
}

void SftpFileTransfer::dropRequests(SftpTransferWindow& window) {
    SftpClient::Connection& c = *m_client.m_connection;
    for (const auto& [id, request] : m_requests) {
        c.drop(id);
        window.inFlight -= request.length;
    }
    m_requests.clear();
    if (m_closeId != 0 && !m_closed)
        c.drop(m_closeId);
}

void SftpFileTransfer::refuse(SftpTransferWindow& window, const QString& why) {
    m_failure =
        QCoreApplication::translate("SftpClient", "Could not send %1: %2").arg(m_remoteName, why);
    dropRequests(window);
    if (m_closeId == 0)
        m_client.m_connection->abandoned.insert(m_client.ask(FxpClose, handleRequest()));
    m_stage = Stage::Failed;
}

void SftpFileTransfer::abandon() {
    SftpTransferWindow window;
    dropRequests(window);
}

std::int64_t SftpFileTransfer::askSize() {
    const SftpClient::Reply reply = m_client.request(FxpFstat, handleRequest());
    const std::optional<Attributes> attributes =
        reply.type == FxpAttrs ? readAttributes(reply.body) : std::nullopt;
    if (!attributes || !attributes->hasSize() ||
        attributes->size >= std::uint64_t(kMaxDownloadSize))
        return 0;
    m_limit = std::int64_t(attributes->size);
    m_sizeKnown = true;
    return m_limit;
}

std::uint32_t SftpFileTransfer::sendRead(std::int64_t at, std::uint32_t length,
                                         SftpTransferWindow& window) {
    Writer body;
    body.string(m_handle).u64(std::uint64_t(at)).u32(length);
    const std::uint32_t id = m_client.send(FxpRead, body.bytes());
    m_requests[id] = Request{at, length};
    window.inFlight += length;
    return id;
}

void SftpFileTransfer::sendReads(SftpTransferWindow& window) {
    while (m_offset <= m_limit && m_offset < m_end && !window.full()) {
        const std::uint32_t length =
            m_offset == m_limit
                ? 1U
                : std::uint32_t(std::min<std::int64_t>(window.chunk, m_limit - m_offset));
        sendRead(m_offset, length, window);
        m_offset += length;
    }
}

void SftpFileTransfer::takeRead(SftpTransferWindow& window, bool& moved) {
    takeAnswers(window, moved, [&](const Request& piece, const SftpClient::Reply& reply) {
        if (reply.type == FxpStatus && reply.status().code == FxEof) {
            m_end = std::min(m_end, piece.offset);
            return true;
        }
        if (reply.type != FxpData)
            reply.fail();
        std::optional<QByteArray> received = readData(reply.body);
        if (!received || received->size() > qsizetype(piece.length))
            m_client.failMalformed();
        if (piece.offset + received->size() > m_limit)
            throw SiteError(QCoreApplication::translate(
                                "SftpClient", "the server sent more than the %1 bytes it announced")
                                .arg(m_limit),
                            kRefused);
        if (received->isEmpty())
            m_client.failMalformed();
        // A short piece: the rest is asked for again.
        const std::int64_t got = received->size();
        m_pieces[piece.offset] = std::move(*received);
        if (got < piece.length)
            sendRead(piece.offset + got, std::uint32_t(piece.length - got), window);
        return true;
    });
    // The pieces go to the file in order, as soon as they are complete.
    while (!m_pieces.empty() && m_pieces.begin()->first == window.done) {
        const QByteArray& data = m_pieces.begin()->second;
        m_target->write(data.constData(), data.size());
        window.done += data.size();
        m_pieces.erase(m_pieces.begin());
    }
}

void SftpFileTransfer::checkWhole(const SftpTransferWindow& window) const {
    if (m_sizeKnown && window.done < m_limit)
        throw SiteError(QCoreApplication::translate(
                            "SftpClient", "the server sent %1 of the %2 bytes it announced")
                            .arg(window.done)
                            .arg(m_limit),
                        kRefused);
}
