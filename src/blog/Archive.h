#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AppState;
class Shell;

// The archive of posts that dropped out of the ten post files, kept when the user turned it on:
// archive-posts.htm holds their rows, newest first, each as its post file held it; archive.htm
// is the page built from them like index.htm from the post files.
namespace Archive {

QString rowsPath(const AppState& state);
QString pagePath(const AppState& state);

// The archived rows, newest first; none when there is no archive yet.
QList<QByteArray> rows(const AppState& state);
// The rows as archive-posts.htm holds them.
QByteArray joined(const QList<QByteArray>& rows);
// A post file's content as an archived row: its post row, then CR LF and the empty line; nothing
// when the file holds no post row (the placeholder of a new blog is not archived).
std::optional<QByteArray> archivedRow(const QByteArray& postFile);

// Writes archive.htm anew from archive-posts.htm.
void buildPage(const AppState& state, Shell& shell);

} // namespace Archive
