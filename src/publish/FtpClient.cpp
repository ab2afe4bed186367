#include "publish/FtpClient.h"

#include "core/AtomicFile.h"

#include <Poco/Exception.h>
#include <Poco/Net/DNS.h>
#include <Poco/Net/HostEntry.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <vector>

using Poco::Net::StreamSocket;

namespace {

// The longest wait for the replies that end a transfer stopped from outside.
constexpr int kAbortReplyTimeoutMs = 500;

// Bytes handed to the socket (and reported to the work events) at a time.
constexpr qint64 kChunk = qint64{256} * 1024;

Poco::Timespan milliseconds(std::int64_t ms) {
    return Poco::Timespan(Poco::Timespan::TimeDiff(ms) * 1000);
}

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
            throw FtpError(QStringLiteral("A name or login value for the FTP server holds a line "
                                          "break; it was not sent."));
    return text.toUtf8().toStdString();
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

template <typename Step> auto FtpClient::naming(const QString& what, Step step) {
    try {
        return step();
    } catch (const FtpAborted&) {
        throw;
    } catch (const FtpError& error) {
        throw FtpError(what + QStringLiteral(": ") + error.message(), error.code());
    }
}

bool FtpClient::connected() {
    if (!m_control)
        return false;
    // Between commands the server has nothing to say. Anything it sent meanwhile is its notice
    // that it ends the session (421 after an idle time-out), or the connection is out of step;
    // either way the next command could not work on it.
    if (m_transferRunning)
        return true;
    try {
        if (!m_input.empty() ||
            m_control->poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
            close();
            return false;
        }
    } catch (const Poco::Exception&) {
        close();
        return false;
    }
    return true;
}

void FtpClient::requireConnected() {
    if (!connected())
        throw FtpError(QStringLiteral("Not connected."));
}

void FtpClient::close() {
    if (m_data) {
        try {
            m_data->close();
        } catch (const Poco::Exception&) {
        }
        m_data.reset();
    }
    if (m_control) {
        try {
            m_control->close();
        } catch (const Poco::Exception&) {
        }
        m_control.reset();
    }
    m_input.clear();
    m_transferRunning = false;
    m_hasMlsd = false;
    m_epsvRefused = false;
}

void FtpClient::failConnection(const QString& what) {
    close();
    throw FtpError(what);
}

void FtpClient::fail(const std::string& reply, int code) {
    throw FtpError(QString::fromUtf8(reply.c_str()), code);
}

void FtpClient::sendLine(const std::string& line) {
    const std::string wire = line + "\r\n";
    try {
        sendAll(*m_control, wire.data(), qint64(wire.size()), m_readTimeoutMs);
    } catch (const Poco::Exception& error) {
        failConnection(QStringLiteral("Connection to %1 lost: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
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
        } catch (const Poco::TimeoutException&) {
            failConnection(QStringLiteral("No complete reply from %1 within %2 ms.")
                               .arg(m_host)
                               .arg(m_readTimeoutMs));
        } catch (const FtpAborted&) {
            // A reply half read leaves the exchange out of step: the connection cannot go on.
            close();
            throw;
        } catch (const Poco::Exception& error) {
            failConnection(QStringLiteral("Connection to %1 lost: %2")
                               .arg(m_host, QString::fromStdString(error.displayText())));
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
    // the user stopped is wound up, a server that takes its time gets half a second: Cancel must
    // end the command at once, and a closed connection ends it too.
    const std::int64_t timeout =
        m_finishingAbort ? std::min(m_readTimeoutMs, kAbortReplyTimeoutMs) : m_readTimeoutMs;
    const std::int64_t deadline = steadyNow() + timeout;
    text = readLine(deadline, 0);
    const int code = replyCode(text);
    if (code == 0)
        // A line without a reply code: the exchange is out of step and cannot go on.
        failConnection(QStringLiteral("Unexpected reply from %1: %2")
                           .arg(m_host, QString::fromUtf8(text.c_str())));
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
    return code;
}

int FtpClient::sendCommand(const std::string& line, std::string& reply) {
    requireConnected();
    sendLine(line);
    return readReply(reply);
}

int FtpClient::readFinalReply(std::string& reply) {
    int code = 0;
    do
        code = readReply(reply);
    while (code / 100 == 1);
    return code;
}

void FtpClient::connect() {
    close();
    const std::string host = toWire(m_host);
    try {
        Poco::Net::IPAddress address;
        if (!Poco::Net::IPAddress::tryParse(host, address) ||
            address.family() != Poco::Net::IPAddress::IPv4) {
            bool found = false;
            // Kept in a variable: the loop would otherwise run over a destroyed temporary.
            const Poco::Net::HostEntry entry = Poco::Net::DNS::hostByName(host);
            for (const Poco::Net::IPAddress& candidate : entry.addresses()) {
                if (candidate.family() == Poco::Net::IPAddress::IPv4) {
                    address = candidate;
                    found = true;
                    break;
                }
            }
            if (!found)
                throw FtpError(QStringLiteral("No IPv4 address for %1.").arg(m_host));
        }
        auto control = std::make_unique<StreamSocket>();
        connectSocket(*control, Poco::Net::SocketAddress(address, Poco::UInt16(m_port)));
        control->setNoDelay(true);
        m_control = std::move(control);
    } catch (const Poco::TimeoutException&) {
        failConnection(QStringLiteral("Connecting to %1 timed out.").arg(m_host));
    } catch (const Poco::Net::HostNotFoundException&) {
        failConnection(QStringLiteral("Host %1 not found.").arg(m_host));
    } catch (const Poco::Exception& error) {
        failConnection(QStringLiteral("Cannot connect to %1: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }

    // From here on every failure must leave the connection closed.
    try {
        std::string reply;
        int code = readFinalReply(reply); // a 120 ("ready in n minutes") precedes the 220
        if (code != 220)
            fail(reply, code);

        code = sendCommand("USER " + toWire(m_user), reply);
        if (code == 331)
            code = sendCommand("PASS " + toWire(m_password), reply);
        if (code != 230 && code != 202)
            fail(reply, code);

        // Which detailed listing the server offers; a server without FEAT answers 5xx.
        code = sendCommand("FEAT", reply);
        if (code == 211) {
            static const QRegularExpression feature(QStringLiteral("^\\s*(MLSD|MLST)\\b"),
                                                    QRegularExpression::MultilineOption |
                                                        QRegularExpression::CaseInsensitiveOption);
            m_hasMlsd = feature.match(QString::fromUtf8(reply.c_str())).hasMatch();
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
    } catch (const FtpError&) {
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
        std::string reply;
        int code = sendCommand("RNFR " + toWire(from), reply);
        if (code != 350)
            fail(reply, code);
        code = sendCommand("RNTO " + toWire(to), reply);
        if (code != 250)
            fail(reply, code);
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

StreamSocket FtpClient::openDataConnection() {
    std::string reply;
    int port = 0;
    if (!m_epsvRefused) {
        const int code = sendCommand("EPSV", reply);
        if (code == 229) {
            static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
            const QRegularExpressionMatch match = epsv.match(QString::fromUtf8(reply.c_str()));
            if (!match.hasMatch())
                fail(reply, code);
            port = match.captured(2).toInt();
        } else if (code / 100 == 5) {
            m_epsvRefused = true; // this server only knows PASV; ask it directly from now on
        } else {
            fail(reply, code);
        }
    }
    if (port == 0) {
        const int code = sendCommand("PASV", reply);
        static const QRegularExpression pasv(
            QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
        const QRegularExpressionMatch match = pasv.match(QString::fromUtf8(reply.c_str()));
        if (code != 227 || !match.hasMatch())
            fail(reply, code);
        // The address in the reply is not used: the data goes to the host we are talking to.
        port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    }
    if (port <= 0 || port > 65535)
        fail(reply, 0);

    StreamSocket data;
    try {
        connectSocket(
            data, Poco::Net::SocketAddress(m_control->peerAddress().host(), Poco::UInt16(port)));
    } catch (const Poco::Exception& error) {
        throw FtpError(QStringLiteral("Cannot open the data connection to %1: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }
    return data;
}

// Opens the data connection, sends the command and waits for the server to start the transfer.
void FtpClient::startTransfer(const std::string& command) {
    m_data = std::make_unique<StreamSocket>(openDataConnection());
    std::string reply;
    const int code = sendCommand(command, reply);
    if (code != 125 && code != 150) {
        m_data->close();
        m_data.reset();
        fail(reply, code);
    }
    m_transferRunning = true;
    m_abortRequested = false;
    if (command.rfind("RETR ", 0) == 0)
        m_lastSize = m_lastSize > 0 ? m_lastSize : countInReply(reply);
}

// Closes the data connection and reads the transfer's closing reply (unless Abort did).
void FtpClient::finishTransfer() {
    m_transferRunning = false;
    if (m_data) {
        try {
            m_data->close();
        } catch (const Poco::Exception&) {
        }
        m_data.reset();
    }
    if (m_abortRequested)
        throw FtpAborted(QStringLiteral("Transfer aborted."));
    std::string reply;
    const int code = readFinalReply(reply);
    if (code != 226 && code != 250)
        fail(reply, code);
}

void FtpClient::awaitSocket(StreamSocket& socket, int mode, std::int64_t timeoutMs) {
    // In short slices, so that a request from another thread to stop is seen at once.
    const std::int64_t deadline = steadyNow() + timeoutMs;
    for (;;) {
        if (m_abortFromOutside && !m_finishingAbort)
            throw FtpAborted(QStringLiteral("Cancelled."));
        const std::int64_t remaining = deadline - steadyNow();
        if (remaining <= 0)
            throw Poco::TimeoutException("nothing moved on the socket");
        if (socket.poll(milliseconds(std::min<std::int64_t>(remaining, 100)), mode))
            return;
    }
}

void FtpClient::sendAll(StreamSocket& socket, const char* data, qint64 length,
                        std::int64_t timeoutMs) {
    while (length > 0) {
        awaitSocket(socket, Poco::Net::Socket::SELECT_WRITE, timeoutMs);
        // A socket write to a peer that has gone must fail with an error, not raise SIGPIPE.
        const int sent =
            socket.sendBytes(data, int(std::min<qint64>(length, kChunk)), MSG_NOSIGNAL);
        if (sent <= 0)
            throw Poco::Net::ConnectionResetException("data connection closed");
        data += sent;
        length -= sent;
    }
}

int FtpClient::receiveSome(StreamSocket& socket, char* buffer, int length, std::int64_t timeoutMs) {
    awaitSocket(socket, Poco::Net::Socket::SELECT_READ, timeoutMs);
    return socket.receiveBytes(buffer, length);
}

void FtpClient::connectSocket(StreamSocket& socket, const Poco::Net::SocketAddress& address) {
    socket.connectNB(address);
    try {
        awaitSocket(socket, Poco::Net::Socket::SELECT_WRITE | Poco::Net::Socket::SELECT_ERROR,
                    m_connectTimeoutMs);
    } catch (const Poco::TimeoutException&) {
        socket.close();
        throw;
    } catch (const FtpAborted&) {
        socket.close();
        throw;
    }
    const int error = socket.impl()->socketError();
    if (error != 0) {
        socket.close();
        throw Poco::Net::ConnectionRefusedException(
            QString::fromLocal8Bit(std::strerror(error)).toStdString());
    }
    socket.setBlocking(true);
}

void FtpClient::abortTransferFromOutside() {
    // The running transfer ends as abort() ends it; its replies are read with the usual
    // time-outs, as the stop request would otherwise cut them off too.
    m_finishingAbort = true;
    abort();
    m_finishingAbort = false;
}

void FtpClient::failStalled(const QString& what) {
    failConnection(QStringLiteral("Nothing moved for %1 s while %2.")
                       .arg(m_stallTimeoutMs / 1000.0)
                       .arg(what));
}

QByteArray FtpClient::readListing(const std::string& command) {
    startTransfer(command);
    QByteArray listing;
    std::vector<char> buffer(std::size_t{64} * 1024);
    try {
        for (;;) {
            const int n = receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
            if (n <= 0)
                break;
            listing.append(buffer.data(), n);
        }
    } catch (const Poco::TimeoutException&) {
        failStalled(QStringLiteral("listing the directory on %1").arg(m_host));
    } catch (const FtpAborted&) {
        abortTransferFromOutside();
    } catch (const Poco::Exception&) {
        // The closing reply tells what went wrong.
    }
    finishTransfer();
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
    const QByteArray listing = list();
    return filesInListing(listing, m_hasMlsd);
}

QStringList FtpClient::filesInListing(const QByteArray& listing, bool mlsd) {
    QStringList files;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (mlsd) {
            // "type=file;size=812;modify=20260101120000; index.htm": facts, a blank, the name.
            const qsizetype blank = line.indexOf(' ');
            if (blank < 0)
                continue;
            const QByteArray facts = line.left(blank).toLower();
            if (facts.startsWith("type=file;") || facts.contains(";type=file;"))
                files.append(QString::fromUtf8(line.mid(blank + 1)));
            continue;
        }
        // "-rw-r--r--    1 user group   812 Jan 01 12:00 index.htm": eight fields, then the name.
        if (!line.startsWith('-'))
            continue;
        qsizetype at = 0;
        for (int field = 0; field < 8 && at >= 0; ++field) {
            while (at < line.size() && line.at(at) != ' ')
                ++at;
            while (at < line.size() && line.at(at) == ' ')
                ++at;
            if (at >= line.size())
                at = -1;
        }
        if (at > 0)
            files.append(QString::fromUtf8(line.mid(at)));
    }
    return files;
}

void FtpClient::emitBegin(std::int64_t expected) {
    if (m_events.begin)
        m_events.begin(expected);
}

void FtpClient::emitProgress(std::int64_t done) {
    if (m_events.progress)
        m_events.progress(done);
}

void FtpClient::emitEnd() {
    if (m_events.end)
        m_events.end();
}

void FtpClient::put(const QString& localPath, const QString& remoteName) {
    requireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    const std::int64_t size = file.size();

    naming(QStringLiteral("Could not send %1").arg(remoteName), [&] {
        startTransfer("STOR " + toWire(remoteName));
        emitBegin(size);
        std::int64_t done = 0;
        QString failure;
        std::vector<char> buffer(kChunk);
        try {
            while (!m_abortRequested) {
                const qint64 n = file.read(buffer.data(), kChunk);
                if (n < 0)
                    failure =
                        QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString());
                if (n <= 0)
                    break;
                sendAll(*m_data, buffer.data(), n, m_stallTimeoutMs);
                done += n;
                emitProgress(done);
            }
        } catch (const Poco::TimeoutException&) {
            emitEnd();
            failStalled(QStringLiteral("sending %1 to %2").arg(remoteName, m_host));
        } catch (const FtpAborted&) {
            abortTransferFromOutside();
        } catch (const Poco::Exception&) {
            // The server closed the data connection; its reply below says why.
        }
        emitEnd();
        if (!failure.isEmpty()) {
            // Stop the transfer and keep the control connection in step for the next command.
            abort();
            m_transferRunning = false;
            m_abortRequested = false;
            throw CommandError(failure);
        }
        finishTransfer();
    });
}

void FtpClient::get(const QString& remoteName, const QString& localPath) {
    requireConnected();
    AtomicFile file(localPath);
    file.open();

    // What the server announced is all it may send: a hostile server must not fill the disk.
    // The size that SIZE reported counts in binary mode only, where it is the byte count.
    const bool announced =
        m_lastSizeName == remoteName && m_lastSize >= 0 && m_type == TransferType::Binary;
    const std::int64_t limit = announced ? m_lastSize : MaxDownloadSize;
    if (m_lastSizeName != remoteName)
        m_lastSize = -1;

    naming(QStringLiteral("Could not download %1").arg(remoteName), [&] {
        startTransfer("RETR " + toWire(remoteName));
        emitBegin(std::max<std::int64_t>(m_lastSize, 0));
        m_lastSizeName.clear();
        m_lastSize = -1;

        std::int64_t done = 0;
        QString failure;
        std::vector<char> buffer(std::size_t{64} * 1024);
        try {
            while (!m_abortRequested) {
                const int n =
                    receiveSome(*m_data, buffer.data(), int(buffer.size()), m_stallTimeoutMs);
                if (n <= 0)
                    break;
                if (done + n > limit) {
                    failure = QStringLiteral("the server sent more than the %1 bytes it announced")
                                  .arg(limit);
                    break;
                }
                file.write(buffer.data(), n);
                done += n;
                emitProgress(done);
            }
        } catch (const Poco::TimeoutException&) {
            emitEnd();
            failStalled(QStringLiteral("receiving %1 from %2").arg(remoteName, m_host));
        } catch (const FtpAborted&) {
            abortTransferFromOutside();
        } catch (const Poco::Exception&) {
            // The closing reply says why the data stopped.
        } catch (const CommandError&) {
            // The local file could not take the data: stop the transfer, keep the old file.
            emitEnd();
            abort();
            m_transferRunning = false;
            m_abortRequested = false;
            throw;
        }
        emitEnd();
        if (!failure.isEmpty()) {
            abort();
            m_transferRunning = false;
            m_abortRequested = false;
            throw FtpError(failure);
        }
        finishTransfer();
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
            if (m_data) {
                try {
                    m_data->close();
                } catch (const Poco::Exception&) {
                }
                m_data.reset();
            }
            // Closing the data connection ends the transfer on the server, which answers for
            // it first (226 for a shortened upload, 426 for a download); only then does ABOR
            // get a reply of its own, so reading it here keeps both in step.
            readFinalReply(reply);
        }
        sendLine("ABOR");
        int code = 0;
        do
            code = readReply(reply);
        while (code / 100 == 1 || code / 100 == 4);
    } catch (const FtpError&) {
        // The connection is closed by now when the server failed to answer.
    }
}
