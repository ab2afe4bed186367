#include "publish/Uploader.h"

#include "blog/PostFiles.h"
#include "core/AppState.h"
#include "core/Shell.h"
#include "net/SftpClient.h"
#include "publish/PublishRecord.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace Publish {

namespace {

// A reply or a failure after which the same transfer may well work on a new connection.
bool isTransient(const SiteError& error) {
    switch (error.code()) {
    case 0: // the connection itself failed
    case 421:
    case 425:
    case 426:
    case 450:
    case 451:
        return true;
    default:
        return false;
    }
}

const QString kTemporarySuffix = QStringLiteral(".morvane-part");

// The name that a replacement takes when the server will not rename onto the live name: a
// rename to it shows that the server renames at all.
QString movedTemporaryName(const QString& name) {
    return name + QStringLiteral(".new") + kTemporarySuffix;
}

// A refusal by a server that is still there to talk to, as opposed to a lost connection.
bool refusedOnLiveConnection(const SiteError& error, RemoteSite& site) {
    return error.code() != 0 && site.connected();
}

} // namespace

Uploader::Uploader(AppState& state, Shell& shell, Session& session, const QString& directory)
    : m_state(state), m_shell(shell), m_session(session), m_directory(directory) {
    RemoteSite& site = m_session.site();
    m_listed = site.listFileDetails();
    m_existing.reserve(m_listed.size());
    for (const RemoteFile& file : std::as_const(m_listed))
        m_existing.append(file.name);
    m_listingComplete = site.listingComplete();
    indexListing();
}

Uploader::Uploader(AppState& state, Shell& shell, Session& session, const DirectoryState& known)
    : m_state(state), m_shell(shell), m_session(session), m_directory(known.directory),
      m_listed(known.listed), m_existing(known.existing), m_listingComplete(known.complete) {
    indexListing();
}

void Uploader::indexListing() {
    m_listedAt.reserve(m_listed.size());
    // Backwards, so that a name listed twice finds its first entry.
    for (qsizetype i = m_listed.size() - 1; i >= 0; --i)
        m_listedAt.insert(m_listed.at(i).name, i);
    m_existingNames.reserve(m_existing.size());
    for (const QString& name : std::as_const(m_existing))
        m_existingNames.insert(name);
}

const RemoteFile* Uploader::listedFile(const QString& name) const {
    const auto found = m_listedAt.constFind(name);
    return found == m_listedAt.cend() ? nullptr : &m_listed.at(*found);
}

void Uploader::noteExisting(const QString& name) {
    if (m_existingNames.contains(name))
        return;
    m_existingNames.insert(name);
    m_existing.append(name);
}

DirectoryState Uploader::directoryState() const {
    return {m_directory, m_listed, m_existing, m_listingComplete};
}

void Uploader::queue(const QList<QueuedFile>& files) {
    // Only what changed needs sending at all.
    QList<QueuedFile> changed;
    QStringList paths;
    for (const QueuedFile& file : files) {
        if (isUnchanged(file.localPath, file.remoteName))
            continue;
        changed.append(file);
        paths.append(PublishRecord::remotePath(m_directory, file.remoteName));
    }
    if (changed.isEmpty())
        return;
    // The server's copies may change from now on: the record stops vouching for them, with one
    // write for them all before the first of them starts.
    m_session.publishRecord(m_state).forget(paths);
    m_session.uploads(m_state).add(directoryState(), changed);
}

void Uploader::finishQueued(const std::function<void(const QueuedFile&)>& started) {
    m_session.uploads(m_state).finish(*this, m_shell, started);
}

bool Uploader::isUnchanged(const QString& localPath, const QString& remoteName) {
    if (m_session.sendsEverything() || !m_listingComplete)
        return false;
    const QString path = PublishRecord::remotePath(m_directory, remoteName);
    if (!m_session.publishRecord(m_state).isPublished(path, localPath, listedFile(remoteName)))
        return false;
    return serverHoldsDigestOf(path, localPath);
}

