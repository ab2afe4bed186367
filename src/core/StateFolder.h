#pragma once

#include <QString>

// The program's per-user state folder: what it keeps between runs that is neither configuration
// nor blog (the connection log, the editor's recovery files).
namespace StateFolder {

// $XDG_STATE_HOME/morvane when that is set to an absolute path, else ~/.local/state/morvane, as
// the XDG base directories have it.
QString path();

} // namespace StateFolder
