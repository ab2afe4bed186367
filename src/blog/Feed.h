#pragma once

#include "blog/PostRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

struct AppState;

// The blog's Atom 1.0 feed (RFC 4287), feed.xml beside the page, so that readers can follow the
// blog in a feed reader.
namespace Feed {

// The blog's title: the text of the header line of header.htm (the "header" block), without its
// markup; empty when the header has none.
QString blogTitle(const QByteArray& header);

// The address of the folder that the page lies in, from the page's public address:
// "http://example.org/blog/" for "example.org/blog", "example.org/blog/" and
// "http://example.org/blog/index.htm". Invalid when the public address names no web address.
QUrl siteFolder(const QString& publicUrl);

// The site folder of the feed, from the configured public address; invalid when there is no feed
// to write: no public address, or the one the program starts with.
QUrl feedFolder(const AppState& state);

// An entry's id: a tag URI (RFC 4151) of the site's host, the day the post's identity was made
// and its key (PostIndex), the same for a post wherever it stands and however it was corrected.
QString entryId(const QUrl& folder, const QDate& created, const QString& key);

// One post of the feed with its id and the time of its last change.
struct Entry {
    PublishedPost post;
    QString id;
    QDateTime updated;
};

// The feed of the posts, newest first: one entry per post with its headline as title and its
// article (with its picture, by absolute address) as HTML content; updated is the feed's own.
QByteArray atom(const QString& title, const QUrl& folder, const QList<Entry>& entries,
                const QDateTime& updated);

// Writes feed.xml into the blog folder from header.htm and the ten post files (those that hold a
// post row), with the posts' identities from post-index.json, which it updates when it gave a
// post met for the first time its identity. The feed's updated is the latest change of the
// posts it shows, or the latest removal of a post when that came later. False, and nothing
// written, when the public address names no web address.
bool writeFeed(const AppState& state);

} // namespace Feed
