#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AppState;
class Shell;

// The archive of posts that dropped out of the ten post files, kept when the user turned it on:
// archive-posts.htm holds them, newest first, each as its post file held it; archive.htm is the
// page built from them like index.htm from the post files.
//
// In archive-posts.htm each post stands after a line of its own, "<!--morvane-post N-->" and
// CR LF, where N counts the post's bytes other than CR. The post is taken by that count, so any
// bytes may stand in it (a row end and an empty line, such a line itself), and the count stays
// true when a server turns the line ends into LF alone or back into CR LF. A file of an earlier
// version holds the rows one after the other; it is read row end by row end, with either line
// end, and written in the framed form by the next change.
namespace Archive {

QString rowsPath(const AppState& state);
QString pagePath(const AppState& state);

// The archived posts, newest first; none when there is no archive yet. Throws CommandError when
// archive-posts.htm cannot be read.
QList<QByteArray> rows(const AppState& state);
// The posts of archive-posts.htm's content, each as its post file held it (with the line ends
// the server gave the file).
QList<QByteArray> entries(const QByteArray& content);
// The posts as archive-posts.htm holds them.
QByteArray joined(const QList<QByteArray>& rows);
// A post file's content as the archive keeps it: unchanged, whatever it holds; nothing for a file
// that holds no post at all (empty, only white space, or the placeholder of a new blog).
std::optional<QByteArray> archivedRow(const QByteArray& postFile);
// The posts as archive.htm shows them: line by line, each line ending in CR LF, as the page
// merge copies a post file.
QByteArray pageRows(const QList<QByteArray>& rows);

// Writes archive.htm anew from archive-posts.htm.
void buildPage(const AppState& state, Shell& shell);

} // namespace Archive
