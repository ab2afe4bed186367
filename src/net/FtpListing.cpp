/*
 * Fetches directory listings as raw bytes through a Transfer. The bare-name path works in ASCII
 * type and splits the lines itself; the detailed path passes the bytes to DirectoryListing. There
 * m_hasMlsd, set from the FEAT reply, picks both the command and the format parsed, so the two
 * must agree.
 */
#include "net/FtpClient.h"

#include <QCoreApplication>

#include "net/DirectoryListing.h"
#include "net/FtpTransfer.h"

// The listings of a directory: NLST, and MLSD or LIST, read over a data connection and handed to
// DirectoryListing.

QByteArray FtpClient::readListing(const std::string& command) {
    // Registers itself as m_transfer while in scope, which is how abort() finds it.
    Transfer transfer(*this, command);
    return transfer.listing(
        SiteText::translate("FtpClient", "listing the directory on %1").arg(m_host));
}

void FtpClient::list(QStringList& names) {
    requireConnected();
    const TransferType previous = m_type;
    setTransferType(TransferType::Ascii);
    QByteArray listing;
    try {
        listing = naming(SiteText::translate("FtpClient", "Could not list the directory"),
                         [this] { return readListing("NLST"); });
    } catch (...) {
        if (connected())
            setTransferType(previous);
        throw;
    }
    setTransferType(previous);
    // Cleared only now, so a failed listing leaves the caller's names untouched.
    names.clear();
    for (const QByteArray& line : listing.split('\n')) {
        // "a.htm\r" becomes "a.htm"; the empty piece after the last line end is skipped below.
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
}

QByteArray FtpClient::list() {
    requireConnected();
    return naming(SiteText::translate("FtpClient", "Could not list the directory"),
                  [this] { return readListing(m_hasMlsd ? "MLSD" : "LIST"); });
}

QStringList FtpClient::listFiles() {
    QStringList names;
    for (const RemoteFile& file : listFileDetails())
        names.append(file.name);
    return names;
}

QList<RemoteFile> FtpClient::listFileDetails() {
    const QByteArray listing = list();
    bool complete = true;
    QList<RemoteFile> files = DirectoryListing::entries(listing, m_hasMlsd, &complete);
    // Keeps its earlier value when list() throws.
    m_listingComplete = complete;
    return files;
}

QStringList FtpClient::filesInListing(const QByteArray& listing, bool mlsd, bool* complete) {
    return DirectoryListing::files(listing, mlsd, complete);
}
