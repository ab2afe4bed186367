#pragma once

namespace Publish {

// Upload Complete, the clean-up and Sync From Server let window events through between their
// steps, so a menu click can arrive while one of them runs. The guard refuses a second of these
// commands until the first has ended, so that two never share the connection and the blog folder.
class SiteCommandGuard {
public:
    SiteCommandGuard();
    ~SiteCommandGuard();
    SiteCommandGuard(const SiteCommandGuard&) = delete;
    SiteCommandGuard& operator=(const SiteCommandGuard&) = delete;

    // True when another of these commands was already running: the caller returns at once.
    bool Refused() const { return !m_owner; }

private:
    bool m_owner;
};

} // namespace Publish
