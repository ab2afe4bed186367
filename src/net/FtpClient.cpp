#include "net/FtpClient.h"

#include "core/AtomicFile.h"
#include "core/HostName.h"
#include "core/SystemError.h"
#include "net/ConnectionLog.h"
#include "net/DirectoryListing.h"
#include "net/ServerText.h"
#include "net/TlsChannel.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/socket.h>
#include <system_error>
#include <utility>
#include <vector>

using Transport::steadyNow;

namespace {

// The longest wait for all the replies that end a transfer stopped from outside (the user's
// Cancel), read before the next command on the connection.
constexpr int kAbortReplyTimeoutMs = 500;

// Bytes handed to the socket (and reported to the work events) at a time.
constexpr qint64 kChunk = qint64{256} * 1024;

// The servers (host and port) that lost a command sent before the reply to the one before it (the
// second of two sent together, or a passive-mode request sent ahead): they get one command at a
// time from then on, for as long as the program runs.
class LosesPairedCommands {
public:
    static bool holds(const std::string& server) {
        const std::lock_guard lock(mutex());
        return servers().contains(server);
    }
    static void note(const std::string& server) {
        const std::lock_guard lock(mutex());
        servers().insert(server);
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::set<std::string>& servers() {
        static std::set<std::string> instance;
        return instance;
    }
};

// The reply code of a reply's first line ("220 Ready", "220-Welcome"), 0 when it has none.
int replyCode(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return std::stoi(line.substr(0, 3));
}

// A name, path or login value as it goes on the control connection. A line break or a NUL in it
// would end the command early and let the rest pass as a command of its own (a name "a\r\nDELE
// b" from a listing or a file name), so such a value is refused before anything is sent. The
// message names no value: it may be the password.
std::string toWire(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw SiteError(QStringLiteral("A name or login value for the FTP server holds a line "
                                           "break; it was not sent."));
    return text.toUtf8().toStdString();
}

// A fingerprint as the user may have kept it, for comparison: hex digits only, upper case.
QString fingerprintDigits(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            digits.append(c.toUpper());
    return digits;
}

// The expected size in a 150 reply such as "150 Opening BINARY mode data connection for
// index.htm (812 bytes).", 0 when it names none.
std::int64_t countInReply(const std::string& reply) {
    static const QRegularExpression pattern(QStringLiteral("\\((\\d+) bytes\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(reply.c_str()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
    close();
}

bool FtpClient::connected() {
    // A transfer that Cancel stopped has replies due: whether the connection is in step shows
    // once they are read (at once when the stop request is still up: it closes the connection).
    if (m_owesAbort)
        settleAbort();
    if (!m_control)
        return false;
    // Between commands the server has nothing to say. Anything it sent meanwhile is its notice
    // that it ends the session (421 after an idle time-out), or the connection is out of step;
    // either way the next command could not work on it.
    if (m_transferRunning)
        return true;
    if (m_passiveAhead && m_passiveAheadReply.empty()) {
        // The reply to the passive-mode request sent ahead is due, and the next command needs
        // it: it is read now and kept for the next transfer, so that nothing else is waiting
        // when the connection is looked at. A server that ends the session instead says so with
        // 421.
        try {
            awaitPassiveAheadReply();
        } catch (const SiteError&) {
            close();
            return false;
        }
        if (replyCode(m_passiveAheadReply) == 421) {
            close();
            return false;
        }
    }
    if (!m_input.empty()) {
        close();
        return false;
    }
    if (m_control->secured()) {
        // Decrypted bytes may wait inside TLS while the socket shows nothing to read.
        if (!m_control->holdsUnread() && !m_control->socket.hasInput())
            return true;
        if (m_control->onlyTlsWaiting())
            return true;
        close();
        return false;
    }
    if (m_control->socket.hasInput()) {
        close();
        return false;
    }
    return true;
}

void FtpClient::requireConnected() {
    if (!connected())
        throw SiteError(QStringLiteral("Not connected."));
}

void FtpClient::close() {
    // No close_notify: a connection closed here ends abruptly, so that a transfer cut off by an
    // error never looks complete to the server.
    m_data.reset();
    m_control.reset();
    m_input.clear();
    m_transferRunning = false;
    m_startPending = false;
    m_hasMlsd = false;
    m_digestOffers.clear();
    m_hashAlgorithm.reset();
    m_epsvRefused = false;
    m_passiveAhead = false;
    m_passiveAheadReply.clear();
    m_passwordSent = false;
    m_owesAbort = false;
    m_owesTransferReply = false;
}

std::string FtpClient::serverKey() const {
    return toWire(m_host) + ':' + std::to_string(m_port);
}

ClientDiagnostics::LogPeer FtpClient::logPeer() const {
    return {m_implicitTls ? "ftps-implicit" : m_tls ? "ftps" : "ftp", m_host, m_port};
}

void FtpClient::fail(const std::string& reply, int code) {
    throw SiteError(shown(reply), code);
}

QString FtpClient::shown(const std::string& reply) const {
    ServerTextFilter filter;
    filter.setPassword(m_password);
    if (m_passwordSent)
        filter.passwordSent();
    return filter.text(reply);
}

void FtpClient::sendLine(const std::string& line) {
    sendLines({line});
}

void FtpClient::sendLines(std::initializer_list<std::string> lines) {
    // Nothing goes before the replies that a transfer stopped by Cancel still has due.
    if (m_owesAbort) {
        settleAbort();
        requireConnected();
    }
    if (m_passiveAhead) {
        // A passive-mode request went ahead for a transfer that does not follow: its reply is
        // read first, so that every reply stays with its command.
        awaitPassiveAheadReply();
        m_passiveAhead = false;
        m_passiveAheadReply.clear();
    }
    std::string wire;
    for (const std::string& line : lines) {
        // The password is never put into a log line: its command goes there as a word and a
        // mask.
        if (line.size() >= 5 && ::strncasecmp(line.c_str(), "PASS ", 5) == 0) {
            note(QStringLiteral("> PASS ****"));
            m_passwordSent = true;
        } else
            note(QStringLiteral("> ") + QString::fromUtf8(line.c_str()));
        wire += line;
        wire += "\r\n";
    }
    m_lastSentAt = steadyNow();
    try {
        sendAll(*m_control, wire.data(), qint64(wire.size()), m_readTimeoutMs);
    } catch (const SocketError& error) {
        failConnection(QStringLiteral("Connection to %1 lost: %2")
                           .arg(m_host, QString::fromStdString(error.what())));
    }
}

std::string FtpClient::readLine(std::int64_t deadline, std::size_t replySoFar) {
    char buffer[4096];
    for (;;) {
        const std::size_t end = m_input.find('\n');
        if (end != std::string::npos) {
            std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (replySoFar + m_input.size() >= std::size_t(MaxReplySize))
            failConnection(QStringLiteral("The reply from %1 is longer than %2 KiB.")
                               .arg(m_host)
                               .arg(MaxReplySize / 1024));
        int received = 0;
        try {
            received = receiveSome(*m_control, buffer, int(sizeof buffer),
                                   std::max<std::int64_t>(deadline - steadyNow(), 0));
        } catch (const SocketTimeout&) {
            close();
            throw ConnectFailure::silence(m_host, m_readTimeoutMs);
        } catch (const SiteAborted&) {
            // A reply half read leaves the exchange out of step: the connection cannot go on.
            close();
            throw;
        } catch (const SocketError& error) {
            failConnection(QStringLiteral("Connection to %1 lost: %2")
                               .arg(m_host, QString::fromStdString(error.what())));
        }
        if (received <= 0) {
            if (m_input.empty() && replySoFar == 0)
                failConnection(QStringLiteral("Connection closed by %1.").arg(m_host));
            failConnection(
                QStringLiteral("Connection to %1 closed in the middle of a reply.").arg(m_host));
        }
        m_input.append(buffer, std::size_t(received));
    }
}

int FtpClient::readReply(std::string& text) {
    text.clear();
    // The whole reply, all its lines, must come within the read time-out. While a transfer that
    // the user stopped is wound up, the replies get what is left of the wind-up's time: a closed
    // connection ends it too.
    const std::int64_t deadline = m_finishingAbort
                                      ? std::min(steadyNow() + m_readTimeoutMs, m_windUpDeadline)
                                      : steadyNow() + m_readTimeoutMs;
    text = readLine(deadline, 0);
    const int code = replyCode(text);
    if (code == 0)
        // A line without a reply code: the exchange is out of step and cannot go on.
        failConnection(QStringLiteral("Unexpected reply from %1: %2").arg(m_host, shown(text)));
    if (text.size() > 3 && text[3] == '-') {
        // A multi-line reply ends with a line that starts with the same code and a blank.
        const std::string last = text.substr(0, 3) + ' ';
        for (;;) {
            const std::string line = readLine(deadline, text.size());
            text += '\n';
            text += line;
            if (line.rfind(last, 0) == 0 || line == text.substr(0, 3))
                break;
        }
    }
    if (lcConnection().isInfoEnabled()) {
        // A server that repeats what it was given must not carry the password into the log.
        const QStringList lines = shown(text).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            note(QStringLiteral("< ") + lines.at(i));
        note(QStringLiteral("< %1 (%2 ms)").arg(lines.last()).arg(steadyNow() - m_lastSentAt));
    }
    return code;
}

int FtpClient::sendCommand(const std::string& line, std::string& reply) {
    requireConnected();
    sendLine(line);
    return readReply(reply);
}

int FtpClient::readFinalReply(std::string& reply) {
    // Preliminary replies may precede the final one, but all of them together get the time of
    // one reply: a server that says "still busy" without end must not hold the command.
    const std::int64_t timeout =
        m_finishingAbort ? std::min(m_readTimeoutMs, kAbortReplyTimeoutMs) : m_readTimeoutMs;
    const std::int64_t deadline =
        m_finishingAbort ? m_windUpDeadline : steadyNow() + m_readTimeoutMs;
    int code = 0;
    for (;;) {
        code = readReply(reply);
        if (code / 100 != 1)
            return code;
        if (steadyNow() > deadline) {
            close();
            throw ConnectFailure::silence(m_host, timeout);
        }
    }
}

void FtpClient::connect() {
    close();
    const std::string host = toWire(m_host);
    note(QStringLiteral("connecting"));
    m_lastSentAt = steadyNow();
    try {
        m_control = std::make_unique<Channel>(
            TcpSocket::connectToHost(m_host, m_port, m_connectTimeoutMs, stopCheck()));
    } catch (const SiteError& error) {
        note(QStringLiteral("no connection: ") + error.message());
        close();
        throw;
    } catch (...) {
        close();
        throw;
    }
    note(QStringLiteral("connected to %1 (%2 ms)")
             .arg(m_control->socket.peerAddress(m_port).text())
             .arg(steadyNow() - m_lastSentAt));

    // From here on every failure must leave the connection closed.
    try {
        // With implicit TLS the server speaks TLS from the first byte, its greeting included.
        if (m_implicitTls)
            secureControl();
        std::string reply;
        int code = readFinalReply(reply); // a 120 ("ready in n minutes") precedes the 220
        if (code != 220)
            fail(reply, code);
        // Nothing of the login may leave before TLS is up.
        if (m_tls && !m_implicitTls)
            startControlTls();
        if (loginEvents().greeted)
            loginEvents().greeted();
        if (loginEvents().beforeLogin)
            loginEvents().beforeLogin();

        code = sendCommand("USER " + toWire(m_user), reply);
        if (code == 331)
            code = sendCommand("PASS " + toWire(m_password), reply);
        if (code / 100 == 5)
            throw ConnectFailure(
                QStringLiteral("The server refused the login of user %1.").arg(m_user),
                shown(reply), code);
        if (code != 230 && code != 202)
            fail(reply, code);
        if (loginEvents().loggedIn)
            loginEvents().loggedIn();

        if (m_tls) {
            // No buffer size to agree on with TLS (PBSZ 0); then data connections in TLS too.
            code = sendCommand("PBSZ 0", reply);
            if (code != 200)
                fail(reply, code);
            code = sendCommand("PROT P", reply);
            if (code != 200)
                throw UnsafeConnection(
                    QStringLiteral("%1 does not encrypt data connections (PROT P: %2); the "
                                   "connection was closed.")
                        .arg(m_host, shown(reply)));
        }

        // Which detailed listing the server offers; a server without FEAT answers 5xx.
        code = sendCommand("FEAT", reply);
        if (code == 211) {
            static const QRegularExpression feature(QStringLiteral("^\\s*(MLSD|MLST)\\b"),
                                                    QRegularExpression::MultilineOption |
                                                        QRegularExpression::CaseInsensitiveOption);
            m_hasMlsd = feature.match(QString::fromUtf8(reply.c_str())).hasMatch();
            m_digestOffers = digestOffers(reply, m_hashAlgorithm);
        }
        sendType(m_type);
    } catch (...) {
        close();
        throw;
    }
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
    std::string reply;
    const int code = sendCommand(type == TransferType::Ascii ? "TYPE A" : "TYPE I", reply);
    if (code != 200)
        fail(reply, code);
}

void FtpClient::setTransferType(TransferType type) {
    if (type == m_type)
        return;
    m_type = type;
    if (connected())
        sendType(type);
}

void FtpClient::changeDir(const QString& path) {
    naming(QStringLiteral("Could not enter the directory %1").arg(path), [&] {
        std::string reply;
        const int code = sendCommand("CWD " + toWire(path), reply);
        if (code != 200 && code != 250)
            fail(reply, code);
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

void FtpClient::makeDir(const QString& name) {
    naming(QStringLiteral("Could not create the directory %1").arg(name), [&] {
        std::string reply;
        const int code = sendCommand("MKD " + toWire(name), reply);
        if (code != 257)
            fail(reply, code);
    });
}

void FtpClient::remove(const QString& name) {
    naming(QStringLiteral("Could not delete %1").arg(name), [&] {
        std::string reply;
        const int code = sendCommand("DELE " + toWire(name), reply);
        if (code != 250)
            fail(reply, code);
    });
}

void FtpClient::rename(const QString& from, const QString& to) {
    naming(QStringLiteral("Could not rename %1 to %2").arg(from, to), [&] {
        const std::string server = serverKey();
        std::string reply;
        if (LosesPairedCommands::holds(server)) {
            int code = sendCommand("RNFR " + toWire(from), reply);
            if (code != 350)
                fail(reply, code);
            code = sendCommand("RNTO " + toWire(to), reply);
            if (code != 250)
                fail(reply, code);
            return;
        }
        // RNFR and RNTO go together, saving a round trip per file. The server checks the pair
        // itself: an RNTO whose RNFR it refused gets "503" and renames nothing.
        requireConnected();
        sendLines({"RNFR " + toWire(from), "RNTO " + toWire(to)});
        const int fromCode = readReply(reply);
        std::string toReply;
        int toCode = 0;
        try {
            toCode = readReply(toReply);
        } catch (const SiteAborted&) {
            throw;
        } catch (const ConnectFailure&) {
            // RNFR answered but RNTO never: the server lost the second command of the packet.
            if (fromCode == 350)
                LosesPairedCommands::note(server);
            throw;
        } catch (const SiteError&) {
            if (fromCode == 350)
                throw;
            // The refusal of RNFR says more than the connection that the server closed after it.
            close();
            fail(reply, fromCode);
        }
        if (fromCode != 350)
            fail(reply, fromCode);
        if (toCode != 250)
            fail(toReply, toCode);
    });
}

std::int64_t FtpClient::size(const QString& name) {
    requireConnected();
    std::string reply;
    const std::string command = "SIZE " + toWire(name);
    const bool ascii = m_type == TransferType::Ascii;
    // Servers refuse SIZE in ASCII mode, where the size would depend on the line ends.
    if (ascii)
        sendCommand("TYPE I", reply);
    std::int64_t size = -1;
    if (sendCommand(command, reply) == 213) {
        bool ok = false;
        const qlonglong value = QByteArray(reply.c_str()).mid(4).trimmed().toLongLong(&ok);
        if (ok && value >= 0)
            size = value;
    }
    if (ascii)
        sendCommand("TYPE A", reply);
    m_lastSizeName = name;
    m_lastSize = size;
    return size;
}

std::vector<FtpClient::DigestOffer>
FtpClient::digestOffers(const std::string& features,
                        std::optional<ContentDigest::Algorithm>& current) {
    std::vector<DigestOffer> offers;
    current.reset();
    // The feature lines of the reply, each after a blank: " HASH SHA-1*;SHA-256;MD5;", " XMD5".
    for (const QString& line : QString::fromUtf8(features.c_str()).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        const QString feature = words.value(0).toUpper();
        if (feature == QLatin1String("HASH")) {
            for (QString name : words.value(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const bool selected = name.endsWith(QLatin1Char('*'));
                if (selected)
                    name.chop(1);
                ContentDigest::Algorithm algorithm{};
                if (!ContentDigest::fromName(name, algorithm))
                    continue;
                offers.push_back({algorithm, DigestCommand::Hash});
                if (selected)
                    current = algorithm;
            }
        } else if (feature == QLatin1String("XSHA256")) {
            offers.push_back({ContentDigest::Algorithm::Sha256, DigestCommand::XSha256});
        } else if (feature == QLatin1String("XSHA1")) {
            offers.push_back({ContentDigest::Algorithm::Sha1, DigestCommand::XSha1});
        } else if (feature == QLatin1String("XMD5")) {
            offers.push_back({ContentDigest::Algorithm::Md5, DigestCommand::XMd5});
        }
    }
    // The strongest algorithm first (the enumeration's order), HASH before the older commands.
    std::stable_sort(offers.begin(), offers.end(), [](const DigestOffer& a, const DigestOffer& b) {
        if (a.algorithm != b.algorithm)
            return int(a.algorithm) < int(b.algorithm);
        return int(a.command) < int(b.command);
    });
    return offers;
}

std::optional<RemoteSite::FileDigest> FtpClient::digest(const QString& name) {
    requireConnected();
    const std::string target = toWire(name);
    return naming(QStringLiteral("Could not ask for the digest of %1").arg(name),
                  [&] { return askDigest(target); });
}

std::optional<RemoteSite::FileDigest> FtpClient::askDigest(const std::string& target) {
    while (!m_digestOffers.empty()) {
        const DigestOffer offer = m_digestOffers.front();
        std::string reply;
        if (offer.command == DigestCommand::Hash && m_hashAlgorithm != offer.algorithm) {
            const std::string algorithm = ContentDigest::name(offer.algorithm).toStdString();
            if (sendCommand("OPTS HASH " + algorithm, reply) / 100 != 2) {
                m_digestOffers.erase(m_digestOffers.begin());
                continue;
            }
            m_hashAlgorithm = offer.algorithm;
        }
        const char* command = "HASH ";
        if (offer.command == DigestCommand::XSha256)
            command = "XSHA256 ";
        else if (offer.command == DigestCommand::XSha1)
            command = "XSHA1 ";
        else if (offer.command == DigestCommand::XMd5)
            command = "XMD5 ";
        const int code = sendCommand(command + target, reply);
        // The server does not know the command after all.
        if (code == 500 || code == 502 || code == 504) {
            m_digestOffers.erase(m_digestOffers.begin());
            continue;
        }
        return digestInReply(offer, code, reply);
    }
    return std::nullopt;
}

std::optional<RemoteSite::FileDigest> FtpClient::digestInReply(const DigestOffer& offer, int code,
                                                               const std::string& reply) {
    // The final line of the reply; a server may say "Computing..." in lines before it.
    const std::size_t lastLine = reply.rfind('\n');
    const QStringList words =
        QString::fromUtf8(reply.substr(lastLine == std::string::npos ? 0 : lastLine + 1).c_str())
            .simplified()
            .split(QLatin1Char(' '));
    const auto isDigest = [](const QString& word, ContentDigest::Algorithm algorithm) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
        return word.size() == ContentDigest::hexLength(algorithm) && hex.match(word).hasMatch();
    };
    if (offer.command == DigestCommand::Hash) {
        // "213 SHA-256 0-812 <hex> index.htm": the algorithm used, and the whole file.
        ContentDigest::Algorithm used{};
        if (code != 213 || words.size() < 4 || !ContentDigest::fromName(words.at(1), used) ||
            !words.at(2).startsWith(QLatin1String("0-")) || !isDigest(words.at(3), used))
            return std::nullopt;
        return FileDigest{used, words.at(3).toLower().toLatin1()};
    }
    // "250 <HEX>", with the name after it on some servers.
    if (code / 100 != 2)
        return std::nullopt;
    for (qsizetype i = 1; i < words.size(); ++i)
        if (isDigest(words.at(i), offer.algorithm))
            return FileDigest{offer.algorithm, words.at(i).toLower().toLatin1()};
    return std::nullopt;
}

// The port of a 229 reply, "(|||port|)" with any one delimiter; 0 when it names none.
int extendedPassivePort(const std::string& reply) {
    static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
    const QRegularExpressionMatch match = epsv.match(QString::fromUtf8(reply.c_str()));
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

int passivePort(const QString& reply) {
    // The address in the reply is not used: the data goes to the host we are talking to. Only
    // the port, the last two numbers, counts, so an address in any form will do: "h1,h2,h3,h4"
    // as the standard has it, or "::1" from servers that listen on IPv6. The numbers are the
    // ones in parentheses when there are any, as some servers add more numbers after them.
    QString numbers = reply.mid(3);
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*,[^()]*)\\)"));
    if (const QRegularExpressionMatch match = inParentheses.match(numbers); match.hasMatch())
        numbers = match.captured(1);
    static const QRegularExpression lastTwo(
        QStringLiteral("(?:^|[^0-9])([0-9]{1,3})\\s*,\\s*([0-9]{1,3})[^0-9]*$"));
    const QRegularExpressionMatch match = lastTwo.match(numbers);
    if (!match.hasMatch())
        return 0;
    const int high = match.captured(1).toInt();
    const int low = match.captured(2).toInt();
    if (high > 255 || low > 255)
        return 0;
    return high * 256 + low;
}

std::unique_ptr<FtpClient::Channel> FtpClient::openDataConnection() {
    std::string reply;
    int port = 0;
    if (m_passiveAhead) {
        // The request went ahead, after the last upload: its reply is on its way or here.
        awaitPassiveAheadReply();
        m_passiveAhead = false;
        reply = std::exchange(m_passiveAheadReply, std::string());
        const int code = replyCode(reply);
        if (code == 229 || code == 227)
            port = code == 229 ? extendedPassivePort(reply)
                               : passivePort(QString::fromUtf8(reply.c_str()));
        else if (code / 100 == 5 && !m_epsvRefused)
            m_epsvRefused = true;
        // Any other answer: the request is asked again below, as it would have been.
    }
    if (port <= 0 && !m_epsvRefused) {
        const int code = sendCommand("EPSV", reply);
        if (code == 229) {
            port = extendedPassivePort(reply);
            if (port <= 0)
                fail(reply, code);
        } else if (code / 100 == 5) {
            m_epsvRefused = true; // this server only knows PASV; ask it directly from now on
        } else {
            fail(reply, code);
        }
    }
    if (port <= 0) {
        const int code = sendCommand("PASV", reply);
        if (code != 227)
            fail(reply, code);
        port = passivePort(QString::fromUtf8(reply.c_str()));
        if (port <= 0)
            fail(reply, code);
    }
    if (port <= 0 || port > 65535)
        fail(reply, 0);

    int error = 0;
    TcpSocket socket;
    try {
        socket = TcpSocket::beginConnect(m_control->socket.peerAddress(port), error);
    } catch (const SocketError& failure) {
        throw SiteError(QStringLiteral("Cannot open the data connection to %1: %2")
                            .arg(m_host, QString::fromStdString(failure.what())));
    }
    if (error != 0 && error != EINPROGRESS)
        throw SiteError(QStringLiteral("Cannot open the data connection to %1: %2")
                            .arg(m_host, systemErrorText(error)));
    auto channel = std::make_unique<Channel>(std::move(socket));
    channel->connecting = error == EINPROGRESS;
    return channel;
}

void FtpClient::awaitDataConnection() {
    if (!m_data->connecting)
        return;
    int error = 0;
    try {
        error = m_data->socket.awaitConnected(steadyNow() + m_connectTimeoutMs, stopCheck());
    } catch (const SiteAborted&) {
        // The server has the command and waits for the data connection: the exchange cannot go
        // on in step.
        close();
        throw;
    }
    if (error != 0)
        failConnection(
            QStringLiteral("Cannot open the data connection to %1: %2")
                .arg(m_host, error == TcpSocket::ConnectTimedOut
                                 ? QStringLiteral("no answer within %1 ms").arg(m_connectTimeoutMs)
                                 : systemErrorText(error)));
    m_data->connecting = false;
}

// Opens the data connection, sends the command and waits for the server to start the transfer.
// The command goes while the data connection is still being made: the server listens on the
// passive port from its reply on and takes the connection once it has read the command, so both
// cost one round trip together. With TLS the handshake on the data connection follows the
// server's 150: servers such as vsftpd take it only once they know the command.
void FtpClient::startTransfer(const std::string& command, bool sendsFirst) {
    m_data = openDataConnection();
    sendLine(command);
    awaitDataConnection();
    m_transferRunning = true;
    m_abortRequested = false;
    m_startPending = true;
    m_startReply.clear();
    if (m_control->secured()) {
        // The TLS handshake starts at once as well: the server takes it up once it has taken
        // the connection, right after its 150, which is read as soon as it comes.
        startDataTls();
    } else if (sendsFirst) {
        // An upload's bytes go on the data connection at once, without waiting for the server's
        // 150: the server reads them once it has taken the connection. Its reply is read as
        // soon as it comes (see sendData()), and a refusal ends the transfer there.
        return;
    }
    if (m_startPending)
        readStartReply(true);
    if (command.rfind("RETR ", 0) == 0)
        m_lastSize = m_lastSize > 0 ? m_lastSize : countInReply(m_startReply);
}

void FtpClient::awaitDataOrReply(Channel& data, short events, std::int64_t deadline, bool& ready,
                                 bool& replied) {
    switch (Transport::awaitEither(data.fd, events, m_control->fd, POLLIN, deadline, stopCheck(),
                                   ready, replied)) {
    case Transport::Readiness::Stopped:
        throw SiteAborted(QStringLiteral("Cancelled."));
    case Transport::Readiness::TimedOut:
        throw SocketTimeout("nothing moved on the socket");
    case Transport::Readiness::Ready:
        break;
    }
}

void FtpClient::readStartReply(bool dropData) {
    m_startPending = false;
    const int code = readReply(m_startReply);
    if (code == 125 || code == 150)
        return;
    // Refused: what went of the file was never read.
    if (dropData)
        m_data.reset();
    m_transferRunning = false;
    fail(m_startReply, code);
}

void FtpClient::sendData(const char* data, qint64 length) {
    if (!m_startPending) {
        sendAll(*m_data, data, length, m_stallTimeoutMs);
        return;
    }
    const std::int64_t deadline = steadyNow() + m_stallTimeoutMs;
    while (length > 0) {
        if (!m_input.empty())
            readStartReply(true);
        if (!m_startPending) {
            sendAll(*m_data, data, length, m_stallTimeoutMs);
            return;
        }
        bool writable = false;
        bool replied = false;
        awaitDataOrReply(*m_data, POLLOUT, deadline, writable, replied);
        if (replied) {
            readStartReply(true);
            continue;
        }
        if (writable) {
            const qint64 sent = m_data->socket.sendSome(data, std::min<qint64>(length, kChunk));
            data += sent;
            length -= sent;
        }
    }
}

// Closes the data connection and reads the transfer's closing reply (unless Abort did).
void FtpClient::finishTransfer(bool asksAhead) {
    m_transferRunning = false;
    m_startPending = false;
    // A TLS data connection stays open until the reply has come: the server may have sent bytes
    // that were never read (a session ticket), and closing a socket that holds unread bytes
    // resets the connection, which could cost the server the end of an upload it has not read
    // yet. endDataTls() has told the server that the data is complete.
    std::unique_ptr<Channel> data = std::move(m_data);
    if (asksAhead && !std::exchange(m_lastUpload, false) && data && !m_abortRequested &&
        !LosesPairedCommands::holds(serverKey()))
        askPassiveAhead(*data);
    if (data && !data->secured())
        data.reset();
    if (m_abortRequested)
        throw SiteAborted(QStringLiteral("Transfer aborted."));
    std::string reply;
    int code = readFinalReply(reply);
    if (m_passiveAhead && m_passiveAheadReply.empty() && (code == 229 || code == 227)) {
        // A server that answered the request sent ahead before the transfer's own reply, which
        // never is a passive-mode reply: the next reply is the transfer's.
        m_passiveAheadReply = reply;
        code = readFinalReply(reply);
    }
    if (code != 226 && code != 250)
        fail(reply, code);
}

void FtpClient::awaitPassiveAheadReply() {
    if (!m_passiveAheadReply.empty())
        return;
    try {
        readReply(m_passiveAheadReply);
    } catch (const ConnectFailure&) {
        // No answer at all: the server lost the request that came during the upload.
        LosesPairedCommands::note(serverKey());
        throw;
    }
}

void FtpClient::askPassiveAhead(Channel& data) {
    // The end of the upload goes now (it would with the socket's close), and the server's end of
    // the connection is waited for as long as a reply may take. A closing reply that comes first
    // leaves things as they always were; a preliminary one (150 to a small upload, read only now)
    // is read on the way.
    if (!data.secured())
        data.socket.shutdownWrite();
    const std::int64_t deadline = steadyNow() + m_readTimeoutMs;
    for (;;) {
        for (;;) {
            const std::size_t end = m_input.find('\n');
            if (end == std::string::npos)
                break;
            if (replyCode(m_input.substr(0, end)) / 100 != 1)
                return;
            std::string preliminary;
            readReply(preliminary);
        }
        bool closed = false;
        bool replied = m_control->secured() && m_control->holdsUnread();
        if (!replied &&
            Transport::awaitEither(
                data.fd, POLLRDHUP, m_control->fd, POLLIN, deadline,
                [this] { return stopRequested(); }, closed, replied) != Transport::Readiness::Ready)
            return;
        if (!replied)
            break;
        char buffer[4096];
        int received = 0;
        try {
            received = receiveSome(*m_control, buffer, int(sizeof buffer),
                                   std::max<std::int64_t>(deadline - steadyNow(), 0));
        } catch (const SocketError&) {
            return; // the closing reply's reading meets it again and tells
        }
        if (received <= 0)
            return;
        m_input.append(buffer, std::size_t(received));
    }
    sendLine(m_epsvRefused ? "PASV" : "EPSV");
    m_passiveAhead = true;
}

bool FtpClient::stopRequested() const {
    return m_abortFromOutside;
}

Transport::StopCheck FtpClient::stopCheck() const {
    return Transport::StopCheck([this] { return stopRequested(); }, m_wake.fd());
}

void FtpClient::awaitSocket(Channel& channel, short events, std::int64_t timeoutMs) {
    switch (Transport::awaitReady(channel.fd, events, steadyNow() + timeoutMs, stopCheck())) {
    case Transport::Readiness::Ready:
        return;
    case Transport::Readiness::Stopped:
        throw SiteAborted(QStringLiteral("Cancelled."));
    case Transport::Readiness::TimedOut:
        throw SocketTimeout("nothing moved on the socket");
    }
}

void FtpClient::checkAbortRequest() const {
    if (stopRequested())
        throw SiteAborted(QStringLiteral("Cancelled."));
}

void FtpClient::sendAll(Channel& channel, const char* data, qint64 length, std::int64_t timeoutMs) {
    if (channel.secured()) {
        // A TLS write on a non-blocking socket asks for the socket it needs; the same bytes go
        // again after the wait, as OpenSSL requires. The stop request is looked at before every
        // block, also while the socket keeps taking data without a wait.
        while (length > 0) {
            checkAbortRequest();
            std::size_t sent = 0;
            QString failure;
            switch (
                channel.write(data, std::size_t(std::min<qint64>(length, kChunk)), sent, failure)) {
            case TlsChannel::Step::Done:
                data += sent;
                length -= qint64(sent);
                continue;
            case TlsChannel::Step::WantWrite:
                awaitSocket(channel, POLLOUT, timeoutMs);
                break;
            case TlsChannel::Step::WantRead:
                awaitSocket(channel, POLLIN, timeoutMs);
                break;
            case TlsChannel::Step::Closed:
            case TlsChannel::Step::Failed:
                throw SocketError(failure.toStdString());
            }
        }
        return;
    }
    while (length > 0) {
        awaitSocket(channel, POLLOUT, timeoutMs);
        const qint64 sent = channel.socket.sendSome(data, std::min<qint64>(length, kChunk));
        data += sent;
        length -= sent;
    }
}

int FtpClient::receiveSome(Channel& channel, char* buffer, int length, std::int64_t timeoutMs) {
    if (!channel.secured()) {
        for (;;) {
            awaitSocket(channel, POLLIN, timeoutMs);
            const qint64 received = channel.socket.receiveSome(buffer, length);
            if (received >= 0)
                return int(received);
        }
    }
    // TLS is asked first: it may hold decrypted bytes while the socket has nothing to read, and
    // a readable socket may hold only part of a record. The socket is waited for only when TLS
    // needs more from it.
    checkAbortRequest();
    const std::int64_t deadline = steadyNow() + timeoutMs;
    for (;;) {
        std::size_t received = 0;
        QString failure;
        const TlsChannel::Step step = channel.read(buffer, std::size_t(length), received, failure);
        if (step == TlsChannel::Step::Done)
            return int(received);
        const std::int64_t remaining = std::max<std::int64_t>(deadline - steadyNow(), 0);
        if (step == TlsChannel::Step::Closed)
            return 0;
        if (step == TlsChannel::Step::WantRead)
            awaitSocket(channel, POLLIN, remaining);
        else if (step == TlsChannel::Step::WantWrite)
            awaitSocket(channel, POLLOUT, remaining);
        else
            throw SocketError(failure.toStdString());
    }
}

QString FtpClient::handshake(Channel& channel, ssl_ctx_st* context, ssl_session_st* session,
                             std::int64_t timeoutMs) {
    QString unset = channel.beginHandshake(context, session, m_host);
    if (!unset.isEmpty())
        return unset;
    // The socket is non-blocking: a TLS call may need it in either direction, and only the waits
    // of awaitSocket() block, until requestAbort() wakes them.

    const std::int64_t deadline = steadyNow() + timeoutMs;
    for (;;) {
        QString failure;
        const TlsChannel::Step step = channel.handshakeStep(failure);
        if (step == TlsChannel::Step::Done)
            return QString();
        const std::int64_t remaining = std::max<std::int64_t>(deadline - steadyNow(), 0);
        if (step == TlsChannel::Step::WantRead)
            awaitHandshake(channel, POLLIN, remaining);
        else if (step == TlsChannel::Step::WantWrite)
            awaitHandshake(channel, POLLOUT, remaining);
        else
            return failure;
    }
}

void FtpClient::awaitHandshake(Channel& channel, short events, std::int64_t timeoutMs) {
    const std::int64_t deadline = steadyNow() + timeoutMs;
    // On a data connection whose command has not been answered yet, the answer is read as soon
    // as it comes: a server that refuses the command never takes up the handshake.
    while (&channel == m_data.get() && m_startPending) {
        if (!m_input.empty() || (m_control->secured() && m_control->holdsDecrypted())) {
            readStartReply(false);
            break;
        }
        bool ready = false;
        bool replied = false;
        awaitDataOrReply(channel, events, deadline, ready, replied);
        if (replied)
            readStartReply(false);
        if (ready)
            return;
    }
    awaitSocket(channel, events, std::max<std::int64_t>(deadline - steadyNow(), 0));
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
        throw UnsafeConnection(
            QStringLiteral("%1 sent more than its consent to TLS before TLS was up; the "
                           "connection was refused.")
                .arg(m_host));
    secureControl();
}

void FtpClient::secureControl() {
    const std::string server = (m_host + QLatin1Char(':') + QString::number(m_port)).toStdString();
    const TlsChannel::Context context = TlsChannel::clientContext(server);
    if (!context)
        throw SiteError(QStringLiteral("Cannot set up TLS: %1").arg(TlsChannel::setupFailure()));

    QString failure;
    const std::int64_t started = steadyNow();
    try {
        failure = handshake(*m_control, context.get(), nullptr, m_readTimeoutMs);
    } catch (const SocketTimeout&) {
        failConnection(QStringLiteral("No TLS handshake with %1 within %2 ms.")
                           .arg(m_host)
                           .arg(m_readTimeoutMs));
    }
    if (!failure.isEmpty())
        failConnection(QStringLiteral("TLS handshake with %1 failed: %2").arg(m_host, failure));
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
            QStringLiteral("%1 showed no certificate; the connection was refused.").arg(m_host));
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
        QStringLiteral("The certificate of %1 (port %2) could not be verified: %3.")
            .arg(m_host)
            .arg(m_port)
            .arg(certificate.reasons.join(QStringLiteral("; "))),
        QStringLiteral("Subject: ") + certificate.subject,
        QStringLiteral("Issuer: ") + certificate.issuer,
        QStringLiteral("Valid from %1 to %2").arg(certificate.validFrom, certificate.validTo),
        QStringLiteral("SHA-256: ") + shown};
    throw UnverifiedPeer(UnverifiedPeer::Kind::Certificate, details.join(QLatin1Char('\n')), shown);
}

void FtpClient::startDataTls() {
    // The session as the control connection holds it now. With TLS 1.3 only a session made from
    // a ticket that the server sends after the handshake can be resumed; the replies read over
    // TLS since the login have brought it. The data connection gets a copy: OpenSSL marks the
    // session of a connection that ends without close_notify (an aborted transfer's) as not
    // resumable, and the control connection's must stay resumable for the next transfer.
    const TlsChannel::Session session = m_control->sessionCopy();
    QString failure;
    try {
        failure = handshake(*m_data, m_control->context(), session.get(), m_readTimeoutMs);
    } catch (const SocketTimeout&) {
        failConnection(QStringLiteral("No TLS handshake on the data connection with %1 within "
                                      "%2 ms.")
                           .arg(m_host)
                           .arg(m_readTimeoutMs));
    } catch (const SiteAborted&) {
        // The server waits for the handshake: the exchange cannot go on in step.
        close();
        throw;
    } catch (const SiteError&) {
        // The server refused the command while the handshake was on its way.
        m_data.reset();
        throw;
    }
    if (failure.isEmpty()) {
        note(QStringLiteral("data connection: TLS %1, session %2")
                 .arg(m_data->version(),
                      m_data->sessionReused() ? QStringLiteral("resumed") : QStringLiteral("new")));
        if (m_data->sessionReused())
            return;
        // A server that does not resume must at least show the certificate checked at login.
        if (m_data->showsCertificateOf(*m_control))
            return;
        failConnection(QStringLiteral("The data connection to %1 showed another certificate "
                                      "than the control connection; the connection was closed.")
                           .arg(m_host));
    }
    // The server's reply tells why it did not take the data connection.
    m_data.reset();
    m_transferRunning = false;
    m_startPending = false;
    std::string reply;
    const int code = readFinalReply(reply);
    throw SiteError(
        QStringLiteral("TLS on the data connection failed (%1): %2").arg(failure, shown(reply)),
        code);
}

void FtpClient::endDataTls() {
    if (!m_data || !m_data->secured() || m_abortRequested)
        return;
    // close_notify tells the server that it has all of an upload: without it, a closed
    // connection could as well be one cut off on the way. A server that has closed already
    // tells in its reply how the transfer ended.
    while (m_data->shutdownStep() == TlsChannel::Step::WantWrite)
        awaitSocket(*m_data, POLLOUT, m_stallTimeoutMs);
    // The end of the stream for servers that wait for it after close_notify; the socket stays
    // open for what the server still sends until the transfer's reply (see finishTransfer()).
    m_data->socket.shutdownWrite();
}

void FtpClient::abortTransferFromOutside() {
    // The running transfer ends at once, as Cancel must end the command without waiting for the
    // server: its data connection goes, which ends the transfer on the server. What the server
    // owes for it is read before the next command on this connection (settleAbort()), when one
    // comes; a command that ends here closes the connection without waiting for it.
    m_owesTransferReply = m_transferRunning && !m_abortRequested;
    if (m_owesTransferReply) {
        m_abortRequested = true;
        // Closed without close_notify: a TLS server that looks for it sees a cut-off upload.
        m_data.reset();
    }
    m_owesAbort = true;
}

void FtpClient::settleAbort() {
    m_owesAbort = false;
    const bool transferReply = std::exchange(m_owesTransferReply, false);
    // As abort() winds a transfer up: the transfer's own reply first (226 for a shortened
    // upload, 426 for a download), then ABOR and its reply, so that both stay in step. All of it
    // has a hard limit; a server that does not answer in time, or keeps answering "still busy",
    // has the connection closed. A Cancel meanwhile ends it at once, and closes it too.
    m_finishingAbort = true;
    m_windUpDeadline = steadyNow() + std::min(m_readTimeoutMs, kAbortReplyTimeoutMs);
    try {
        std::string reply;
        if (transferReply)
            readFinalReply(reply);
        sendLine("ABOR");
        int code = 0;
        do {
            code = readReply(reply);
            if ((code / 100 == 1 || code / 100 == 4) && steadyNow() > m_windUpDeadline) {
                close();
                break;
            }
        } while (code / 100 == 1 || code / 100 == 4);
    } catch (const SiteError&) {
        close();
    }
    m_finishingAbort = false;
}

void FtpClient::failStalled(const QString& what) {
    failConnection(QStringLiteral("Nothing moved for %1 s while %2.")
                       .arg(m_stallTimeoutMs / 1000.0)
                       .arg(what));
}

template <typename Loop>
void FtpClient::moveData(const QString& activity, bool reportsWork, Loop loop, bool asksAhead) {
    const auto finished = [&] {
        if (reportsWork)
            m_events.finished();
    };
    try {
        loop();
        endDataTls();
    } catch (const SocketTimeout&) {
        finished();
        failStalled(activity);
    } catch (const SiteAborted&) {
        abortTransferFromOutside();
    } catch (const SocketError&) {
        // The server closed the data connection; its closing reply says why.
    } catch (const CommandError&) {
        // This side cannot go on (the local file, a limit the server broke): the transfer is
        // stopped and the control connection kept in step for the next command.
        finished();
        abort();
        m_transferRunning = false;
        m_abortRequested = false;
        throw;
    }
    finished();
    finishTransfer(asksAhead);
}

QByteArray FtpClient::readListing(const std::string& command) {
    startTransfer(command);
    QByteArray listing;
    std::vector<char> buffer(std::size_t{64} * 1024);
    moveData(QStringLiteral("listing the directory on %1").arg(m_host), false, [&] {
        for (;;) {
            const int n = receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
            if (n <= 0)
                break;
            // A blog directory lists a few hundred names; a listing without end would take all
            // memory.
            if (listing.size() + n > MaxListingBytes)
                failConnection(
                    QStringLiteral("The directory listing from %1 is longer than %2 MiB; the "
                                   "connection was closed.")
                        .arg(m_host)
                        .arg(MaxListingBytes / (qsizetype{1024} * 1024)));
            listing.append(buffer.data(), n);
        }
    });
    return listing;
}

void FtpClient::list(QStringList& names) {
    requireConnected();
    const TransferType previous = m_type;
    setTransferType(TransferType::Ascii);
    QByteArray listing;
    try {
        listing = naming(QStringLiteral("Could not list the directory"),
                         [this] { return readListing("NLST"); });
    } catch (...) {
        if (connected())
            setTransferType(previous);
        throw;
    }
    setTransferType(previous);
    names.clear();
    for (const QByteArray& line : listing.split('\n')) {
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
}

QByteArray FtpClient::list() {
    requireConnected();
    return naming(QStringLiteral("Could not list the directory"),
                  [this] { return readListing(m_hasMlsd ? "MLSD" : "LIST"); });
}

QStringList FtpClient::listFiles() {
    QStringList names;
    for (const RemoteFile& file : listFileDetails())
        names.append(file.name);
    return names;
}

QList<RemoteFile> FtpClient::listFileDetails() {
    const QByteArray listing = list();
    bool complete = true;
    QList<RemoteFile> files = DirectoryListing::entries(listing, m_hasMlsd, &complete);
    m_listingComplete = complete;
    return files;
}

QStringList FtpClient::filesInListing(const QByteArray& listing, bool mlsd, bool* complete) {
    return DirectoryListing::files(listing, mlsd, complete);
}

void FtpClient::put(const QString& localPath, const QString& remoteName, ContentDigest* sent) {
    requireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    const std::int64_t size = file.size();

    naming(QStringLiteral("Could not send %1").arg(remoteName), [&] {
        startTransfer("STOR " + toWire(remoteName), true);
        m_events.started(size);
        std::vector<char> buffer(kChunk);
        moveData(
            QStringLiteral("sending %1 to %2").arg(remoteName, m_host), true,
            [&] {
                std::int64_t done = 0;
                while (!m_abortRequested) {
                    const qint64 n = file.read(buffer.data(), kChunk);
                    if (n < 0)
                        throw CommandError(QStringLiteral("Cannot read %1: %2")
                                               .arg(localPath, file.errorString()));
                    if (n == 0)
                        break;
                    if (sent)
                        sent->add(buffer.data(), n);
                    sendData(buffer.data(), n);
                    done += n;
                    m_events.progressed(done);
                }
            },
            true);
    });
}

void FtpClient::get(const QString& remoteName, const QString& localPath) {
    requireConnected();
    AtomicFile file(localPath);
    file.open();

    // What the server announced is all it may send: a hostile server must not fill the disk.
    // The size that SIZE reported is the byte count in binary mode. In ASCII mode a server may
    // turn each LF into CR LF on the way, which blog files (whose lines are longer than a few
    // characters) grow by far less than half; a file much larger than announced is refused too.
    const bool sized = m_lastSizeName == remoteName && m_lastSize >= 0;
    const bool announced = sized && m_type == TransferType::Binary;
    const std::int64_t limit = announced ? m_lastSize
                               : sized   ? m_lastSize + m_lastSize / 2 + AsciiRoomBytes
                                         : MaxDownloadSize;
    if (m_lastSizeName != remoteName)
        m_lastSize = -1;
    m_lastSizeAnnounced = m_lastSize;

    naming(QStringLiteral("Could not download %1").arg(remoteName), [&] {
        startTransfer("RETR " + toWire(remoteName));
        m_events.started(std::max<std::int64_t>(m_lastSize, 0));
        m_lastSizeName.clear();
        m_lastSize = -1;

        std::int64_t done = 0;
        std::vector<char> buffer(std::size_t{64} * 1024);
        moveData(QStringLiteral("receiving %1 from %2").arg(remoteName, m_host), true, [&] {
            while (!m_abortRequested) {
                const int n =
                    receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
                if (n <= 0)
                    break;
                if (done + n > limit)
                    throw SiteError(announced
                                        ? QStringLiteral("the server sent more than the %1 bytes "
                                                         "it announced")
                                              .arg(limit)
                                        : QStringLiteral("the server sent more than %1 bytes for "
                                                         "a file it announced with %2")
                                              .arg(limit)
                                              .arg(m_lastSizeAnnounced));
                file.write(buffer.data(), n);
                done += n;
                m_events.progressed(done);
            }
        });
        // A download that ends short of the announced size is cut off, whatever the server
        // says of it: the local file stays as it was.
        if (announced && done < limit)
            throw SiteError(QStringLiteral("the server sent %1 of the %2 bytes it announced")
                                .arg(done)
                                .arg(limit),
                            451);
    });
    file.commit();
}

void FtpClient::abort() {
    if (!connected())
        return;
    try {
        std::string reply;
        if (m_transferRunning && !m_abortRequested) {
            m_abortRequested = true;
            // Closed without close_notify: a TLS server that looks for it sees a cut-off upload.
            m_data.reset();
            // Closing the data connection ends the transfer on the server, which answers for
            // it first (226 for a shortened upload, 426 for a download); only then does ABOR
            // get a reply of its own, so reading it here keeps both in step.
            readFinalReply(reply);
        }
        sendLine("ABOR");
        // The wind-up has a hard limit of its own: a server that keeps answering the abort with
        // "still busy" gets the connection closed instead.
        const std::int64_t deadline =
            m_finishingAbort ? m_windUpDeadline : steadyNow() + m_readTimeoutMs;
        int code = 0;
        do {
            code = readReply(reply);
            if ((code / 100 == 1 || code / 100 == 4) && steadyNow() > deadline) {
                close();
                return;
            }
        } while (code / 100 == 1 || code / 100 == 4);
    } catch (const SiteError&) {
        // The connection is closed by now when the server failed to answer.
    }
}
