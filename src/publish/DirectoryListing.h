#pragma once

#include <QByteArray>
#include <QStringList>

// The files that a directory listing names, from what an FTP server sends: MLSD entries that are
// no directory, or the plain files and links of a LIST in the Unix form (7 to 9 columns, with or
// without owner and group) or the DOS/IIS form. Lines of no known form are skipped, and complete
// (when given) tells whether there was none.
namespace DirectoryListing {

QStringList files(const QByteArray& listing, bool mlsd, bool* complete = nullptr);

} // namespace DirectoryListing
