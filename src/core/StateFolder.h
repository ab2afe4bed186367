#pragma once

#include <QString>

// The program's per-user state folder: what it keeps between runs that is neither configuration
// nor blog (the connection log, the editor's recovery files).
namespace StateFolder {

// $XDG_STATE_HOME/morvane when that is set to an absolute path, else ~/.local/state/morvane, as
// the XDG base directories have it.
QString path();

// Makes folder and every missing folder above it private to the user from the start (0700, as
// the XDG base directories ask for new ones), never with the umask's modes for a while. A folder
// that is there already keeps its mode. Whether folder exists afterwards.
bool makePrivate(const QString& folder);

} // namespace StateFolder
