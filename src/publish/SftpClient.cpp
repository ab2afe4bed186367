/*
 * Ends each directory, listing and file transfer command in connect(), which throws FtpError, so a
 * caller meets the same exception whether or not it tried to connect first.
 */
#include "publish/SftpClient.h"

// Placeholder while the SFTP client is written: every connection attempt fails.
struct SftpClient::Connection {};

SftpClient::SftpClient() = default;
// Defined here, below the struct, because destroying the unique_ptr member needs the complete
// Connection type, which the header only declares.
SftpClient::~SftpClient() = default;
void SftpClient::setAccount(const SiteAccount& account) { m_account = account; }
void SftpClient::setWorkEvents(WorkEvents events) { m_events = std::move(events); }
void SftpClient::setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
void SftpClient::connect() { throw FtpError(QStringLiteral("SFTP is not available yet.")); }
bool SftpClient::connected() { return false; }
void SftpClient::disconnect() {}
void SftpClient::changeDir(const QString&) { connect(); }
void SftpClient::makeDir(const QString&) { connect(); }
void SftpClient::remove(const QString&) { connect(); }
void SftpClient::rename(const QString&, const QString&) { connect(); }
void SftpClient::list(QStringList&) { connect(); }
// The throw leaves before the return, so no caller can mistake an empty list for an empty
// directory.
QStringList SftpClient::listFiles() { connect(); return {}; }
std::int64_t SftpClient::size(const QString&) { connect(); return -1; }
void SftpClient::get(const QString&, const QString&) { connect(); }
void SftpClient::put(const QString&, const QString&) { connect(); }
void SftpClient::setTransferType(TransferType) {}
void SftpClient::abort() {}
// The flag is atomic because this call may come from another thread.
void SftpClient::requestAbort() { m_abortFromOutside = true; }
void SftpClient::clearAbortRequest() { m_abortFromOutside = false; }
QString SftpClient::homeDir() const { return {}; }
QString SftpClient::currentDir() const { return {}; }
