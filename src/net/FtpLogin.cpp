#include "net/FtpClient.h"

#include "net/FtpWire.h"
#include "net/TlsChannel.h"

#include <QCoreApplication>
#include <QRegularExpression>

// The login: the connection, the greeting, TLS on the control connection with the certificate
// check, USER and PASS, PBSZ and PROT, FEAT, TYPE; the end of the session, and CWD and PWD.

using FtpWire::toWire;
using Transport::steadyNow;

namespace {

// A fingerprint as the user may have kept it, for comparison: hex digits only, upper case.
QString fingerprintDigits(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            digits.append(c.toUpper());
    return digits;
}

} // namespace

void FtpClient::connect() {
    close();
    openControl();
    // From here on every failure must leave the connection closed.
    try {
        greet();
        logIn();
        if (m_tls)
            protectData();
        askFeatures();
        sendType(m_type);
    } catch (...) {
        close();
        throw;
    }
}

void FtpClient::openControl() {
    const std::string host = toWire(m_host);
    note(QStringLiteral("connecting"));
    m_lastSentAt = steadyNow();
    try {
        m_control = std::make_unique<Channel>(
            TcpSocket::connectToHost(m_host, m_port, m_connectTimeoutMs, stopCheck()));
    } catch (const SiteError& error) {
        note(QStringLiteral("no connection: ") + error.logText());
        close();
        throw;
    } catch (...) {
        close();
        throw;
    }
    note(QStringLiteral("connected to %1 (%2 ms)")
             .arg(m_control->socket.peerAddress(m_port).text())
             .arg(steadyNow() - m_lastSentAt));
}

void FtpClient::greet() {
    // With implicit TLS the server speaks TLS from the first byte, its greeting included.
    if (m_implicitTls)
        secureControl();
    std::string reply;
    const int code = readFinalReply(reply); // a 120 ("ready in n minutes") precedes the 220
    if (code != 220)
        fail(reply, code);
    // Nothing of the login may leave before TLS is up.
    if (m_tls && !m_implicitTls)
        startControlTls();
    if (loginEvents().greeted)
        loginEvents().greeted();
}

void FtpClient::logIn() {
    if (loginEvents().beforeLogin)
        loginEvents().beforeLogin();
    std::string reply;
    int code = sendCommand("USER " + toWire(m_user), reply);
    if (code == 331)
        code = sendCommand("PASS " + toWire(m_password), reply);
    if (code / 100 == 5)
        throw ConnectFailure(
            QCoreApplication::translate("FtpClient", "The server refused the login of user %1.")
                .arg(m_user),
            SiteText::verbatim(shown(reply)), code);
    if (code != 230 && code != 202)
        fail(reply, code);
    if (loginEvents().loggedIn)
        loginEvents().loggedIn();
}

void FtpClient::protectData() {
    // No buffer size to agree on with TLS (PBSZ 0); then data connections in TLS too.
    sendExpecting("PBSZ 0", {200});
    std::string reply;
    const int code = sendCommand("PROT P", reply);
    if (code != 200)
        throw UnsafeConnection(
            QCoreApplication::translate("FtpClient",
                                        "%1 does not encrypt data connections (PROT P: %2); "
                                        "the connection was closed.")
                .arg(m_host, shown(reply)));
}

void FtpClient::askFeatures() {
    // Which detailed listing the server offers; a server without FEAT answers 5xx.
    std::string reply;
    if (sendCommand("FEAT", reply) != 211)
        return;
    static const QRegularExpression feature(QStringLiteral("^\\s*(MLSD|MLST)\\b"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::CaseInsensitiveOption);
    m_hasMlsd = feature.match(QString::fromUtf8(reply.c_str())).hasMatch();
    m_digestOffers = digestOffers(reply, m_hashAlgorithm);
}

void FtpClient::disconnect() {
    if (!connected())
        return;
    try {
        std::string reply;
        sendLine("QUIT");
        readReply(reply);
        // A polite end of TLS, if the server still listens; it is not waited for.
        m_control->notifyClose();
    } catch (const SiteError&) {
        // Closing is all that is left to do.
    }
    close();
}

void FtpClient::sendType(TransferType type) {
    sendExpecting(type == TransferType::Ascii ? "TYPE A" : "TYPE I", {200});
}

void FtpClient::setTransferType(TransferType type) {
    if (type == m_type)
        return;
    m_type = type;
    if (connected())
        sendType(type);
}

void FtpClient::changeDir(const QString& path) {
    naming(SiteText::translate("FtpClient", "Could not enter the directory %1").arg(path), [&] {
        sendExpecting("CWD " + toWire(path), {200, 250});
    });
}

QString FtpClient::loginFolder() {
    std::string reply;
    if (sendCommand("PWD", reply) != 257)
        return QString();
    // 257 "<path>" with any quote in the path doubled.
    const QString text = QString::fromUtf8(reply.c_str());
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open < 0)
        return QString();
    QString path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('"')) {
            path.append(text.at(i));
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            path.append(QLatin1Char('"'));
            ++i;
        } else {
            return path;
        }
    }
    return QString();
}

