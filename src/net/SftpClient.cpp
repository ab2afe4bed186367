#include "net/SftpClient.h"

#include "core/AtomicFile.h"
#include "net/ConnectionLog.h"
#include "net/ServerText.h"
#include "net/SftpMessages.h"
#include "net/TcpSocket.h"

#include <libssh/libssh.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <utility>
#include <vector>

using namespace SftpMessages;

namespace {

// The longest wait for the replies that wind up a stopped transfer.
constexpr int kWindUpMs = 500;
// The most keyboard-interactive rounds answered in one login. PAM sends a round or two (some
// without questions); a server that goes on asking wants something other than the password.
constexpr int kMaxQuestionRounds = 5;
// Data per read or write request when the server names no limits of its own: every server
// takes packets of this size.
constexpr std::uint32_t kDefaultChunk = 32 * 1024;
// The most we ask for at once when the server allows more.
constexpr std::uint32_t kMaxChunk = 256 * 1024;
// Bytes of read or write requests on their way at a time. Enough to keep the server busy while
// the replies to the first requests come back, on a loopback as on a distant server.
constexpr std::int64_t kInFlight = std::int64_t{8} * 1024 * 1024;
// The most a download takes when the server does not tell the file's size.
constexpr std::int64_t kMaxDownloadSize = std::int64_t{2} * 1024 * 1024 * 1024;
// Bounds of one directory listing: rounds in a row that bring no name, and names in all.
constexpr int kMaxEmptyListingRounds = 100;
// How many rounds of a directory listing are asked for before the first answer.
constexpr int kListingRoundsAhead = 8;
constexpr qsizetype kMaxListingNames = 200000;

// A path of the server in its plain form: no empty or "." parts, ".." taken away with the part
// before it but never above "/".
QString normalized(const QString& absolute) {
    QStringList parts;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString hostName(const SiteAccount& account) {
    if (account.port > 0 && account.port != SftpClient::DefaultPort)
        return QStringLiteral("%1 (port %2)").arg(account.host).arg(account.port);
    return account.host;
}

// The reason a request failed, from a status reply: the server's own words when it gave any.
QString statusText(std::uint32_t status, const QByteArray& message, const ServerTextFilter& shown) {
    if (!message.trimmed().isEmpty())
        return shown.text(QString::fromUtf8(message.trimmed()));
    switch (status) {
    case 2:
        return QStringLiteral("No such file or directory");
    case 3:
        return QStringLiteral("Permission denied");
    case 8:
        return QStringLiteral("Operation not supported by the server");
    default:
        return QStringLiteral("The server reported failure %1").arg(status);
    }
}

// A text of libssh for the connection log; libssh gives none before it knows.
QString sshText(const char* text) {
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("?");
}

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

// A request as the connection log names it: its type, and the path or extension it is about
// (never a handle, which is bytes of the server's).
QString requestText(std::uint8_t type, const QByteArray& body) {
    QString name;
    bool withPath = true;
    switch (type) {
    case FxpOpen:
        name = QStringLiteral("OPEN");
        break;
    case FxpOpendir:
        name = QStringLiteral("OPENDIR");
        break;
    case FxpRemove:
        name = QStringLiteral("REMOVE");
        break;
    case FxpMkdir:
        name = QStringLiteral("MKDIR");
        break;
    case FxpRealpath:
        name = QStringLiteral("REALPATH");
        break;
    case FxpStat:
        name = QStringLiteral("STAT");
        break;
    case FxpRename:
        name = QStringLiteral("RENAME");
        break;
    case FxpExtended:
        name = QStringLiteral("EXTENDED");
        break;
    case FxpClose:
        name = QStringLiteral("CLOSE");
        withPath = false;
        break;
    case FxpReaddir:
        name = QStringLiteral("READDIR");
        withPath = false;
        break;
    default:
        name = QStringLiteral("request %1").arg(type);
        withPath = false;
        break;
    }
    if (withPath)
        name += QLatin1Char(' ') + QString::fromUtf8(readHandle(body).value_or(QByteArray()));
    return name;
}

QString replyText(std::uint8_t type, const QByteArray& body, const ServerTextFilter& shown) {
    switch (type) {
    case FxpStatus: {
        const Status status = readStatus(body).value_or(Status{});
        return QStringLiteral("STATUS %1 %2")
            .arg(status.code)
            .arg(shown.text(QString::fromUtf8(status.message.trimmed())));
    }
    case FxpHandle:
        return QStringLiteral("HANDLE");
    case FxpName:
        return QStringLiteral("NAME");
    case FxpAttrs:
        return QStringLiteral("ATTRS");
    case FxpExtendedReply:
        return QStringLiteral("EXTENDED REPLY");
    default:
        return QStringLiteral("reply %1").arg(type);
    }
}

// The code a refusal of the server carries: FTP's "file unavailable", as the FTP client reports
// the same refusals.
constexpr int kRefused = 550;

} // namespace

struct SftpClient::Reply {
    std::uint8_t type = 0;
    // The message after its request id.
    QByteArray body;
    // How its text may be shown: escaped, and without the password once the login began.
    ServerTextFilter shown;

    // The code and message of a status reply; a reply too short for its code reads as code 0
    // without a message.
    Status status() const { return readStatus(body).value_or(Status{}); }
    // A status reply that is not "OK" as an SiteError.
    [[noreturn]] void fail() const {
        if (type != FxpStatus)
            throw SiteError(QStringLiteral("Unexpected reply %1 from the server.").arg(type),
                            kRefused);
        const Status reason = status();
        throw SiteError(statusText(reason.code, reason.message, shown), kRefused);
    }
    void expectOk() const {
        if (type != FxpStatus || status().code != FxOk)
            fail();
    }
};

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

// A path of ~/.ssh/config or the settings with "~" and the tokens ssh expands in IdentityFile:
// %d the home folder, %h the host, %r the remote user, %u the local user, %% a "%".
QString expandedKeyPath(const QString& path, const SiteAccount& account) {
    const QString home = QDir::homePath();
    QString text = path;
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = home + text.mid(1);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 == text.size()) {
            result.append(text.at(i));
            continue;
        }
        const QChar token = text.at(++i);
        if (token == QLatin1Char('d'))
            result.append(home);
        else if (token == QLatin1Char('h'))
            result.append(account.host);
        else if (token == QLatin1Char('r'))
            result.append(account.user);
        else if (token == QLatin1Char('u'))
            result.append(qEnvironmentVariable("USER"));
        else if (token == QLatin1Char('%'))
            result.append(QLatin1Char('%'));
        else
            result.append(QLatin1Char('%')).append(token);
    }
    if (!result.startsWith(QLatin1Char('/')))
        result = home + QStringLiteral("/.ssh/") + result;
    return result;
}

// Whether host matches one pattern of a Host line ("*" and "?" as wildcards).
bool hostMatches(const QString& host, const QString& pattern) {
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(host);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == host.size();
}

