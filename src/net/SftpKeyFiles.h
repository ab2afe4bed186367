#pragma once

#include "net/RemoteSite.h"

#include <QString>
#include <QStringList>

// The key files of an SSH login without password, found as OpenSSH finds them: the account's
// own key file, the IdentityFile entries of ~/.ssh/config for the host, the user's default keys.
namespace SftpKeyFiles {

// A path of ~/.ssh/config or the settings with "~" and the tokens ssh expands in IdentityFile:
// %d the home folder, %h the host, %r the remote user, %u the local user, %% a "%".
QString expandedKeyPath(const QString& path, const SiteAccount& account);
// The IdentityFile entries of ~/.ssh/config for the account's host, in their order, as ssh
// takes them: from every Host block that matches (and from the lines before the first block).
// Match blocks and Include are not followed; nothing else of the file is used.
QStringList configuredIdentityFiles(const SiteAccount& account);
// The key files of a login without password: the one of the settings, or else the IdentityFile
// entries of ~/.ssh/config for the host.
QStringList loginKeyFiles(const SiteAccount& account);
// Whether a private key file is protected by a passphrase: OpenSSH's own format names its
// cipher ("none" when it is not), PEM files say ENCRYPTED.
bool keyFileIsProtected(const QString& path);
// The key files that a login without password and without an agent tries, in order: those of
// the settings or ~/.ssh/config, then ~/.ssh/id_ed25519, id_ecdsa and id_rsa, as libssh takes
// them; the files that exist only. Empty when one of them comes with a certificate
// (<key>-cert.pub), which libssh's own key search presents.
QStringList keyFilesInOrder(const QStringList& keyFiles);

} // namespace SftpKeyFiles
