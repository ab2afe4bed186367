#include "publish/Uploader.h"

#include "core/AppState.h"
#include "core/Shell.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

namespace Publish {

namespace {

// A reply or a failure after which the same transfer may well work on a new connection.
bool isTransient(const FtpError& error) {
    switch (error.code()) {
    case 0: // the connection itself failed
    case 421:
    case 425:
    case 426:
    case 450:
    case 451:
        return true;
    default:
        return false;
    }
}

} // namespace

Uploader::Uploader(AppState& state, Shell& shell, Session& session, const QString& directory,
                   const QStringList& existing)
    : m_state(state), m_shell(shell), m_session(session), m_directory(directory),
      m_existing(existing) {}

QString Uploader::temporaryName(const QString& name) {
    // Not a dot file: some servers leave those out of their listings, and a leftover that no
    // listing shows could never be cleaned up.
    return name + QStringLiteral(".morvane-part");
}

bool Uploader::isTemporaryName(const QString& name) {
    return name.endsWith(QStringLiteral(".morvane-part")) &&
           name.size() > int(sizeof(".morvane-part")) - 1;
}

void Uploader::removeLeftovers() {
    RemoteSite& site = m_session.site();
    for (const QString& name : std::as_const(m_existing)) {
        // Only a plain name in this directory: the listing comes from the server.
        if (!isTemporaryName(name) || !isPlainRemoteName(name))
            continue;
        try {
            site.remove(name);
        } catch (const FtpAborted&) {
            throw;
        } catch (const FtpError&) {
            // Left for the next upload; it harms no visitor.
        }
    }
}

void Uploader::send(const QString& localPath, const QString& remoteName) {
    for (int attempt = 0;; ++attempt) {
        try {
            sendOnce(localPath, remoteName);
            return;
        } catch (const FtpAborted&) {
            throw;
        } catch (const FtpError& error) {
            if (attempt >= Retries || !isTransient(error) || m_state.cancelled) {
                // A refusal leaves nothing behind; a broken transfer may.
                if (isTransient(error))
                    removeCutOff(remoteName);
                throw;
            }
            m_shell.showStatus(
                QStringLiteral("retry %1 of %2: %3").arg(attempt + 1).arg(Retries).arg(remoteName));
            m_session.pause(RetryPausesMs[attempt]);
            reconnect();
            if (!m_session.site().connected())
                throw;
        }
    }
}

void Uploader::sendOnce(const QString& localPath, const QString& remoteName) {
    RemoteSite& site = m_session.site();
    if (!m_existing.contains(remoteName)) {
        try {
            site.put(localPath, remoteName);
        } catch (const FtpError&) {
            discardPartial(remoteName);
            throw;
        }
        m_existing.append(remoteName);
        return;
    }
    const QString temporary = temporaryName(remoteName);
    try {
        site.put(localPath, temporary);
    } catch (const FtpAborted&) {
        throw;
    } catch (const FtpError&) {
        // The half-sent temporary file goes when the connection still allows it.
        if (site.connected()) {
            try {
                site.remove(temporary);
            } catch (const FtpError&) {
            }
        }
        throw;
    }
    try {
        site.rename(temporary, remoteName);
    } catch (const FtpAborted&) {
        throw;
    } catch (const FtpError& error) {
        // Some servers refuse to rename onto an existing name: the old file goes first, but
        // only while the complete new one is there to take its place.
        if (error.code() == 0 || !site.connected() || site.size(temporary) < 0)
            throw;
        site.remove(remoteName);
        site.rename(temporary, remoteName);
    }
}

void Uploader::removeCutOff(const QString& name) {
    // The last try of a new file failed with the connection gone, so what arrived of it is still
    // under its name: one more connection, quietly, to delete it. A cancelled run does not wait
    // for that; the next upload replaces the file.
    if (m_existing.contains(name) || m_session.cancelRequested())
        return;
    RemoteSite& site = m_session.site();
    try {
        if (!site.connected()) {
            site.connect();
            site.changeDir(m_directory);
        }
        site.remove(name);
    } catch (const FtpError&) {
    }
}

void Uploader::discardPartial(const QString& name) {
    // A new file cut off under its own name must not stay there looking complete. Nothing links
    // to it yet, so deleting it costs the visitors nothing.
    RemoteSite& site = m_session.site();
    const bool cancelled = m_session.cancelRequested();
    site.clearAbortRequest();
    try {
        if (site.connected())
            site.remove(name);
    } catch (const FtpError&) {
        // The next upload sends the file again; until then no page links to it.
    }
    if (cancelled)
        site.requestAbort();
}

void Uploader::reconnect() {
    connectToSite(m_state, m_shell, m_session);
    RemoteSite& site = m_session.site();
    if (site.connected())
        site.changeDir(m_directory);
}

} // namespace Publish
