#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <vector>

// The messages of SFTP version 3 as bytes: the Writer that makes the client's requests, and the
// readers of what the server sends, apart from the connection so that each can be tried on any
// bytes at all.
//
// A reader takes the bytes as they arrived and answers a value, or std::nullopt when the bytes do
// not hold what the message must (Frame::Malformed for the framing). No reader looks past the
// bytes it is given, and no count read from them sizes an allocation. What follows the fields a
// reader needs is left unread, as servers add fields of later versions there.
namespace SftpMessages {

// Message types.
enum : std::uint8_t {
    FxpInit = 1,
    FxpVersion = 2,
    FxpOpen = 3,
    FxpClose = 4,
    FxpRead = 5,
    FxpWrite = 6,
    FxpFstat = 8,
    FxpOpendir = 11,
    FxpReaddir = 12,
    FxpRemove = 13,
    FxpMkdir = 14,
    FxpRealpath = 16,
    FxpStat = 17,
    FxpRename = 18,
    FxpStatus = 101,
    FxpHandle = 102,
    FxpData = 103,
    FxpName = 104,
    FxpAttrs = 105,
    FxpExtended = 200,
    FxpExtendedReply = 201,
};

// Status codes.
enum : std::uint32_t { FxOk = 0, FxEof = 1 };

// Open flags and attribute flags.
enum : std::uint32_t {
    FxfRead = 0x01,
    FxfWrite = 0x02,
    FxfCreat = 0x08,
    FxfTrunc = 0x10,
    AttrSize = 0x01,
    AttrUidGid = 0x02,
    AttrPermissions = 0x04,
    AttrTimes = 0x08,
    AttrExtended = 0x80000000U,
};

constexpr std::uint32_t ProtocolVersion = 3;
// The longest packet taken from the server; a longer one ends the connection.
constexpr std::uint32_t MaxPacket = 4 * 1024 * 1024;

// The fields of a message, in the protocol's byte order.
class Writer {
public:
    Writer& u8(std::uint8_t value) {
        m_bytes.append(char(value));
        return *this;
    }
    Writer& u32(std::uint32_t value) {
        char raw[4];
        qToBigEndian(value, raw);
        m_bytes.append(raw, 4);
        return *this;
    }
    Writer& u64(std::uint64_t value) {
        char raw[8];
        qToBigEndian(value, raw);
        m_bytes.append(raw, 8);
        return *this;
    }
    Writer& string(const char* data, qsizetype size) {
        u32(std::uint32_t(size));
        m_bytes.append(data, size);
        return *this;
    }
    Writer& string(const QByteArray& value) { return string(value.constData(), value.size()); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One packet of the server: a length, then the type, the request id (which the version message
// does not have) and the body.
struct Packet {
    std::uint8_t type = 0;
    // 0 for the version message.
    std::uint32_t id = 0;
    // The message after its request id (after its type for the version message).
    QByteArray body;

    bool operator==(const Packet&) const = default;
};

// The next packet at the start of what has arrived. A length field out of bounds is Malformed as
// soon as it is there, before the rest of the packet.
struct Frame {
    enum Status { Complete, Incomplete, Malformed };
    Status status = Incomplete;
    // When Complete: the packet, and the bytes it takes with its length field.
    Packet packet;
    qsizetype size = 0;

    bool operator==(const Frame&) const = default;
};
Frame nextPacket(QByteArrayView bytes);

// What the server tells of a file (the fields of an ATTRS message that the client uses).
struct Attributes {
    std::uint32_t flags = 0;
    std::uint64_t size = 0;
    std::uint32_t permissions = 0;
    // Seconds since 1970, when flags has AttrTimes.
    std::uint32_t modified = 0;

    bool hasSize() const { return (flags & AttrSize) != 0; }
    bool hasTimes() const { return (flags & AttrTimes) != 0; }
    bool hasType() const { return (flags & AttrPermissions) != 0; }
    bool isDirectory() const { return hasType() && (permissions & S_IFMT) == S_IFDIR; }
    bool isRegular() const { return hasType() && (permissions & S_IFMT) == S_IFREG; }

    bool operator==(const Attributes&) const = default;
};

// The version message: the server's version and the extensions the client uses. The extension
// pairs are read up to the first that is cut short; only a body without the version is
// Malformed.
struct ServerVersion {
    std::uint32_t version = 0;
    // "posix-rename@openssh.com" and "limits@openssh.com", each offered with "1".
    bool posixRename = false;
    bool limits = false;

    bool operator==(const ServerVersion&) const = default;
};
std::optional<ServerVersion> readVersion(QByteArrayView body);

// A status reply. The message is empty when the server sent none, as servers of older versions
// do, or one cut short; only a body without the code is Malformed.
struct Status {
    std::uint32_t code = 0;
    QByteArray message;

    bool operator==(const Status&) const = default;
};
std::optional<Status> readStatus(QByteArrayView body);

// The handle of a HANDLE reply, and the bytes of a DATA reply.
std::optional<QByteArray> readHandle(QByteArrayView body);
std::optional<QByteArray> readData(QByteArrayView body);

// An ATTRS reply.
std::optional<Attributes> readAttributes(QByteArrayView body);

// The entries of a NAME reply, exactly as many as it counts, each whole.
struct NameEntry {
    QByteArray name;
    // The "ls -l" line of the entry.
    QByteArray longName;
    Attributes attributes;

    bool operator==(const NameEntry&) const = default;
};
std::optional<std::vector<NameEntry>> readNames(QByteArrayView body);
// The first name of a NAME reply, all that a reply to REALPATH is read for: what follows that
// name is left unread. Malformed when the reply counts no entry.
std::optional<QByteArray> readFirstName(QByteArrayView body);

// The reply to "limits@openssh.com": the longest packet, read and write the server takes (0 for
// no limit). What follows them is left unread.
struct Limits {
    std::uint64_t maxPacket = 0;
    std::uint64_t maxRead = 0;
    std::uint64_t maxWrite = 0;

    bool operator==(const Limits&) const = default;
};
std::optional<Limits> readLimits(QByteArrayView body);

} // namespace SftpMessages