bool Uploader::serverHoldsDigestOf(const QString& path, const QString& localPath) {
    RemoteSite& site = m_session.site();
    // Size and time are all that such a server shows of its files.
    if (!site.offersDigests())
        return true;
    PublishRecord& record = m_session.publishRecord(m_state);
    std::optional<RemoteSite::FileDigest> server;
    try {
        server = site.digest(path);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError&) {
        // The file goes, whatever kept the server from answering; a connection lost on the way
        // is made again for it.
        if (!site.connected())
            reconnect();
    }
    if (server && record.serverDigest(path, localPath, server->algorithm) == server->hex)
        return true;
    // The server's copy is another file, or one it says nothing of: the record no longer vouches
    // for it, and the send that follows asks no second time.
    record.forget(path);
    return false;
}

void Uploader::putFile(const QString& localPath, const QString& remoteName) {
    RemoteSite& site = m_session.site();
    auto sent = std::make_unique<ContentDigest>();
    const bool ascii = site.transferType() == RemoteSite::TransferType::Ascii;
    site.put(localPath, remoteName, sent.get());
    // Only a put that completed tells what is on the server now.
    m_sent = std::move(sent);
    m_sentAscii = ascii;
}

QString Uploader::temporaryName(const QString& name) {
    // Not a dot file: some servers leave those out of their listings, and a leftover that no
    // listing shows could never be cleaned up.
    return name + kTemporarySuffix;
}

bool Uploader::isTemporaryName(const QString& name) {
    return name.endsWith(kTemporarySuffix) && name.size() > kTemporarySuffix.size();
}

QString Uploader::inPlaceNotice() {
    return QCoreApplication::translate(
        "Uploader", "The server refuses to rename files: they are written over their "
                    "names directly");
}

void Uploader::removeLeftovers() {
    for (const QString& name : std::as_const(m_existing)) {
        // Only a plain name in this directory: the listing comes from the server.
        if (!isTemporaryName(name) || !isPlainRemoteName(name))
            continue;
        removeQuietly(name);
    }
}

void Uploader::send(const QString& localPath, const QString& remoteName) {
    PublishRecord& record = m_session.publishRecord(m_state);
    const QString path = PublishRecord::remotePath(m_directory, remoteName);
    if (isUnchanged(localPath, remoteName))
        return;
    // From here on the server's copy may change: the record no longer vouches for it.
    record.forget(path);
    sendAttempts(localPath, remoteName, 0);
}

void Uploader::sendAttempts(const QString& localPath, const QString& remoteName, int firstAttempt) {
    PublishRecord& record = m_session.publishRecord(m_state);
    const QString path = PublishRecord::remotePath(m_directory, remoteName);
    for (int attempt = firstAttempt;; ++attempt) {
        try {
            // The time before the bytes are read: a change while they go makes it another one.
            const std::int64_t localTime = PublishRecord::localTimeToNote(localPath);
            m_sent.reset();
            sendOnce(localPath, remoteName);
            // What the transfer read is what went: a file saved again meanwhile is not taken
            // for the one on the server.
            if (m_sent)
                record.noteSent(path, *m_sent, localTime, m_sentAscii);
            else
                record.forget(path);
            return;
        } catch (const SiteAborted&) {
            discardOwnFile();
            throw;
        } catch (const SiteError& error) {
            if (attempt >= Retries || !isTransient(error) || m_session.cancelRequested()) {
                discardOwnFile();
                failLiveWrite(remoteName, error);
                throw;
            }
            m_shell.showStatus(QCoreApplication::translate("Uploader", "retry %1 of %2: %3")
                                   .arg(attempt + 1)
                                   .arg(Retries)
                                   .arg(remoteName));
            m_session.pause(RetryPausesMs[attempt]);
            reconnect();
            if (!m_session.site().connected()) {
                discardOwnFile();
                failLiveWrite(remoteName, error);
                throw;
            }
        } catch (const CommandError&) {
            // The local file could not be read: what was sent of it must not stay.
            discardOwnFile();
            throw;
        }
    }
}