// The IdentityFile entries of ~/.ssh/config for host, in their order, as ssh takes them: from
// every Host block that matches (and from the lines before the first block). Match blocks and
// Include are not followed; nothing else of the file is used.
QStringList configuredIdentityFiles(const SiteAccount& account) {
    QFile file(QDir::homePath() + QStringLiteral("/.ssh/config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    bool applies = true;
    static const QRegularExpression separator(QStringLiteral("[\\s=]+"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList words = line.split(separator, Qt::SkipEmptyParts);
        const QString keyword = words.takeFirst().toLower();
        if (keyword == QLatin1String("host")) {
            bool matched = false;
            bool negated = false;
            for (const QString& pattern : words) {
                if (pattern.startsWith(QLatin1Char('!'))) {
                    if (hostMatches(account.host, pattern.mid(1)))
                        negated = true;
                } else if (hostMatches(account.host, pattern)) {
                    matched = true;
                }
            }
            applies = matched && !negated;
        } else if (keyword == QLatin1String("match")) {
            applies = false;
        } else if (applies && keyword == QLatin1String("identityfile") && !words.isEmpty()) {
            QString path = words.join(QLatin1Char(' '));
            if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) &&
                path.endsWith(QLatin1Char('"')))
                path = path.mid(1, path.size() - 2);
            if (path.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0)
                files.append(expandedKeyPath(path, account));
        }
    }
    return files;
}

// The key files of a login without password: the one of the settings, or else the IdentityFile
// entries of ~/.ssh/config for the host.
QStringList loginKeyFiles(const SiteAccount& account) {
    if (!account.keyFile.isEmpty())
        return {expandedKeyPath(account.keyFile, account)};
    return configuredIdentityFiles(account);
}

// Whether a private key file is protected by a passphrase: OpenSSH's own format names its
// cipher ("none" when it is not), PEM files say ENCRYPTED.
bool keyFileIsProtected(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(qint64{64} * 1024);
    if (text.contains("ENCRYPTED"))
        return true;
    const qsizetype begin = text.indexOf("-----BEGIN OPENSSH PRIVATE KEY-----");
    if (begin < 0)
        return false;
    const qsizetype start = text.indexOf('\n', begin) + 1;
    const qsizetype end = text.indexOf("-----END", start);
    if (start <= 0 || end < 0)
        return false;
    const QByteArray bytes =
        QByteArray::fromBase64(text.mid(start, end - start).replace("\n", "").replace("\r", ""));
    static const QByteArray magic("openssh-key-v1", 15);
    if (!bytes.startsWith(magic) || bytes.size() < magic.size() + 4)
        return false;
    const qsizetype at = magic.size();
    const quint32 length = (quint32(quint8(bytes[at])) << 24) |
                           (quint32(quint8(bytes[at + 1])) << 16) |
                           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    return bytes.mid(at + 4, qsizetype(length)) != "none";
}

// The key files that a login without password and without an agent tries, in order: those of
// the settings or ~/.ssh/config, then ~/.ssh/id_ed25519, id_ecdsa and id_rsa, as libssh takes
// them; the files that exist only. Empty when one of them comes with a certificate
// (<key>-cert.pub), which libssh's own key search presents.
QStringList keyFilesInOrder(const QStringList& keyFiles) {
    QStringList candidates;
    const QString sshDir = QDir::homePath() + QStringLiteral("/.ssh/");
    for (const QString& path : keyFiles + QStringList{sshDir + QStringLiteral("id_ed25519"),
                                                      sshDir + QStringLiteral("id_ecdsa"),
                                                      sshDir + QStringLiteral("id_rsa")}) {
        if (candidates.contains(path) || !QFileInfo(path).isFile())
            continue;
        if (QFileInfo::exists(path + QStringLiteral("-cert.pub")))
            return {};
        candidates.append(path);
    }
    return candidates;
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

struct SftpClient::Connection {
    // The TCP connection while it is ours: from its making until libssh takes it over in
    // ssh_connect(), and again after ssh_disconnect() has handed it back.
    TcpSocket socket;
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    // Bytes of queued messages; the channel has taken those before outputAt.
    QByteArray output;
    qsizetype outputAt = 0;
    // Bytes received; those before inputAt are filed as replies.
    QByteArray input;
    qsizetype inputAt = 0;
    std::vector<char> buffer = std::vector<char>(std::size_t{64} * 1024);
    std::uint32_t nextId = 1;
    // Replies that have arrived, by request id (0: the server's version message).
    std::map<std::uint32_t, Reply> replies;
    // Requests whose replies are dropped when they come (those of a stopped transfer).
    std::set<std::uint32_t> abandoned;
    // Requests sent whose replies have not come yet; a reply to any other id is a fault.
    std::set<std::uint32_t> outstanding;
    bool posixRename = false;
    std::uint32_t readChunk = kDefaultChunk;
    std::uint32_t writeChunk = kDefaultChunk;
    // The limits@openssh.com request whose answer has not been read yet; 0 when there is none.
    std::uint32_t limitsId = 0;
    QString home;
    QString current;
    // The directories that a STAT on this connection has shown to be directories: entering
    // one of them again costs no round trip.
    std::set<QString> directories;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        // Frees the channel with the session, and closes the socket if libssh still holds it.
        // A socket of ours is closed after the session, as the members go.
        if (session != nullptr)
            ssh_free(session);
    }
};

SftpClient::SftpClient() = default;

SftpClient::~SftpClient() {
    close();
}

void SftpClient::setAccount(const SiteAccount& account) {
    m_account = account;
}

void SftpClient::setWorkEvents(WorkEvents events) {
    m_events = std::move(events);
}

void SftpClient::setTimeout(int milliseconds) {
    m_timeoutMs = milliseconds;
}

QString SftpClient::homeDir() const {
    return m_connection ? m_connection->home : QString();
}

QString SftpClient::currentDir() const {
    return m_connection ? m_connection->current : QString();
}

template <typename Step> auto SftpClient::naming(const QString& what, Step step) {
    try {
        return step();
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        throw SiteError(what + QStringLiteral(": ") + error.message(), error.code());
    }
}

ServerTextFilter SftpClient::serverTextFilter() const {
    ServerTextFilter filter;
    filter.setPassword(m_account.password);
    if (m_loginStarted)
        filter.passwordSent();
    return filter;
}

QString SftpClient::sshError(ssh_session session) const {
    // libssh's error texts carry the server's words (a disconnect's reason, the methods it
    // takes), which may repeat the password once the login has begun.
    return serverTextFilter().text(QString::fromUtf8(ssh_get_error(session)));
}

void SftpClient::close() {
    m_loginStarted = false;
    m_connection.reset();
    m_windingUp = false;
}

void SftpClient::failConnection(const QString& what) {
    note(QStringLiteral("closed: ") + what);
    close();
    throw SiteError(what);
}

void SftpClient::failBusy() {
    const QString reason = QStringLiteral("The server is busy: it closed the connection before "
                                          "its SSH greeting, as sshd does while too many logins "
                                          "are under way.");
    note(QStringLiteral("closed: ") + reason);
    close();
    // As FTP's "421": the server took the connection and may take the next one.
    throw ConnectFailure(
        reason, QStringLiteral("Cannot connect to %1: %2").arg(hostName(m_account), reason), 421);
}

void SftpClient::note(const QString& text) const {
    if (!lcConnection().isInfoEnabled())
        return;
    qCInfo(lcConnection).noquote() << QStringLiteral("sftp %1:%2 %3")
                                          .arg(m_account.host)
                                          .arg(m_account.port > 0 ? m_account.port : DefaultPort)
                                          .arg(text);
}

void SftpClient::failMalformed() {
    failConnection(QStringLiteral("%1 sent a malformed SFTP reply.").arg(hostName(m_account)));
}

void SftpClient::requireConnected() {
    if (m_abortFromOutside)
        throw SiteAborted(QStringLiteral("Cancelled."));
    if (!connected())
        throw SiteError(QStringLiteral("Not connected."));
}

std::int64_t SftpClient::replyDeadline() const {
    return m_windingUp ? m_windUpDeadline : Transport::steadyNow() + m_timeoutMs;
}

bool SftpClient::stopRequested() const {
    return m_abortFromOutside && !m_windingUp;
}

Transport::StopCheck SftpClient::stopCheck() const {
    return Transport::StopCheck([this] { return stopRequested(); }, m_wake.fd());
}

void SftpClient::waitForSocket(std::int64_t deadline) {
    if (stopRequested())
        throw SiteAborted(QStringLiteral("Cancelled."));
    if (deadline <= Transport::steadyNow()) {
        const QString host = hostName(m_account);
        close();
        throw ConnectFailure::silence(host,
                                      m_windingUp ? std::min(m_timeoutMs, kWindUpMs) : m_timeoutMs);
    }
    short events = POLLIN;
    // libssh wants to know when it can write: the bytes it holds, or a connection being made.
    if ((ssh_get_poll_flags(m_connection->session) & SSH_WRITE_PENDING) != 0)
        events |= POLLOUT;
    // One slice at most: libssh may hold bytes it has read already, which the socket does not
    // show, so the caller asks it again after every slice.
    const std::int64_t sliceEnd = Transport::steadyNow() + Transport::SliceMs;
    // The socket is libssh's while a call of it waits; libssh has closed it when the connection
    // failed, and nothing is left to wait for.
    const int fd = ssh_get_fd(m_connection->session);
    if (fd < 0)
        failConnection(QStringLiteral("Connection to %1 lost.").arg(hostName(m_account)));
    // Whatever arrives while we wait is acknowledged at once. sshd leaves Nagle's algorithm on
    // for a session without a terminal, so a small message of its own (a window adjustment, one
    // reply of several) holds back the next one until our acknowledgement comes back, and a
    // delayed acknowledgement would add its 40 ms to every such round trip. Linux turns the
    // flag off again by itself, so it is set before every wait.
    const int quickAck = 1;
    static_cast<void>(::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &quickAck, sizeof quickAck));
    if (Transport::awaitReady(fd, events, std::min(deadline, sliceEnd), stopCheck()) ==
        Transport::Readiness::Stopped)
        throw SiteAborted(QStringLiteral("Cancelled."));
}

