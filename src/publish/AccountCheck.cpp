#include "publish/AccountCheck.h"

#include "core/HostName.h"
#include "net/TcpSocket.h"
#include "publish/PeerTrust.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <optional>

namespace Publish {

CheckClients::CheckClients(int timeoutMs) : m_timeoutMs(timeoutMs) {
    m_ftp.setConnectTimeout(timeoutMs);
    m_ftp.setReadTimeout(timeoutMs);
    m_sftp.setTimeout(timeoutMs);
}

// Ftp, Ftps and FtpsImplicit share the one FTP client, so a caller must finish with one of them
// before it sets the account for the next.
RemoteSite& CheckClients::forProtocol(SiteProtocol protocol) {
    if (protocol == SiteProtocol::Sftp)
        return m_sftp;
    return m_ftp;
}

void CheckClients::requestStop() {
    m_stop.raise();
    m_ftp.requestAbort();
    m_sftp.requestAbort();
}

QString protocolName(SiteProtocol protocol) {
    switch (protocol) {
    case SiteProtocol::Ftps:
        return QCoreApplication::translate("AccountCheck", "FTP over TLS (explicit)");
    case SiteProtocol::Sftp:
        return QStringLiteral("SFTP (SSH)");
    case SiteProtocol::FtpsImplicit:
        return QCoreApplication::translate("AccountCheck", "FTP over TLS (implicit)");
    case SiteProtocol::Ftp:
        break;
    }
    return QStringLiteral("FTP");
}

namespace {

using Outcome = CheckStep::Outcome;

// How a login went.
enum class Login {
    Done,
    // The server speaks the protocol securely (it showed its certificate or host key, or
    // refused the user and password inside TLS or SSH), but no login came of it.
    RefusedSecurely,
    // Nothing that speaks the protocol (securely) was reached, or the exchange broke.
    Failed,
    Cancelled
};

// why is the text for the user when the outcome is Failed or RefusedSecurely; for Done and
// Cancelled it stays empty.
struct LoginAttempt {
    Login outcome = Login::Failed;
    QString why;
};

QString accountProblem(const SiteAccount& account) {
    return accountProblem(account.host, account.user);
}

// The first paragraph of a message: what happened, without the advice that follows it.
QString firstParagraph(const QString& message) {
    // A message without a blank line comes back whole.
    return message.section(QStringLiteral("\n\n"), 0, 0);
}

// Connects and logs in with account. A certificate or host key that the system cannot vouch for
// is asked about once, as the publishing commands ask; after Yes the account carries the
// answer, and a trusted certificate's fingerprint goes to trusted.
LoginAttempt logIn(RemoteSite& site, SiteAccount& account, CheckListener& listener,
                   QString& trusted) {
    bool asked = false;
    int passphraseAsks = 0;
    for (;;) {
        site.setAccount(account);
        try {
            site.connect();
            return {Login::Done, {}};
        } catch (const SiteAborted&) {
            site.disconnect();
            return {Login::Cancelled, {}};
        } catch (const UnverifiedPeer& peer) {
            site.disconnect();
            if (asked)
                return {Login::RefusedSecurely, otherPeerWarning(peer, account.host)};
            asked = true;
            const bool certificate = peer.kind() == UnverifiedPeer::Kind::Certificate;
            const int port = effectivePort(account.protocol, account.port);
            if (!listener.confirmDefaultNo(trustQuestion(peer, account.host, port)))
                return {
                    Login::RefusedSecurely,
                    certificate
                        ? QCoreApplication::translate(
                              "AccountCheck", "The certificate was not trusted: nothing was sent.")
                        : QCoreApplication::translate(
                              "AccountCheck", "The host key was not trusted: nothing was sent.")};
            if (certificate) {
                account.trustedCertificate = peer.fingerprint();
                trusted = peer.fingerprint();
            } else {
                account.acceptedHostKey = peer.fingerprint();
            }
        } catch (const KeyPassphraseNeeded& needed) {
            site.disconnect();
            // Asked as a command asks it; Cancel ends the check.
            if (passphraseAsks++ == 3)
                return {Login::RefusedSecurely, needed.message()};
            const std::optional<QString> passphrase =
                listener.askPassphrase(QCoreApplication::translate(
                                           "AccountCheck", "%1\n\nEnter the passphrase of the key:")
                                           .arg(needed.message()));
            if (!passphrase)
                return {Login::Cancelled, {}};
            account.keyPassphrase = *passphrase;
        } catch (const ConnectFailure& failure) {
            site.disconnect();
            // A reply code: the server took the connection and refused the user and password.
            const bool refused = failure.code() != 0 && account.protocol != SiteProtocol::Ftp;
            return {refused ? Login::RefusedSecurely : Login::Failed, failure.reason()};
        } catch (const SiteError& error) {
            site.disconnect();
            return {Login::Failed, firstParagraph(error.message())};
        }
    }
}

// A name for the test file that no file of the listing has: servers that hide dot files would
// hide a name that starts with a dot, so it does not.
QString testFileName(const QStringList& taken) {
    for (;;) {
        // The random 64-bit number is written as 16 hex digits padded with zeros, so 255 becomes
        // 00000000000000ff and the name's length is constant.
        QString name = QStringLiteral("morvane-test-%1.tmp")
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        // Letter case is ignored because a server that ignores it would take two spellings for the
        // same file, and the test would overwrite it.
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

// Where a folder that was not found may be instead: the full path tried, and for a server that
// takes "/" for the root of its whole file system (FTP servers that log in to the home folder
// without rooting the login there) the folder the blog needs below that home.
QString whereToLook(const QString& folder, const QString& full, const QString& login) {
    if (full != folder)
        return QCoreApplication::translate("AccountCheck", " The full path tried is %1.").arg(full);
    if (login.isEmpty() || login == QStringLiteral("/") || !login.startsWith(QLatin1Char('/')))
        return QString();
    QString below = login.mid(1);
    if (!below.endsWith(QLatin1Char('/')))
        below.append(QLatin1Char('/'));
    return QCoreApplication::translate(
               "AccountCheck", " The server logged in to %1 and takes the folder from /, so a blog "
                               "below %1 needs the folder %2%3.")
        .arg(login, below, folder.mid(1).chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0));
}

// Reports a step's outcome; whether the test goes on after it.
bool reportStep(CheckListener& listener, Outcome outcome, const QString& text) {
    listener.stepDone({outcome, text});
    return outcome != Outcome::Failed;
}

// Enters the blog folder; full is the path the server takes it for.
bool enterFolder(RemoteSite& site, const QString& folder, const QString& full, const QString& login,
                 CheckListener& listener) {
    listener.stepStarted(
        QCoreApplication::translate("AccountCheck", "Entering the folder %1...").arg(folder));
    try {
        site.changeDir(folder);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        return reportStep(
            listener, Outcome::Failed,
            error.code() == 550
                ? QCoreApplication::translate("AccountCheck",
                                              "The folder %1 does not exist on the server.")
                          .arg(folder) +
                      whereToLook(folder, full, login)
                : QCoreApplication::translate("AccountCheck",
                                              "The folder %1 cannot be entered on the server: %2")
                      .arg(folder, error.message()));
    }
    return reportStep(
        listener, Outcome::Passed,
        full == folder
            ? QCoreApplication::translate("AccountCheck", "Entered the folder %1.").arg(folder)
            : QCoreApplication::translate("AccountCheck",
                                          "Entered the folder %1 (%2 on the server).")
                  .arg(folder, full));
}

// The names in the blog folder; none when it cannot be listed (reported).
std::optional<QStringList> listFolder(RemoteSite& site, const QString& folder,
                                      CheckListener& listener) {
    QStringList names;
    try {
        site.setTransferType(RemoteSite::TransferType::Ascii);
        site.list(names);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        reportStep(listener, Outcome::Failed,
                   QCoreApplication::translate("AccountCheck", "The folder %1 cannot be listed: %2")
                       .arg(folder, error.message()));
        return std::nullopt;
    }
    return names;
}

// Renames the test file name that was just written and deletes it again, and says what the
// server allowed of that. maybeLeft names the test file while it may be on the server.
void renameAndRemoveTestFile(RemoteSite& site, const QString& folder, const QString& name,
                             CheckListener& listener, QString& maybeLeft) {
    QString current = name;
    const QString renamed =
        QString(name).replace(QStringLiteral(".tmp"), QStringLiteral("-renamed.tmp"));
    QString renameRefused;
    try {
        site.rename(name, renamed);
        current = renamed;
        maybeLeft = renamed;
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        renameRefused = error.message();
    }
    QString deleteRefused;
    try {
        site.remove(current);
        maybeLeft.clear();
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        deleteRefused = error.message();
    }
    if (renameRefused.isEmpty())
        reportStep(
            listener, Outcome::Passed,
            QCoreApplication::translate("AccountCheck", "Files can be written and renamed in %1.")
                .arg(folder));
    else
        reportStep(listener, Outcome::Warning,
                   QCoreApplication::translate(
                       "AccountCheck", "Files can be written in %1, but not renamed (%2). Uploads "
                                       "then write each file straight over its name.")
                       .arg(folder, renameRefused));
    if (!deleteRefused.isEmpty())
        reportStep(listener, Outcome::Warning,
                   QCoreApplication::translate(
                       "AccountCheck",
                       "The test file %1 could not be deleted in %2 (%3). Delete it "
                       "by hand.")
                       .arg(current, folder, deleteRefused));
}

// Writes a test file beside names, renames it and deletes it; whether files can be written.
// maybeLeft names the test file while it may be on the server.
bool checkWriting(RemoteSite& site, const QString& folder, const QStringList& names,
                  CheckListener& listener, QString& maybeLeft) {
    const QString name = testFileName(names);
    QTemporaryFile local;
    if (!local.open() || local.write("Morvane connection test\r\n") <= 0 || !local.flush())
        throw CommandError(
            QCoreApplication::translate("AccountCheck", "Cannot write the test file %1: %2")
                .arg(local.fileName(), local.errorString()));
    listener.stepStarted(
        QCoreApplication::translate("AccountCheck", "Writing the test file %1...").arg(name));
    try {
        site.setTransferType(RemoteSite::TransferType::Binary);
        maybeLeft = name;
        site.put(local.fileName(), name);
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        return reportStep(
            listener, Outcome::Failed,
            QCoreApplication::translate("AccountCheck", "Files cannot be written in %1. %2")
                .arg(folder, error.message()));
    }
    renameAndRemoveTestFile(site, folder, name, listener, maybeLeft);
    return true;
}

// Whether the css folder, which the upload needs, is there or can be made.
bool checkCssFolder(RemoteSite& site, const QString& folder, const QStringList& names,
                    CheckListener& listener) {
    const QString css = folder + QStringLiteral("css/");
    if (names.contains(QStringLiteral("css"), Qt::CaseInsensitive))
        return reportStep(
            listener, Outcome::Passed,
            QCoreApplication::translate("AccountCheck", "The folder %1 is there.").arg(css));
    // The upload would make it; made now, it tells whether the server lets it be made.
    listener.stepStarted(
        QCoreApplication::translate("AccountCheck", "Making the folder %1...").arg(css));
    try {
        site.makeDir(QStringLiteral("css"));
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        return reportStep(
            listener, Outcome::Failed,
            QCoreApplication::translate("AccountCheck", "The folder %1 is missing. %2")
                .arg(css, error.message()));
    }
    return reportStep(
        listener, Outcome::Passed,
        QCoreApplication::translate(
            "AccountCheck", "The folder %1 was missing and has been made (uploads need it).")
            .arg(css));
}

// The steps of the test after the login, in the blog directory folder. maybeLeft names the test
// file while it may be on the server.
bool checkFolder(RemoteSite& site, const QString& folder, const QString& login,
                 CheckListener& listener, QString& maybeLeft) {
    if (!enterFolder(site, folder, site.serverPath(folder), login, listener))
        return false;
    const std::optional<QStringList> names = listFolder(site, folder, listener);
    if (!names)
        return false;
    const bool writable = checkWriting(site, folder, *names, listener, maybeLeft);
    // A css folder that cannot be made fails the test whatever the writing showed.
    return checkCssFolder(site, folder, *names, listener) && writable;
}

} // namespace

AccountCheckResult checkAccount(CheckClients& clients, SiteAccount account,
                                const QString& directory, CheckListener& listener) {
    AccountCheckResult result;
    if (const QString problem = accountProblem(account); !problem.isEmpty()) {
        listener.stepDone({Outcome::Failed, problem});
        return result;
    }
    account.host = bareHost(account.host);
    RemoteSite& site = clients.forProtocol(account.protocol);
    const int port = effectivePort(account.protocol, account.port);
    listener.stepStarted(
        QCoreApplication::translate("AccountCheck", "Connecting to %1 on port %2 with %3...")
            .arg(account.host)
            .arg(port)
            .arg(protocolName(account.protocol)));
    const LoginAttempt login = logIn(site, account, listener, result.trustedCertificate);
    if (login.outcome == Login::Cancelled || clients.stopRequested()) {
        result.cancelled = true;
        return result;
    }
    if (login.outcome != Login::Done) {
        listener.stepDone({Outcome::Failed, login.why});
        return result;
    }
    QString loginFolder;
    try {
        loginFolder = site.loginFolder();
    } catch (const SiteAborted&) {
        site.disconnect();
        result.cancelled = true;
        return result;
    } catch (const SiteError&) {
        // A server that does not say where it is: the steps below say what they find.
    }
    listener.stepDone(
        {Outcome::Passed,
         loginFolder.isEmpty()
             ? QCoreApplication::translate("AccountCheck", "Logged in as %1.").arg(account.user)
             : QCoreApplication::translate("AccountCheck", "Logged in as %1 to the folder %2.")
                   .arg(account.user, loginFolder)});
    if (account.protocol == SiteProtocol::Ftp)
        listener.stepDone({Outcome::Warning,
                           QCoreApplication::translate(
                               "AccountCheck", "Plain FTP: the password travels readable over the "
                                               "network. Choose FTP over TLS or SFTP if the server "
                                               "offers one (Detect finds out).")});

    const QString folder = QStringLiteral("/") + directory + QStringLiteral("/");
    QString maybeLeft;
    try {
        result.passed = checkFolder(site, folder, loginFolder, listener, maybeLeft);
        site.disconnect();
    } catch (const SiteAborted&) {
        site.disconnect();
        result.cancelled = true;
        if (!maybeLeft.isEmpty())
            listener.stepDone({Outcome::Warning,
                               QCoreApplication::translate(
                                   "AccountCheck", "Cancelled: the test file %1 may be left in %2.")
                                   .arg(maybeLeft, folder)});
    } catch (const CommandError& error) {
        site.disconnect();
        listener.stepDone({Outcome::Failed, error.message()});
    }
    return result;
}

QList<DetectCandidate> detectCandidates(int typedPort) {
    if (typedPort > 0)
        return {{SiteProtocol::Sftp, typedPort},
                {SiteProtocol::Ftps, typedPort},
                {SiteProtocol::FtpsImplicit, typedPort},
                {SiteProtocol::Ftp, typedPort}};
    // The order matters to detectProtocol: it stops at the first login, and plain FTP must come
    // last because the results of the encrypted ways decide whether it is tried.
    return {{SiteProtocol::Sftp, SftpClient::DefaultPort},
            {SiteProtocol::Ftps, FtpClient::DefaultPort},
            {SiteProtocol::FtpsImplicit, FtpClient::ImplicitTlsPort},
            {SiteProtocol::Ftp, FtpClient::DefaultPort}};
}

namespace {

// What comes of the plain FTP candidate before it is tried.
enum class PlainFtp { Try, Skip, Cancelled };

// Plain FTP is tried last and only where the user agrees: not at all when the server spoke an
// encrypted protocol, and only after a look whether anything answers on its port.
PlainFtp askAboutPlainFtp(CheckClients& clients, const QString& host, int port, const QString& way,
                          bool secureServer, CheckListener& listener) {
    if (secureServer) {
        listener.stepDone(
            {Outcome::Failed,
             way + QCoreApplication::translate("AccountCheck", ": not tried, as the server "
                                                               "speaks an encrypted protocol.")});
        return PlainFtp::Skip;
    }
    // Whether anything answers there at all, before the user is asked about it.
    listener.stepStarted(
        QCoreApplication::translate("AccountCheck", "Looking for a server on port %1...")
            .arg(port));
    try {
        TcpSocket::connectToHost(host, port, clients.timeout(), clients.stopCheck());
    } catch (const SiteAborted&) {
        return PlainFtp::Cancelled;
    } catch (const ConnectFailure& failure) {
        listener.stepDone({Outcome::Failed, way + QStringLiteral(": ") + failure.reason()});
        return PlainFtp::Skip;
    } catch (const SiteError& error) {
        listener.stepDone({Outcome::Failed, way + QStringLiteral(": ") + error.message()});
        return PlainFtp::Skip;
    }
    if (!listener.confirmDefaultNo(
            QCoreApplication::translate(
                "AccountCheck", "No encrypted connection to %1 works, but a server answers on "
                                "port %2. Plain FTP sends your password readable to anyone on "
                                "the way.\n\nTry to log in with plain FTP?")
                .arg(host)
                .arg(port))) {
        listener.stepDone(
            {Outcome::Failed,
             way + QCoreApplication::translate("AccountCheck", ": not tried, as it would send "
                                                               "the password readable.")});
        return PlainFtp::Skip;
    }
    return PlainFtp::Try;
}

// The account as the candidate tries it. A certificate trusted before belongs to the protocol
// and port it was trusted on.
SiteAccount candidateAccount(const SiteAccount& account, const DetectCandidate& candidate) {
    SiteAccount tried = account;
    tried.protocol = candidate.protocol;
    tried.port = candidate.port;
    if (candidate.protocol != account.protocol ||
        candidate.port != effectivePort(account.protocol, account.port))
        tried.trustedCertificate.clear();
    return tried;
}

} // namespace

DetectResult detectProtocol(CheckClients& clients, const SiteAccount& typed,
                            const QList<DetectCandidate>& candidates, CheckListener& listener) {
    DetectResult result;
    if (const QString problem = accountProblem(typed); !problem.isEmpty()) {
        listener.stepDone({Outcome::Failed, problem});
        return result;
    }
    SiteAccount account = typed;
    account.host = bareHost(account.host);
    // Whether a server answered in TLS or SSH: then plain FTP is not even tried.
    bool secureServer = false;
    for (const DetectCandidate& candidate : candidates) {
        if (clients.stopRequested()) {
            result.cancelled = true;
            return result;
        }
        const QString way = QCoreApplication::translate("AccountCheck", "%1 on port %2")
                                .arg(protocolName(candidate.protocol))
                                .arg(candidate.port);
        if (candidate.protocol == SiteProtocol::Ftp) {
            const PlainFtp plain = askAboutPlainFtp(clients, account.host, candidate.port, way,
                                                    secureServer, listener);
            if (plain == PlainFtp::Cancelled) {
                result.cancelled = true;
                return result;
            }
            if (plain == PlainFtp::Skip)
                continue;
        }

        listener.stepStarted(QCoreApplication::translate("AccountCheck", "Trying %1...").arg(way));
        SiteAccount tried = candidateAccount(account, candidate);
        QString trusted;
        RemoteSite& site = clients.forProtocol(candidate.protocol);
        const LoginAttempt login = logIn(site, tried, listener, trusted);
        switch (login.outcome) {
        case Login::Done:
            site.disconnect();
            listener.stepDone({Outcome::Passed, way + QCoreApplication::translate(
                                                          "AccountCheck", ": logged in as %1.")
                                                          .arg(account.user)});
            result.found = candidate;
            result.trustedCertificate = trusted;
            return result;
        case Login::Cancelled:
            result.cancelled = true;
            return result;
        case Login::RefusedSecurely:
            secureServer = true;
            listener.stepDone({Outcome::Failed, way + QStringLiteral(": ") + login.why});
            break;
        case Login::Failed:
            listener.stepDone({Outcome::Failed, way + QStringLiteral(": ") + login.why});
            break;
        }
    }
    if (clients.stopRequested()) {
        result.cancelled = true;
        return result;
    }
    listener.stepDone({Outcome::Failed,
                       QCoreApplication::translate(
                           "AccountCheck", "No protocol logs in on %1 with this user and password.")
                           .arg(account.host)});
    return result;
}

} // namespace Publish
