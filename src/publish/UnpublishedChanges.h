#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The blog files that a correction or a delete changed locally without getting them onto the
// server: the command was cancelled, failed or ended with the window. They are noted before the
// first local change and go up with the next publishing command, which forgets them once it has
// published the page. Kept in the blog folder (upload-outstanding.json), so that a restart keeps
// them too.
namespace Publish::UnpublishedChanges {

QString filePath(const AppState& state);

// The noted file names (relative to the blog folder), in the order noted.
QStringList files(const AppState& state);
// Adds names to the noted ones. Throws CommandError when the note cannot be written: a command
// must not change the blog without it.
void add(const AppState& state, const QStringList& names);
// Forgets them all: the server has them now.
void clear(const AppState& state);

} // namespace Publish::UnpublishedChanges
