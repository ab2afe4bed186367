#include "publish/UploadQueue.h"

#include "core/AppState.h"
#include "core/Shell.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/Uploader.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace Publish {

namespace {

// The Shell of an extra connection: it declines every question, so that it never trusts a server
// or asks for anything on its own, and shows nothing itself. Its status texts (a retry, say) go
// to status, its transfer counts to current.
class ExtraConnectionShell : public Shell {
public:
    // Keeps a reference to current, which therefore has to outlive the shell. The status function
    // runs on the worker's thread.
    ExtraConnectionShell(std::atomic<std::int64_t>& current,
                         std::function<void(const QString&)> status)
        : m_current(current), m_status(std::move(status)) {}

    void showMessage(const QString&) override {}
    void showInformation(const QString&) override {}
    bool confirmOkCancel(const QString&) override { return false; }
    bool confirmYesNo(const QString&) override { return false; }
    bool confirmYesNoDefaultNo(const QString&) override { return false; }
    std::optional<QString> askPassword(const QString&) override { return std::nullopt; }
    QString askOpenConfigFile() override { return {}; }
    QString askSaveConfigFile() override { return {}; }

    void showStatus(const QString& text) override { m_status(text); }
    void showDetailStatus(const QString&) override {}
    void setCommandEnabled(MenuCommand, bool) override {}
    void transferStarted(std::int64_t) override { m_current = 0; }
    void transferProgressed(std::int64_t done) override { m_current = done; }
    // Back to 0 because ended() adds the file's whole size to m_bytesCompleted; otherwise its
    // bytes would count twice.
    void transferFinished() override { m_current = 0; }
    void showPage(const QString&) override {}
    void openInBrowser(const QString&) override {}
    void setCaption(const QString&) override {}
    void showPostingDefaults(int, int, const QString&) override {}

    void showProgress(const QString&, const QString&, int, int) override {}
    void setProgressAction(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void hideProgress() override {}

private:
    std::atomic<std::int64_t>& m_current;
    std::function<void(const QString&)> m_status;
};

// Whether two paths of the server name the same directory, with or without a slash at the end.
bool sameDirectory(QString a, QString b) {
    while (a.size() > 1 && a.endsWith(QLatin1Char('/')))
        a.chop(1);
    while (b.size() > 1 && b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return a == b;
}

// How often the window hears of the queue's progress while the lead waits.
constexpr auto kReportInterval = std::chrono::milliseconds(100);

} // namespace

std::unique_ptr<Session> AccountConnections::make(int) {
    return std::make_unique<Session>();
}

UploadPortion AccountConnections::portion(Session& session) {
    // Over SFTP files up to SftpBatchBytes, all of them on their way on the one channel; over
    // FTP one file.
    if (session.sftp() != nullptr)
        return {UploadQueue::SftpBatchFiles, UploadQueue::SftpBatchBytes};
    return {1, 0};
}

AccountConnections& AccountConnections::instance() {
    static AccountConnections connections;
    return connections;
}

struct UploadQueue::Connection {
    Connection(const AppState& lead, UploadQueue& queue, int number, std::unique_ptr<Session> made)
        : session(std::move(made)), state(lead),
          shell(current, [&queue](const QString& text) { queue.noteStatus(text); }), index(number) {
    }

