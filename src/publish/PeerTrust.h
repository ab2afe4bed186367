#pragma once

#include "core/Configuration.h"
#include "net/RemoteSite.h"

#include <QString>

// What the user is told and asked when a server shows a certificate or host key that the system
// cannot vouch for: the same words wherever a connection is made (the publishing commands, and
// the account test and protocol detection of the FTP dialog).
namespace Publish {

// The port a connection uses: port when one was given (above 0), else the protocol's default
// (21, 990 for implicit TLS, 22 for SFTP).
int effectivePort(SiteProtocol protocol, int port);

// The Yes/No question that trusts the certificate or host key of host on port.
QString trustQuestion(const UnverifiedPeer& peer, const QString& host, int port);
QString trustQuestion(const UnverifiedPeer& peer, const Configuration& config);

// What the user reads when the server shows, right after the user accepted its certificate or
// host key, yet another one that nobody vouches for.
QString otherPeerWarning(const UnverifiedPeer& peer, const QString& host);

} // namespace Publish
