#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

struct AppState;
class Shell;

// The post row and the ten post files file0.htm (newest) to file9.htm (oldest).
namespace PostFiles {

QString postFilePath(const AppState& state, int index);

// The picture element of the post, or empty: present only when the converted picture of the
// current pictureName exists and "no image" is not selected.
QString imageTag(const AppState& state, const PostDraft& draft);

// "22.Sep.14": day, the locale's short month name without a trailing dot, two-digit year.
QString formatPostDate(const QDate& date, const QLocale& locale = QLocale());

// The post row as written to a post file, including its trailing CR LF and the line end.
QByteArray postRow(const AppState& state, const PostDraft& draft);

// Shifts file0..file8 to file1..file9, dropping the oldest; a missing post file is skipped. All
// or nothing: when one post cannot be moved, none is, and CommandError names the file. With the
// archive kept, the oldest post goes on top of the archive instead (true, and archive.htm is
// built anew).
bool renamePostFiles(const AppState& state, Shell& shell);

// Takes the post of file<index>.htm out of the ten: the older ones move up one place and
// file9.htm takes the newest archived post (true; it leaves the archive, and archive.htm is built
// anew) or the placeholder of a new blog. All or nothing. The post's identity goes with it.
bool removePost(const AppState& state, Shell& shell, int index);

// Writes the post row into file<index>.htm in place, as a correction of that published post,
// which keeps its identity (PostIndex).
void writePost(const AppState& state, const PostDraft& draft, int index);

// Writes the post row into the draft preview.htm (toDraft) or into the newest post file0.htm:
// there a new post gets its identity (PostIndex), and a post written there again keeps its own.
void insertPost(const AppState& state, const PostDraft& draft, bool toDraft);
void previewPost(const AppState& state, const PostDraft& draft);

} // namespace PostFiles
