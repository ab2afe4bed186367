#include "publish/SiteCommandGuard.h"

namespace Publish {

namespace {
// Everything runs on the window's one thread, so a plain flag is enough.
bool g_running = false;
} // namespace

SiteCommandGuard::SiteCommandGuard() : m_owner(!g_running) {
    g_running = true;
}

SiteCommandGuard::~SiteCommandGuard() {
    if (m_owner)
        g_running = false;
}

} // namespace Publish
