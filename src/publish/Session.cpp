/*
 * Sends a command's network calls through one connection and ties that command's publish record
 * and upload queue to it. ProtocolSite forwards each call to the FTP or SFTP client that the
 * account selects, while Session can put another site in its place. The record and the queue are
 * made on first use. A cancel may come from another thread, so the queue's pointer is touched only
 * under m_uploadsMutex.
 */
#include "publish/Session.h"

#include "core/AppState.h"
#include "core/Shell.h"
#include "publish/UploadQueue.h"

#include <algorithm>

namespace Publish {

void ProtocolSite::setAccount(const SiteAccount& account) {
    const bool useSftp = account.protocol == SiteProtocol::Sftp;
    // A connection of the other protocol ends before the account changes hands.
    if (useSftp != m_useSftp)
        current().disconnect();
    // current() chooses by this flag: above this line it still means the old client, below it the
    // one that gets the account.
    m_useSftp = useSftp;
    current().setAccount(account);
}

void ProtocolSite::setWorkEvents(WorkEvents events) {
    // Copied here and moved only into the second client, as a move here would leave that one
    // without handlers.
    m_ftp.setWorkEvents(events);
    m_sftp.setWorkEvents(std::move(events));
}

void ProtocolSite::requestAbort() {
    m_ftp.requestAbort();
    m_sftp.requestAbort();
}

void ProtocolSite::clearAbortRequest() {
    m_ftp.clearAbortRequest();
    m_sftp.clearAbortRequest();
}

Session::Session() = default;

Session::Session(std::unique_ptr<RemoteSite> site) : m_ownSite(std::move(site)) {
    m_site = m_ownSite.get();
}

Session::~Session() {
    endUploads();
}

RemoteSite& Session::site() {
    return *m_site;
}

RemoteSite& Session::siteFor(WindowStatus& window) {
    // The window drives its transfer bar from them; a window on another thread than the
    // command's takes them on its own (see the window's command worker).
    m_site->setWorkEvents({[&window](std::int64_t expected) { window.transferStarted(expected); },
                           [&window](std::int64_t done) { window.transferProgressed(done); },
                           [&window] { window.transferFinished(); }});
    return *m_site;
}

void Session::requestCancel() {
    // Raised before the lock is taken: a queue made meanwhile either sees the flag in uploads() or
    // is found below, so the cancel reaches it both ways.
    m_cancel.raise();
    m_site->requestAbort();
    const std::lock_guard lock(m_uploadsMutex);
    if (m_uploads)
        m_uploads->requestCancel();
}

void Session::clearCancel() {
    m_cancel.clear();
    m_site->clearAbortRequest();
}

void Session::pause(int milliseconds) {
    // A cancel ends the pause the moment it comes.
    static_cast<void>(m_cancel.sleepFor(milliseconds));
}

PublishRecord& Session::publishRecord(const AppState& state) {
    if (m_sharedRecord)
        return *m_sharedRecord;
    // Later calls get this same record whatever state they pass, until dropPublishRecord().
    if (!m_record)
        m_record = std::make_unique<PublishRecord>(state.blogDir, state.config);
    return *m_record;
}

void Session::shareRecordOf(Session& lead, const AppState& state) {
    // Only borrowed: lead must neither drop its record nor end while this session uses it.
    m_sharedRecord = &lead.publishRecord(state);
    m_sendEverything = lead.m_sendEverything;
}

bool Session::usesExtraConnections(const AppState& state) {
    return state.config.connections > 1;
}

UploadQueue& Session::uploads(const AppState& state) {
    const std::lock_guard lock(m_uploadsMutex);
    if (!m_uploads) {
        // This connection counts as one: a setting of 0 is raised to 1 and gives no extra
        // connections.
        const int extra =
            std::clamp(state.config.connections, 1, Configuration::MaxConnections) - 1;
        UploadConnectionFactory& connections =
            m_uploadConnections ? *m_uploadConnections : AccountConnections::instance();
        m_uploads = std::make_unique<UploadQueue>(state, *this, extra, connections);
        if (m_cancel.raised())
            m_uploads->requestCancel();
    }
    return *m_uploads;
}

void Session::setUploadConnections(std::shared_ptr<UploadConnectionFactory> connections) {
    const std::lock_guard lock(m_uploadsMutex);
    m_uploadConnections = std::move(connections);
}

void Session::connectUploadsEarly(const AppState& state) {
    uploads(state);
    // Locked only now, since uploads() takes the same non-recursive mutex itself.
    const std::lock_guard lock(m_uploadsMutex);
    m_uploadsEarly = true;
}

void Session::noteGreeted() {
    const std::lock_guard lock(m_uploadsMutex);
    if (m_uploads && m_uploadsEarly)
        m_uploads->connectAhead();
}

void Session::noteLoggedIn() {
    const std::lock_guard lock(m_uploadsMutex);
    if (m_uploads && m_uploadsEarly) {
        m_uploads->connectAhead();
        m_uploads->leadLoggedIn();
    }
}

void Session::noteConnected(const AppState& state) {
    const std::lock_guard lock(m_uploadsMutex);
    if (m_uploads)
        m_uploads->leadConnected(state.config, state.keyPassphrase);
}

// A second call finds no queue and returns, so ConnectionScope and the destructor can both call
// this.
void Session::endUploads() {
    UploadQueue* uploads = nullptr;
    {
        const std::lock_guard lock(m_uploadsMutex);
        uploads = m_uploads.get();
    }
    if (!uploads)
        return;
    // Stopped outside the lock, so that a Cancel meanwhile still reaches its connections.
    uploads->stop();
    const std::lock_guard lock(m_uploadsMutex);
    m_uploads.reset();
    m_uploadsEarly = false;
}

} // namespace Publish
