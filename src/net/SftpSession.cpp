#include "net/ConnectionLog.h"
#include "net/SftpConnection.h"
#include "net/SftpKeyFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

using namespace SftpMessages;
using namespace SftpDetail;
using namespace SftpKeyFiles;

// Who closes the TCP connection that an SSH session runs on. libssh (0.10 and later) gets the
// descriptor with SSH_OPTIONS_FD, which only notes its number, and takes it over in the first
// ssh_connect() once that has applied the session's options (an option it cannot apply fails the
// call before, and the descriptor stays with the caller). From then on libssh closes it itself:
// at once when the connection fails (the server closes it before its banner, as sshd does past
// MaxStartups, resets it, or breaks the protocol), and in ssh_free() while it still holds it.
// ssh_disconnect() alone lets go of it without closing it, which hands it back. Whoever holds it
// closes it, and only that one: a second close() of the number could hit a file or socket that
// another thread has just opened under it.
static_assert(LIBSSH_VERSION_INT >= SSH_VERSION_INT(0, 10, 0),
              "libssh before 0.10 closes a socket given with SSH_OPTIONS_FD in ssh_disconnect()");

namespace {

// After a call of ssh_connect() on a session given fd: whether libssh has taken the descriptor.
// It holds it still, or it has closed it already because the connection failed, which leaves
// the session in error; a call that failed before taking it leaves neither trace.
bool libsshTookSocket(ssh_session session, int fd) {
    return ssh_get_fd(session) == fd || (ssh_get_status(session) & SSH_CLOSED_ERROR) != 0;
}

// The port of the account's server, the default one when it names none.
unsigned int portOf(const SiteAccount& account) {
    return account.port > 0 ? unsigned(account.port) : unsigned(SftpClient::DefaultPort);
}

// A text of libssh for the connection log; libssh gives none before it knows.
QString sshText(const char* text) {
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("?");
}

// What the server has sent on a fresh connection before libssh read any of it.
enum class Greeting {
    // Nothing yet.
    None,
    // The start of an SSH version line, or other text that may come before it.
    Ssh,
    // A reply of a protocol that greets with a code (FTP: "220 ..."): no SSH server.
    ReplyCode,
    // The server closed the connection without a byte.
    Closed,
    // sshd's line before it closes a connection that comes while too many logins are under way.
    Busy
};

// Looks at the bytes waiting on fd without taking them; line gets the first line of a reply.
Greeting peekGreeting(int fd, QByteArray& line) {
    char buffer[256];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)))
        return Greeting::Closed;
    if (got < 0)
        return Greeting::None;
    const QByteArray bytes(buffer, got);
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0 && bytes.size() < 4)
        return Greeting::None;
    if (end >= 0 && bytes.left(end).trimmed() == "Exceeded MaxStartups") {
        line = bytes.left(end).trimmed();
        return Greeting::Busy;
    }
    static const QRegularExpression replyCode(QStringLiteral("^[0-9]{3}[ -]"));
    if (end >= 0 && replyCode.match(QString::fromLatin1(bytes.left(4))).hasMatch()) {
        line = bytes.left(end).trimmed();
        return Greeting::ReplyCode;
    }
    return Greeting::Ssh;
}

// Server text for a message: not too much of it, with its control characters escaped. It comes
// before any login, so it cannot repeat the password.
QString shownServerText(const QByteArray& bytes) {
    return ServerText::escaped(QString::fromUtf8(bytes.left(120)));
}

} // namespace

void SftpClient::failBusy() {
    const SiteText reason =
        SiteText::translate("SftpClient", "The server is busy: it closed the connection before "
                                          "its SSH greeting, as sshd does while too many logins "
                                          "are under way.");
    note(QStringLiteral("closed: ") + reason.logged());
    close();
    // As FTP's "421": the server took the connection and may take the next one.
    throw ConnectFailure(reason.shown(),
                         SiteText::translate("SftpClient", "Cannot connect to %1: %2")
                             .arg(hostName(m_account), reason),
                         421);
}

void SftpClient::connect() {
    close();
    if (m_abortFromOutside)
        throw SiteAborted();
    const std::int64_t deadline = Transport::steadyNow() + m_timeoutMs;
    try {
        openSession(deadline);
        checkHostKey();
        m_loginStarted = true;
        logIn(deadline);
        startSftp(deadline);
    } catch (...) {
        close();
        throw;
    }
}