// One SFTP batch of sendBatch().
struct Uploader::Batch {
    // The bytes of a file as the batch reads them, and the file's time before that.
    struct Sent {
        std::unique_ptr<ContentDigest> bytes = std::make_unique<ContentDigest>();
        std::int64_t localTime = -1;
    };
    // The files that go in the batch, and the name each is written under first.
    QList<QueuedFile> files;
    QStringList targets;
    // What each file of files sent, by remote name.
    std::map<QString, Sent> sent;
    // Whether the batch goes in text mode.
    bool ascii = false;
    // Files that go alone through send(), and those that go again after the connection was lost
    // under them (their first attempt spent).
    QList<QueuedFile> alone;
    QList<QueuedFile> lost;
};

void Uploader::sendBatch(const QList<QueuedFile>& files) {
    SftpClient* sftp = m_session.sftp();
    Batch batch;
    if (sftp == nullptr || !m_session.site().connected()) {
        batch.alone = files;
    } else {
        planBatch(files, *sftp, batch);
        const std::vector<QString> failures = putBatch(*sftp, batch);
        settleBatch(batch, failures);
    }
    for (const QueuedFile& file : std::as_const(batch.lost))
        sendAttempts(file.localPath, file.remoteName, 1);
    for (const QueuedFile& file : std::as_const(batch.alone)) {
        m_session.site().setTransferType(file.type);
        send(file.localPath, file.remoteName);
    }
}

void Uploader::planBatch(const QList<QueuedFile>& files, const SftpClient& sftp, Batch& batch) {
    PublishRecord& record = m_session.publishRecord(m_state);
    for (const QueuedFile& file : files) {
        if (isUnchanged(file.localPath, file.remoteName))
            continue;
        const bool replacing = !m_listingComplete || exists(file.remoteName);
        // A replacement on a server that renames only onto free names, or not at all, needs the
        // steps of replace(); a new file needs no rename.
        if ((replacing &&
             (m_session.renames() == Session::Renames::Refused || !sftp.renamesOntoNames())) ||
            batch.targets.contains(file.remoteName)) {
            batch.alone.append(file);
            continue;
        }
        record.forget(PublishRecord::remotePath(m_directory, file.remoteName));
        batch.files.append(file);
        batch.targets.append(replacing ? temporaryName(file.remoteName) : file.remoteName);
    }
    batch.ascii = m_session.site().transferType() == RemoteSite::TransferType::Ascii;
}

std::vector<QString> Uploader::putBatch(SftpClient& sftp, Batch& batch) {
    // A replacement arrives under its temporary name and is renamed over the published one in
    // the same batch, once it is on the server whole; a new file is complete under its name.
    std::vector<SftpClient::BatchFile> files;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QueuedFile& file = batch.files[i];
        Batch::Sent& bytes = batch.sent[file.remoteName];
        bytes.localTime = PublishRecord::localTimeToNote(file.localPath);
        const QString renameTo = batch.targets[i] != file.remoteName ? file.remoteName : QString();
        files.push_back({file.localPath, batch.targets[i], bytes.bytes.get(), renameTo});
    }
    if (files.empty())
        return {};
    try {
        return sftp.putBatch(files);
    } catch (const SiteAborted&) {
        // What arrived of each file is unknown; each published name holds the old file or the
        // new one, whole. The temporary names, and the new files that may be cut off, go.
        discardOwnFiles(batch.targets);
        throw;
    } catch (const SiteError&) {
        retryLostBatch(batch, std::current_exception());
    }
    return {};
}

