#pragma once

#include "publish/FtpClient.h"

class WindowStatus;

namespace Publish {

// The connection to the user's web space that every publishing command goes through. It owns the
// network client, so that a connection that one step opens is the one the next step uses.
class Session {
public:
    FtpClient& client() { return m_client; }

    // The client with its transfers driving the window's transfer bar.
    FtpClient& clientFor(WindowStatus& window);

private:
    FtpClient m_client;
};

// Closes the session's connection when the command that holds it ends, on every path, so that
// an error never leaves a connection open behind the message that reports it.
class ConnectionScope {
public:
    explicit ConnectionScope(Session& session) : m_session(session) {}
    ~ConnectionScope() { m_session.client().disconnect(); }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

private:
    Session& m_session;
};

} // namespace Publish
