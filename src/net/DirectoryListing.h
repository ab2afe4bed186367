#pragma once

#include "net/RemoteSite.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The files that a directory listing names, from what an FTP server sends: MLSD entries that are
// no directory, or the plain files and links of a LIST in the Unix form (7 to 9 columns, with or
// without owner and group) or the DOS/IIS form. Lines of no known form are skipped, and complete
// (when given) tells whether there was none.
namespace DirectoryListing {

// Each file with the size and the modify time as the listing shows them (MLSD's "modify" fact,
// or LIST's date and time columns as they stand).
QList<RemoteFile> entries(const QByteArray& listing, bool mlsd, bool* complete = nullptr);
// The names of entries().
QStringList files(const QByteArray& listing, bool mlsd, bool* complete = nullptr);

} // namespace DirectoryListing
