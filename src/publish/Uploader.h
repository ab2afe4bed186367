#pragma once

#include "net/RemoteSite.h"
#include "publish/UploadQueue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

struct AppState;
class SftpClient;
class SiteError;
class Shell;

namespace Publish {

class Session;

// Thrown when the user declines to publish over a blog that changed on the server from
// elsewhere: the command ends, and undoes what it changed locally.
struct PublishDeclined {};

// Sends files into one directory of the site so that a visitor never meets a missing,
// half-written or foreign file under a published name:
// - a file that replaces one already there goes up under a temporary name beside it and is
//   renamed over the old one. A server that renames but not onto an existing name gets the old
//   file deleted first, and only once the complete new one is there under a name that a rename
//   has just given it; should the final rename still fail, the file is sent under its name at
//   once. A server that renames nothing, or refuses to delete the old file, gets the file written
//   over its name, as any client would do there; a Cancel then lets that file complete first,
//   and a write that keeps failing ends with a message that says the file may be cut off.
// - a new file goes straight to its name (nothing links to it yet); when its transfer fails or
//   is cancelled, what arrived of it is deleted again, over a new connection when needed.
// What exists on the server comes from the directory's listing; while a line of it could not be
// read, every name counts as existing. A transfer that fails on a dropped connection or a
// transient reply is tried twice more on a new connection; a refusal fails at once.
//
// A file whose server copy is already the local file, as the session's PublishRecord tells with
// the listing (and with the server's digest of the file, where the server computes digests), is
// not sent again (unless the session sends everything). What goes into the record is what each
// transfer read of the local file, not what the file holds once it is done; confirmSent()
// records what the server shows of the files sent.
class Uploader {
public:
    // Lists directory, the current remote directory, which is entered again after a reconnect.
    Uploader(AppState& state, Shell& shell, Session& session, const QString& directory);
    // An uploader of another connection into the directory that known describes (listed by the
    // lead connection), which it does not list again.
    Uploader(AppState& state, Shell& shell, Session& session, const DirectoryState& known);

    const QString& directory() const { return m_directory; }
    DirectoryState directoryState() const;

    // Deletes the temporary files that an earlier, broken upload left in the directory.
    void removeLeftovers();
    // Sends localPath under remoteName, unless the server holds that very file already.
    void send(const QString& localPath, const QString& remoteName);
    // Sends several files at once: over SFTP on the one channel (see SftpClient::putBatch()), the
    // same way as send() would send each (a replacement under its temporary name and renamed,
    // a new file straight to its name). A file that the batch could not bring to its name is
    // cleaned up as send() would clean up after it and then goes alone through send(), with all
    // of its fallbacks and retries. Over FTP each file goes through send() in turn, and so does a
    // replacement where the server renames not at all or not onto an existing name.
    void sendBatch(const QList<QueuedFile>& files);
    // Files that may go in any order and over several connections at once (none of them the
    // page): those that changed go into the session's queue (see UploadQueue), where extra
    // connections, when the account allows them, start on them at once while the command goes
    // on.
    void queue(const QList<QueuedFile>& files);
    // Returns once every queued file of this directory is on the server, this connection
    // sending its share in the order queued; started is called for each file as it starts.
    // Throws the first failure.
    void finishQueued(const std::function<void(const QueuedFile&)>& started);
    // Lists the directory, now the current one again, and records the size and time that the
    // server shows of each file sent into it, so that the next upload can leave it out. A
    // listing that fails confirms nothing (the files are sent again next time); only a Cancel
    // is thrown on. The page is sent after it, and so goes every time: nothing follows the
    // page, which is the last word of every upload.
    void confirmSent();
    // confirmSent(), then sendPage(), which sends the page pageName: where an extra connection is
    // logged in, the listing is taken there while sendPage() runs, one round of the server less,
    // and what it shows of the page (which may be on its way) is left out.
    void confirmSentBeside(const QString& pageName, const std::function<void()>& sendPage);

    // Whether the server's newest post file and page, as listed, are those that this blog folder
    // last published or fetched there, or older ones. knownPosts: the post files' contents as the
    // blog folder held them when the command began. A newest post file that the record cannot
    // vouch for is fetched: the server is not ahead of this folder while it is one of them.
    bool holdsOurBlog(const QList<QByteArray>& knownPosts);
    // Asks, when the server's blog changed from elsewhere, whether to publish over it; throws
    // PublishDeclined when the user says No (the command then shows declinedStatus()).
    void confirmPublishingOver(const QList<QByteArray>& knownPosts);
    // The question asked before publishing over a blog that changed on the server.
    static QString publishOverQuestion();
    // The status that a declined publishing leaves.
    static QString declinedStatus();
    // Notes the page just sent from localPath as this folder's copy on the server.
    void notePageSent(const QString& localPath, const QString& remoteName);
    // Whether the server holds remoteName, as far as the listing tells.
    bool serverHas(const QString& remoteName) const;

