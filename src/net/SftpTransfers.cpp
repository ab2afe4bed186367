#include "core/AtomicFile.h"
#include "net/ConnectionLog.h"
#include "net/SftpConnection.h"
#include "net/SftpFileTransfer.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>

using namespace SftpMessages;
using namespace SftpDetail;

namespace {

// The window of a transfer that writes: the server's largest write, and a buffer of its size.
SftpTransferWindow writeWindow(std::uint32_t chunk) {
    SftpTransferWindow window;
    window.chunk = chunk;
    window.buffer = QByteArray(qsizetype(chunk), Qt::Uninitialized);
    return window;
}

} // namespace

QByteArray SftpClient::openFile(const QByteArray& path, std::uint32_t flags) {
    const Reply reply = request(FxpOpen, SftpFileTransfer::openRequest(path, flags));
    if (reply.type != FxpHandle)
        reply.fail();
    std::optional<QByteArray> handle = readHandle(reply.body);
    if (!handle)
        failMalformed();
    return std::move(*handle);
}

void SftpClient::closeWithoutWaiting(const QByteArray& handle) {
    Writer body;
    body.string(handle);
    // Its answer is dropped when it comes.
    m_connection->abandoned.insert(ask(FxpClose, body.bytes()));
}

template <typename Stop, typename Loop> void SftpClient::moveData(Stop stop, Loop loop) {
    try {
        loop();
    } catch (const CommandError&) {
        // A stop request, the server's refusal of a request or a local file that cannot go on.
        // After a failure of the connection itself there is nothing left to wind up.
        m_events.finished();
        if (m_connection)
            stop();
        throw;
    }
    m_events.finished();
}

void SftpClient::throwIfStopped() const {
    if (m_abortRequested)
        throw SiteAborted(QCoreApplication::translate("SftpClient", "Transfer aborted."));
    if (m_abortFromOutside)
        throw SiteAborted();
}

template <typename Send, typename Receive, typename Ended>
void SftpClient::runRounds(const std::int64_t& done, Send sendMore, Receive receive, Ended ended) {
    std::int64_t reported = 0;
    std::int64_t deadline = replyDeadline();
    for (;;) {
        throwIfStopped();
        sendMore();
        bool moved = pump();
        receive(moved);
        if (moved)
            deadline = replyDeadline();
        if (done != reported) {
            reported = done;
            m_events.progressed(done);
        }
        if (ended())
            return;
        if (!moved)
            waitForSocket(deadline);
    }
}

void SftpClient::windUp(SftpFileTransfer& transfer) {
    if (!m_connection)
        return;
    transfer.abandon();
    const QByteArray& handle = transfer.handle();
    m_windingUp = true;
    m_windUpDeadline = Transport::steadyNow() + std::min(m_timeoutMs, kWindUpMs);
    try {
        Connection& c = *m_connection;
        // The replies to the requests on their way are of no use any more; a message only
        // partly handed to the channel must still go out whole before the next one.
        for (auto it = c.abandoned.begin(); it != c.abandoned.end();)
            it = c.replies.erase(*it) > 0 ? c.abandoned.erase(it) : std::next(it);
        if (m_abortFromOutside) {
            // Cancel ends the command without waiting for the server: the handle's CLOSE goes
            // out with the next request on this connection, when one comes, and its answer is
            // dropped like theirs.
            closeWithoutWaiting(handle);
            m_windingUp = false;
            return;
        }
        Writer body;
        body.string(handle);
        const std::uint32_t id = send(FxpClose, body.bytes());
        awaitReply(id);
    } catch (const SiteError&) {
        // The connection is closed by now.
    }
    m_windingUp = false;
}

