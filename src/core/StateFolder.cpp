#include "core/StateFolder.h"

#include <QDir>

namespace StateFolder {

QString path() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directories count only as absolute paths; a relative one is ignored.
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/morvane");
}

} // namespace StateFolder
