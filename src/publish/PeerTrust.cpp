/*
 * Words the translated texts about a peer that could not be verified, and works out the port they
 * name. The peer's kind picks the wording and its message supplies the details. These functions
 * only return values, so showing a text and acting on the answer are left to the caller.
 */
#include "publish/PeerTrust.h"

#include <QCoreApplication>

#include "net/FtpClient.h"
#include "net/SftpClient.h"

namespace Publish {

int effectivePort(SiteProtocol protocol, int port) {
    if (port > 0)
        return port;
    switch (protocol) {
    case SiteProtocol::Sftp:
        return SftpClient::DefaultPort;
    case SiteProtocol::FtpsImplicit:
        return FtpClient::ImplicitTlsPort;
    case SiteProtocol::Ftp:
    case SiteProtocol::Ftps:
        break;
    }
    // Explicit TLS starts as a plain FTP connection, so both share this port.
    return FtpClient::DefaultPort;
}

QString trustQuestion(const UnverifiedPeer& peer, const QString& host, int port) {
    // A certificate's details begin with why it could not be verified, and its first line names
    // the server and its port already; a host key's say only what the key is.
    if (peer.kind() == UnverifiedPeer::Kind::Certificate)
        return QCoreApplication::translate("PeerTrust",
                                           "%1\n\nTrust this certificate for this site?")
            .arg(peer.message());
    // One arg call fills all three places in a single pass, so a "%1" inside the message stays as
    // it is.
    return QCoreApplication::translate("PeerTrust",
                                       "The host key of %1 (port %2) is not known yet.\n\n%3\n\n"
                                       "Trust this host key and add it to your known hosts?")
        .arg(host, QString::number(port), peer.message());
}

// Resolves the configured port first: SFTP with port 0 asks about port 22, not 0.
QString trustQuestion(const UnverifiedPeer& peer, const Configuration& config) {
    return trustQuestion(peer, config.host, effectivePort(config.protocol, config.port));
}

QString otherPeerWarning(const UnverifiedPeer& peer, const QString& host) {
    const QString what = peer.kind() == UnverifiedPeer::Kind::Certificate
                             ? QCoreApplication::translate("PeerTrust", "certificate")
                             : QCoreApplication::translate("PeerTrust", "host key");
    return QCoreApplication::translate(
               "PeerTrust", "WARNING: %1 showed another %2 than the one you have just accepted!\n\n"
                            "Someone could be intercepting the connection. The connection was "
                            "closed, and nothing was trusted or sent.\n\n%3")
        .arg(host, what, peer.message());
}

} // namespace Publish