    std::unique_ptr<Session> session;
    AppState state;
    std::atomic<std::int64_t> current = 0;
    ExtraConnectionShell shell;
    // Its place among the extra connections, from 0.
    int index = 0;
    // One uploader per directory that this connection has sent into.
    std::map<QString, std::unique_ptr<Uploader>> uploaders;
    QString currentDirectory;
    // Guarded by the queue's lock. Whether the connection is being made (connecting, logging
    // in, entering a directory) outside the lock; whether it has begun a transfer yet; whether
    // the queue has given up on it.
    bool preparing = false;
    bool hasSent = false;
    bool abandoned = false;
    // Whether its login failed before the lead's had worked, and it waits to try again.
    bool triesAfterLead = false;
};

UploadQueue::UploadQueue(const AppState& state, Session& lead, int extraConnections,
                         UploadConnectionFactory& connections)
    : m_lead(lead), m_factory(connections), m_sftp(state.config.protocol == SiteProtocol::Sftp) {
    for (int i = 0; i < extraConnections; ++i) {
        auto connection = std::make_unique<Connection>(state, *this, i, m_factory.make(i));
        connection->session->shareRecordOf(lead, state);
        m_connections.push_back(std::move(connection));
    }
    // Started only once every connection exists: each thread touches its own alone.
    for (const std::unique_ptr<Connection>& connection : m_connections)
        m_threads.emplace_back([this, &connection = *connection] { run(connection); });
}

// The threads use the queue's members, so they must be joined before those are destroyed.
UploadQueue::~UploadQueue() {
    stop();
}

void UploadQueue::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_bytesWaiting = 0;
        // Nothing is left for a connection that is still being made: waiting for it would only
        // keep the command open until its server's time-out.
        abandonUnready();
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void UploadQueue::requestCancel() {
    for (const std::unique_ptr<Connection>& connection : m_connections)
        connection->session->requestCancel();
}

void UploadQueue::add(const DirectoryState& where, const QList<QueuedFile>& files) {
    if (files.isEmpty())
        return;
    const auto shared = std::make_shared<const DirectoryState>(where);
    {
        const std::lock_guard lock(m_mutex);
        for (const QueuedFile& file : files) {
            const std::int64_t bytes = QFileInfo(file.localPath).size();
            m_jobs.push_back({shared, file, bytes});
            m_bytesTotal += bytes;
            m_bytesWaiting += bytes;
        }
    }
    m_changed.notify_all();
}

bool UploadQueue::take(std::vector<Job>& jobs, const QString& directory, Portion most) {
    jobs.clear();
    if (m_failure || m_stopping)
        return false;
    // While the queue drains, each connection takes no more than its share of what is left, so
    // that none is still on a long batch while the others have run out.
    if (most.bytes > 0)
        most.bytes =
            std::clamp<std::int64_t>(m_bytesWaiting / std::max(m_senders, 1), 1, most.bytes);
    std::int64_t bytes = 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end() && int(jobs.size()) < most.files;) {
        const QString& wanted = jobs.empty() ? directory : jobs.front().where->directory;
        if (!wanted.isEmpty() && it->where->directory != wanted) {
            ++it;
            continue;
        }
        // The first file goes whatever its size; the others as long as they fit.
        if (!jobs.empty() && most.bytes > 0 && bytes + it->bytes > most.bytes) {
            ++it;
            continue;
        }
        bytes += it->bytes;
        m_bytesWaiting -= it->bytes;
        jobs.push_back(std::move(*it));
        it = m_jobs.erase(it);
        m_inFlight.append(jobs.back().where->directory);
    }
    return !jobs.empty();
}

void UploadQueue::sendJobs(Uploader& uploader, RemoteSite& site, const std::vector<Job>& jobs,
                           bool last) {
    if (jobs.size() == 1) {
        site.setTransferType(jobs.front().file.type);
        if (last)
            site.lastUploadFollows();
        uploader.send(jobs.front().file.localPath, jobs.front().file.remoteName);
        return;
    }
    QList<QueuedFile> files;
    for (const Job& job : jobs)
        files.append(job.file);
    uploader.sendBatch(files);
}

// The first error is kept and later ones are dropped. Nobody is woken here: the callers go on to
// ended(), which does that.
void UploadQueue::fail(std::exception_ptr error) {
    const std::lock_guard lock(m_mutex);
    if (!m_failure)
        m_failure = std::move(error);
}

bool UploadQueue::inFlightFor(const QString& directory) const {
    if (m_inFlight.contains(directory))
        return true;
    // After a failure take() hands out nothing more, so waiting jobs must not count, or finish()
    // would wait for them forever.
    if (m_failure)
        return false;
    for (const Job& job : m_jobs)
        if (job.where->directory == directory)
            return true;
    return false;
}

void UploadQueue::noteStatus(const QString& text) {
    const std::lock_guard lock(m_mutex);
    // What every connection finds out for itself (a server that refuses renames) is told once.
    if (m_statusesShown.contains(text))
        return;
    m_statusesShown.insert(text);
    m_statuses.append(text);
}

void UploadQueue::sendTaken(std::unique_lock<std::mutex>& lock, Uploader& uploader,
                            RemoteSite& site, const std::vector<Job>& jobs, bool lead) {
    // An extra connection's file is its last when nothing is left in the queue; the lead sends
    // the page after its share.
    const bool last = !lead && m_jobs.empty();
    lock.unlock();
    bool sent = false;
    try {
        sendJobs(uploader, site, jobs, last);
        sent = true;
    } catch (...) {
        fail(std::current_exception());
    }
    lock.lock();
    ended(jobs, sent);
}

void UploadQueue::ended(const std::vector<Job>& jobs, bool sent) {
    // Called with the lock held.
    for (const Job& job : jobs) {
        m_inFlight.removeOne(job.where->directory);
        if (sent)
            m_bytesCompleted += job.bytes;
    }
    m_changed.notify_all();
}

// Call with the lock held. Adds the transfers under way to the finished files. Their counts need
// not match the sizes measured in add(), hence the cap: 900 bytes completed and 150 under way of a
// total of 1000 give 1000.
std::int64_t UploadQueue::bytesDone() const {
    std::int64_t done = m_bytesCompleted + m_leadCurrent;
    for (const std::unique_ptr<Connection>& connection : m_connections)
        done += connection->current;
    return std::min(done, m_bytesTotal);
}

bool UploadQueue::prepare(std::unique_lock<std::mutex>& lock, Connection& connection,
                          const std::function<void()>& step) {
    connection.preparing = true;
    lock.unlock();
    std::exception_ptr error;
    try {
        step();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    connection.preparing = false;
    if (!error)
        return !connection.abandoned && !m_stopping;
    // Before its first transfer a connection that fails is simply not used: the server would
    // not have another one ("421", "530"), dropped it after the login, never answered, or it
    // could not log in without a question. The others send its share. A connection that has
    // sent files fails the queue as a failed transfer does, unless the queue gave up on it.
    if (connection.hasSent && !connection.abandoned && !m_stopping && !m_failure) {
        m_failure = error;
        m_changed.notify_all();
    }
    return false;
}

void UploadQueue::abandonUnready() {
    // Called with the lock held.
    for (const std::unique_ptr<Connection>& connection : m_connections) {
        if (!connection->preparing || connection->abandoned)
            continue;
        connection->abandoned = true;
        // Wakes its waits for the server at once; the thread then closes the connection.
        connection->session->requestCancel();
    }
    m_changed.notify_all();
}

bool UploadQueue::worthConnecting(const Connection& connection) const {
    // Called with the lock held. An SSH connection costs a dozen round trips before its first
    // byte, in which the lead, with every file of a batch on its way on its channel, sends the
    // files of a post several times over: an extra one is made only for a queue that keeps it
    // busy long after that, SftpBytesPerExtra for each. An FTP connection is as cheap as the
    // lead's next transfer.
    if (!m_sftp)
        return true;
    return m_bytesTotal >= std::int64_t(connection.index + 1) * SftpBytesPerExtra;
}

void UploadQueue::run(Connection& connection) {
    RemoteSite& site = connection.session->siteFor(connection.shell);
    awaitLeadLogin(connection, site);
    bool connected = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return hasWorkFor(connection, connected); });
        if (m_stopping || connection.abandoned)
            break;
        if (!connected) {
            const SenderLogin login = logInSender(lock, connection, site);
            if (login == SenderLogin::GaveUp)
                break;
            connected = login == SenderLogin::Done;
            continue;
        }
        if (m_aside && !m_aside->taken) {
            listAsideOn(lock, connection, site);
            continue;
        }
        if (!m_jobs.empty() && !m_failure && !sendNextPortion(lock, connection, site))
            break;
    }
    if (connected) {
        --m_senders;
        // A listing asked of the extra connections may have no taker left.
        m_changed.notify_all();
    }
    lock.unlock();
    try {
        site.disconnect();
    } catch (...) {
        // Nothing is left to close.
    }
}

