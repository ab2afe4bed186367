#include "net/ConnectionLog.h"
#include "net/SftpConnection.h"
#include "net/SftpKeyFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>

using namespace SftpDetail;
using namespace SftpKeyFiles;

namespace {

// The most keyboard-interactive rounds answered in one login. PAM sends a round or two (some
// without questions); a server that goes on asking wants something other than the password.
constexpr int kMaxQuestionRounds = 5;

// How the server answered a login step, for the connection log.
QString authResult(int result) {
    switch (result) {
    case SSH_AUTH_SUCCESS:
        return QStringLiteral("accepted");
    case SSH_AUTH_PARTIAL:
        return QStringLiteral("partly accepted, more is asked");
    case SSH_AUTH_DENIED:
        return QStringLiteral("denied");
    case SSH_AUTH_INFO:
        return QStringLiteral("questions");
    default:
        return QStringLiteral("failed");
    }
}

// A copy of a secret, wiped however the login ends; libssh wipes its own copies.
struct WipedBytes {
    QByteArray bytes;
    explicit WipedBytes(QByteArray secret) : bytes(std::move(secret)) {}
    ~WipedBytes() { bytes.fill('\0'); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
};

} // namespace

void SftpClient::logIn(std::int64_t deadline) {
    const bool withPassword = !m_account.password.isEmpty();
    // Why the server's questions went unanswered, when that is why the login failed.
    SiteText unanswered;
    const int result =
        withPassword ? logInWithPassword(deadline, unanswered) : logInWithKeys(deadline);
    if (result == SSH_AUTH_SUCCESS)
        return;
    if (result == SSH_AUTH_ERROR)
        failConnection(SiteText::translate("SftpClient", "Login to %1 failed: %2")
                           .arg(hostName(m_account), sshError(m_connection->session)));
    const int methods = ssh_userauth_list(m_connection->session, nullptr);
    const SiteText how =
        withPassword
            ? SiteText::translate("SftpClient", "with the password")
            : SiteText::translate("SftpClient", "with the SSH agent or the keys in ~/.ssh");
    SiteText offered = unanswered;
    if (withPassword && (methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)) == 0)
        offered = (methods & SSH_AUTH_METHOD_PUBLICKEY) != 0
                      ? SiteText::translate(
                            "SftpClient", " The server takes no passwords, only keys: with the "
                                          "password left empty, Morvane logs in with the SSH agent "
                                          "and the keys in ~/.ssh.")
                      : SiteText::translate("SftpClient", " The server does not take passwords.");
    else if (!withPassword && (methods & SSH_AUTH_METHOD_PUBLICKEY) == 0)
        offered = SiteText::translate("SftpClient", " The server does not take keys.");
    const QString user = m_account.user;
    const QString host = hostName(m_account);
    close();
    // The hint goes with the short form too: Test and Detect show that one.
    throw ConnectFailure(
        QCoreApplication::translate("SftpClient", "The server refused the login of user %1.%2")
            .arg(user, offered.shown()),
        SiteText::translate("SftpClient", "%1 refused the login of user \"%2\" %3.%4")
            .arg(host, user, how, offered),
        530);
}

void SftpClient::noteLoginResult(int result, std::int64_t started) const {
    note(QStringLiteral("< %1 (%2 ms)")
             .arg(authResult(result))
             .arg(Transport::steadyNow() - started));
}

int SftpClient::logInWithPassword(std::int64_t deadline, SiteText& unanswered) {
    const ssh_session session = m_connection->session;
    const WipedBytes password{m_account.password.toUtf8()};
    // The password goes at once, without asking first which methods the server takes: the
    // refusal names them, and a server that checks passwords with PAM often takes them
    // through keyboard-interactive questions only, which come then.
    // The password itself never goes into a log line.
    note(QStringLiteral("> login \"password\" as %1 with ****").arg(m_account.user));
    std::int64_t started = Transport::steadyNow();
    int result =
        repeat([&] { return ssh_userauth_password(session, nullptr, password.bytes.constData()); },
               SSH_AUTH_AGAIN, deadline);
    noteLoginResult(result, started);
    if (result == SSH_AUTH_DENIED || result == SSH_AUTH_PARTIAL) {
        const int methods = ssh_userauth_list(session, nullptr);
        if ((methods & SSH_AUTH_METHOD_PASSWORD) == 0 &&
            (methods & SSH_AUTH_METHOD_INTERACTIVE) != 0) {
            started = Transport::steadyNow();
            result = answerQuestions(password.bytes, deadline, unanswered);
            noteLoginResult(result, started);
        }
    }
    return result;
}