void Uploader::retryLostBatch(Batch& batch, const std::exception_ptr& error) {
    if (m_session.cancelRequested()) {
        discardOwnFiles(batch.targets);
        std::rethrow_exception(error);
    }
    for (const QueuedFile& file : std::as_const(batch.files))
        m_shell.showStatus(QCoreApplication::translate("Uploader", "retry 1 of %1: %2")
                               .arg(Retries)
                               .arg(file.remoteName));
    m_session.pause(RetryPausesMs[0]);
    reconnect();
    discardOwnFiles(batch.targets);
    if (!m_session.site().connected())
        std::rethrow_exception(error);
    batch.lost.append(batch.files);
    batch.files.clear();
}

void Uploader::settleBatch(Batch& batch, const std::vector<QString>& failures) {
    // A file refused on the way, or whose rename was refused, is deleted as send() deletes it
    // (a new one that stopped short, or a temporary one) and goes alone.
    PublishRecord& record = m_session.publishRecord(m_state);
    QStringList refused;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QueuedFile& file = batch.files[i];
        if (!failures[std::size_t(i)].isEmpty()) {
            refused.append(batch.targets[i]);
            batch.alone.append(file);
            continue;
        }
        if (batch.targets[i] != file.remoteName)
            m_session.setRenames(Session::Renames::Work);
        noteExisting(file.remoteName);
        const Batch::Sent& bytes = batch.sent[file.remoteName];
        record.noteSent(PublishRecord::remotePath(m_directory, file.remoteName), *bytes.bytes,
                        bytes.localTime, batch.ascii);
    }
    discardOwnFiles(refused);
}

bool Uploader::serverHas(const QString& remoteName) const {
    return m_listingComplete && exists(remoteName);
}

bool Uploader::holdsOurBlog(const QList<QByteArray>& knownPosts) {
    PublishRecord& record = m_session.publishRecord(m_state);
    const auto listed = [&](const QString& name) { return listedFile(name); };
    // A server without a newest post file or a page has nothing that publishing could lose.
    const QString newestName = QStringLiteral("file0.htm");
    if (const RemoteFile* newest = listed(newestName)) {
        const QString path = PublishRecord::remotePath(m_directory, newestName);
        if (record.serverCopy(path, *newest) != PublishRecord::ServerCopy::Ours) {
            // The record cannot vouch for it: the server's copy itself tells whether its newest
            // post is one that this folder knows (after an upload that did not complete, the
            // server's newest post is an older one here).
            const QTemporaryDir folder;
            const QString fetched = folder.path() + QStringLiteral("/file0.htm");
            try {
                m_session.site().get(newestName, fetched);
            } catch (const SiteAborted&) {
                throw;
            } catch (const SiteError&) {
                return false;
            }
            QFile file(fetched);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray theirs = file.readAll();
            if (std::none_of(knownPosts.cbegin(), knownPosts.cend(), [&](const QByteArray& post) {
                    return PostFiles::samePost(post, theirs);
                }))
                return false;
            record.noteServerCopy(path, *newest);
        }
    }
    const QString pageName = QStringLiteral("index.htm");
    if (const RemoteFile* page = listed(pageName))
        if (record.serverCopy(PublishRecord::remotePath(m_directory, pageName), *page) ==
            PublishRecord::ServerCopy::Changed)
            return false;
    return true;
}

void Uploader::confirmPublishingOver(const QList<QByteArray>& knownPosts) {
    if (holdsOurBlog(knownPosts))
        return;
    if (m_shell.confirmYesNoDefaultNo(publishOverQuestion()))
        return;
    throw PublishDeclined();
}

QString Uploader::publishOverQuestion() {
    return QCoreApplication::translate(
        "Uploader", "The blog on the server has changed since this blog folder last "
                    "published or fetched it, perhaps from another computer.\n\n"
                    "Publish over it anyway? Posts published from elsewhere would be "
                    "lost.");
}

QString Uploader::declinedStatus() {
    return QCoreApplication::translate(
        "Uploader",
        "Nothing published: use Sync From Server first to fetch the blog as the server has it");
}

