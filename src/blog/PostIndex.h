#pragma once

#include "blog/PostRow.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

struct AppState;

// The identities of the blog's posts, kept in post-index.json beside the post files. A post gets
// its identity when it is first written and keeps it while it moves down the ten post files,
// into the archive and back, and through corrections; the feed's entry ids and dates come from
// it. The post files themselves carry nothing of it: their bytes stay exactly as they are.
//
// A post file is matched to its entry by the digest of its row, so a rotation or the archive,
// which move rows unchanged, need no bookkeeping. Entries are kept in the order in which their
// rows appear (file0.htm to file9.htm, then the archive, newest first); identical rows are
// matched to their entries in that order, so two equal posts keep two identities.
class PostIndex {
public:
    struct Entry {
        // With the date of creation, the entry's id in the feed. Empty only for an entry met
        // without a feed address, until one is known: see pendingHeadline.
        QString key;
        QDate created;
        // The digest of the row (see digest()), hex.
        QByteArray digest;
        // The last change of the post (UTC).
        QDateTime updated;
        // For a post met without an entry while no feed address was set: the headline it had
        // then, from which its key is made once the address is known.
        QString pendingHeadline;
    };

    static QString fileName();
    static QString path(const AppState& state);

    // The SHA-256 of a row as text, its line ends made CR LF and its trailing line ends
    // dropped: a post file that a server turned to LF line ends, or that lost its empty last
    // line, has the digest of the file as written.
    static QByteArray digest(const QByteArray& row);

    // The key of a post that was published before posts had identities, so that its entry keeps
    // the id the feed gave it then: 24 hex digits of the SHA-256 of the site folder's path and
    // the headline.
    static QString legacyKey(const QUrl& folder, const QString& headline);

    // Reads post-index.json and the rows of the ten post files and the archive, and matches
    // each post to its entry. A post met without one gets one at first sight: its date at
    // 00:00 UTC as last change, and the key that its old id was made of. Throws CommandError
    // when a file that exists cannot be read; an index that is not one counts as none.
    explicit PostIndex(const AppState& state);

    // The post of file<n>.htm and its entry; nothing when the file holds no post row.
    std::optional<PublishedPost> post(int n) const;
    std::optional<Entry> entry(int n) const;
    // The post file 0 to 9 that holds the post with this key now; -1 when it is none of the ten.
    int postFileOf(const QString& key) const;
    // The last time a post was taken out of the blog (invalid when never).
    QDateTime lastRemoval() const { return m_lastRemoval; }

    // row is about to be written into file0.htm as the newest post. After a rotation file0.htm
    // still holds the copy of the post that moved to file1.htm: the row is a new post with a new
    // identity. Otherwise file0.htm holds the post being written again (an upload tried once
    // more), which keeps its identity.
    void writingNewest(const QByteArray& row);
    // row is about to replace the post of file<n>.htm as its correction: same identity, new
    // digest, changed now.
    void writingCorrection(int n, const QByteArray& row);
    // The post of file<n>.htm was taken out of the blog: its entry goes, and the blog counts as
    // changed now.
    void removed(int n);

    // Writes post-index.json when its content changed; entries whose rows are gone are dropped.
    void save();

private:
    struct Place {
        QByteArray digest;
        std::optional<PublishedPost> post;
        std::optional<Entry> entry;
    };

    void match(qsizetype from);
    void resolveKeys();
    QDateTime changedNow(const QDateTime& previous) const;
    Entry newEntry(const QByteArray& row) const;
    QByteArray serialised() const;

    QString m_path;
    QUrl m_folder;
    QList<Entry> m_stored;
    QByteArray m_storedBytes;
    bool m_fileExists = false;
    // The ten post files, then the archived rows.
    QList<Place> m_places;
    QDateTime m_lastRemoval;
};
