#pragma once

#include "net/SftpClient.h"
#include "net/SftpConnection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class AtomicFile;
class QFile;

// What the transfers on one SFTP channel share: the bytes of their read or write requests on
// their way, which kInFlight bounds, the bytes that have arrived whole (the server confirmed
// them, or they are in the local file), and the buffer that a file's next bytes are read into.
struct SftpTransferWindow {
    // Enough to keep the server busy while the replies to the first requests come back, on a
    // loopback as on a distant server.
    static constexpr std::int64_t kInFlight = std::int64_t{8} * 1024 * 1024;

    // The data of one read or write request.
    std::uint32_t chunk = 0;
    std::int64_t inFlight = 0;
    std::int64_t done = 0;
    QByteArray buffer;

    bool full() const { return inFlight >= kInFlight; }
};

// One file on its way over the channel of an SftpClient, to the server or from it: the local
// file, the remote names, the handle, the offset, the requests on their way and the digest of
// what is sent. Each step sends the requests it may (or takes the replies that have arrived for
// it) and returns at once; the client's rounds (SftpClient::runRounds) drive the steps of one
// file, for put() and get(), or those of several on the one channel, for putBatch().
//
// An upload goes Opening -> Writing (its WRITEs, its CLOSE right behind the last of them) ->
// Renaming, when it has a name to take -> Arrived; a download is Reading from its handle on until
// the end of the file. Either may end Failed, with the reason in failure().
class SftpFileTransfer {
public:
    enum class Stage { Failed, Opening, Writing, Renaming, Reading, Arrived };

    // An upload of file.localPath as file.remoteName (see SftpClient::BatchFile).
    SftpFileTransfer(SftpClient& client, const SftpClient::BatchFile& file);
    // A download of remoteName into local, which is open.
    SftpFileTransfer(SftpClient& client, const QString& remoteName, AtomicFile& local);
    ~SftpFileTransfer();
    SftpFileTransfer(const SftpFileTransfer&) = delete;
    SftpFileTransfer& operator=(const SftpFileTransfer&) = delete;

    // The body of an OPEN of path: a file created goes with the permissions 0644.
    static QByteArray openRequest(const QByteArray& path, std::uint32_t flags);

    Stage stage() const { return m_stage; }
    // Why the file did not arrive; empty while it may.
    const QString& failure() const { return m_failure; }
    const QByteArray& handle() const { return m_handle; }
    // The size of the local file of an upload when it was opened.
    std::int64_t size() const { return m_size; }

    // Opens the local file of an upload for reading; when it cannot be read, the transfer ends
    // Failed at once ("Cannot read ...") and this returns false.
    bool openLocal();
    // The OPEN of an upload, sent without waiting for its answer (takeHandle()).
    void open();
    // The handle of an OPEN that the caller waited for: the file goes on to Writing (an upload)
    // or Reading (a download).
    void opened(QByteArray handle);

    // Writing: WRITEs of the next bytes of the local file while the channel's queue is empty
    // and the window has room (the server's window paces the rest), and the CLOSE right behind
    // the last. Returns why the local file could not be read, when it could not.
    std::optional<QString> sendWrites(SftpTransferWindow& window);
    // Takes the answers to the WRITEs that have come; the first refusal among them ends the
    // taking and is returned.
    std::optional<SftpClient::Reply> takeWritten(SftpTransferWindow& window, bool& moved);
    // Whether every byte of the file was sent and every WRITE answered.
    bool allWritten() const { return m_endOfFile && m_requests.empty(); }
    // The answer to the CLOSE, once it has come; nullopt before.
    std::optional<SftpClient::Reply> takeClosed();
    // One round of an upload of putBatch(): takes the replies that have come for it, refuses
    // the file at the first request the server refused, and sends its RENAME (when it has a
    // name to take) once every WRITE and the CLOSE are answered with success, never before.
    // Returns whether the file still waits for the server.
    bool advance(SftpTransferWindow& window, bool& moved);
    // The file cannot go on: its requests still on their way are of no use any more, its handle
    // is closed without waiting, and it ends Failed ("Could not send name: why").
    void refuse(SftpTransferWindow& window, const QString& why);

    // A download's first step: the size of the open file, which is all the server may send (a
    // hostile server must not fill the disk, and a file that grows meanwhile is not taken
    // half-way). Returns the size the transfer expects, 0 when the server did not tell.
    std::int64_t askSize();
    // Reading: READs up to one byte past the size (that byte must not be there) while the
    // window has room.
    void sendReads(SftpTransferWindow& window);
    // Takes the answers to the READs that have come, asks again for the rest of a short piece,
    // and writes the pieces to the local file in order as soon as they are complete.
    void takeRead(SftpTransferWindow& window, bool& moved);
    // Whether the end of the file has been reached and everything before it written.
    bool allRead(const SftpTransferWindow& window) const { return window.done >= m_end; }
    // After allRead(): fails the transfer when the end of the file came before the size the
    // server reported (the file is cut off, and the local one stays as it was).
    void checkWhole(const SftpTransferWindow& window) const;

    // The replies still due to this transfer's READs or WRITEs, and to its CLOSE when that has
    // not been answered, are dropped when they come.
    void abandon();

private:
    struct Request {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };

    // Takes the replies that have come to the requests on their way, in the order sent: each
    // request leaves the window, and answered(request, reply) says whether to take more.
    template <typename Answered>
    void takeAnswers(SftpTransferWindow& window, bool& moved, Answered answered);
    std::uint32_t sendRead(std::int64_t at, std::uint32_t length, SftpTransferWindow& window);
    // The requests on their way, less their bytes in the window.
    void dropRequests(SftpTransferWindow& window);
    QByteArray handleRequest() const;
    std::optional<SftpClient::Reply> take(std::uint32_t id);
    // The steps of advance(): the OPEN's answer (returns whether the file still waits), the
    // answers to the WRITEs and the CLOSE, the RENAME and its answer (returns whether it came).
    bool takeHandle(bool& moved);
    void takeWriting(SftpTransferWindow& window, bool& moved);
    void sendRename();
    bool takeRenamed();

    SftpClient& m_client;
    Stage m_stage;
    QString m_localPath;
    QString m_remoteName;
    QString m_renameTo;
    ContentDigest* m_sent = nullptr;
    std::unique_ptr<QFile> m_source;
    AtomicFile* m_target = nullptr;
    std::int64_t m_size = 0;
    QString m_failure;
    QByteArray m_handle;
    // The OPEN or the RENAME on its way.
    std::uint32_t m_id = 0;
    // The CLOSE on its way, once every byte of the file is on its way; 0 before.
    std::uint32_t m_closeId = 0;
    bool m_closed = false;
    // The READs or WRITEs on their way, by request id.
    std::map<std::uint32_t, Request> m_requests;
    // Upload: the next byte to send.
    std::int64_t m_offset = 0;
    bool m_endOfFile = false;
    // Download: the most the server may send, whether it told the file's size, the pieces that
    // have arrived ahead of the one written next (by offset), and where the file ended.
    std::int64_t m_limit = 0;
    bool m_sizeKnown = false;
    std::map<std::int64_t, QByteArray> m_pieces;
    std::int64_t m_end = 0;
};