void Uploader::notePageSent(const QString& localPath, const QString& remoteName) {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    // A server that stores text with LF line ends, or CR LF for a lone LF, shows another size.
    const std::int64_t size = content.size();
    const std::int64_t pairs = content.count("\r\n");
    const std::int64_t lone = content.count('\n') - pairs;
    m_session.publishRecord(m_state).noteSentUnlisted(
        PublishRecord::remotePath(m_directory, remoteName), {size, size - pairs, size + lone});
}

void Uploader::confirmSent() {
    PublishRecord& record = m_session.publishRecord(m_state);
    if (!record.awaitsConfirmation(m_directory))
        return;
    RemoteSite& site = m_session.site();
    try {
        const QList<RemoteFile> listing = site.listFileDetails();
        if (site.listingComplete())
            record.confirm(m_directory, listing);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError&) {
        // Nothing confirmed: those files go again next time.
    }
}

void Uploader::confirmSentBeside(const QString& pageName, const std::function<void()>& sendPage) {
    PublishRecord& record = m_session.publishRecord(m_state);
    if (!record.awaitsConfirmation(m_directory) || !Session::usesExtraConnections(m_state) ||
        !m_session.uploads(m_state).listAside(m_directory)) {
        confirmSent();
        m_session.site().lastUploadFollows();
        sendPage();
        return;
    }
    // Nothing goes on this connection after the page.
    m_session.site().lastUploadFollows();
    const auto confirm = [&] {
        std::optional<QList<RemoteFile>> listing = m_session.uploads(m_state).takeListing();
        if (!listing)
            return;
        listing->removeIf([&](const RemoteFile& file) {
            return file.name == pageName || file.name.startsWith(pageName + QLatin1Char('.'));
        });
        record.confirm(m_directory, *listing);
    };
    try {
        sendPage();
    } catch (...) {
        // The files before the page are on the server all the same.
        confirm();
        throw;
    }
    confirm();
}

void Uploader::failLiveWrite(const QString& remoteName, const SiteError& error) {
    if (!m_liveWrite)
        return;
    m_liveWrite = false;
    throw SiteError(QCoreApplication::translate(
                        "Uploader",
                        "%1 on the server may be cut off: the server takes no other way "
                        "of replacing it than writing over it, and that failed (%2)")
                        .arg(remoteName, error.message()),
                    error.code());
}

void Uploader::sendOnce(const QString& localPath, const QString& remoteName) {
    // While the listing had a line that could not be read, a name missing from it may still be
    // a published file.
    if (!m_listingComplete || exists(remoteName))
        replace(localPath, remoteName);
    else
        sendNew(localPath, remoteName);
}

void Uploader::sendNew(const QString& localPath, const QString& remoteName) {
    m_ownFile = remoteName;
    putFile(localPath, remoteName);
    m_ownFile.clear();
    noteExisting(remoteName);
}

void Uploader::replace(const QString& localPath, const QString& remoteName) {
    if (m_session.renames() == Session::Renames::Refused) {
        writeOver(localPath, remoteName);
        return;
    }
    RemoteSite& site = m_session.site();
    QString temporary = temporaryName(remoteName);
    m_ownFile = temporary;
    putFile(localPath, temporary);
    try {
        site.rename(temporary, remoteName);
        m_ownFile.clear();
        m_session.setRenames(Session::Renames::Work);
        return;
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        if (!refusedOnLiveConnection(error, site))
            throw;
    }

    // The rename onto the live name was refused. Unless a rename has worked here before, find
    // out whether the server renames at all, by moving the new file to a name of its own.
    if (m_session.renames() != Session::Renames::Work) {
        const QString moved = movedTemporaryName(remoteName);
        try {
            site.rename(temporary, moved);
        } catch (const SiteAborted&) {
            throw;
        } catch (const SiteError& error) {
            if (!refusedOnLiveConnection(error, site))
                throw;
            noteRenamesRefused();
            removeQuietly(temporary);
            m_ownFile.clear();
            writeOver(localPath, remoteName);
            return;
        }
        m_session.setRenames(Session::Renames::Work);
        temporary = moved;
        m_ownFile = moved;
    }

    // Renames work, only not onto an existing name: the old file goes first, now that its
    // complete replacement is on the server.
    try {
        site.remove(remoteName);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        if (!refusedOnLiveConnection(error, site))
            throw;
        // The old file may not be deleted either: writing over it is the only way left.
        removeQuietly(temporary);
        m_ownFile.clear();
        writeOver(localPath, remoteName);
        return;
    }
    try {
        site.rename(temporary, remoteName);
        m_ownFile.clear();
    } catch (const SiteError&) {
        restoreLiveName(localPath, remoteName);
        removeQuietly(temporary);
        m_ownFile.clear();
    }
}