void UploadQueue::awaitLeadLogin(Connection& connection, RemoteSite& site) {
    // Its login goes once the server has taken the lead's: a wrong password is tried once.
    RemoteSite::LoginEvents events;
    events.beforeLogin = [this, &connection] {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_leadLoggedIn || m_stopping || connection.abandoned; });
        if (!m_leadLoggedIn)
            throw SiteAborted();
    };
    site.setLoginEvents(events);
}

bool UploadQueue::hasWorkFor(const Connection& connection, bool connected) const {
    if (m_stopping || connection.abandoned)
        return true;
    if (!connected && !worthConnecting(connection))
        return false;
    return (!m_jobs.empty() && !m_failure) || (m_connectAhead && !connected) ||
           (connected && m_aside && !m_aside->taken);
}

UploadQueue::SenderLogin UploadQueue::logInSender(std::unique_lock<std::mutex>& lock,
                                                  Connection& connection, RemoteSite& site) {
    const bool beforeLead = !m_leadConnected && !connection.triesAfterLead;
    // Logged in, it enters the blog directory at once, where a command's files go first.
    const QString blogDirectory = QStringLiteral("/") + connection.state.config.directory;
    if (prepare(lock, connection, [&] {
            site.setAccount(siteAccount(connection.state.config));
            site.connect();
            site.changeDir(blogDirectory);
        })) {
        connection.currentDirectory = blogDirectory;
        ++m_senders;
        return SenderLogin::Done;
    }
    if (!beforeLead || connection.abandoned || m_stopping)
        return SenderLogin::GaveUp;
    // The account may have lacked what the lead's login then found out: once more, as the lead
    // logged in.
    connection.triesAfterLead = true;
    m_changed.wait(lock, [&] { return m_leadConnected || m_stopping || connection.abandoned; });
    if (m_stopping || connection.abandoned)
        return SenderLogin::GaveUp;
    connection.state.config = m_leadConfig;
    connection.state.keyPassphrase = m_leadKeyPassphrase;
    return SenderLogin::Again;
}

