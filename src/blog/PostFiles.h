#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

struct AppState;
class Shell;

// The post row and the ten post files file0.htm (newest) to file9.htm (oldest).
namespace PostFiles {

QString postFilePath(const AppState& state, int index);

// The picture element of the post, or empty: present only when the converted picture of the
// current pictureName exists and "no image" is not selected. The draft's picture description,
// when it holds more than blanks, becomes its alt attribute (HTML-escaped, line breaks as blanks,
// leading and trailing blanks dropped): <img class="left" src="Sep22-4615.jpg" alt="...">.
QString imageTag(const AppState& state, const PostDraft& draft);

// "22.Sep.14": day, the locale's short month name without a trailing dot, two-digit year.
QString formatPostDate(const QDate& date, const QLocale& locale = QLocale());

// The post row as written to a post file, including its trailing CR LF and the line end.
QByteArray postRow(const AppState& state, const PostDraft& draft);

// Shifts file0..file8 to file1..file9, dropping the oldest; a missing post file is skipped. All
// or nothing: when one post cannot be moved, none is, and CommandError names the file. With the
// archive kept, the oldest post goes on top of the archive instead, byte for byte, whatever its
// file holds but for a file without any post (true, and archive.htm is built anew); while
// file8.htm is missing, file9.htm stays where it is.
bool renamePostFiles(const AppState& state, Shell& shell);

// Takes the post of file<index>.htm out of the ten: the older ones move up one place and
// file9.htm takes the newest archived post (true; it leaves the archive, and archive.htm is built
// anew) or the placeholder of a new blog. All or nothing. The post's identity goes with it.
bool removePost(const AppState& state, Shell& shell, int index);

// The content of a post file as bytes; empty when it is missing or cannot be read.
QByteArray postFileContent(const AppState& state, int index);

// Whether two post file contents hold the same post: the same bytes, whatever line ends a
// server gave them and whether the final empty line survived.
bool samePost(const QByteArray& a, const QByteArray& b);

// The place (0..9) of the post file that holds the post with the content row, or -1 when none of
// the ten holds it any more. likely, the place where it was last, wins should two be alike.
int findPost(const AppState& state, const QByteArray& row, int likely = -1);

// The pictures that the page links: those of the ten post files (whether or not their rows can be
// read back) and, with the archive kept, of the archived posts. Plain names of the blog folder
// only, each once.
QStringList linkedPictures(const AppState& state);

// Finds the post being corrected (editedRow) among the ten again and sets editedPost to its
// place; false, with editedPost unchanged, when it is no longer among them. True when no post
// is being corrected.
bool locateEditedPost(AppState& state);

// Writes the post row into file<index>.htm in place, as a correction of that published post,
// which keeps its identity (PostIndex).
void writePost(const AppState& state, const PostDraft& draft, int index);

// Writes the post row into the draft preview.htm (toDraft) or into the newest post file0.htm:
// there a new post gets its identity (PostIndex), and a post written there again keeps its own.
void insertPost(const AppState& state, const PostDraft& draft, bool toDraft);
void previewPost(const AppState& state, const PostDraft& draft);

} // namespace PostFiles