void Uploader::restoreLiveName(const QString& localPath, const QString& remoteName) {
    // The live name is empty: the file goes up under it at once, also after a Cancel or a lost
    // connection, so that the page keeps what it links to.
    try {
        despiteCancel([&] { putFile(localPath, remoteName); });
    } catch (const SiteError& error) {
        throw SiteError(QCoreApplication::translate(
                            "Uploader", "%1 is missing on the server: the server deleted it but "
                                        "took neither its new version nor the file sent again "
                                        "(%2)")
                            .arg(remoteName, error.message()),
                        error.code());
    }
}

void Uploader::writeOver(const QString& localPath, const QString& remoteName) {
    RemoteSite& site = m_session.site();
    // A stop requested before this write began stops the command here: only a write that is
    // under way is let complete, never one that would start after the Cancel.
    if (m_session.cancelRequested())
        throw SiteAborted();
    m_liveWrite = true;
    try {
        putFile(localPath, remoteName);
    } catch (const SiteAborted&) {
        // Stopping now would leave the published file cut off: it is sent whole first, over a
        // quiet new connection when needed, and then the command stops.
        site.clearAbortRequest();
        try {
            if (!site.connected())
                reconnectQuietly();
            putFile(localPath, remoteName);
        } catch (const SiteError&) {
            site.requestAbort();
            throw;
        }
        site.requestAbort();
        m_liveWrite = false;
        throw;
    }
    m_liveWrite = false;
}

void Uploader::noteRenamesRefused() {
    m_session.setRenames(Session::Renames::Refused);
    m_shell.showStatus(inPlaceNotice());
}

void Uploader::removeQuietly(const QString& name) {
    try {
        m_session.site().remove(name);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError&) {
        // Left for the next upload's clean-up of temporary files, or harmless: nothing links to
        // a file that this upload has not published yet.
    }
}

void Uploader::discardOwnFile() {
    // A file this upload created and did not complete must not stay there looking complete.
    // Nothing links to it yet, so deleting it costs the visitors nothing; after a Cancel or a
    // lost connection it is deleted over a quiet new connection.
    if (m_ownFile.isEmpty())
        return;
    const QString name = m_ownFile;
    m_ownFile.clear();
    try {
        despiteCancel([&] { m_session.site().remove(name); });
    } catch (const SiteError&) {
        // The next upload sends the file again; until then no page links to it.
    }
}

void Uploader::despiteCancel(const std::function<void()>& step) {
    RemoteSite& site = m_session.site();
    const bool cancelled = m_session.cancelRequested();
    site.clearAbortRequest();
    try {
        if (!site.connected())
            reconnectQuietly();
        step();
    } catch (const SiteError&) {
        if (cancelled)
            site.requestAbort();
        throw;
    }
    if (cancelled)
        site.requestAbort();
}

void Uploader::discardOwnFiles(const QStringList& names) {
    for (const QString& name : names) {
        m_ownFile = name;
        discardOwnFile();
    }
}

void Uploader::reconnect() {
    connectToSite(m_state, m_shell, m_session);
    RemoteSite& site = m_session.site();
    if (site.connected())
        site.changeDir(m_directory);
}

void Uploader::reconnectQuietly() {
    RemoteSite& site = m_session.site();
    site.connect();
    site.changeDir(m_directory);
}

} // namespace Publish
