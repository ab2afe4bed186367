#include "publish/SiteConnection.h"

#include "config/PasswordKeyring.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/HostName.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "image/PictureFormats.h"
#include "publish/PeerTrust.h"
#include "publish/Session.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <iterator>
#include <optional>

namespace Publish {

bool isPlainRemoteName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

namespace {

bool hasControlCharacter(const QString& name) {
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

} // namespace

bool isBlogFileName(const QString& name) {
    if (!isPlainRemoteName(name) || hasControlCharacter(name))
        return false;
    static const QStringList fixed = {
        QStringLiteral("index.htm"),         QStringLiteral("header.htm"),
        QStringLiteral("footer.htm"),        QStringLiteral("preview.htm"),
        QStringLiteral("feed.xml"),          QStringLiteral("archive.htm"),
        QStringLiteral("archive-posts.htm"), QStringLiteral("post-index.json")};
    if (fixed.contains(name))
        return true;
    static const QRegularExpression postFile(QStringLiteral("^file[0-9]\\.htm$"));
    return postFile.match(name).hasMatch() || PictureFormats::isPictureExtension(name);
}

bool isStyleSheetName(const QString& name) {
    return isPlainRemoteName(name) && !hasControlCharacter(name) &&
           name.endsWith(QStringLiteral(".css"), Qt::CaseInsensitive) && name.size() > 4;
}

QString styleSheetPath(const AppState& state) {
    if (!isPlainRemoteName(state.config.styleSheet))
        return QString();
    return state.blogDir + QStringLiteral("css/") + state.config.styleSheet;
}

SiteAccount siteAccount(const Configuration& config) {
    SiteAccount account;
    account.protocol = config.protocol;
    // "[::1]" as typed is the address ::1.
    account.host = bareHost(config.host);
    account.port = config.port;
    account.user = config.user;
    account.password = config.password;
    account.keyFile = config.keyFile;
    account.trustedCertificate = config.tlsFingerprint;
    return account;
}

namespace {

// "Check FTP access data!" first, as users know it, then why the connection failed, in words
// that point at the setting to correct. The client's words never hold the password.
QString accessFailure(const std::exception& error, const Configuration& config,
                      bool enteringFolder) {
    QString reason;
    if (const auto* failure = dynamic_cast<const ConnectFailure*>(&error)) {
        reason = failure->reason();
    } else if (const auto* ftpError = dynamic_cast<const SiteError*>(&error)) {
        const QString folder = QStringLiteral("/") + config.directory + QStringLiteral("/");
        if (enteringFolder && ftpError->code() == 550)
            reason = QCoreApplication::translate("SiteConnection",
                                                 "The folder %1 does not exist on the server.")
                         .arg(folder);
        else if (enteringFolder && ftpError->code() != 0)
            reason = QCoreApplication::translate(
                         "SiteConnection", "The folder %1 cannot be entered on the server: %2")
                         .arg(folder, ftpError->message());
        else
            reason = ftpError->message();
    } else if (const auto* command = dynamic_cast<const CommandError*>(&error)) {
        reason = command->message();
    } else {
        reason = QString::fromLocal8Bit(error.what());
    }
    const QString text = QCoreApplication::translate("SiteConnection", "Check FTP access data!");
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

// How often a wrong passphrase of the key file is asked again.
constexpr int kMaxPassphraseAsks = 3;

// The passphrase of a protected key file in the system keyring, for an account that keeps its
// password there. After a refusal, the entry of the key file is read once per connection; a
// passphrase read from there that does not open the key is removed, so that it is never tried
// again, and the user is asked. A passphrase that the user typed is stored once it has opened
// the key and the login went through. The passphrase itself goes nowhere else: no log line,
// status or message holds it.
class KeyringPassphrases {
public:
    explicit KeyringPassphrases(bool inKeyring) : m_inKeyring(inKeyring) {}

    // The passphrase to try next for the key file that needed one, from the keyring; none when
    // the user is to be asked. tried is the passphrase that did not open it (empty when none
    // was given).
    std::optional<QString> stored(const KeyPassphraseNeeded& needed, const QString& tried) {
        if (!m_inKeyring)
            return std::nullopt;
        const QString key = PasswordKeyring::keyForKeyFile(needed.keyFile());
        if (needed.wrong() && key == m_storedKey) {
            // The key file changed since its passphrase went into the keyring.
            PasswordKeyring::deletePassword(key);
            m_storedKey.clear();
        }
        if (m_readKeys.contains(key))
            return std::nullopt;
        m_readKeys.append(key);
        const PasswordKeyring::Result read = PasswordKeyring::readPassword(key);
        if (read.outcome != PasswordKeyring::Outcome::Done || read.password.isEmpty() ||
            read.password == tried)
            return std::nullopt;
        m_storedKey = key;
        return read.password;
    }

    // The user typed passphrase for keyFile.
    void typed(const QString& keyFile, const QString& passphrase) {
        m_typedKey = PasswordKeyring::keyForKeyFile(keyFile);
        m_typed = passphrase;
        m_storedKey.clear();
    }

    // The login went through: the passphrase that the user typed opened the key. When the
    // keyring cannot take it, it stays in memory for the session only, as without a keyring.
    void loggedIn() {
        if (m_inKeyring && !m_typedKey.isEmpty())
            PasswordKeyring::writePassword(m_typedKey, m_typed);
        m_typedKey.clear();
        m_typed.clear();
    }

private:
    bool m_inKeyring;
    // The entries read during this connection.
    QStringList m_readKeys;
    // The entry whose passphrase is being tried.
    QString m_storedKey;
    // The entry for the passphrase that the user typed last, and that passphrase.
    QString m_typedKey;
    QString m_typed;
};

// The pauses before the tries that follow a "421" at login.
constexpr int kBusyPausesMs[] = {1000, 3000};

// The login of one connectToSite(): tries until the connection is in the blog directory or the
// user or the server ends it. A server whose identity the system cannot vouch for is asked about
// once, and a key file's passphrase a few times; the next try carries the answer.
class SiteLogin {
public:
    SiteLogin(AppState& state, Shell& shell, Session& session, RemoteSite& ftp,
              const SiteAccount& account)
        : m_state(state), m_shell(shell), m_session(session), m_ftp(ftp), m_account(account),
          m_keyring(state.config.passwordInKeyring) {}

    // Whether the connection is logged in and in the blog directory; when not, the user has
    // been told why (or cancelled).
    bool run() {
        for (;;) {
            bool enteringFolder = false;
            try {
                m_ftp.connect();
                m_session.noteLoggedIn();
                m_keyring.loggedIn();
                enteringFolder = true;
                m_ftp.changeDir(QStringLiteral("/") + m_state.config.directory +
                                QStringLiteral("/"));
                m_session.noteConnected(m_state);
                return true;
            } catch (const SiteAborted&) {
                // The user cancelled: no connection, and nothing to tell.
                m_ftp.disconnect();
                return false;
            } catch (const UnverifiedPeer& peer) {
                m_ftp.disconnect();
                if (!trust(peer))
                    return false;
            } catch (const KeyPassphraseNeeded& needed) {
                m_ftp.disconnect();
                if (!findPassphrase(needed))
                    return false;
            } catch (const UnsafeConnection& refused) {
                m_ftp.disconnect();
                m_shell.showMessage(refused.message());
                return false;
            } catch (const SiteError& error) {
                m_ftp.disconnect();
                if (!waitWhileBusy(error)) {
                    m_shell.showMessage(refusal(error, enteringFolder));
                    return false;
                }
            } catch (const std::exception& error) {
                // No connection may stay open in any other directory than the blog's.
                m_ftp.disconnect();
                m_shell.showMessage(accessFailure(error, m_state.config, enteringFolder));
                return false;
            }
        }
    }

private:
    // Asks whether to trust the server's certificate or host key; whether to try again.
    bool trust(const UnverifiedPeer& peer) {
        if (m_trustAsked) {
            // The user has just accepted one identity, and the server shows another one: as
            // alarming as a changed key.
            m_shell.showMessage(otherPeerWarning(peer, m_state.config.host));
            return false;
        }
        m_trustAsked = true;
        const bool certificate = peer.kind() == UnverifiedPeer::Kind::Certificate;
        if (!m_shell.confirmYesNoDefaultNo(trustQuestion(peer, m_state.config))) {
            const QString status =
                certificate
                    ? QCoreApplication::translate("SiteConnection",
                                                  "nothing sent: the certificate was not trusted")
                    : QCoreApplication::translate("SiteConnection",
                                                  "nothing sent: the host key was not trusted");
            m_shell.showStatus(status);
            m_session.setRefusalStatus(status);
            return false;
        }
        if (certificate) {
            // Kept with the account; Save Config writes it to the file.
            m_state.config.tlsFingerprint = peer.fingerprint();
            m_account.trustedCertificate = peer.fingerprint();
        } else {
            m_account.acceptedHostKey = peer.fingerprint();
        }
        m_ftp.setAccount(m_account);
        return true;
    }

    // Finds the passphrase of the key file; whether to try again with it.
    bool findPassphrase(const KeyPassphraseNeeded& needed) {
        // From the keyring first, when the account keeps its password there and it holds a
        // passphrase for this key file that was not tried yet.
        if (const std::optional<QString> stored =
                m_keyring.stored(needed, m_account.keyPassphrase)) {
            usePassphrase(*stored);
            return true;
        }
        // Asked through the window, a few times at most; Cancel ends the command quietly. The
        // passphrase stays in memory for this session, and no log line holds it.
        if (m_passphraseAsks++ == kMaxPassphraseAsks) {
            m_shell.showMessage(accessFailure(needed, m_state.config, false));
            return false;
        }
        const std::optional<QString> passphrase = m_shell.askPassword(
            QCoreApplication::translate("SiteConnection", "%1\n\nEnter the passphrase of the key:")
                .arg(needed.message()));
        if (!passphrase) {
            m_shell.showStatus(QCoreApplication::translate("SiteConnection", "Cancelled..."));
            return false;
        }
        m_keyring.typed(needed.keyFile(), *passphrase);
        usePassphrase(*passphrase);
        return true;
    }

    void usePassphrase(const QString& passphrase) {
        m_account.keyPassphrase = passphrase;
        m_state.keyPassphrase = passphrase;
        m_ftp.setAccount(m_account);
    }

    // "421" at login: the server is busy (too many connections, from this address or at all)
    // and may take the next try; tried again as a dropped transfer is. Whether to try again.
    bool waitWhileBusy(const SiteError& error) {
        if (error.code() != 421 || m_busyRetries >= int(std::size(kBusyPausesMs)) ||
            m_session.cancelRequested())
            return false;
        m_shell.showStatus(
            QCoreApplication::translate("SiteConnection", "server busy, retry %1 of %2")
                .arg(m_busyRetries + 1)
                .arg(std::size(kBusyPausesMs)));
        m_session.pause(kBusyPausesMs[m_busyRetries++]);
        return !m_session.cancelRequested();
    }

    // What the user is told of a failure that ends the login.
    QString refusal(const SiteError& error, bool enteringFolder) const {
        if (error.code() == 421)
            return QCoreApplication::translate("SiteConnection",
                                               "The server refused the connection: %1")
                .arg(error.message());
        return accessFailure(error, m_state.config, enteringFolder);
    }

    AppState& m_state;
    Shell& m_shell;
    Session& m_session;
    RemoteSite& m_ftp;
    SiteAccount m_account;
    KeyringPassphrases m_keyring;
    bool m_trustAsked = false;
    int m_busyRetries = 0;
    int m_passphraseAsks = 0;
};

} // namespace

bool connectToSite(AppState& state, Shell& shell, Session& session) {
    RemoteSite& ftp = session.siteFor(shell);
    session.setRefusalStatus(QString());
    shell.showStatus(QCoreApplication::translate("SiteConnection", "try to connect..."));
    SiteAccount account = siteAccount(state.config);
    ftp.setAccount(account);
    // An open connection always ends with QUIT before a new one is made.
    if (ftp.connected())
        ftp.disconnect();

    if (const QString problem = accountProblem(state.config.host, state.config.user);
        !problem.isEmpty()) {
        shell.showMessage(problem);
        return false;
    }

    account.keyPassphrase = state.keyPassphrase;
    ftp.setAccount(account);
    ftp.setLoginEvents(
        {[&session] { session.noteGreeted(); }, {}, [&session] { session.noteLoggedIn(); }});
    return SiteLogin(state, shell, session, ftp, account).run();
}

void disconnectFromSite(Shell& shell, Session& session) {
    session.site().disconnect();
    // After a declined trust question the status keeps saying why nothing was sent.
    const QString refusal = session.takeRefusalStatus();
    shell.showStatus(refusal.isEmpty()
                         ? QCoreApplication::translate("SiteConnection", "disconnected")
                         : refusal);
}

QStringList listRemoteDir(AppState& state, Shell& shell, Session& session) {
    RemoteSite& ftp = session.site();
    if (!ftp.connected())
        connectToSite(state, shell, session);
    ftp.setTransferType(RemoteSite::TransferType::Ascii);
    QStringList names;
    ftp.list(names);
    return names;
}

void cancelTransfer(Session& session, ProgressBox& progress) {
    progress.setAction(QCoreApplication::translate("SiteConnection", "Cancelled..."));
    // The command has taken notice of the Cancel; what it still does now runs normally.
    session.clearCancel();
    session.site().abort();
    progress.hide();
}

void fetchBlogFile(AppState& state, Shell& shell, Session& session, const QString& name,
                   const QString& subfolder, const QString& path) {
    RemoteSite& ftp = session.site();
    session.clearCancel();
    // A stalled server must not keep the set-up waiting without a way out: Cancel in the box
    // ends the search, and the default file is made.
    ProgressBox progress(shell, QCoreApplication::translate("SiteConnection", "Download"),
                         QCoreApplication::translate("SiteConnection", "Fetching %1...").arg(name),
                         1);
    // The connection ends with the search, whatever happens in it.
    const ConnectionScope connection(session);
    try {
        // connectToSite has told the user why; a second attempt would only say it again.
        if (!connectToSite(state, shell, session))
            return;
        const QStringList names = listRemoteDir(state, shell, session);
        if (!subfolder.isEmpty()) {
            // Enter the folder under the name the server listed, so that "CSS" is found too.
            for (const QString& entry : names) {
                if (entry.compare(subfolder, Qt::CaseInsensitive) == 0) {
                    ftp.changeDir(entry);
                    break;
                }
            }
        }
        if (ftp.size(name) > 0)
            ftp.get(name, path);
        else
            shell.showMessage(
                QCoreApplication::translate("SiteConnection",
                                            "%1 not on FTP Server\r\n new local file generated")
                    .arg(name));
    } catch (const SiteAborted&) {
        // Cancelled: nothing to report, the set-up goes on with the default file.
        session.clearCancel();
        ftp.disconnect();
        shell.showStatus(QCoreApplication::translate("SiteConnection", "Cancelled..."));
    } catch (const std::exception& error) {
        ftp.disconnect();
        const auto* command = dynamic_cast<const CommandError*>(&error);
        shell.showMessage(command ? command->message() : QString::fromLocal8Bit(error.what()));
    }
}

} // namespace Publish