void FtpClient::startControlTls() {
    std::string reply;
    const int code = sendCommand("AUTH TLS", reply);
    // Never plain FTP instead: the login would cross the network readable to anyone.
    if (code != 234)
        throw UnsafeConnection(
            QStringLiteral("The server does not offer TLS (its reply to AUTH TLS: %1). Nothing of "
                           "the login was sent.\n\n"
                           "Ask your host whether it offers FTP over TLS or SFTP, and choose that "
                           "protocol in File > Edit FTP Config. Choose plain FTP only if the host "
                           "offers nothing else: it sends your password readable to anyone on "
                           "the way.")
                .arg(shown(reply)));
    // Whatever follows the 234 in the clear was not protected by TLS, yet would be read as
    // the server's next reply: someone on the way may have put it there.
    if (!m_input.empty())
        throw UnsafeConnection(QCoreApplication::translate(
                                   "FtpClient",
                                   "%1 sent more than its consent to TLS before TLS was up; the "
                                   "connection was refused.")
                                   .arg(m_host));
    secureControl();
}

void FtpClient::secureControl() {
    const std::string server = (m_host + QLatin1Char(':') + QString::number(m_port)).toStdString();
    const TlsChannel::Context context = TlsChannel::clientContext(server);
    if (!context)
        throw SiteError(QCoreApplication::translate("FtpClient", "Cannot set up TLS: %1")
                            .arg(TlsChannel::setupFailure()));

    QString failure;
    const std::int64_t started = steadyNow();
    try {
        failure = handshake(*m_control, context.get(), nullptr, m_readTimeoutMs);
    } catch (const SocketTimeout&) {
        failConnection(SiteText::translate("FtpClient", "No TLS handshake with %1 within %2 ms.")
                           .arg(m_host)
                           .arg(m_readTimeoutMs));
    }
    if (!failure.isEmpty())
        failConnection(SiteText::translate("FtpClient", "TLS handshake with %1 failed: %2")
                           .arg(m_host, failure));
    // The data connections and the next connections to this server offer its choice first.
    m_control->rememberGroup(server);
    note(QStringLiteral("TLS %1, cipher %2 (%3 ms)")
             .arg(m_control->version(), m_control->cipher())
             .arg(steadyNow() - started));
    try {
        checkCertificate();
    } catch (const SiteError& refused) {
        note(QStringLiteral("certificate refused: ") +
             refused.message().section(QLatin1Char('\n'), 0, 0));
        throw;
    }
}

void FtpClient::checkCertificate() {
    const TlsChannel::PeerCertificate certificate = m_control->peerCertificate();
    if (!certificate.shown)
        throw UnsafeConnection(
            QCoreApplication::translate("FtpClient",
                                        "%1 showed no certificate; the connection was refused.")
                .arg(m_host));
    // Vouched for by the system and made out to this host: accepted, whatever was trusted before.
    if (certificate.reasons.isEmpty()) {
        note(QStringLiteral("certificate verified by the system's certificate store"));
        return;
    }

    const QString shown = certificate.fingerprint;
    if (!m_trustedCertificate.isEmpty()) {
        if (fingerprintDigits(m_trustedCertificate) == fingerprintDigits(shown)) {
            note(QStringLiteral("certificate trusted for this site: SHA-256 ") + shown);
            return;
        }
        throw UnsafeConnection(
            QStringLiteral("The certificate of %1 has changed since you trusted it.\n"
                           "Trusted: %2\nShown now: %3\n"
                           "Someone may be intercepting the connection: it was refused, and "
                           "nothing of the login was sent.\n\n"
                           "Ask your host whether it has changed its certificate. If it has, "
                           "choose File > Edit FTP Config > Forget and publish again: you will be "
                           "asked whether to trust the new certificate.")
                .arg(m_host, m_trustedCertificate, shown));
    }
    const QStringList details{
        QCoreApplication::translate("FtpClient",
                                    "The certificate of %1 (port %2) could not be verified: %3.")
            .arg(m_host)
            .arg(m_port)
            .arg(certificate.reasons.join(QStringLiteral("; "))),
        QCoreApplication::translate("FtpClient", "Subject: %1").arg(certificate.subject),
        QCoreApplication::translate("FtpClient", "Issuer: %1").arg(certificate.issuer),
        QCoreApplication::translate("FtpClient", "Valid from %1 to %2")
            .arg(certificate.validFrom, certificate.validTo),
        QStringLiteral("SHA-256: ") + shown};
    throw UnverifiedPeer(UnverifiedPeer::Kind::Certificate, details.join(QLatin1Char('\n')), shown);
}
