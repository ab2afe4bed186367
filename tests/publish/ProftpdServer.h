#pragma once

#include "SftpTestServer.h"
#include "UnpackedServer.h"

#include <QRegularExpression>

// ProFTPD from the unpacked packages, started as "proftpd -n -c <conf>" with a configuration of
// its own: the account in an AuthUserFile, locked into its home (DefaultRoot ~), its modules
// loaded from the unpacked folder, and every command it receives in an ExtendedLog.
//
// Ftp: plain FTP. Ftps: explicit TLS with "TLSRequired on": no login, listing or transfer
// without TLS, and each data connection must resume the control connection's TLS session, as
// ProFTPD demands by default. Sftp: SFTP on mod_sftp with an Ed25519 host key and password
// login.
class ProftpdServer : public UnpackedServer {
public:
    enum class Mode { Ftp, Ftps, Sftp };

    // tlsCertificate: for Ftps, a PEM file with the certificate and then its key.
    explicit ProftpdServer(Mode mode, const QString& tlsCertificate = QString())
        : UnpackedServer(QStringLiteral("ProFTPD"), QStringLiteral("usr/sbin/proftpd")),
          m_mode(mode) {
        if (!available())
            return;
        QString config =
            QStringLiteral("ServerType standalone\n"
                           "ServerName \"Morvane test ProFTPD\"\n"
                           "Port %1\n"
                           "DefaultAddress 127.0.0.1\n"
                           "SocketBindTight on\n"
                           "UseIPv6 off\n"
                           "User nobody\n"
                           "Group nogroup\n"
                           "PidFile %2\n"
                           "ScoreboardFile %3\n"
                           "DelayTable none\n"
                           "WtmpLog off\n"
                           "UseReverseDNS off\n"
                           "UseFtpUsers off\n"
                           "ModulePath %4\n"
                           "AuthOrder mod_auth_file.c\n"
                           "AuthUserFile %5\n"
                           "AuthGroupFile %6\n"
                           "RequireValidShell off\n"
                           "DefaultRoot ~\n"
                           "Umask 022\n"
                           "AllowOverwrite on\n"
                           "SystemLog %7\n"
                           "TransferLog NONE\n"
                           "LogFormat commands \"%r\"\n"
                           "ExtendedLog %8 ALL commands\n")
                .arg(port())
                .arg(file(QStringLiteral("proftpd.pid")), file(QStringLiteral("scoreboard")),
                     Unpacked(QStringLiteral("usr/lib/proftpd")), file(QStringLiteral("passwd")),
                     file(QStringLiteral("group")), file(QStringLiteral("system.log")),
                     commandLogPath());
        if (mode == Mode::Ftps)
            config += QStringLiteral("LoadModule mod_tls.c\n"
                                     "TLSEngine on\n"
                                     "TLSLog %1\n"
                                     "TLSProtocol TLSv1.2 TLSv1.3\n"
                                     "TLSECCertificateFile %2\n"
                                     "TLSECCertificateKeyFile %2\n"
                                     "TLSRequired on\n")
                          .arg(file(QStringLiteral("tls.log")), tlsCertificate);
        if (mode == Mode::Sftp) {
            if (!SshTestKeys::MakeKey(file(QStringLiteral("host_ed25519")))) {
                fail(QStringLiteral("has no host key: ssh-keygen failed"));
                return;
            }
            config += QStringLiteral("LoadModule mod_sftp.c\n"
                                     "SFTPEngine on\n"
                                     "SFTPLog %1\n"
                                     "SFTPHostKey %2\n"
                                     "SFTPAuthMethods password\n"
                                     "SFTPCompression off\n")
                          .arg(file(QStringLiteral("sftp.log")), hostKeyPath());
        }
        writeFile(file(QStringLiteral("proftpd.conf")), config.toUtf8());

        // The account: its password hash, its home, no shell.
        const QByteArray hash = passwordHash();
        if (hash.isEmpty())
            return;
        writeFile(file(QStringLiteral("passwd")), QStringLiteral("%1:%2:%3:%4::%5:/bin/false\n")
                                                      .arg(kUser, QString::fromLatin1(hash))
                                                      .arg(kUid)
                                                      .arg(kGid)
                                                      .arg(root())
                                                      .toUtf8());
        QFile::setPermissions(file(QStringLiteral("passwd")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        writeFile(file(QStringLiteral("group")),
                  QStringLiteral("nogroup:x:%1:\n").arg(kGid).toUtf8());

        start({QStringLiteral("-n"), QStringLiteral("-c"), file(QStringLiteral("proftpd.conf"))});
    }

    // The account that reaches this server (protocol, host, port, user, password).
    SiteAccount account() const {
        SiteAccount account;
        account.protocol = m_mode == Mode::Sftp   ? SiteProtocol::Sftp
                           : m_mode == Mode::Ftps ? SiteProtocol::Ftps
                                                  : SiteProtocol::Ftp;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port();
        account.user = kUser;
        account.password = kPassword;
        return account;
    }

    // SFTP: the host key and the known_hosts line that trusts it.
    QString hostKeyPath() const { return file(QStringLiteral("host_ed25519")); }
    QByteArray knownHostsLine() const {
        const QList<QByteArray> fields =
            SshTestKeys::ReadFile(hostKeyPath() + QStringLiteral(".pub")).trimmed().split(' ');
        return QStringLiteral("[127.0.0.1]:%1 ").arg(port()).toUtf8() + fields.value(0) + ' ' +
               fields.value(1) + '\n';
    }

    // Every command received so far, in order, as ProFTPD logs it: "STOR file0.htm", "RNTO
    // index.htm", and over SFTP the requests ("OPEN blog/file0.htm", "RENAME a b") together with
    // the FTP commands they count as ("STOR /blog/file0.htm"). The password shows as
    // "PASS (hidden)".
    QStringList commands() const {
        QStringList lines;
        for (const QByteArray& line : ReadAll(commandLogPath()).split('\n'))
            if (!line.trimmed().isEmpty())
                lines.append(QString::fromUtf8(line.trimmed()));
        return lines;
    }
    // Forgets the commands so far.
    void clearCommands() const { QFile::resize(commandLogPath(), 0); }
    QString commandLogPath() const { return file(QStringLiteral("commands.log")); }

private:
    Mode m_mode;
};