    static QString temporaryName(const QString& name);
    static bool isTemporaryName(const QString& name);

    // How many times a failed transfer is tried again, and the pauses before each try.
    static constexpr int Retries = 2;
    static constexpr int RetryPausesMs[Retries] = {1000, 3000};

    // The status text shown once when the server turns out to refuse renames.
    static QString inPlaceNotice();

private:
    // Whether the server holds the file at localPath under remoteName already, as the record and
    // the listing tell, and the server's digest of it where the server computes one.
    bool isUnchanged(const QString& localPath, const QString& remoteName);
    // Whether the server's digest of the file at path (one the record vouches for) is the one of
    // the local file as published; true where the server computes none.
    bool serverHoldsDigestOf(const QString& path, const QString& localPath);
    // Puts the local file under name; a put that completes leaves what it read in m_sent.
    void putFile(const QString& localPath, const QString& remoteName);
    // The attempts of send() from firstAttempt on, the file's record entry already forgotten.
    void sendAttempts(const QString& localPath, const QString& remoteName, int firstAttempt);
    void sendOnce(const QString& localPath, const QString& remoteName);
    void sendNew(const QString& localPath, const QString& remoteName);
    void replace(const QString& localPath, const QString& remoteName);
    void writeOver(const QString& localPath, const QString& remoteName);
    // Throws the failure of a write over a published name as one that says the file may be
    // cut off; returns when no such write was under way.
    void failLiveWrite(const QString& remoteName, const SiteError& error);
    void restoreLiveName(const QString& localPath, const QString& remoteName);
    void noteRenamesRefused();
    void removeQuietly(const QString& name);
    void discardOwnFile();
    // discardOwnFile() for each of names.
    void discardOwnFiles(const QStringList& names);
    // Runs step on the connection even after a Cancel or a lost connection (over a quiet new
    // one): a Cancel requested before is held back while step runs and raised again afterwards,
    // also when step fails.
    void despiteCancel(const std::function<void()>& step);
    void reconnect();
    void reconnectQuietly();

    // The steps of sendBatch() over SFTP.
    struct Batch;
    // Sorts files into those of the batch, each with the name it is written under first, and
    // those that go alone (a replacement where the server renames not at all or not onto an
    // existing name).
    void planBatch(const QList<QueuedFile>& files, const SftpClient& sftp, Batch& batch);
    // Puts the batch's files; the failure of each, empty where it arrived. A connection lost
    // under the batch moves its files to those that go again (retryLostBatch()).
    std::vector<QString> putBatch(SftpClient& sftp, Batch& batch);
    // The connection was lost under the batch: what arrived of its files goes, and they are
    // tried again on a new connection as send() tries a file again. error: the failure.
    void retryLostBatch(Batch& batch, const std::exception_ptr& error);
    // Records the files that arrived; a file refused on the way goes alone.
    void settleBatch(Batch& batch, const std::vector<QString>& failures);

    // The listing's entry of name; nullptr when it shows none.
    const RemoteFile* listedFile(const QString& name) const;
    // Whether the server holds name, as far as the listing and this upload tell.
    bool exists(const QString& name) const { return m_existingNames.contains(name); }
    // Notes that the server holds name now.
    void noteExisting(const QString& name);
    // Fills the lookups by name from m_listed and m_existing.
    void indexListing();

    AppState& m_state;
    Shell& m_shell;
    Session& m_session;
    QString m_directory;
    QList<RemoteFile> m_listed;
    QStringList m_existing;
    // m_listed and m_existing by name, looked up for every file: the position of the first
    // entry of each name in m_listed, and the names of m_existing.
    QHash<QString, qsizetype> m_listedAt;
    QSet<QString> m_existingNames;
    bool m_listingComplete = true;
    // A file this upload created on the server that is not (yet) complete under its final
    // name: a new file being sent, or a temporary one. It goes again when the send fails.
    QString m_ownFile;
    // Set while a file is written straight over its published name.
    bool m_liveWrite = false;
    // The bytes of the last put that completed, and whether they went in text mode.
    std::unique_ptr<ContentDigest> m_sent;
    bool m_sentAscii = false;
};

} // namespace Publish