template <typename Call> int SftpClient::repeat(Call call, int again, std::int64_t deadline) {
    for (;;) {
        const int result = call();
        if (result != again)
            return result;
        waitForSocket(deadline);
    }
}

void SftpClient::connect() {
    close();
    if (m_abortFromOutside)
        throw SiteAborted(QStringLiteral("Cancelled."));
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

void SftpClient::openSession(std::int64_t deadline) {
    m_connection = std::make_unique<Connection>();
    Connection& c = *m_connection;
    c.session = ssh_new();
    if (c.session == nullptr)
        throw SiteError(QStringLiteral("Cannot start an SSH session."));

    const QByteArray host = m_account.host.toUtf8();
    const unsigned int port = m_account.port > 0 ? unsigned(m_account.port) : unsigned(DefaultPort);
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
    if (ssh_options_set(c.session, SSH_OPTIONS_HOST, host.constData()) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_SSH_DIR, sshDir.constData()) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData()) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
        ssh_options_set(c.session, SSH_OPTIONS_NODELAY, &noDelay) != SSH_OK)
        throw SiteError(QStringLiteral("Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(c.session)));
    if (!m_account.user.isEmpty() &&
        ssh_options_set(c.session, SSH_OPTIONS_USER, m_account.user.toUtf8().constData()) != SSH_OK)
        throw SiteError(QStringLiteral("Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(c.session)));

    // The key files to log in with, before the defaults; libssh takes them in at connecting and
    // puts each added one before those it has, so the first goes in last.
    if (m_account.password.isEmpty()) {
        const QStringList keyFiles = loginKeyFiles(m_account);
        for (auto file = keyFiles.crbegin(); file != keyFiles.crend(); ++file)
            if (ssh_options_set(c.session, SSH_OPTIONS_ADD_IDENTITY,
                                QFile::encodeName(*file).constData()) != SSH_OK)
                throw SiteError(
                    QStringLiteral("Cannot connect to %1: %2")
                        .arg(hostName(m_account), QString::fromUtf8(ssh_get_error(c.session))));
    }

    // Every call returns at once; the waits happen here, until the deadline or the stop
    // request, which wakes them.
    ssh_set_blocking(c.session, 0);
    note(QStringLiteral("connecting"));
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
        throw SiteError(QStringLiteral("Cannot connect to %1: %2")
                            .arg(hostName(m_account), sshError(c.session)));
    // Until the server's first bytes have come, each wait ends with a look at them before libssh
    // reads them: a server of another protocol that greets first (FTP's "220") is told at once
    // rather than after the whole time-out, in which libssh would wait for an SSH line after
    // it; a server that says "Exceeded MaxStartups" (sshd while too many logins are under way) or
    // takes the connection and closes it without a byte is busy.
    bool looking = true;
    int result = SSH_AGAIN;
    for (;;) {
        result = ssh_connect(c.session);
        // libssh closes the socket from now on, also when this very call has failed.
        if (c.socket.isOpen() && libsshTookSocket(c.session, fd))
            static_cast<void>(c.socket.release());
        if (result != SSH_AGAIN)
            break;
        waitForSocket(deadline);
        if (looking) {
            QByteArray line;
            switch (peekGreeting(fd, line)) {
            case Greeting::None:
                break;
            case Greeting::Ssh:
                looking = false;
                break;
            case Greeting::ReplyCode: {
                const QString reason =
                    QStringLiteral("The server answers with %1, not with SSH: %2")
                        .arg(line.startsWith("220") ? QStringLiteral("FTP")
                                                    : QStringLiteral("another protocol"),
                             shownServerText(line));
                note(QStringLiteral("closed: ") + reason);
                close();
                throw ConnectFailure(
                    reason,
                    QStringLiteral("Cannot connect to %1: %2").arg(hostName(m_account), reason));
            }
            case Greeting::Busy:
                failBusy();
            case Greeting::Closed:
                if (ssh_get_serverbanner(c.session) == nullptr)
                    failBusy();
                looking = false;
                break;
            }
        }
    }
    // libssh, holding the socket, met the close (or reset) itself before any byte came.
    if (result == SSH_ERROR && looking && !c.socket.isOpen() &&
        ssh_get_serverbanner(c.session) == nullptr)
        failBusy();
    if (result != SSH_OK)
        failConnection(QStringLiteral("Cannot connect to %1: %2")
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
        failConnection(QStringLiteral("%1 showed no host key.").arg(hostName(m_account)));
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
        failConnection(QStringLiteral("Cannot read the host key of %1.").arg(hostName(m_account)));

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
                QStringLiteral("Key type: %1\nFingerprint: %2").arg(type, fingerprint),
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
            failConnection(QStringLiteral("Cannot add the host key of %1 to %2: %3")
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
            QStringLiteral(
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
        failConnection(QStringLiteral("Cannot check the host key of %1: %2")
                           .arg(hostName(m_account), sshError(c.session)));
    }
}

void SftpClient::logIn(std::int64_t deadline) {
    Connection& c = *m_connection;
    const bool withPassword = !m_account.password.isEmpty();
    int result = SSH_AUTH_ERROR;
    // Why the server's questions went unanswered, when that is why the login failed.
    QString unanswered;
    if (withPassword) {
        // The copy is wiped however the login ends; libssh wipes its own copies.
        struct Wiped {
            QByteArray bytes;
            ~Wiped() { bytes.fill('\0'); }
        } password{m_account.password.toUtf8()};
        // The password goes at once, without asking first which methods the server takes: the
        // refusal names them, and a server that checks passwords with PAM often takes them
        // through keyboard-interactive questions only, which come then.
        // The password itself never goes into a log line.
        note(QStringLiteral("> login \"password\" as %1 with ****").arg(m_account.user));
        std::int64_t started = Transport::steadyNow();
        result = repeat(
            [&] { return ssh_userauth_password(c.session, nullptr, password.bytes.constData()); },
            SSH_AUTH_AGAIN, deadline);
        note(QStringLiteral("< %1 (%2 ms)")
                 .arg(authResult(result))
                 .arg(Transport::steadyNow() - started));
        if (result == SSH_AUTH_DENIED || result == SSH_AUTH_PARTIAL) {
            const int methods = ssh_userauth_list(c.session, nullptr);
            if ((methods & SSH_AUTH_METHOD_PASSWORD) == 0 &&
                (methods & SSH_AUTH_METHOD_INTERACTIVE) != 0) {
                started = Transport::steadyNow();
                result = answerQuestions(password.bytes, deadline, unanswered);
                note(QStringLiteral("< %1 (%2 ms)")
                         .arg(authResult(result))
                         .arg(Transport::steadyNow() - started));
            }
        }
    } else {
        // The SSH agent's keys, then the key file of the settings or the IdentityFile entries of
        // ~/.ssh/config for the host, then ~/.ssh/id_ed25519, id_ecdsa and id_rsa. A protected key
        // file takes the passphrase of the account, which the caller asks the user for.
        const QStringList keyFiles = loginKeyFiles(m_account);
        if (!m_account.keyFile.isEmpty() && !QFileInfo(keyFiles.first()).isReadable())
            failConnection(QStringLiteral("The key file %1 cannot be read.").arg(keyFiles.first()));
        note(QStringLiteral("> login \"publickey\" as %1 with the SSH agent and %2")
                 .arg(m_account.user, keyFiles.isEmpty() ? QStringLiteral("~/.ssh keys")
                                                         : keyFiles.join(QStringLiteral(", ")) +
                                                               QStringLiteral(" and ~/.ssh keys")));
        struct Wiped {
            QByteArray bytes;
            ~Wiped() { bytes.fill('\0'); }
        } passphrase{m_account.keyPassphrase.toUtf8()};
        const std::int64_t started = Transport::steadyNow();
        const char* phrase = passphrase.bytes.isEmpty() ? nullptr : passphrase.bytes.constData();
        const QStringList candidates = keyFilesInOrder(keyFiles);
        if (qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK") && !candidates.isEmpty()) {
            // Without an agent every key is a file here: each goes with its signature at once,
            // which the server takes or refuses in one round trip, where asking first whether
            // it would take the key costs one more.
            result = SSH_AUTH_DENIED;
            for (const QString& path : candidates) {
                ssh_key key = nullptr;
                if (ssh_pki_import_privkey_file(QFile::encodeName(path).constData(), phrase,
                                                nullptr, nullptr, &key) != SSH_OK) {
                    ssh_key_free(key);
                    continue;
                }
                const std::unique_ptr<ssh_key_struct, void (*)(ssh_key)> owned(key, ssh_key_free);
                result = repeat([&] { return ssh_userauth_publickey(c.session, nullptr, key); },
                                SSH_AUTH_AGAIN, deadline);
                if (result != SSH_AUTH_DENIED)
                    break;
            }
        } else {
            result = repeat([&] { return ssh_userauth_publickey_auto(c.session, nullptr, phrase); },
                            SSH_AUTH_AGAIN, deadline);
        }
        note(QStringLiteral("< %1 (%2 ms)")
                 .arg(authResult(result))
                 .arg(Transport::steadyNow() - started));
        if (result == SSH_AUTH_DENIED) {
            // A protected key that could not be opened: the passphrase is missing or wrong.
            for (const QString& file : keyFiles) {
                if (keyFileIsProtected(file)) {
                    close();
                    throw KeyPassphraseNeeded(file, !m_account.keyPassphrase.isEmpty());
                }
            }
        }
    }
    if (result == SSH_AUTH_SUCCESS)
        return;
    if (result == SSH_AUTH_ERROR)
        failConnection(
            QStringLiteral("Login to %1 failed: %2").arg(hostName(m_account), sshError(c.session)));
    const int methods = ssh_userauth_list(c.session, nullptr);
    const QString how = withPassword ? QStringLiteral("with the password")
                                     : QStringLiteral("with the SSH agent or the keys in ~/.ssh");
    QString offered = unanswered;
    if (withPassword && (methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)) == 0)
        offered = (methods & SSH_AUTH_METHOD_PUBLICKEY) != 0
                      ? QStringLiteral(" The server takes no passwords, only keys: with the "
                                       "password left empty, Morvane logs in with the SSH agent "
                                       "and the keys in ~/.ssh.")
                      : QStringLiteral(" The server does not take passwords.");
    else if (!withPassword && (methods & SSH_AUTH_METHOD_PUBLICKEY) == 0)
        offered = QStringLiteral(" The server does not take keys.");
    const QString user = m_account.user;
    const QString host = hostName(m_account);
    close();
    // The hint goes with the short form too: Test and Detect show that one.
    throw ConnectFailure(
        QStringLiteral("The server refused the login of user %1.%2").arg(user, offered),
        QStringLiteral("%1 refused the login of user \"%2\" %3.%4").arg(host, user, how, offered),
        530);
}

int SftpClient::answerQuestions(const QByteArray& password, std::int64_t deadline,
                                QString& unanswered) {
    ssh_session session = m_connection->session;
    for (int round = 0;; ++round) {
        const int result = repeat([&] { return ssh_userauth_kbdint(session, nullptr, nullptr); },
                                  SSH_AUTH_AGAIN, deadline);
        if (result != SSH_AUTH_INFO)
            return result;
        if (round == kMaxQuestionRounds) {
            unanswered = QStringLiteral(" The server asked more questions than a password login "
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
                unanswered = QStringLiteral(" The server asks for more than the password.");
                return SSH_AUTH_DENIED;
            }
            if (ssh_userauth_kbdint_setanswer(session, unsigned(i), password.constData()) < 0)
                return SSH_AUTH_ERROR;
        }
    }
}

void SftpClient::startSftp(std::int64_t deadline) {
    Connection& c = *m_connection;
    const QString what = QStringLiteral("Starting SFTP on %1").arg(hostName(m_account));
    c.channel = ssh_channel_new(c.session);
    if (c.channel == nullptr)
        failConnection(what + QStringLiteral(": no channel."));
    if (repeat([&] { return ssh_channel_open_session(c.channel); }, SSH_AGAIN, deadline) !=
            SSH_OK ||
        repeat([&] { return ssh_channel_request_subsystem(c.channel, "sftp"); }, SSH_AGAIN,
               deadline) != SSH_OK)
        failConnection(what + QStringLiteral(": ") + sshError(c.session));

    // The version message carries no request id; its answer is filed under 0. The question for
    // the login directory goes right behind it: the server answers the version first and then
    // the requests in the order they came, and the path "." means the same in every version.
    const bool logging = lcConnection().isInfoEnabled();
    const auto ask = [&](std::uint8_t type, const QByteArray& body) {
        if (logging)
            note(QStringLiteral("> ") + requestText(type, body));
        return send(type, body);
    };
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
        failConnection(what + QStringLiteral(": the server does not speak SFTP version 3."));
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
    if (logging)
        note(QStringLiteral("< ") + replyText(realPath.type, realPath.body, realPath.shown));
    if (realPath.type != FxpName)
        naming(what, [&] { realPath.fail(); });
    const std::optional<QByteArray> home = readFirstName(realPath.body);
    if (!home || !home->startsWith('/'))
        failConnection(what + QStringLiteral(": the server named no login directory."));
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
    if (lcConnection().isInfoEnabled())
        note(QStringLiteral("< ") + replyText(reply.type, reply.body, reply.shown));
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

bool SftpClient::pump() {
    Connection& c = *m_connection;
    bool moved = false;
    while (c.outputAt < c.output.size()) {
        const qsizetype left = c.output.size() - c.outputAt;
        const int sent =
            ssh_channel_write(c.channel, c.output.constData() + c.outputAt,
                              std::uint32_t(std::min<qsizetype>(left, qsizetype{1} << 20)));
        if (sent == SSH_ERROR)
            failConnection(QStringLiteral("Connection to %1 lost: %2")
                               .arg(hostName(m_account), sshError(c.session)));
        if (sent <= 0)
            break; // the server's window is full
        c.outputAt += sent;
        moved = true;
    }
    if (c.outputAt == c.output.size()) {
        c.output.clear();
        c.outputAt = 0;
    }

    for (;;) {
        const int got = ssh_channel_read_nonblocking(c.channel, c.buffer.data(),
                                                     std::uint32_t(c.buffer.size()), 0);
        if (got == 0 || got == SSH_AGAIN)
            break;
        if (got == SSH_EOF)
            failConnection(QStringLiteral("%1 closed the connection.").arg(hostName(m_account)));
        if (got < 0)
            failConnection(QStringLiteral("Connection to %1 lost: %2")
                               .arg(hostName(m_account), sshError(c.session)));
        c.input.append(c.buffer.data(), got);
        moved = true;
    }
    // What the server writes to its error output is not part of the exchange.
    while (ssh_channel_read_nonblocking(c.channel, c.buffer.data(), std::uint32_t(c.buffer.size()),
                                        1) > 0) {
    }

    for (;;) {
        Frame frame = nextPacket(QByteArrayView(c.input).sliced(c.inputAt));
        if (frame.status == Frame::Incomplete)
            break;
        if (frame.status == Frame::Malformed)
            failConnection(
                QStringLiteral("%1 sent a malformed SFTP packet.").arg(hostName(m_account)));
        c.inputAt += frame.size;
        const std::uint32_t id = frame.packet.id;
        Reply reply{frame.packet.type, std::move(frame.packet.body), serverTextFilter()};
        // A reply to no request would be kept for nobody: a server that floods them could take
        // all memory while every one of them looked like progress.
        if (reply.type != FxpVersion && c.outstanding.erase(id) == 0)
            failConnection(QStringLiteral("%1 answered a request that was never made; the "
                                          "connection was closed.")
                               .arg(hostName(m_account)));
        if (c.abandoned.erase(id) == 0)
            c.replies[id] = std::move(reply);
    }
    if (c.inputAt == c.input.size()) {
        c.input.clear();
        c.inputAt = 0;
    } else if (c.inputAt > qsizetype{1} << 20) {
        c.input.remove(0, c.inputAt);
        c.inputAt = 0;
    }
    return moved;
}

std::uint32_t SftpClient::send(std::uint8_t type, const QByteArray& body) {
    Connection& c = *m_connection;
    const std::uint32_t id = c.nextId;
    c.nextId = c.nextId == std::numeric_limits<std::uint32_t>::max() ? 1 : c.nextId + 1;
    Writer head;
    head.u32(std::uint32_t(body.size() + 5)).u8(type).u32(id);
    c.output.append(head.bytes());
    c.output.append(body);
    c.outstanding.insert(id);
    return id;
}

SftpClient::Reply SftpClient::awaitReply(std::uint32_t id) {
    std::int64_t deadline = replyDeadline();
    try {
        for (;;) {
            // What arrives extends the wait, except while a stopped transfer is wound up: that
            // has a hard limit, whatever the server sends meanwhile.
            if (pump() && !m_windingUp)
                deadline = replyDeadline();
            Connection& c = *m_connection;
            const auto found = c.replies.find(id);
            if (found != c.replies.end()) {
                Reply reply = std::move(found->second);
                c.replies.erase(found);
                return reply;
            }
            waitForSocket(deadline);
        }
    } catch (const SiteAborted&) {
        // A request whose reply was not awaited leaves the exchange out of step.
        close();
        throw;
    }
}

SftpClient::Reply SftpClient::request(std::uint8_t type, const QByteArray& body) {
    if (!lcConnection().isInfoEnabled())
        return awaitReply(send(type, body));
    note(QStringLiteral("> ") + requestText(type, body));
    const std::int64_t started = Transport::steadyNow();
    Reply reply = awaitReply(send(type, body));
    note(QStringLiteral("< %1 (%2 ms)")
             .arg(replyText(reply.type, reply.body, reply.shown))
             .arg(Transport::steadyNow() - started));
    return reply;
}

QString SftpClient::serverPath(const QString& path) const {
    if (!m_connection)
        return path;
    const QString full = resolve(path);
    // A folder keeps the slash it was named with.
    return path.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/'))
               ? full + QLatin1Char('/')
               : full;
}

QString SftpClient::resolve(const QString& name) const {
    const Connection& c = *m_connection;
    // An absolute path lies below the login directory, as "/" of an FTP account is its home.
    if (name.startsWith(QLatin1Char('/'))) {
        const QString below = normalized(name);
        if (below == QStringLiteral("/"))
            return c.home;
        return c.home == QStringLiteral("/") ? below : c.home + below;
    }
    return normalized(c.current + QLatin1Char('/') + name);
}

QByteArray SftpClient::remotePath(const QString& name) const {
    return resolve(name).toUtf8();
}

QByteArray SftpClient::openFile(const QByteArray& path, std::uint32_t flags) {
    Writer body;
    body.string(path).u32(flags);
    if ((flags & FxfCreat) != 0)
        body.u32(AttrPermissions).u32(0644);
    else
        body.u32(0);
    const Reply reply = request(FxpOpen, body.bytes());
    if (reply.type != FxpHandle)
        reply.fail();
    std::optional<QByteArray> handle = readHandle(reply.body);
    if (!handle)
        failMalformed();
    return std::move(*handle);
}

void SftpClient::closeWithoutWaiting(const QByteArray& handle) {
    Writer body;
    body.string(handle);
    if (lcConnection().isInfoEnabled())
        note(QStringLiteral("> ") + requestText(FxpClose, body.bytes()));
    // Its answer is dropped when it comes.
    m_connection->abandoned.insert(send(FxpClose, body.bytes()));
}

template <typename Abandon, typename Loop>
void SftpClient::moveData(const QByteArray& handle, Abandon abandon, Loop loop) {
    try {
        loop();
    } catch (const CommandError&) {
        // A stop request, the server's refusal of a request or a local file that cannot go on.
        // After a failure of the connection itself there is nothing left to wind up.
        m_events.finished();
        if (m_connection) {
            abandon();
            windUp(handle);
        }
        throw;
    }
    m_events.finished();
}

void SftpClient::windUp(const QByteArray& handle) {
    if (!m_connection)
        return;
    m_windingUp = true;
    m_windUpDeadline = Transport::steadyNow() + std::min(m_timeoutMs, kWindUpMs);
    try {
        Connection& c = *m_connection;
        // The replies to the requests on their way are of no use any more; a message only
        // partly handed to the channel must still go out whole before the next one.
        for (auto it = c.abandoned.begin(); it != c.abandoned.end();)
            it = c.replies.erase(*it) > 0 ? c.abandoned.erase(it) : std::next(it);
        if (m_abortFromOutside) {
            // Cancel ends the command without waiting for the server: the handle's CLOSE goes
            // out with the next request on this connection, when one comes, and its answer is
            // dropped like theirs.
            closeWithoutWaiting(handle);
            m_windingUp = false;
            return;
        }
        Writer body;
        body.string(handle);
        const std::uint32_t id = send(FxpClose, body.bytes());
        awaitReply(id);
    } catch (const SiteError&) {
        // The connection is closed by now.
    }
    m_windingUp = false;
}

void SftpClient::changeDir(const QString& path) {
    requireConnected();
    naming(QStringLiteral("Could not enter the directory %1").arg(path), [&] {
        const QString target = resolve(path);
        Connection& c = *m_connection;
        if (target == c.current || c.directories.count(target) > 0) {
            c.current = target;
            return;
        }
        Writer body;
        body.string(target.toUtf8());
        const Reply reply = request(FxpStat, body.bytes());
        if (reply.type != FxpAttrs)
            reply.fail();
        const std::optional<Attributes> attributes = readAttributes(reply.body);
        if (!attributes || !attributes->isDirectory())
            throw SiteError(QStringLiteral("Not a directory"), kRefused);
        m_connection->directories.insert(target);
        m_connection->current = target;
    });
}

void SftpClient::makeDir(const QString& name) {
    requireConnected();
    naming(QStringLiteral("Could not create the directory %1").arg(name), [&] {
        Writer body;
        body.string(remotePath(name)).u32(0);
        request(FxpMkdir, body.bytes()).expectOk();
    });
}

void SftpClient::remove(const QString& name) {
    requireConnected();
    naming(QStringLiteral("Could not delete %1").arg(name), [&] {
        Writer body;
        body.string(remotePath(name));
        request(FxpRemove, body.bytes()).expectOk();
    });
}

void SftpClient::rename(const QString& from, const QString& to) {
    requireConnected();
    naming(QStringLiteral("Could not rename %1 to %2").arg(from, to), [&] {
        const QByteArray source = remotePath(from);
        const QByteArray target = remotePath(to);
        if (m_connection->posixRename) {
            Writer body;
            body.string(QByteArrayLiteral("posix-rename@openssh.com"))
                .string(source)
                .string(target);
            request(FxpExtended, body.bytes()).expectOk();
            return;
        }
        // SFTP version 3 does not rename onto an existing name: the caller decides what to do
        // about the old file.
        Writer body;
        body.string(source).string(target);
        request(FxpRename, body.bytes()).expectOk();
    });
}

QList<RemoteFile> SftpClient::readDirectory(bool filesOnly) {
    requireConnected();
    QList<RemoteFile> found;
    bool complete = true;
    naming(QStringLiteral("Could not list the directory"), [&] {
        Writer open;
        open.string(m_connection->current.toUtf8());
        const Reply opened = request(FxpOpendir, open.bytes());
        if (opened.type != FxpHandle)
            opened.fail();
        // A handle cut short is sent back empty, which the server refuses.
        const QByteArray handle = readHandle(opened.body).value_or(QByteArray());
        Writer next;
        next.string(handle);
        // Several rounds are asked for at once: a distant server would otherwise spend a round
        // trip on each. The answers come in the order asked; those asked beyond the end are
        // answered for nobody.
        std::deque<std::uint32_t> asked;
        const auto ask = [&] {
            if (lcConnection().isInfoEnabled())
                note(QStringLiteral("> ") + requestText(FxpReaddir, next.bytes()));
            asked.push_back(send(FxpReaddir, next.bytes()));
        };
        const auto forgetAsked = [&] {
            if (!m_connection)
                return;
            for (const std::uint32_t id : asked)
                if (m_connection->replies.erase(id) == 0)
                    m_connection->abandoned.insert(id);
            asked.clear();
        };
        for (int i = 0; i < kListingRoundsAhead; ++i)
            ask();
        // A blog directory holds a few hundred names, which servers send in rounds of about a
        // hundred; a server whose rounds bring nothing, or names without end, is never done.
        int emptyRounds = 0;
        qsizetype names = 0;
        try {
            for (;;) {
                const Reply reply = awaitReply(asked.front());
                asked.pop_front();
                if (lcConnection().isInfoEnabled())
                    note(QStringLiteral("< ") + replyText(reply.type, reply.body, reply.shown));
                if (reply.type == FxpStatus && reply.status().code == FxEof)
                    break;
                if (reply.type != FxpName)
                    reply.fail();
                ask();
                const std::optional<std::vector<NameEntry>> entries = readNames(reply.body);
                if (!entries)
                    failMalformed();
                emptyRounds = entries->empty() ? emptyRounds + 1 : 0;
                names += qsizetype(entries->size());
                if (emptyRounds > kMaxEmptyListingRounds || names > kMaxListingNames)
                    failConnection(QStringLiteral("%1 sent a directory listing without end; the "
                                                  "connection was closed.")
                                       .arg(hostName(m_account)));
                for (const NameEntry& entry : *entries) {
                    if (entry.name == "." || entry.name == "..")
                        continue;
                    const Attributes& attributes = entry.attributes;
                    const RemoteFile file{
                        QString::fromUtf8(entry.name),
                        attributes.hasSize() ? std::int64_t(attributes.size) : -1,
                        attributes.hasTimes() ? QString::number(attributes.modified) : QString()};
                    if (!filesOnly) {
                        found.append(file);
                        continue;
                    }
                    // A server that leaves out the file type still writes "ls -l" lines; an entry
                    // of neither kind may be a file.
                    if (attributes.hasType()) {
                        if (attributes.isRegular())
                            found.append(file);
                    } else if (entry.longName.startsWith('-')) {
                        found.append(file);
                    } else if (!entry.longName.startsWith('d')) {
                        complete = false;
                    }
                }
            }
        } catch (...) {
            forgetAsked();
            throw;
        }
        forgetAsked();
        // Nothing waits for the directory's CLOSE: its answer tells nothing about the listing,
        // and the next request goes out behind it at once.
        closeWithoutWaiting(handle);
    });
    if (filesOnly)
        m_listingComplete = complete;
    return found;
}

void SftpClient::list(QStringList& names) {
    names.clear();
    for (const RemoteFile& file : readDirectory(false))
        names.append(file.name);
}

QStringList SftpClient::listFiles() {
    QStringList names;
    for (const RemoteFile& file : readDirectory(true))
        names.append(file.name);
    return names;
}

QList<RemoteFile> SftpClient::listFileDetails() {
    return readDirectory(true);
}

std::int64_t SftpClient::size(const QString& name) {
    requireConnected();
    Writer body;
    body.string(remotePath(name));
    const Reply reply = naming(QStringLiteral("Could not ask for the size of %1").arg(name),
                               [&] { return request(FxpStat, body.bytes()); });
    if (reply.type != FxpAttrs)
        return -1;
    const std::optional<Attributes> attributes = readAttributes(reply.body);
    if (!attributes || !attributes->hasSize() ||
        (attributes->hasType() && !attributes->isRegular()))
        return -1;
    return std::int64_t(attributes->size);
}

void SftpClient::put(const QString& localPath, const QString& remoteName, ContentDigest* sent) {
    requireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    const std::int64_t size = file.size();

    naming(QStringLiteral("Could not send %1").arg(remoteName), [&] {
        const QByteArray handle = openFile(remotePath(remoteName), FxfWrite | FxfCreat | FxfTrunc);
        m_abortRequested = false;
        m_events.started(size);

        takeLimits();
        const std::uint32_t chunk = m_connection->writeChunk;
        QByteArray data(qsizetype(chunk), Qt::Uninitialized);
        // The write requests on their way: request id and byte count.
        std::map<std::uint32_t, std::int64_t> inFlight;
        std::int64_t inFlightBytes = 0;
        std::int64_t offset = 0;
        std::int64_t done = 0;
        std::int64_t reported = 0;
        bool endOfFile = false;
        // The CLOSE goes right behind the last WRITE: the server handles the requests on one
        // handle in the order sent, and the file is whole only when every WRITE and the CLOSE
        // are answered with success.
        std::uint32_t closeId = 0;
        std::int64_t deadline = replyDeadline();
        const auto abandon = [&] {
            for (const auto& [id, count] : inFlight)
                m_connection->abandoned.insert(id);
            if (closeId != 0 && m_connection->replies.erase(closeId) == 0)
                m_connection->abandoned.insert(closeId);
        };
        moveData(handle, abandon, [&] {
            for (;;) {
                if (m_abortRequested)
                    throw SiteAborted(QStringLiteral("Transfer aborted."));
                if (m_abortFromOutside)
                    throw SiteAborted(QStringLiteral("Cancelled."));
                Connection& c = *m_connection;
                // A new request only when the last one has gone to the channel: the queue
                // holds at most one, and the server's window paces the rest.
                while (!endOfFile && c.output.isEmpty() && inFlightBytes < kInFlight) {
                    const qint64 n = file.read(data.data(), chunk);
                    if (n < 0)
                        throw CommandError(QStringLiteral("Cannot read %1: %2")
                                               .arg(localPath, file.errorString()));
                    if (n == 0) {
                        endOfFile = true;
                        break;
                    }
                    if (sent)
                        sent->add(data.constData(), n);
                    Writer body;
                    body.string(handle).u64(std::uint64_t(offset)).string(data.constData(), n);
                    inFlight.emplace(send(FxpWrite, body.bytes()), n);
                    inFlightBytes += n;
                    offset += n;
                }
                if (endOfFile && closeId == 0) {
                    Writer body;
                    body.string(handle);
                    if (lcConnection().isInfoEnabled())
                        note(QStringLiteral("> ") + requestText(FxpClose, body.bytes()));
                    closeId = send(FxpClose, body.bytes());
                }
                bool moved = pump();
                Connection& after = *m_connection;
                for (auto it = inFlight.begin(); it != inFlight.end();) {
                    const auto reply = after.replies.find(it->first);
                    if (reply == after.replies.end()) {
                        ++it;
                        continue;
                    }
                    const Reply status = std::move(reply->second);
                    after.replies.erase(reply);
                    done += it->second;
                    inFlightBytes -= it->second;
                    it = inFlight.erase(it);
                    status.expectOk();
                    moved = true;
                }
                if (moved)
                    deadline = replyDeadline();
                if (done != reported) {
                    reported = done;
                    m_events.progressed(done);
                }
                if (endOfFile && inFlight.empty()) {
                    const auto closed = after.replies.find(closeId);
                    if (closed != after.replies.end()) {
                        const Reply status = std::move(closed->second);
                        after.replies.erase(closed);
                        closeId = 0;
                        if (lcConnection().isInfoEnabled())
                            note(QStringLiteral("< ") +
                                 replyText(status.type, status.body, status.shown));
                        status.expectOk();
                        break;
                    }
                }
                if (!moved)
                    waitForSocket(deadline);
            }
        });
    });
}

bool SftpClient::renamesOntoNames() const {
    return m_connection && m_connection->posixRename;
}

std::vector<QString> SftpClient::putBatch(const std::vector<BatchFile>& files) {
    requireConnected();
    // Each file goes Opening -> Writing (its WRITEs, and its CLOSE right behind the last one)
    // -> Renaming, when it has a name to take -> Arrived; or it ends Failed.
    enum class Stage { Failed, Opening, Writing, Renaming, Arrived };
    struct Item {
        std::unique_ptr<QFile> file;
        Stage stage = Stage::Opening;
        // The OPEN or the RENAME on its way.
        std::uint32_t id = 0;
        // The CLOSE on its way, once every byte of the file is on its way; 0 before.
        std::uint32_t closeId = 0;
        bool closed = false;
        QByteArray handle;
        std::int64_t offset = 0;
        bool endOfFile = false;
        // The WRITEs on their way: request id and byte count.
        std::map<std::uint32_t, std::int64_t> writes;
    };
    std::vector<QString> failures(files.size());
    std::vector<Item> items(files.size());
    std::int64_t total = 0;
    QStringList names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        names.append(files[i].remoteName);
        Item& item = items[i];
        item.file = std::make_unique<QFile>(files[i].localPath);
        if (!item.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            failures[i] = QStringLiteral("Cannot read %1: %2")
                              .arg(files[i].localPath, item.file->errorString());
            item.stage = Stage::Failed;
            continue;
        }
        total += item.file->size();
    }

    naming(QStringLiteral("Could not send %1").arg(names.join(QStringLiteral(", "))), [&] {
        m_abortRequested = false;
        m_events.started(total);
        const bool logging = lcConnection().isInfoEnabled();
        const auto ask = [&](std::uint8_t type, const QByteArray& body) {
            if (logging)
                note(QStringLiteral("> ") + requestText(type, body));
            return send(type, body);
        };
        const auto drop = [&](std::uint32_t id) {
            if (m_connection->replies.erase(id) == 0)
                m_connection->abandoned.insert(id);
        };
        std::int64_t inFlightBytes = 0;
        // A file that cannot go on: its writes still on their way are of no use any more, and
        // its handle is closed without waiting.
        const auto refuse = [&](std::size_t i, const QString& why) {
            Item& item = items[i];
            failures[i] = QStringLiteral("Could not send %1: %2").arg(files[i].remoteName, why);
            for (const auto& [id, count] : item.writes) {
                drop(id);
                inFlightBytes -= count;
            }
            item.writes.clear();
            if (item.closeId != 0) {
                if (!item.closed)
                    drop(item.closeId);
            } else {
                Writer body;
                body.string(item.handle);
                m_connection->abandoned.insert(ask(FxpClose, body.bytes()));
            }
            item.stage = Stage::Failed;
        };

        for (std::size_t i = 0; i < files.size(); ++i) {
            if (items[i].stage != Stage::Opening)
                continue;
            Writer body;
            body.string(remotePath(files[i].remoteName))
                .u32(FxfWrite | FxfCreat | FxfTrunc)
                .u32(AttrPermissions)
                .u32(0644);
            items[i].id = ask(FxpOpen, body.bytes());
        }

        takeLimits();
        const std::uint32_t chunk = m_connection->writeChunk;
        QByteArray data(qsizetype(chunk), Qt::Uninitialized);
        std::int64_t done = 0;
        std::int64_t reported = 0;
        std::int64_t deadline = replyDeadline();
        try {
            for (;;) {
                if (m_abortRequested)
                    throw SiteAborted(QStringLiteral("Transfer aborted."));
                if (m_abortFromOutside)
                    throw SiteAborted(QStringLiteral("Cancelled."));
                // New writes, one file after the other, while the queue is empty (as put()
                // does): the server's window paces them. A file's CLOSE follows its last WRITE
                // at once; the server handles the requests on one handle in the order sent.
                for (std::size_t i = 0; i < items.size() && inFlightBytes < kInFlight; ++i) {
                    Item& item = items[i];
                    while (item.stage == Stage::Writing && !item.endOfFile &&
                           m_connection->output.isEmpty() && inFlightBytes < kInFlight) {
                        const qint64 n = item.file->read(data.data(), chunk);
                        if (n < 0) {
                            refuse(i, QStringLiteral("Cannot read %1: %2")
                                          .arg(files[i].localPath, item.file->errorString()));
                            break;
                        }
                        if (n == 0) {
                            item.endOfFile = true;
                            Writer body;
                            body.string(item.handle);
                            item.closeId = ask(FxpClose, body.bytes());
                            break;
                        }
                        if (files[i].sent)
                            files[i].sent->add(data.constData(), n);
                        Writer body;
                        body.string(item.handle)
                            .u64(std::uint64_t(item.offset))
                            .string(data.constData(), n);
                        item.writes.emplace(send(FxpWrite, body.bytes()), n);
                        inFlightBytes += n;
                        item.offset += n;
                    }
                }

                bool moved = pump();
                Connection& c = *m_connection;
                const auto take = [&c](std::uint32_t id) -> std::optional<Reply> {
                    const auto found = c.replies.find(id);
                    if (found == c.replies.end())
                        return std::nullopt;
                    Reply reply = std::move(found->second);
                    c.replies.erase(found);
                    return reply;
                };
                const auto failed = [&](const Reply& reply) {
                    const Status status = reply.status();
                    return reply.type == FxpStatus
                               ? statusText(status.code, status.message, serverTextFilter())
                               : QStringLiteral("Unexpected reply %1").arg(reply.type);
                };
                bool busy = false;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    Item& item = items[i];
                    if (item.stage == Stage::Opening) {
                        const std::optional<Reply> reply = take(item.id);
                        if (!reply) {
                            busy = true;
                            continue;
                        }
                        moved = true;
                        if (logging)
                            note(QStringLiteral("< ") +
                                 replyText(reply->type, reply->body, reply->shown));
                        if (reply->type != FxpHandle) {
                            failures[i] = QStringLiteral("Could not send %1: %2")
                                              .arg(files[i].remoteName, failed(*reply));
                            item.stage = Stage::Failed;
                            continue;
                        }
                        std::optional<QByteArray> handle = readHandle(reply->body);
                        if (!handle)
                            failMalformed();
                        item.handle = std::move(*handle);
                        item.stage = Stage::Writing;
                        busy = true;
                    } else if (item.stage == Stage::Writing) {
                        busy = true;
                        bool refused = false;
                        for (auto it = item.writes.begin(); it != item.writes.end();) {
                            const std::optional<Reply> reply = take(it->first);
                            if (!reply) {
                                ++it;
                                continue;
                            }
                            moved = true;
                            const std::int64_t count = it->second;
                            it = item.writes.erase(it);
                            inFlightBytes -= count;
                            if (reply->type != FxpStatus || reply->status().code != FxOk) {
                                refuse(i, failed(*reply));
                                refused = true;
                                break;
                            }
                            done += count;
                        }
                        if (refused || item.closeId == 0)
                            continue;
                        if (!item.closed) {
                            const std::optional<Reply> reply = take(item.closeId);
                            if (!reply)
                                continue;
                            moved = true;
                            item.closed = true;
                            if (logging)
                                note(QStringLiteral("< ") +
                                     replyText(reply->type, reply->body, reply->shown));
                            if (reply->type != FxpStatus || reply->status().code != FxOk) {
                                refuse(i, failed(*reply));
                                continue;
                            }
                        }
                    }
                    // Only a file whose every WRITE and its CLOSE succeeded takes its name.
                    if (item.stage == Stage::Writing && item.closed && item.writes.empty()) {
                        if (files[i].renameTo.isEmpty()) {
                            item.stage = Stage::Arrived;
                            continue;
                        }
                        Writer body;
                        std::uint8_t type = FxpRename;
                        if (m_connection->posixRename) {
                            type = FxpExtended;
                            body.string(QByteArrayLiteral("posix-rename@openssh.com"));
                        }
                        body.string(remotePath(files[i].remoteName))
                            .string(remotePath(files[i].renameTo));
                        item.id = ask(type, body.bytes());
                        item.stage = Stage::Renaming;
                        busy = true;
                    } else if (item.stage == Stage::Renaming) {
                        const std::optional<Reply> reply = take(item.id);
                        if (!reply) {
                            busy = true;
                            continue;
                        }
                        moved = true;
                        if (logging)
                            note(QStringLiteral("< ") +
                                 replyText(reply->type, reply->body, reply->shown));
                        if (reply->type == FxpStatus && reply->status().code == FxOk) {
                            item.stage = Stage::Arrived;
                            continue;
                        }
                        failures[i] =
                            QStringLiteral("Could not rename %1 to %2: %3")
                                .arg(files[i].remoteName, files[i].renameTo, failed(*reply));
                        item.stage = Stage::Failed;
                    }
                }
                if (moved)
                    deadline = replyDeadline();
                if (done != reported) {
                    reported = done;
                    m_events.progressed(done);
                }
                if (!busy)
                    break;
                if (!moved)
                    waitForSocket(deadline);
            }
        } catch (const CommandError&) {
            // Handles and replies of several files are still open: rather than wind each of
            // them up, the connection goes. The caller reconnects for whatever comes next.
            m_events.finished();
            if (m_connection) {
                note(QStringLiteral("closed: a transfer of several files stopped"));
                close();
            }
            throw;
        }
        m_events.finished();
    });
    return failures;
}

std::vector<QString>
SftpClient::renameBatch(const std::vector<std::pair<QString, QString>>& moves) {
    requireConnected();
    std::vector<QString> failures(moves.size());
    std::vector<std::uint32_t> ids;
    const bool logging = lcConnection().isInfoEnabled();
    for (const auto& [from, to] : moves) {
        Writer body;
        std::uint8_t type = FxpRename;
        if (m_connection->posixRename) {
            type = FxpExtended;
            body.string(QByteArrayLiteral("posix-rename@openssh.com"));
        }
        body.string(remotePath(from)).string(remotePath(to));
        if (logging)
            note(QStringLiteral("> ") + requestText(type, body.bytes()));
        ids.push_back(send(type, body.bytes()));
    }
    try {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const Reply reply = awaitReply(ids[i]);
            if (logging)
                note(QStringLiteral("< ") + replyText(reply.type, reply.body, reply.shown));
            if (reply.type == FxpStatus && reply.status().code == FxOk)
                continue;
            const Status status = reply.status();
            failures[i] = QStringLiteral("Could not rename %1 to %2: %3")
                              .arg(moves[i].first, moves[i].second,
                                   statusText(status.code, status.message, serverTextFilter()));
        }
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError& error) {
        throw SiteError(QStringLiteral("Could not rename files: ") + error.message(), error.code());
    }
    return failures;
}

void SftpClient::get(const QString& remoteName, const QString& localPath) {
    requireConnected();
    AtomicFile file(localPath);
    file.open();

    naming(QStringLiteral("Could not download %1").arg(remoteName), [&] {
        const QByteArray handle = openFile(remotePath(remoteName), FxfRead);
        m_abortRequested = false;

        // What the server reports of the open file is all it may send: a hostile server must
        // not fill the disk, and a file that grows meanwhile is not taken half-way.
        std::int64_t limit = kMaxDownloadSize;
        std::int64_t expected = 0;
        bool sizeKnown = false;
        {
            Writer body;
            body.string(handle);
            const Reply reply = request(FxpFstat, body.bytes());
            const std::optional<Attributes> attributes =
                reply.type == FxpAttrs ? readAttributes(reply.body) : std::nullopt;
            if (attributes && attributes->hasSize() &&
                attributes->size < std::uint64_t(kMaxDownloadSize)) {
                limit = std::int64_t(attributes->size);
                expected = limit;
                sizeKnown = true;
            }
        }
        m_events.started(expected);

        struct Piece {
            std::uint32_t id = 0;
            std::uint32_t length = 0;
            QByteArray data;
            bool arrived = false;
        };
        // The requested pieces of the file by offset, and the offset of each request.
        std::map<std::int64_t, Piece> pieces;
        std::map<std::uint32_t, std::int64_t> offsets;
        std::int64_t inFlightBytes = 0;
        // Requests go up to one byte past the limit: that byte must not be there.
        std::int64_t next = 0;
        std::int64_t written = 0;
        std::int64_t reported = 0;
        std::int64_t end = std::numeric_limits<std::int64_t>::max();
        takeLimits();
        const std::uint32_t chunk = m_connection->readChunk;
        std::int64_t deadline = replyDeadline();

        const auto ask = [&](std::int64_t at, std::uint32_t length) {
            Writer body;
            body.string(handle).u64(std::uint64_t(at)).u32(length);
            const std::uint32_t id = send(FxpRead, body.bytes());
            pieces[at] = Piece{id, length, {}, false};
            offsets[id] = at;
            inFlightBytes += length;
        };
        const auto abandon = [&] {
            for (const auto& [id, at] : offsets)
                m_connection->abandoned.insert(id);
        };

        moveData(handle, abandon, [&] {
            while (written < end) {
                if (m_abortRequested)
                    throw SiteAborted(QStringLiteral("Transfer aborted."));
                if (m_abortFromOutside)
                    throw SiteAborted(QStringLiteral("Cancelled."));
                while (next <= limit && next < end && inFlightBytes < kInFlight) {
                    const std::uint32_t length =
                        next == limit ? 1U
                                      : std::uint32_t(std::min<std::int64_t>(chunk, limit - next));
                    ask(next, length);
                    next += length;
                }
                bool moved = pump();
                Connection& c = *m_connection;
                for (auto it = offsets.begin(); it != offsets.end();) {
                    const auto found = c.replies.find(it->first);
                    if (found == c.replies.end()) {
                        ++it;
                        continue;
                    }
                    const Reply reply = std::move(found->second);
                    c.replies.erase(found);
                    const std::int64_t at = it->second;
                    it = offsets.erase(it);
                    Piece& piece = pieces[at];
                    inFlightBytes -= piece.length;
                    moved = true;
                    if (reply.type == FxpStatus && reply.status().code == FxEof) {
                        end = std::min(end, at);
                        pieces.erase(at);
                        continue;
                    }
                    if (reply.type != FxpData)
                        reply.fail();
                    std::optional<QByteArray> received = readData(reply.body);
                    if (!received || received->size() > qsizetype(piece.length))
                        failMalformed();
                    QByteArray data = std::move(*received);
                    if (at + data.size() > limit)
                        throw SiteError(
                            QStringLiteral("the server sent more than the %1 bytes it announced")
                                .arg(limit),
                            kRefused);
                    if (data.isEmpty())
                        failMalformed();
                    // A short piece: the rest is asked for again.
                    const std::uint32_t rest = piece.length - std::uint32_t(data.size());
                    piece.length = std::uint32_t(data.size());
                    piece.data = std::move(data);
                    piece.arrived = true;
                    if (rest > 0)
                        ask(at + piece.length, rest);
                }
                // The pieces go to the file in order, as soon as they are complete.
                while (!pieces.empty() && pieces.begin()->first == written &&
                       pieces.begin()->second.arrived) {
                    const QByteArray& data = pieces.begin()->second.data;
                    file.write(data.constData(), data.size());
                    written += data.size();
                    pieces.erase(pieces.begin());
                }
                if (moved)
                    deadline = replyDeadline();
                if (written != reported) {
                    reported = written;
                    m_events.progressed(written);
                }
                if (written >= end)
                    break;
                if (!moved)
                    waitForSocket(deadline);
            }
            // An end of file before the size the server reported: the file is cut off, and
            // the local one stays as it was.
            if (sizeKnown && written < limit)
                throw SiteError(QStringLiteral("the server sent %1 of the %2 bytes it announced")
                                    .arg(written)
                                    .arg(limit),
                                kRefused);
        });
        // Requests past the end of the file may still be answered. The whole file is here: the
        // CLOSE's answer would tell nothing more, and nothing waits for it.
        abandon();
        closeWithoutWaiting(handle);
    });
    file.commit();
}

void SftpClient::setTransferType(TransferType) {}

void SftpClient::abort() {
    m_abortRequested = true;
}

void SftpClient::requestAbort() {
    m_abortFromOutside = true;
    m_wake.raise();
}

void SftpClient::clearAbortRequest() {
    m_wake.clear();
    m_abortFromOutside = false;
}
