#pragma once

#include "core/Configuration.h"
#include "net/RemoteSite.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct AppState;
class Shell;

namespace Publish {

class Session;
class Uploader;

// A file that an upload sends beside others.
struct QueuedFile {
    QString localPath;
    QString remoteName;
    RemoteSite::TransferType type = RemoteSite::TransferType::Binary;
    // Shown in the status bar when the file starts, on whichever connection.
    QString status;
    // The progress box position that goes with it; -1 for none.
    int progressStep = -1;
};

// What an uploader knows of its directory, handed to the uploaders of other connections.
struct DirectoryState {
    QString directory;
    QList<RemoteFile> listed;
    QStringList existing;
    bool complete = true;
};

// How much one connection takes of an upload queue at once: at most files files, and of bytes
// (when not 0) no more than the first file and those that fit beside it.
struct UploadPortion {
    int files = 1;
    std::int64_t bytes = 0;
};

// Makes the extra connections of an upload queue and says how much each connection takes at
// once. The queue's rules (who takes which file, when a connection is given up) do not depend on
// the kind of connection: AccountConnections makes those of the account's protocol, a test
// connections of its own.
class UploadConnectionFactory {
public:
    virtual ~UploadConnectionFactory() = default;
    // The session of extra connection slot (from 0), not connected yet: the queue connects it
    // with the account through its site(). Called on the thread that makes the queue.
    virtual std::unique_ptr<Session> make(int slot) = 0;
    // How much session, the lead's or an extra connection's, takes of the queue at once. Called
    // by the connection's own thread.
    virtual UploadPortion portion(Session& session) = 0;
};

// The connections of the account's protocol: each extra one a Session of its own, whose client
// the account chooses when it connects. Over SFTP a connection takes the files of one directory
// up to UploadQueue::SftpBatchFiles and SftpBatchBytes at once, all of them on their way on its
// channel; over FTP one file.
class AccountConnections : public UploadConnectionFactory {
public:
    std::unique_ptr<Session> make(int slot) override;
    UploadPortion portion(Session& session) override;
    // The one that every session uses unless told otherwise; it keeps no state.
    static AccountConnections& instance();
};

// The files that a command sends in any order, over several connections at once where the account
// allows it: the command's own connection (the lead) and up to seven more that the queue opens
// beside it. The extra connections start on the first files queued at once and take the next file
// whenever they are free, while the command goes on with its own steps; finish() has the lead
// take its share and returns once every file of its directory is on the server. With no extra
// connections the lead sends them all in finish(), in the order queued. A connection that the
// server refuses ("421" or "530", too many connections) is simply not used: the others, the lead
// at least, send its files. An SFTP connection takes the files of one directory up to
// SftpBatchFiles and SftpBatchBytes at once (no more than its share of what is left, once the
// queue drains) and keeps them all on their way on its channel (Uploader::sendBatch()), so the
// lead sends the files of a post in one batch; an extra SFTP connection is made only for a
// queue of SftpBytesPerExtra bytes or more each (a dozen round trips of its handshake would
// outlast the lead's batch). An FTP connection has one control connection for one transfer at
// a time, and takes one file.
//
// An extra connection takes files only once it is logged in and in their directory: until its
// first transfer, a connection that fails (refused, dropped after the login, entering the
// directory) is dropped and the others send its share, and one whose server keeps silent holds
// up no file. Ending the queue (finish() with every file sent, stop(), the destructor) abandons
// a connection that is still being made at once, without waiting for its server's time-out. A
// failure after a connection's first transfer counts as any failed transfer does.
//
// The extra connections ask nothing: they trust only what the account already trusts. Their
// status texts and progress reach the window through the lead's finish().
class UploadQueue {
public:
    // connections makes the extra connections and must outlive the queue.
    UploadQueue(const AppState& state, Session& lead, int extraConnections,
                UploadConnectionFactory& connections);
    ~UploadQueue();
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    // The extra connections log in now, before any file is queued, so that they are ready when
    // the first ones are: called before the lead connects, they log in beside it (over SFTP
    // only those that the queue is worth, see worthConnecting(), as soon as it is). One that
    // fails before the lead has logged in tries once more after it, with the account as the lead
    // then has it (a password typed, a certificate or host key trusted on the way).
    void connectAhead();
    // The server has taken the lead's login: the extra connections, connected and greeted,
    // send theirs.
    void leadLoggedIn();
    // The lead has logged in with config (and keyPassphrase, for a protected key file).
    void leadConnected(const Configuration& config, const QString& keyPassphrase);
    // Queues files for the directory that where describes; they start at once on a free extra
    // connection.
    void add(const DirectoryState& where, const QList<QueuedFile>& files);
    // Sends the queued files of lead's directory on the calling thread as well, until every one
    // is on the server, and shows the progress of the whole queue. started is called, on the
    // calling thread, for each file as it starts. The first failure of any connection stops the
    // others taking new files; it is thrown here once no file is in flight any more.
    void finish(Uploader& lead, Shell& shell,
                const std::function<void(const QueuedFile&)>& started);

    using Portion = UploadPortion;
    // What an SFTP connection takes at once: the files of a post in one batch, and enough of
    // a large upload to keep the link busy between two batches.
    static constexpr int SftpBatchFiles = 64;
    static constexpr std::int64_t SftpBatchBytes = std::int64_t{2} * 1024 * 1024;
    // The bytes of a queue for which each extra SFTP connection is made.
    static constexpr std::int64_t SftpBytesPerExtra = std::int64_t{4} * 1024 * 1024;

