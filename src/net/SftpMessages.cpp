/*
 * Cuts the server's bytes into packets and decodes packet bodies into values. nextPacket comes
 * first: it takes off the length, the type and the request id, and the body it leaves is what the
 * other functions expect. These step through the fields with a Reader, whose failure is lasting,
 * so several fields can be read in a row before one look at ok(). No state outlives a call.
 */
#include "net/SftpMessages.h"

namespace SftpMessages {

namespace {

// Reads the fields of a message; a message too short for what is read leaves ok() false, and
// every field read after that reads as empty.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    std::uint32_t u32() {
        if (!need(4))
            return 0;
        const auto value = qFromBigEndian<std::uint32_t>(m_bytes.data() + m_at);
        m_at += 4;
        return value;
    }
    std::uint64_t u64() {
        if (!need(8))
            return 0;
        const auto value = qFromBigEndian<std::uint64_t>(m_bytes.data() + m_at);
        m_at += 8;
        return value;
    }
    // With the bytes 00 00 00 05 61 62 the size is 5 but only 2 bytes are left, so the result is
    // empty and ok() turns false. A size that is itself cut short reads as 0, and need(0) still
    // fails because m_ok is already false.
    QByteArray string() {
        const std::uint32_t size = u32();
        if (!need(qsizetype(size)))
            return {};
        QByteArray value = m_bytes.sliced(m_at, qsizetype(size)).toByteArray();
        m_at += qsizetype(size);
        return value;
    }
    bool atEnd() const { return m_at >= m_bytes.size(); }

private:
    // m_at never passes the end, so the subtraction cannot go negative, while m_at + count could
    // overflow. Once false, m_ok stays false, even for a later field that would fit.
    bool need(qsizetype count) {
        if (!m_ok || m_bytes.size() - m_at < count)
            m_ok = false;
        return m_ok;
    }

    // A view, not a copy: the bytes must outlive the Reader. string() returns copies, which may
    // outlive both.
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// The attributes at the reader's place; the fields the client has no use for are passed over.
Attributes attributesFrom(Reader& reader) {
    Attributes attributes;
    // The flags tell which fields follow, in this fixed order. Unused ones must still be read, or
    // the next field, and in a NAME reply the next entry, would start at the wrong byte. Flags of
    // 0x05 mean 16 bytes in all: 4 of flags, 8 of size, 4 of permissions.
    attributes.flags = reader.u32();
    if ((attributes.flags & AttrSize) != 0)
        attributes.size = reader.u64();
    if ((attributes.flags & AttrUidGid) != 0) {
        reader.u32();
        reader.u32();
    }
    if ((attributes.flags & AttrPermissions) != 0)
        attributes.permissions = reader.u32();
    if ((attributes.flags & AttrTimes) != 0) {
        reader.u32(); // the access time
        attributes.modified = reader.u32();
    }
    if ((attributes.flags & AttrExtended) != 0) {
        // Every pair takes 8 bytes at least, so a count larger than the message ends the loop
        // as soon as the bytes do.
        const std::uint32_t count = reader.u32();
        for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
            reader.string();
            reader.string();
        }
    }
    return attributes;
}

// A message of one string.
std::optional<QByteArray> readString(QByteArrayView body) {
    Reader reader(body);
    QByteArray value = reader.string();
    if (!reader.ok())
        return std::nullopt;
    return value;
}

} // namespace

Frame nextPacket(QByteArrayView bytes) {
    Frame frame;
    if (bytes.size() < 4)
        return frame;
    const auto length = qFromBigEndian<std::uint32_t>(bytes.data());
    // The length counts the type byte and all after it, but not its own 4 bytes. It is checked
    // before the wait for the rest, so a bad one is not waited on as Incomplete.
    if (length < 1 || length > MaxPacket) {
        frame.status = Frame::Malformed;
        return frame;
    }
    if (bytes.size() - 4 < qsizetype(length))
        return frame;
    const QByteArrayView packet = bytes.sliced(4, qsizetype(length));
    frame.packet.type = std::uint8_t(packet[0]);
    if (frame.packet.type == FxpVersion) {
        frame.packet.body = packet.sliced(1).toByteArray();
    } else {
        // One byte of type and four of request id are the least that any message but the version
        // has.
        if (length < 5) {
            frame.status = Frame::Malformed;
            return frame;
        }
        frame.packet.id = qFromBigEndian<std::uint32_t>(packet.data() + 1);
        frame.packet.body = packet.sliced(5).toByteArray();
    }
    frame.status = Frame::Complete;
    // A length of 9 gives a size of 13 and a body of 4 bytes. The next packet starts size bytes
    // further on.
    frame.size = 4 + qsizetype(length);
    return frame;
}

std::optional<ServerVersion> readVersion(QByteArrayView body) {
    Reader reader(body);
    ServerVersion version;
    version.version = reader.u32();
    if (!reader.ok())
        return std::nullopt;
    while (reader.ok() && !reader.atEnd()) {
        const QByteArray name = reader.string();
        const QByteArray data = reader.string();
        // A pair cut short ends the loop but keeps the version and the extensions found before it.
        if (!reader.ok())
            break;
        if (name == "posix-rename@openssh.com" && data == "1")
            version.posixRename = true;
        if (name == "limits@openssh.com" && data == "1")
            version.limits = true;
    }
    return version;
}

std::optional<Status> readStatus(QByteArrayView body) {
    Reader reader(body);
    Status status;
    status.code = reader.u32();
    if (!reader.ok())
        return std::nullopt;
    // ok() is not asked again after this: a message cut short reads as empty and the code still
    // counts.
    status.message = reader.string();
    return status;
}

std::optional<QByteArray> readHandle(QByteArrayView body) {
    return readString(body);
}

std::optional<QByteArray> readData(QByteArrayView body) {
    return readString(body);
}

std::optional<Attributes> readAttributes(QByteArrayView body) {
    Reader reader(body);
    const Attributes attributes = attributesFrom(reader);
    if (!reader.ok())
        return std::nullopt;
    return attributes;
}

std::optional<std::vector<NameEntry>> readNames(QByteArrayView body) {
    Reader reader(body);
    const std::uint32_t count = reader.u32();
    // The entries grow one by one: every entry takes 12 bytes at least, so the loop ends with the
    // bytes however large the count.
    std::vector<NameEntry> entries;
    for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
        NameEntry entry;
        entry.name = reader.string();
        entry.longName = reader.string();
        entry.attributes = attributesFrom(reader);
        // The entry during which the bytes ran out is not added, and the check after the loop then
        // drops the whole list.
        if (reader.ok())
            entries.push_back(std::move(entry));
    }
    // A count of 0 passes and gives an empty list, which a caller can tell from a malformed reply.
    if (!reader.ok())
        return std::nullopt;
    return entries;
}

std::optional<QByteArray> readFirstName(QByteArrayView body) {
    Reader reader(body);
    const std::uint32_t count = reader.u32();
    QByteArray name = reader.string();
    // The count is checked too, as bytes after a count of 0 could still read as a name.
    if (!reader.ok() || count < 1)
        return std::nullopt;
    return name;
}

std::optional<Limits> readLimits(QByteArrayView body) {
    Reader reader(body);
    Limits limits;
    limits.maxPacket = reader.u64();
    limits.maxRead = reader.u64();
    limits.maxWrite = reader.u64();
    // One check covers all three fields: a body under 24 bytes gives no limits at all, not some of
    // them.
    if (!reader.ok())
        return std::nullopt;
    return limits;
}

} // namespace SftpMessages
