#pragma once

#include "net/ContentDigest.h"
#include "net/RemoteSite.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <cstdint>

class AtomicFile;
struct Configuration;

// What this account last published, so that an upload can leave out a file whose server copy is
// already the local file. Per file (by its full path on the server): the size and SHA-256 of the
// bytes sent (as the transfer read them), and the size and modify time that the server's listing
// showed right after the upload. A file counts as published only while all of that still holds:
// the local bytes are the ones sent, and the server's listing shows the same size and time as
// after the upload. The local bytes are read again only when the local file's modify time is not
// the one it had before they were sent (the same size and time stand for the same bytes, as with
// every tool that mirrors; a time too recent to tell a later change apart vouches for nothing).
// Any doubt (no record, another size or time, a listing without the file or one that could not be
// read) means the file is sent.
//
// A file sent in text (ASCII) mode may be stored with the server's own line ends: LF for each
// CR LF, or CR LF for each lone LF. Its listing then shows the size that this conversion gives,
// which confirms it as well as the size sent; serverDigest() knows the form it was stored in.
//
// The record lives in the blog folder (publish-record.json), one section per account and blog
// directory. It is written once per step of a command, not per file, and never claims more than
// was confirmed: an entry goes from the file (forget()) before the server's copy may change, and
// what a step learnt (confirm(), noteFetched()) is written at the step's end; a command that ends
// half-way loses at most the notes of the step under way, whose files then go again.
//
// The connections of one upload share one record from their threads: every call is safe from
// any thread.
class PublishRecord {
public:
    // The section of the account and blog directory that config names.
    PublishRecord(const QString& blogDir, const Configuration& config);

    static QString fileName() { return QStringLiteral("publish-record.json"); }

    // Whether the server's copy of remotePath is the file at localPath for certain. listed: the
    // entry of the current listing of remotePath's directory, null when it shows none.
    bool isPublished(const QString& remotePath, const QString& localPath,
                     const RemoteFile* listed) const;
    // Forgets remotePath, and writes the record when it held an entry: before the server's copy
    // is sent again, or once it is deleted.
    void forget(const QString& remotePath);
    // forget() for each of remotePaths, with one write for them all: before the files of a step
    // start.
    void forget(const QStringList& remotePaths);
    // Writes what changed since the record was read or last written (noteFetched()); nothing
    // when nothing did. A step that notes files calls it at its end.
    void write();
    // Notes that localPath went to remotePath, as its bytes are now; the server's view of it
    // comes with confirm().
    void noteSent(const QString& remotePath, const QString& localPath);
    // Notes that the bytes that sent digested went to remotePath, from a local file whose modify
    // time was localTime (see localTimeToNote()) before they were read. ascii: they went in text
    // mode, in which the server may store them with its own line ends.
    void noteSent(const QString& remotePath, const ContentDigest& sent, std::int64_t localTime,
                  bool ascii);
    // The modify time of localPath (ms since 1970) to note with the bytes about to be read from
    // it: -1 when it is so recent that a change right after it could keep it (timestamps have a
    // resolution, up to two seconds on some file systems), so that the bytes are compared then.
    static std::int64_t localTimeToNote(const QString& localPath);
    // Takes the size and modify time of each file sent into directory from its listing taken
    // after the upload. A file that the listing does not show with the size sent (or, sent in
    // text mode, with the size that the server's line ends give) stays unconfirmed and is sent
    // again next time.
    void confirm(const QString& directory, const QList<RemoteFile>& listing);
    // Whether files sent into directory wait for confirm().
    bool awaitsConfirmation(const QString& directory) const;
    // The digest in algorithm that the server's copy of remotePath has while it is the file at
    // localPath as published: of the local bytes, with the line ends the server stored them
    // with. Empty when the record holds no confirmed entry of remotePath or the file cannot be
    // read. For a server that computes digests of its files (see RemoteSite::digest()).
    QByteArray serverDigest(const QString& remotePath, const QString& localPath,
                            ContentDigest::Algorithm algorithm) const;

    // Whether the server's copy of remotePath (as its listing shows it now) is the one that this
    // blog folder last published or fetched there, or has been changed since from elsewhere (by
    // another computer, say). Unknown when the folder never published or fetched it.
    enum class ServerCopy { Ours, Changed, Unknown };
    ServerCopy serverCopy(const QString& remotePath, const RemoteFile& listed);
    // Notes the listing's entry of remotePath as what this folder knows to be there.
    void noteServerCopy(const QString& remotePath, const RemoteFile& listed);
    // Notes that remotePath was sent with one of sizes (what a server that converts line ends
    // may store) while no listing followed; the next listing that shows one of them is ours.
    void noteSentUnlisted(const QString& remotePath, const QList<std::int64_t>& sizes);
    // Notes that localPath was fetched from remotePath, which the listing showed as listed: the
    // server holds that very file, as if it had been sent. Written by write().
    void noteFetched(const QString& remotePath, const QString& localPath, const RemoteFile& listed);

    // A path's directory and name joined as the record keys them: "/blog/css/morvane.css".
    static QString remotePath(const QString& directory, const QString& name);

private:
    struct Entry {
        std::int64_t size = -1;
        QByteArray sha256;
        // The local file's modify time (ms since 1970) when it was sent; -1 when unknown.
        std::int64_t localTime = -1;
        // What the listing showed after the upload; confirmed is false until it has been read.
        bool confirmed = false;
        std::int64_t serverSize = -1;
        QString serverTime;
        // The line ends that the server stored the bytes with.
        ContentDigest::LineEnds serverLineEnds = ContentDigest::LineEnds::AsSent;
        // Until confirmed: whether the bytes went in text mode, and their line ends.
        bool ascii = false;
        std::int64_t crLfPairs = 0;
        std::int64_t loneLfs = 0;
    };

    // What a listing showed of a file after this folder published or fetched it; sizes alone
    // while it waits for a listing (the page goes last, after every listing).
    struct ServerState {
        std::int64_t size = -1;
        QString time;
        QList<std::int64_t> pendingSizes;
    };

    // A file's size and modify time as the record last read or wrote it; none when missing.
    struct FileStamp {
        bool exists = false;
        std::int64_t size = -1;
        std::int64_t modifiedNs = -1;
        bool operator==(const FileStamp&) const = default;
    };

    void load();
    // Writes the record; called with m_mutex held.
    void save();
    // The record's JSON text as it is written (PublishRecord.cpp).
    class JsonText;
    // The record's text, this site's sections and m_others.
    void writeTo(AtomicFile& file) const;
    // This site's section of "sites" (the files confirmed) and of "serverStates", as objects at
    // level.
    void writeEntries(JsonText& text, int level) const;
    void writeServerStates(JsonText& text, int level) const;
    FileStamp stamp() const;
    // Keeps what root (the file as read) holds besides this site's sections.
    void readOthers(const QJsonObject& root);

    QString m_path;
    QString m_site;
    // Several connections of one upload note their files at once.
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QHash<QString, ServerState> m_serverStates;
    // Whether the record holds changes that are not on disk yet.
    bool m_unsaved = false;
    // The file as read: the sections of other sites, and the stamp that tells whether it
    // changed since.
    QJsonObject m_others;
    FileStamp m_stamp;
};
