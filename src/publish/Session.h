#pragma once

#include "publish/FtpClient.h"

#include <memory>

class QObject;
class QThread;
class WindowStatus;

namespace Publish {

class OffThreadSite;

// The connection to the user's web space that every publishing command goes through. It owns the
// network client, so that a connection that one step opens is the one the next step uses, and a
// thread of its own on which every blocking network call runs: the calling thread waits in a
// local event loop meanwhile, so the window keeps painting, takes typing and can cancel.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The network client itself, for its settings (port, time-outs).
    FtpClient& client() { return m_client; }

    // The site as the commands use it: each call runs on the session's thread, and the
    // transfers' work events drive the window's transfer bar.
    RemoteSite& siteFor(WindowStatus& window);
    RemoteSite& site();

    // From the window's thread: the running network call and every following one stop at once
    // (FtpAborted), until the command takes notice with clearCancel().
    void requestCancel();
    void clearCancel();
    // Whether the user asked to stop the running command (and it has not taken notice yet).
    bool cancelRequested() const { return m_cancelRequested; }

    // Waits without blocking the window; a cancel ends the wait early.
    void pause(int milliseconds);

private:
    FtpClient m_client;
    std::unique_ptr<QObject> m_relay;
    std::unique_ptr<OffThreadSite> m_site;
    bool m_cancelRequested = false;
};

// Closes the session's connection when the command that holds it ends, on every path, so that
// an error never leaves a connection open behind the message that reports it.
class ConnectionScope {
public:
    explicit ConnectionScope(Session& session) : m_session(session) {}
    ~ConnectionScope() {
        try {
            m_session.site().disconnect();
        } catch (...) {
            // Nothing is left to close when even that fails.
        }
    }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

private:
    Session& m_session;
};

} // namespace Publish