    // Lists directory on an extra connection that is logged in, while the caller goes on (the
    // lead sends the page meanwhile); false, asking nothing, when no extra connection is there.
    // takeListing() waits for its result.
    bool listAside(const QString& directory);
    // The listing that listAside() asked for: none when it failed or had a line that could not
    // be read.
    std::optional<QList<RemoteFile>> takeListing();

    // From any thread: every extra connection stops its transfer at once.
    void requestCancel();
    // Drops what is still queued, lets each connection end the file it is sending, abandons
    // those still being made, and closes the extra connections; the destructor does it too.
    void stop();

private:
    struct Job {
        std::shared_ptr<const DirectoryState> where;
        QueuedFile file;
        std::int64_t bytes = 0;
    };
    struct Connection;

    // The thread of an extra connection: it logs in when the queue wants it and sends files,
    // and lists aside, until the queue stops or gives up on it.
    void run(Connection& connection);
    // Holds connection's login back until the lead's has gone through.
    void awaitLeadLogin(Connection& connection, RemoteSite& site);
    // Whether connection (logged in: connected) has something to do, or is to end. Called with
    // the lock held.
    bool hasWorkFor(const Connection& connection, bool connected) const;
    enum class SenderLogin {
        Done,
        // It failed before the lead had logged in, and tries again with the lead's account.
        Again,
        GaveUp
    };
    // Logs connection in and enters the blog directory, outside the lock, which is held on entry
    // and on return.
    SenderLogin logInSender(std::unique_lock<std::mutex>& lock, Connection& connection,
                            RemoteSite& site);
    // Enters the directory of the next job, or takes a portion of the jobs and sends it, outside
    // the lock, which is held on entry and on return; false when the connection is to end.
    bool sendNextPortion(std::unique_lock<std::mutex>& lock, Connection& connection,
                         RemoteSite& site);
    // Runs a step that makes connection ready (connecting, entering a directory) outside the
    // lock, which is held on entry and on return; whether it worked and the connection is still
    // wanted. A failure before the connection's first transfer only drops it; a later one stops
    // the queue.
    bool prepare(std::unique_lock<std::mutex>& lock, Connection& connection,
                 const std::function<void()>& step);
    // Gives up on every connection that is still being made: its waits for the server end at
    // once. Called with the lock held.
    void abandonUnready();
    // Takes the next job, of directory when it is not empty, and more of the same directory up
    // to most; false when none is left or a failure stops the queue. Called with the lock held.
    bool take(std::vector<Job>& jobs, const QString& directory, Portion most);
    // Whether an extra connection that is not made yet is worth making for the queue as it is.
    // Called with the lock held.
    bool worthConnecting(const Connection& connection) const;
    // Sends the jobs taken on one connection: one alone, several as a batch. last: no other
    // upload follows on the connection.
    static void sendJobs(Uploader& uploader, RemoteSite& site, const std::vector<Job>& jobs,
                         bool last);
    void fail(std::exception_ptr error);
    bool inFlightFor(const QString& directory) const;
    // A status text of an extra connection, for the window.
    void noteStatus(const QString& text);
    // Sends jobs (taken by this thread) with uploader over site, outside the lock, which is held
    // on entry and on return; a failure stops the queue. lead: the lead connection's.
    void sendTaken(std::unique_lock<std::mutex>& lock, Uploader& uploader, RemoteSite& site,
                   const std::vector<Job>& jobs, bool lead);
    // Takes the listing that listAside() asked for, outside the lock, which is held on entry and
    // on return.
    void listAsideOn(std::unique_lock<std::mutex>& lock, Connection& connection, RemoteSite& site);
    // Takes jobs out of flight, counting their bytes when sent. Called with the lock held.
    void ended(const std::vector<Job>& jobs, bool sent);
    std::int64_t bytesDone() const;

    Session& m_lead;
    UploadConnectionFactory& m_factory;
    // Whether the account is an SFTP one, fixed for the queue's life.
    bool m_sftp = false;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<std::thread> m_threads;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    // The directories of the jobs being sent, one entry per job.
    QStringList m_inFlight;
    QList<QueuedFile> m_started;
    QStringList m_statuses;
    QSet<QString> m_statusesShown;
    std::exception_ptr m_failure;
    bool m_stopping = false;
    bool m_connectAhead = false;
    bool m_leadConnected = false;
    bool m_leadLoggedIn = false;
    // The listing that listAside() asked for.
    struct AsideListing {
        QString directory;
        bool taken = false;
        bool done = false;
        std::optional<QList<RemoteFile>> files;
    };
    std::optional<AsideListing> m_aside;
    Configuration m_leadConfig;
    QString m_leadKeyPassphrase;

    // Bytes of the queue: all of it, and what the completed files brought; the transfers under
    // way add their own counts (Connection::current, m_leadCurrent).
    std::int64_t m_bytesTotal = 0;
    std::int64_t m_bytesCompleted = 0;
    // Bytes of the files that no connection has taken yet.
    std::int64_t m_bytesWaiting = 0;
    // The connections that take files: the lead and the extra ones that are logged in.
    int m_senders = 1;
    std::atomic<std::int64_t> m_leadCurrent = 0;
};

} // namespace Publish
