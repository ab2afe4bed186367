#pragma once

#include "UnpackedServer.h"
#include "publish/RemoteSite.h"

// Pure-FTPd from the unpacked packages in the foreground, with a virtual user in a PureDB made
// by the unpacked pure-pw: the account is locked into its home (-A), anonymous logins are off,
// and names are not resolved. It keeps no log of commands.
//
// With a certificate it insists on explicit TLS (--tls=2): a client that does not ask for TLS
// cannot log in. Options such as "--maxclientsperip=1" (one connection per address) go in
// options.
class PureFtpdServer : public UnpackedServer {
public:
    // tlsCertificate: a PEM file with the certificate and then its key, empty for plain FTP.
    explicit PureFtpdServer(const QString& tlsCertificate = QString(),
                            const QStringList& options = QStringList())
        : UnpackedServer(QStringLiteral("Pure-FTPd"), QStringLiteral("usr/sbin/pure-ftpd")),
          m_tls(!tlsCertificate.isEmpty()) {
        if (!available())
            return;
        // The account in pure-pw's text form (home, then "./": locked in there), then the PureDB
        // that the server reads, made from it by pure-pw.
        const QByteArray hash = passwordHash();
        if (hash.isEmpty())
            return;
        const QString users = file(QStringLiteral("pureftpd.passwd"));
        const QString database = file(QStringLiteral("pureftpd.pdb"));
        writeFile(users, QStringLiteral("%1:%2:%3:%4::%5/./::::::::::::\n")
                             .arg(kUser, QString::fromLatin1(hash))
                             .arg(kUid)
                             .arg(kGid)
                             .arg(root())
                             .toUtf8());
        if (!run(Unpacked(QStringLiteral("usr/bin/pure-pw")),
                 {QStringLiteral("mkdb"), database, QStringLiteral("-f"), users}))
            return;
        QStringList arguments = {
            QStringLiteral("--bind=127.0.0.1,%1").arg(port()),
            QStringLiteral("--login=puredb:") + database, QStringLiteral("--noanonymous"),
            QStringLiteral("--chrooteveryone"), QStringLiteral("--dontresolve"),
            // The account's user id is nobody's.
            QStringLiteral("--minuid=1"),
            QStringLiteral("--pidfile=") + file(QStringLiteral("pure-ftpd.pid")),
            QStringLiteral("--altlog=clf:") + file(QStringLiteral("transfers.log"))};
        if (m_tls)
            arguments << QStringLiteral("--tls=2")
                      << QStringLiteral("--certfile=") + tlsCertificate;
        start(arguments + options);
    }

    // The account that reaches this server (protocol, host, port, user, password).
    SiteAccount account() const {
        SiteAccount account;
        account.protocol = m_tls ? SiteProtocol::Ftps : SiteProtocol::Ftp;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port();
        account.user = kUser;
        account.password = kPassword;
        return account;
    }

private:
    bool m_tls;
};