int SftpClient::logInWithKeys(std::int64_t deadline) {
    const ssh_session session = m_connection->session;
    // The SSH agent's keys, then the key file of the settings or the IdentityFile entries of
    // ~/.ssh/config for the host, then ~/.ssh/id_ed25519, id_ecdsa and id_rsa. A protected key
    // file takes the passphrase of the account, which the caller asks the user for.
    const QStringList keyFiles = loginKeyFiles(m_account);
    if (!m_account.keyFile.isEmpty() && !QFileInfo(keyFiles.first()).isReadable())
        failConnection(SiteText::translate("SftpClient", "The key file %1 cannot be read.")
                           .arg(keyFiles.first()));
    note(QStringLiteral("> login \"publickey\" as %1 with the SSH agent and %2")
             .arg(m_account.user, keyFiles.isEmpty() ? QStringLiteral("~/.ssh keys")
                                                     : keyFiles.join(QStringLiteral(", ")) +
                                                           QStringLiteral(" and ~/.ssh keys")));
    const WipedBytes passphrase{m_account.keyPassphrase.toUtf8()};
    const std::int64_t started = Transport::steadyNow();
    const char* phrase = passphrase.bytes.isEmpty() ? nullptr : passphrase.bytes.constData();
    const QStringList candidates = keyFilesInOrder(keyFiles);
    int result = SSH_AUTH_DENIED;
    if (qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK") && !candidates.isEmpty()) {
        // Without an agent every key is a file here: each goes with its signature at once,
        // which the server takes or refuses in one round trip, where asking first whether
        // it would take the key costs one more.
        for (const QString& path : candidates) {
            ssh_key key = nullptr;
            if (ssh_pki_import_privkey_file(QFile::encodeName(path).constData(), phrase, nullptr,
                                            nullptr, &key) != SSH_OK) {
                ssh_key_free(key);
                continue;
            }
            const std::unique_ptr<ssh_key_struct, void (*)(ssh_key)> owned(key, ssh_key_free);
            result = repeat([&] { return ssh_userauth_publickey(session, nullptr, key); },
                            SSH_AUTH_AGAIN, deadline);
            if (result != SSH_AUTH_DENIED)
                break;
        }
    } else {
        result = repeat([&] { return ssh_userauth_publickey_auto(session, nullptr, phrase); },
                        SSH_AUTH_AGAIN, deadline);
    }
    noteLoginResult(result, started);
    if (result == SSH_AUTH_DENIED) {
        // A protected key that could not be opened: the passphrase is missing or wrong.
        for (const QString& file : keyFiles) {
            if (keyFileIsProtected(file)) {
                close();
                throw KeyPassphraseNeeded(file, !m_account.keyPassphrase.isEmpty());
            }
        }
    }
    return result;
}

int SftpClient::answerQuestions(const QByteArray& password, std::int64_t deadline,
                                SiteText& unanswered) {
    ssh_session session = m_connection->session;
    for (int round = 0;; ++round) {
        const int result = repeat([&] { return ssh_userauth_kbdint(session, nullptr, nullptr); },
                                  SSH_AUTH_AGAIN, deadline);
        if (result != SSH_AUTH_INFO)
            return result;
        if (round == kMaxQuestionRounds) {
            unanswered = SiteText::translate(
                "SftpClient", " The server asked more questions than a password login "
                              "needs.");
            return SSH_AUTH_DENIED;
        }
        // A round without questions is answered with no answers. Every question must be one
        // whose answer is not shown as it is typed: a visible one (a user name, a one-time
        // code) asks for something other than the password, which must not go there.
        const int questions = ssh_userauth_kbdint_getnprompts(session);
        note(questions == 0
                 ? QStringLiteral("> login \"keyboard-interactive\" round %1: no questions")
                       .arg(round + 1)
                 : QStringLiteral("> login \"keyboard-interactive\" round %1: %2 question(s), "
                                  "each answered with ****")
                       .arg(round + 1)
                       .arg(questions));
        for (int i = 0; i < questions; ++i) {
            char echo = 0;
            if (ssh_userauth_kbdint_getprompt(session, unsigned(i), &echo) == nullptr)
                return SSH_AUTH_ERROR;
            if (echo != 0) {
                unanswered = SiteText::translate("SftpClient",
                                                 " The server asks for more than the password.");
                return SSH_AUTH_DENIED;
            }
            if (ssh_userauth_kbdint_setanswer(session, unsigned(i), password.constData()) < 0)
                return SSH_AUTH_ERROR;
        }
    }
}