bool UploadQueue::sendNextPortion(std::unique_lock<std::mutex>& lock, Connection& connection,
                                  RemoteSite& site) {
    // The connection enters the directory of the next file before it takes any file, so that no
    // file waits on a connection that is still on its way.
    const std::shared_ptr<const DirectoryState> where = m_jobs.front().where;
    if (!sameDirectory(connection.currentDirectory, where->directory)) {
        if (!prepare(lock, connection, [&] { site.changeDir(where->directory); }))
            return false;
        connection.currentDirectory = where->directory;
        return true;
    }
    connection.currentDirectory = where->directory;
    std::vector<Job> jobs;
    if (!take(jobs, connection.currentDirectory, m_factory.portion(*connection.session)))
        return true;
    std::unique_ptr<Uploader>& uploader = connection.uploaders[connection.currentDirectory];
    if (!uploader)
        uploader = std::make_unique<Uploader>(connection.state, connection.shell,
                                              *connection.session, *jobs.front().where);
    connection.hasSent = true;
    for (const Job& job : jobs)
        m_started.append(job.file);
    sendTaken(lock, *uploader, site, jobs, false);
    connection.current = 0;
    return true;
}

// Lets the workers log in before any file is queued, so that the first jobs do not have to wait
// for it.
void UploadQueue::connectAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_connectAhead = true;
    }
    m_changed.notify_all();
}

