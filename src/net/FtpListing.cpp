#include "net/FtpClient.h"

#include "net/DirectoryListing.h"
#include "net/FtpTransfer.h"

#include <vector>

// The listings of a directory: NLST, and MLSD or LIST, read over a data connection and handed to
// DirectoryListing.

QByteArray FtpClient::readListing(const std::string& command) {
    startTransfer(command);
    QByteArray listing;
    std::vector<char> buffer(std::size_t{64} * 1024);
    moveData(QStringLiteral("listing the directory on %1").arg(m_host), false, [&] {
        for (;;) {
            const int n = receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
            if (n <= 0)
                break;
            // A blog directory lists a few hundred names; a listing without end would take all
            // memory.
            if (listing.size() + n > MaxListingBytes)
                failConnection(
                    QStringLiteral("The directory listing from %1 is longer than %2 MiB; the "
                                   "connection was closed.")
                        .arg(m_host)
                        .arg(MaxListingBytes / (qsizetype{1024} * 1024)));
            listing.append(buffer.data(), n);
        }
    });
    return listing;
}

void FtpClient::list(QStringList& names) {
    requireConnected();
    const TransferType previous = m_type;
    setTransferType(TransferType::Ascii);
    QByteArray listing;
    try {
        listing = naming(QStringLiteral("Could not list the directory"),
                         [this] { return readListing("NLST"); });
    } catch (...) {
        if (connected())
            setTransferType(previous);
        throw;
    }
    setTransferType(previous);
    names.clear();
    for (const QByteArray& line : listing.split('\n')) {
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
}

QByteArray FtpClient::list() {
    requireConnected();
    return naming(QStringLiteral("Could not list the directory"),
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
    m_listingComplete = complete;
    return files;
}

QStringList FtpClient::filesInListing(const QByteArray& listing, bool mlsd, bool* complete) {
    return DirectoryListing::files(listing, mlsd, complete);
}
