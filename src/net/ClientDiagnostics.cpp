#include "net/ClientDiagnostics.h"

#include "net/ConnectionLog.h"

#include <QLatin1String>

void ClientDiagnostics::note(const QString& text) const {
    if (!lcConnection().isInfoEnabled())
        return;
    const LogPeer peer = logPeer();
    // One arg() for all four: a host with a "%" (an IPv6 zone) is not read as a place for the
    // values after it.
    qCInfo(lcConnection).noquote()
        << QStringLiteral("%1 %2:%3 %4")
               .arg(QLatin1String(peer.protocol), peer.host, QString::number(peer.port), text);
}

void ClientDiagnostics::failConnection(const SiteText& what) {
    note(QStringLiteral("closed: ") + what.logged());
    dropConnection();
    throw SiteError(what);
}