void SftpClient::put(const QString& localPath, const QString& remoteName, ContentDigest* sent) {
    requireConnected();
    SftpFileTransfer transfer(*this, BatchFile{localPath, remoteName, sent});
    if (!transfer.openLocal())
        throw CommandError(transfer.failure());

    naming(SiteText::translate("SftpClient", "Could not send %1").arg(remoteName), [&] {
        transfer.opened(openFile(remotePath(remoteName), FxfWrite | FxfCreat | FxfTrunc));
        m_abortRequested = false;
        m_events.started(transfer.size());
        takeLimits();
        SftpTransferWindow window = writeWindow(m_connection->writeChunk);
        moveData([&] { windUp(transfer); },
                 [&] {
                     runRounds(
                         window.done,
                         [&] {
                             if (const std::optional<QString> unread = transfer.sendWrites(window))
                                 throw CommandError(*unread);
                         },
                         [&](bool& moved) {
                             if (const std::optional<Reply> refused =
                                     transfer.takeWritten(window, moved))
                                 refused->fail();
                         },
                         [&] {
                             if (!transfer.allWritten())
                                 return false;
                             const std::optional<Reply> closed = transfer.takeClosed();
                             if (closed)
                                 closed->expectOk();
                             return closed.has_value();
                         });
                 });
    });
}

std::vector<QString> SftpClient::putBatch(const std::vector<BatchFile>& files) {
    requireConnected();
    std::vector<std::unique_ptr<SftpFileTransfer>> transfers;
    std::int64_t total = 0;
    QStringList names;
    for (const BatchFile& file : files) {
        names.append(file.remoteName);
        transfers.push_back(std::make_unique<SftpFileTransfer>(*this, file));
        if (transfers.back()->openLocal())
            total += transfers.back()->size();
    }

    naming(SiteText::translate("SftpClient", "Could not send %1")
               .arg(names.join(QStringLiteral(", "))),
           [&] {
               m_abortRequested = false;
               m_events.started(total);
               // The OPENs of all files go out together.
               for (const auto& transfer : transfers)
                   if (transfer->stage() == SftpFileTransfer::Stage::Opening)
                       transfer->open();
               takeLimits();
               SftpTransferWindow window = writeWindow(m_connection->writeChunk);
               // Handles and replies of several files are still open: rather than wind each of them
               // up, the connection goes. The caller reconnects for whatever comes next.
               const auto stop = [&] {
                   note(QStringLiteral("closed: a transfer of several files stopped"));
                   close();
               };
               bool waiting = true;
               moveData(stop, [&] {
                   runRounds(
                       window.done,
                       [&] {
                           // New writes, one file after the other, while the queue is empty (as
                           // put() does): the server's window paces them.
                           for (const auto& transfer : transfers) {
                               if (window.full())
                                   break;
                               if (const std::optional<QString> unread =
                                       transfer->sendWrites(window))
                                   transfer->refuse(window, *unread);
                           }
                       },
                       [&](bool& moved) {
                           waiting = false;
                           for (const auto& transfer : transfers)
                               waiting = transfer->advance(window, moved) || waiting;
                       },
                       [&] { return !waiting; });
               });
           });
    std::vector<QString> failures;
    failures.reserve(transfers.size());
    for (const auto& transfer : transfers)
        failures.push_back(transfer->failure());
    return failures;
}

void SftpClient::get(const QString& remoteName, const QString& localPath) {
    requireConnected();
    AtomicFile file(localPath);
    file.open();

    naming(SiteText::translate("SftpClient", "Could not download %1").arg(remoteName), [&] {
        SftpFileTransfer transfer(*this, remoteName, file);
        transfer.opened(openFile(remotePath(remoteName), FxfRead));
        m_abortRequested = false;
        m_events.started(transfer.askSize());
        takeLimits();
        SftpTransferWindow window;
        window.chunk = m_connection->readChunk;
        moveData([&] { windUp(transfer); },
                 [&] {
                     runRounds(
                         window.done, [&] { transfer.sendReads(window); },
                         [&](bool& moved) { transfer.takeRead(window, moved); },
                         [&] { return transfer.allRead(window); });
                     transfer.checkWhole(window);
                 });
        // Requests past the end of the file may still be answered. The whole file is here: the
        // CLOSE's answer would tell nothing more, and nothing waits for it.
        transfer.abandon();
        closeWithoutWaiting(transfer.handle());
    });
    file.commit();
}
