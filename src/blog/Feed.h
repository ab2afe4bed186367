#pragma once

#include "blog/PostRow.h"

#include <QByteArray>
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

// An entry's id: the same for a post wherever it stands among the ten, from the site, the post's
// date and its headline.
QString entryId(const QUrl& folder, const PublishedPost& post);

// The feed of the posts, newest first: one entry per post with its headline as title, its date as
// updated and its article (with its picture, by absolute address) as HTML content.
QByteArray atom(const QString& title, const QUrl& folder, const QList<PublishedPost>& posts);

// Writes feed.xml into the blog folder from header.htm and the ten post files (those that hold a
// post row). False, and nothing written, when the public address names no web address.
bool writeFeed(const AppState& state);

} // namespace Feed