void UploadQueue::listAsideOn(std::unique_lock<std::mutex>& lock, Connection& connection,
                              RemoteSite& site) {
    m_aside->taken = true;
    const QString directory = m_aside->directory;
    lock.unlock();
    std::optional<QList<RemoteFile>> files;
    bool entered = sameDirectory(connection.currentDirectory, directory);
    try {
        if (!entered) {
            site.changeDir(directory);
            entered = true;
        }
        QList<RemoteFile> listed = site.listFileDetails();
        if (site.listingComplete())
            files = std::move(listed);
    } catch (...) {
        // Nothing is confirmed: the files sent go again next time.
    }
    lock.lock();
    if (entered)
        connection.currentDirectory = directory;
    if (m_aside) {
        m_aside->files = std::move(files);
        m_aside->done = true;
    }
    m_changed.notify_all();
}

bool UploadQueue::listAside(const QString& directory) {
    {
        const std::lock_guard lock(m_mutex);
        // m_senders counts the lead too.
        if (m_senders <= 1 || m_failure || m_stopping)
            return false;
        m_aside = AsideListing{directory, false, false, std::nullopt};
    }
    m_changed.notify_all();
    return true;
}

std::optional<QList<RemoteFile>> UploadQueue::takeListing() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
        return !m_aside || m_aside->done || m_stopping || (!m_aside->taken && m_senders <= 1);
    });
    std::optional<QList<RemoteFile>> files;
    if (m_aside && m_aside->done)
        files = std::move(m_aside->files);
    m_aside.reset();
    return files;
}

void UploadQueue::leadLoggedIn() {
    {
        const std::lock_guard lock(m_mutex);
        m_leadLoggedIn = true;
    }
    m_changed.notify_all();
}

void UploadQueue::leadConnected(const Configuration& config, const QString& keyPassphrase) {
    {
        const std::lock_guard lock(m_mutex);
        m_leadConnected = true;
        m_leadLoggedIn = true;
        m_leadConfig = config;
        m_leadKeyPassphrase = keyPassphrase;
    }
    m_changed.notify_all();
}

void UploadQueue::finish(Uploader& lead, Shell& shell,
                         const std::function<void(const QueuedFile&)>& started) {
    const QString directory = lead.directory();
    RemoteSite& site = m_lead.site();
    std::int64_t total = 0;
    {
        const std::lock_guard lock(m_mutex);
        total = m_bytesTotal;
    }
    shell.transferStarted(total);
    // Tells the window what started and how far the queue is; on the calling thread only.
    const auto report = [&] {
        QList<QueuedFile> starting;
        QStringList statuses;
        std::int64_t done = 0;
        {
            const std::lock_guard lock(m_mutex);
            starting.swap(m_started);
            statuses.swap(m_statuses);
            done = bytesDone();
        }
        for (const QueuedFile& file : std::as_const(starting))
            started(file);
        for (const QString& text : std::as_const(statuses))
            shell.showStatus(text);
        shell.transferProgressed(done);
    };
    // The lead's own transfers count into the queue's progress while it sends its share.
    site.setWorkEvents({[this](std::int64_t) { m_leadCurrent = 0; },
                        [this, &report](std::int64_t done) {
                            m_leadCurrent = done;
                            report();
                        },
                        [this] { m_leadCurrent = 0; }});

    std::unique_lock lock(m_mutex);
    for (;;) {
        std::vector<Job> jobs;
        if (take(jobs, directory, m_factory.portion(m_lead))) {
            for (const Job& job : jobs)
                m_started.append(job.file);
            lock.unlock();
            report();
            lock.lock();
            sendTaken(lock, lead, site, jobs, true);
            m_leadCurrent = 0;
            continue;
        }
        if (!inFlightFor(directory) && !(m_failure && !m_inFlight.isEmpty()))
            break;
        m_changed.wait_for(lock, kReportInterval);
        lock.unlock();
        report();
        lock.lock();
    }
    lock.unlock();
    report();
    lock.lock();
    std::exception_ptr failure = m_failure;
    if (m_jobs.empty() && m_inFlight.isEmpty()) {
        // The queue starts its count anew with the next files.
        m_bytesTotal = 0;
        m_bytesCompleted = 0;
        // Everything is on the server: a connection still on its way would come too late.
        abandonUnready();
    }
    lock.unlock();
    shell.transferFinished();
    m_lead.siteFor(shell);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Publish