void SftpClient::setSessionOptions() {
    const ssh_session session = m_connection->session;
    const QByteArray host = m_account.host.toUtf8();
    const unsigned int port = portOf(m_account);
    const long timeoutSeconds = std::max(1L, long((m_timeoutMs + 999) / 1000));
    // libssh would find the home folder in the password database; the files belong where
    // $HOME says, as for every other file of the user.
    const QByteArray sshDir = QDir::homePath().toUtf8() + "/.ssh";
    const QByteArray knownHosts = sshDir + "/known_hosts";
    // ~/.ssh/config is not read: the account names host, port and user, and a Host entry could
    // point the connection at another host, port or user than the one shown in the settings,
    // or run a ProxyCommand that none of this client's time-outs or stop requests reach. The
    // default keys and the agent are used all the same, and so are the IdentityFile entries
    // for the host, which this client reads itself (configuredIdentityFiles).
    const int processConfig = 0;
    const int noDelay = 1;
    if (ssh_options_set(session, SSH_OPTIONS_HOST, host.constData()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_SSH_DIR, sshDir.constData()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_NODELAY, &noDelay) != SSH_OK)
        throw SiteError(QCoreApplication::translate("SftpClient", "Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(session)));
    if (!m_account.user.isEmpty() &&
        ssh_options_set(session, SSH_OPTIONS_USER, m_account.user.toUtf8().constData()) != SSH_OK)
        throw SiteError(QCoreApplication::translate("SftpClient", "Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(session)));

    // The key files to log in with, before the defaults; libssh takes them in at connecting and
    // puts each added one before those it has, so the first goes in last.
    if (m_account.password.isEmpty()) {
        const QStringList keyFiles = loginKeyFiles(m_account);
        for (auto file = keyFiles.crbegin(); file != keyFiles.crend(); ++file)
            if (ssh_options_set(session, SSH_OPTIONS_ADD_IDENTITY,
                                QFile::encodeName(*file).constData()) != SSH_OK)
                throw SiteError(
                    QCoreApplication::translate("SftpClient", "Cannot connect to %1: %2")
                        .arg(hostName(m_account), QString::fromUtf8(ssh_get_error(session))));
    }
}

bool SftpClient::stillLookingAtGreeting(int fd) {
    QByteArray line;
    switch (peekGreeting(fd, line)) {
    case Greeting::None:
        return true;
    case Greeting::Ssh:
        return false;
    case Greeting::ReplyCode: {
        const SiteText reason =
            SiteText::translate("SftpClient", "The server answers with %1, not with SSH: %2")
                .arg(line.startsWith("220") ? SiteText::verbatim(QStringLiteral("FTP"))
                                            : SiteText::translate("SftpClient", "another protocol"),
                     shownServerText(line));
        note(QStringLiteral("closed: ") + reason.logged());
        close();
        throw ConnectFailure(reason.shown(),
                             SiteText::translate("SftpClient", "Cannot connect to %1: %2")
                                 .arg(hostName(m_account), reason));
    }
    case Greeting::Busy:
        failBusy();
    case Greeting::Closed:
        if (ssh_get_serverbanner(m_connection->session) == nullptr)
            failBusy();
        return false;
    }
    return true;
}

void SftpClient::openSession(std::int64_t deadline) {
    m_connection = std::make_unique<Connection>();
    Connection& c = *m_connection;
    c.session = ssh_new();
    if (c.session == nullptr)
        throw SiteError(QCoreApplication::translate("SftpClient", "Cannot start an SSH session."));

    setSessionOptions();
    // Every call returns at once; the waits happen here, until the deadline or the stop
    // request, which wakes them.
    ssh_set_blocking(c.session, 0);
    note(QStringLiteral("connecting"));
    const unsigned int port = portOf(m_account);
    const std::int64_t started = Transport::steadyNow();
    // The TCP connection is made here, as for FTP: every address of the name in turn, an
    // unknown name or a closed port told apart from a server that does not answer. libssh runs
    // the SSH session on it.
    c.socket = TcpSocket::connectToHostBefore(
        m_account.host, int(port), deadline, m_timeoutMs,
        Transport::StopCheck([this] { return m_abortFromOutside.load(); }, m_wake.fd()));
    note(QStringLiteral("connected to %1 (%2 ms)")
             .arg(c.socket.peerAddress(int(port)).text())
             .arg(Transport::steadyNow() - started));
    int fd = c.socket.fd();
    if (ssh_options_set(c.session, SSH_OPTIONS_FD, &fd) != SSH_OK)
        throw SiteError(QCoreApplication::translate("SftpClient", "Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(c.session)));
    // Until the server's first bytes have come, each wait ends with a look at them before libssh
    // reads them: a server of another protocol that greets first (FTP's "220") is told at once
    // rather than after the whole time-out, in which libssh would wait for an SSH line after
    // it; a server that says "Exceeded MaxStartups" (sshd while too many logins are under way) or
    // takes the connection and closes it without a byte is busy.
    // The first look comes before libssh's first read: another protocol's greeting that is
    // already here (a fast server, a slow client) would otherwise be taken by libssh, and only
    // the server's answer to our SSH line be seen. Only such a greeting counts then; a closed
    // connection is libssh's to meet, once it has applied the session's options.
    bool looking = true;
    QByteArray waiting;
    if (peekGreeting(fd, waiting) == Greeting::ReplyCode)
        looking = stillLookingAtGreeting(fd);
    int result = SSH_AGAIN;
    for (;;) {
        result = ssh_connect(c.session);
        // libssh closes the socket from now on, also when this very call has failed.
        if (c.socket.isOpen() && libsshTookSocket(c.session, fd))
            static_cast<void>(c.socket.release());
        if (result != SSH_AGAIN)
            break;
        waitForSocket(deadline);
        if (looking)
            looking = stillLookingAtGreeting(fd);
    }
    // libssh, holding the socket, met the close (or reset) itself before any byte came.
    if (result == SSH_ERROR && looking && !c.socket.isOpen() &&
        ssh_get_serverbanner(c.session) == nullptr)
        failBusy();
    if (result != SSH_OK)
        failConnection(SiteText::translate("SftpClient", "Cannot connect to %1: %2")
                           .arg(hostName(m_account), sshError(c.session)));
    note(QStringLiteral("%1, key exchange %2, cipher %3 in, %4 out, MAC %5 in, %6 out (%7 ms)")
             .arg(sshText(ssh_get_serverbanner(c.session)), sshText(ssh_get_kex_algo(c.session)),
                  sshText(ssh_get_cipher_in(c.session)), sshText(ssh_get_cipher_out(c.session)),
                  sshText(ssh_get_hmac_in(c.session)), sshText(ssh_get_hmac_out(c.session)))
             .arg(Transport::steadyNow() - started));
}

void SftpClient::checkHostKey() {
    Connection& c = *m_connection;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(c.session, &key) != SSH_OK)
        failConnection(
            SiteText::translate("SftpClient", "%1 showed no host key.").arg(hostName(m_account)));
    unsigned char* hash = nullptr;
    std::size_t hashSize = 0;
    QString fingerprint;
    const QString type = QString::fromUtf8(ssh_key_type_to_char(ssh_key_type(key)));
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashSize) == SSH_OK) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashSize);
        if (text != nullptr) {
            fingerprint = QString::fromUtf8(text);
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    if (fingerprint.isEmpty())
        failConnection(SiteText::translate("SftpClient", "Cannot read the host key of %1.")
                           .arg(hostName(m_account)));

    const QString shownKey = QStringLiteral("host key %1 %2: ").arg(type, fingerprint);
    switch (ssh_session_is_known_server(c.session)) {
    case SSH_KNOWN_HOSTS_OK:
        note(shownKey + QStringLiteral("known"));
        return;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
        if (m_account.acceptedHostKey.trimmed() != fingerprint) {
            note(shownKey + QStringLiteral("not known yet"));
            close();
            throw UnverifiedPeer(
                UnverifiedPeer::Kind::HostKey,
                QCoreApplication::translate("SftpClient", "Key type: %1\nFingerprint: %2")
                    .arg(type, fingerprint),
                fingerprint);
        }
        // The user has accepted this very key: it goes into the known hosts, which libssh
        // creates in ~/.ssh (made private to the user when it is new).
        const QString sshDir = QDir::homePath() + QStringLiteral("/.ssh");
        if (!QDir(sshDir).exists()) {
            QDir().mkpath(sshDir);
            QFile::setPermissions(sshDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        }
        if (ssh_session_update_known_hosts(c.session) != SSH_OK)
            failConnection(
                SiteText::translate("SftpClient", "Cannot add the host key of %1 to %2: %3")
                    .arg(hostName(m_account), sshDir + QStringLiteral("/known_hosts"),
                         sshError(c.session)));
        note(shownKey + QStringLiteral("accepted and added to the known hosts"));
        return;
    }
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
        note(shownKey + QStringLiteral("differs from the known one, refused"));
        const QString host = hostName(m_account);
        close();
        throw UnsafeConnection(
            QCoreApplication::translate(
                "SftpClient",
                "WARNING: the host key of %1 has changed!\n\n"
                "Someone could be intercepting the connection (a man-in-the-middle attack), or "
                "the server has been given a new key. The connection was not made, and the key "
                "known for %1 stays as it is.\n\n"
                "The server now shows this %2 key:\n%3\n\n"
                "If the change is expected, remove the old key of %1 from ~/.ssh/known_hosts "
                "and connect again.")
                .arg(host, type, fingerprint));
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        failConnection(SiteText::translate("SftpClient", "Cannot check the host key of %1: %2")
                           .arg(hostName(m_account), sshError(c.session)));
    }
}

void SftpClient::startSftp(std::int64_t deadline) {
    Connection& c = *m_connection;
    const SiteText what =
        SiteText::translate("SftpClient", "Starting SFTP on %1").arg(hostName(m_account));
    c.channel = ssh_channel_new(c.session);
    if (c.channel == nullptr)
        failConnection(SiteText::translate("SftpClient", "%1: no channel.").arg(what));
    if (repeat([&] { return ssh_channel_open_session(c.channel); }, SSH_AGAIN, deadline) !=
            SSH_OK ||
        repeat([&] { return ssh_channel_request_subsystem(c.channel, "sftp"); }, SSH_AGAIN,
               deadline) != SSH_OK)
        failConnection(SiteText::translate("SftpClient", "%1: %2").arg(what, sshError(c.session)));

    // The version message carries no request id; its answer is filed under 0. The question for
    // the login directory goes right behind it: the server answers the version first and then
    // the requests in the order they came, and the path "." means the same in every version.
    Writer init;
    init.u32(4 + 1).u8(FxpInit).u32(ProtocolVersion);
    c.output.append(init.bytes());
    Writer dot;
    dot.string(QByteArrayLiteral("."));
    const std::uint32_t realPathId = ask(FxpRealpath, dot.bytes());
    const Reply reply = awaitReply(0);
    const std::optional<ServerVersion> version =
        reply.type == FxpVersion ? readVersion(reply.body) : std::nullopt;
    if (!version || version->version < ProtocolVersion)
        failConnection(
            SiteText::translate("SftpClient", "%1: the server does not speak SFTP version 3.")
                .arg(what));
    c.posixRename = version->posixRename;
    // The largest reads and writes the server takes, so that a large file goes in few
    // requests. Nothing waits for the answer: it is read before the first transfer
    // (takeLimits()), by when it has long arrived.
    if (version->limits) {
        Writer body;
        body.string(QByteArrayLiteral("limits@openssh.com"));
        c.limitsId = ask(FxpExtended, body.bytes());
    }
    const Reply realPath = awaitReply(realPathId);
    noteReply(realPath);
    if (realPath.type != FxpName)
        naming(what, [&] { realPath.fail(); });
    const std::optional<QByteArray> home = readFirstName(realPath.body);
    if (!home || !home->startsWith('/'))
        failConnection(SiteText::translate("SftpClient", "%1: the server named no login directory.")
                           .arg(what));
    c.home = normalized(QString::fromUtf8(*home));
    c.current = c.home;
    note(QStringLiteral("SFTP version %1, login directory %2").arg(version->version).arg(c.home));
}

void SftpClient::takeLimits() {
    Connection& c = *m_connection;
    if (c.limitsId == 0)
        return;
    const std::uint32_t id = std::exchange(c.limitsId, 0);
    const Reply reply = awaitReply(id);
    noteReply(reply);
    const std::optional<Limits> limits =
        reply.type == FxpExtendedReply ? readLimits(reply.body) : std::nullopt;
    if (!limits || !m_connection)
        return;
    if (limits->maxRead >= kDefaultChunk)
        c.readChunk = std::uint32_t(std::min<std::uint64_t>(limits->maxRead, kMaxChunk));
    if (limits->maxWrite >= kDefaultChunk)
        c.writeChunk = std::uint32_t(std::min<std::uint64_t>(limits->maxWrite, kMaxChunk));
}

bool SftpClient::connected() {
    if (!m_connection)
        return false;
    Connection& c = *m_connection;
    if (ssh_is_connected(c.session) == 0 || ssh_channel_is_open(c.channel) == 0 ||
        ssh_channel_is_eof(c.channel) != 0) {
        close();
        return false;
    }
    // Reading what has arrived notices a connection that the server has closed.
    try {
        pump();
    } catch (const SiteError&) {
        close();
        return false;
    }
    return m_connection != nullptr;
}

void SftpClient::disconnect() {
    if (!m_connection)
        return;
    Connection& c = *m_connection;
    if (ssh_is_connected(c.session) != 0) {
        // Polite, but without waiting: the channel's end and the session's end go out with
        // whatever the socket takes now.
        note(QStringLiteral("> disconnect"));
        if (c.channel != nullptr && ssh_channel_is_open(c.channel) != 0) {
            ssh_channel_send_eof(c.channel);
            ssh_channel_close(c.channel);
        }
        // libssh lets go of the socket without closing it: it is ours to close again.
        const int fd = ssh_get_fd(c.session);
        ssh_disconnect(c.session);
        if (fd >= 0)
            c.socket = TcpSocket::adopt(fd);
    }
    close();
}
