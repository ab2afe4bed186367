#include "publish/FtpClient.h"

#include <Poco/Exception.h>
#include <Poco/Net/DNS.h>
#include <Poco/Net/DialogSocket.h>
#include <Poco/Net/HostEntry.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <sys/socket.h>
#include <vector>

using Poco::Net::DialogSocket;
using Poco::Net::StreamSocket;

namespace {

// Bytes handed to the socket (and reported to the work events) at a time.
constexpr qint64 kChunk = 256 * 1024;

// A socket write to a peer that has gone must fail with an error, not raise SIGPIPE.
void SendAll(StreamSocket& socket, const char* data, qint64 length) {
    while (length > 0) {
        const int sent =
            socket.sendBytes(data, int(std::min<qint64>(length, kChunk)), MSG_NOSIGNAL);
        if (sent <= 0)
            throw Poco::Net::ConnectionResetException("data connection closed");
        data += sent;
        length -= sent;
    }
}

Poco::Timespan Milliseconds(int ms) {
    return Poco::Timespan(Poco::Timespan::TimeDiff(ms) * 1000);
}

// A name, path or login value as it goes on the control connection. A line break or a NUL in it
// would end the command early and let the rest pass as a command of its own (a name "a\r\nDELE
// b" from a listing or a file name), so such a value is refused before anything is sent. The
// message names no value: it may be the password.
std::string ToWire(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw FtpError(QStringLiteral("A name or login value for the FTP server holds a line "
                                          "break; it was not sent."));
    return text.toUtf8().toStdString();
}

// The expected size in a 150 reply such as "150 Opening BINARY mode data connection for
// index.htm (812 bytes).", 0 when it names none.
std::int64_t CountInReply(const std::string& reply) {
    static const QRegularExpression pattern(QStringLiteral("\\((\\d+) bytes\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(reply.c_str()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
    Close();
}

bool FtpClient::Connected() const {
    return m_control != nullptr;
}

void FtpClient::RequireConnected() const {
    if (!Connected())
        throw FtpError(QStringLiteral("Not connected."));
}

void FtpClient::Close() {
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
    m_hasMlsd = false;
    m_epsvRefused = false;
}

void FtpClient::FailConnection(const QString& what) {
    Close();
    throw FtpError(what);
}

void FtpClient::Fail(const std::string& reply, int code) {
    throw FtpError(QString::fromUtf8(reply.c_str()), code);
}

void FtpClient::SendLine(const std::string& line) {
    const std::string wire = line + "\r\n";
    try {
        SendAll(*m_control, wire.data(), qint64(wire.size()));
    } catch (const Poco::Exception& error) {
        FailConnection(QStringLiteral("Connection to %1 lost: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }
}

int FtpClient::ReadReply(std::string& text) {
    text.clear();
    int code = 0;
    try {
        code = m_control->receiveStatusMessage(text);
    } catch (const Poco::TimeoutException&) {
        FailConnection(
            QStringLiteral("No reply from %1 within %2 ms.").arg(m_host).arg(m_readTimeoutMs));
    } catch (const Poco::Exception& error) {
        FailConnection(QStringLiteral("Connection to %1 lost: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }
    if (code == 0) {
        if (text.empty())
            FailConnection(QStringLiteral("Connection closed by %1.").arg(m_host));
        // A line without a reply code: the exchange is out of step and cannot go on.
        FailConnection(QStringLiteral("Unexpected reply from %1: %2")
                           .arg(m_host, QString::fromUtf8(text.c_str())));
    }
    return code;
}

int FtpClient::Command(const std::string& line, std::string& reply) {
    RequireConnected();
    SendLine(line);
    return ReadReply(reply);
}

int FtpClient::ReadFinalReply(std::string& reply) {
    int code = 0;
    do
        code = ReadReply(reply);
    while (code / 100 == 1);
    return code;
}

void FtpClient::Connect() {
    Close();
    const std::string host = ToWire(m_host);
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
        auto control = std::make_unique<DialogSocket>();
        control->connect(Poco::Net::SocketAddress(address, Poco::UInt16(m_port)),
                         Milliseconds(m_connectTimeoutMs));
        control->setReceiveTimeout(Milliseconds(m_readTimeoutMs));
        control->setNoDelay(true);
        m_control = std::move(control);
    } catch (const Poco::TimeoutException&) {
        FailConnection(QStringLiteral("Connecting to %1 timed out.").arg(m_host));
    } catch (const Poco::Net::HostNotFoundException&) {
        FailConnection(QStringLiteral("Host %1 not found.").arg(m_host));
    } catch (const Poco::Exception& error) {
        FailConnection(QStringLiteral("Cannot connect to %1: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }

    // From here on every failure must leave the connection closed.
    try {
        std::string reply;
        int code = ReadFinalReply(reply); // a 120 ("ready in n minutes") precedes the 220
        if (code != 220)
            Fail(reply, code);

        code = Command("USER " + ToWire(m_user), reply);
        if (code == 331)
            code = Command("PASS " + ToWire(m_password), reply);
        if (code != 230 && code != 202)
            Fail(reply, code);

        // Which detailed listing the server offers; a server without FEAT answers 5xx.
        code = Command("FEAT", reply);
        if (code == 211) {
            static const QRegularExpression feature(QStringLiteral("^\\s*(MLSD|MLST)\\b"),
                                                    QRegularExpression::MultilineOption |
                                                        QRegularExpression::CaseInsensitiveOption);
            m_hasMlsd = feature.match(QString::fromUtf8(reply.c_str())).hasMatch();
        }
        SendType(m_type);
    } catch (...) {
        Close();
        throw;
    }
}

void FtpClient::Disconnect() {
    if (!Connected())
        return;
    try {
        std::string reply;
        SendLine("QUIT");
        ReadReply(reply);
    } catch (const FtpError&) {
        // Closing is all that is left to do.
    }
    Close();
}

void FtpClient::SendType(TransferType type) {
    std::string reply;
    const int code = Command(type == TransferType::Ascii ? "TYPE A" : "TYPE I", reply);
    if (code != 200)
        Fail(reply, code);
}

void FtpClient::SetTransferType(TransferType type) {
    if (type == m_type)
        return;
    m_type = type;
    if (Connected())
        SendType(type);
}

void FtpClient::ChangeDir(const QString& path) {
    std::string reply;
    const int code = Command("CWD " + ToWire(path), reply);
    if (code != 200 && code != 250)
        Fail(reply, code);
}

void FtpClient::MakeDir(const QString& name) {
    std::string reply;
    const int code = Command("MKD " + ToWire(name), reply);
    if (code != 257)
        Fail(reply, code);
}

void FtpClient::Delete(const QString& name) {
    std::string reply;
    const int code = Command("DELE " + ToWire(name), reply);
    if (code != 250)
        Fail(reply, code);
}

std::int64_t FtpClient::Size(const QString& name) {
    RequireConnected();
    std::string reply;
    const std::string command = "SIZE " + ToWire(name);
    const bool ascii = m_type == TransferType::Ascii;
    // Servers refuse SIZE in ASCII mode, where the size would depend on the line ends.
    if (ascii)
        Command("TYPE I", reply);
    std::int64_t size = -1;
    if (Command(command, reply) == 213) {
        bool ok = false;
        const qlonglong value = QByteArray(reply.c_str()).mid(4).trimmed().toLongLong(&ok);
        if (ok && value >= 0)
            size = value;
    }
    if (ascii)
        Command("TYPE A", reply);
    m_lastSizeName = name;
    m_lastSize = size;
    return size;
}

StreamSocket FtpClient::OpenDataConnection() {
    std::string reply;
    int port = 0;
    if (!m_epsvRefused) {
        const int code = Command("EPSV", reply);
        if (code == 229) {
            static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
            const QRegularExpressionMatch match = epsv.match(QString::fromUtf8(reply.c_str()));
            if (!match.hasMatch())
                Fail(reply, code);
            port = match.captured(2).toInt();
        } else if (code / 100 == 5) {
            m_epsvRefused = true; // this server only knows PASV; ask it directly from now on
        } else {
            Fail(reply, code);
        }
    }
    if (port == 0) {
        const int code = Command("PASV", reply);
        static const QRegularExpression pasv(
            QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
        const QRegularExpressionMatch match = pasv.match(QString::fromUtf8(reply.c_str()));
        if (code != 227 || !match.hasMatch())
            Fail(reply, code);
        // The address in the reply is not used: the data goes to the host we are talking to.
        port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    }
    if (port <= 0 || port > 65535)
        Fail(reply, 0);

    StreamSocket data;
    try {
        data.connect(Poco::Net::SocketAddress(m_control->peerAddress().host(), Poco::UInt16(port)),
                     Milliseconds(m_connectTimeoutMs));
    } catch (const Poco::Exception& error) {
        throw FtpError(QStringLiteral("Cannot open the data connection to %1: %2")
                           .arg(m_host, QString::fromStdString(error.displayText())));
    }
    return data;
}

// Opens the data connection, sends the command and waits for the server to start the transfer.
void FtpClient::StartTransfer(const std::string& command) {
    m_data = std::make_unique<StreamSocket>(OpenDataConnection());
    std::string reply;
    const int code = Command(command, reply);
    if (code != 125 && code != 150) {
        m_data->close();
        m_data.reset();
        Fail(reply, code);
    }
    m_transferRunning = true;
    m_abortRequested = false;
    m_transferReplyRead = false;
    if (command.rfind("RETR ", 0) == 0)
        m_lastSize = m_lastSize > 0 ? m_lastSize : CountInReply(reply);
}

// Closes the data connection and reads the transfer's closing reply (unless Abort did).
void FtpClient::FinishTransfer() {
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
    const int code = ReadFinalReply(reply);
    if (code != 226 && code != 250)
        Fail(reply, code);
}

QByteArray FtpClient::ReadListing(const std::string& command) {
    StartTransfer(command);
    QByteArray listing;
    std::vector<char> buffer(64 * 1024);
    try {
        for (;;) {
            const int n = m_data->receiveBytes(buffer.data(), int(buffer.size()));
            if (n <= 0)
                break;
            listing.append(buffer.data(), n);
        }
    } catch (const Poco::Exception&) {
        // The closing reply tells what went wrong.
    }
    FinishTransfer();
    return listing;
}

void FtpClient::List(QStringList& names) {
    RequireConnected();
    const TransferType previous = m_type;
    SetTransferType(TransferType::Ascii);
    QByteArray listing;
    try {
        listing = ReadListing("NLST");
    } catch (...) {
        if (Connected())
            SetTransferType(previous);
        throw;
    }
    SetTransferType(previous);
    names.clear();
    for (const QByteArray& line : listing.split('\n')) {
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
}

QByteArray FtpClient::List() {
    RequireConnected();
    return ReadListing(m_hasMlsd ? "MLSD" : "LIST");
}

void FtpClient::EmitBegin(std::int64_t expected) {
    if (m_events.begin)
        m_events.begin(expected);
}

void FtpClient::EmitProgress(std::int64_t done) {
    if (m_events.progress)
        m_events.progress(done);
}

void FtpClient::EmitEnd() {
    if (m_events.end)
        m_events.end();
}

void FtpClient::Put(const QString& localPath, const QString& remoteName) {
    RequireConnected();
    // Read in large blocks straight into our buffer, with no second buffer in between.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    const std::int64_t size = file.size();

    StartTransfer("STOR " + ToWire(remoteName));
    EmitBegin(size);
    std::int64_t done = 0;
    QString failure;
    std::vector<char> buffer(kChunk);
    try {
        while (!m_abortRequested) {
            const qint64 n = file.read(buffer.data(), kChunk);
            if (n < 0)
                failure = QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString());
            if (n <= 0)
                break;
            SendAll(*m_data, buffer.data(), n);
            done += n;
            EmitProgress(done);
        }
    } catch (const Poco::Exception&) {
        // The server closed the data connection; its reply below says why.
    }
    EmitEnd();
    if (!failure.isEmpty()) {
        // Stop the transfer and keep the control connection in step for the next command.
        Abort();
        m_transferRunning = false;
        m_abortRequested = false;
        throw CommandError(failure);
    }
    FinishTransfer();
}

void FtpClient::Get(const QString& remoteName, const QString& localPath) {
    RequireConnected();
    QSaveFile file(localPath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw CommandError(
            QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString()));

    if (m_lastSizeName != remoteName)
        m_lastSize = -1;
    StartTransfer("RETR " + ToWire(remoteName));
    EmitBegin(std::max<std::int64_t>(m_lastSize, 0));
    m_lastSizeName.clear();
    m_lastSize = -1;

    std::int64_t done = 0;
    QString failure;
    std::vector<char> buffer(64 * 1024);
    try {
        while (!m_abortRequested) {
            const int n = m_data->receiveBytes(buffer.data(), int(buffer.size()));
            if (n <= 0)
                break;
            if (file.write(buffer.data(), n) != n) {
                failure = QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString());
                break;
            }
            done += n;
            EmitProgress(done);
        }
    } catch (const Poco::Exception&) {
        // The closing reply says why the data stopped.
    }
    EmitEnd();
    if (!failure.isEmpty()) {
        file.cancelWriting();
        Abort();
        m_transferRunning = false;
        m_abortRequested = false;
        throw CommandError(failure);
    }
    try {
        FinishTransfer();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw CommandError(
            QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString()));
}

void FtpClient::Abort() {
    if (!Connected())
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
            ReadFinalReply(reply);
        }
        SendLine("ABOR");
        int code = 0;
        do
            code = ReadReply(reply);
        while (code / 100 == 1 || code / 100 == 4);
    } catch (const FtpError&) {
        // The connection is closed by now when the server failed to answer.
    }
}
