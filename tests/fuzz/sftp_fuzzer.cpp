// Feeds arbitrary bytes to the SFTP message readers as a stream of server packets: frames one
// packet after the other, reads every body as each kind of reply (a server may send any body
// under any type) and checks what the client relies on. A packet stays within the bytes that
// arrived and within its length bound, and reads the same whatever follows it; a reading is the
// same every time; a NAME reply yields exactly the entries it counts, no more than its bytes can
// hold; a handle or DATA payload never exceeds its message. And the replies that the Writer
// makes of values taken from the input read back as those values.
#include "net/SftpMessages.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace SftpMessages;

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "sftp_fuzzer: %s\n", what);
        std::abort();
    }
}

std::uint32_t U32At(QByteArrayView bytes, qsizetype at) {
    return qFromBigEndian<std::uint32_t>(bytes.data() + at);
}

// A packet as the server sends it.
QByteArray Framed(const Packet& packet) {
    Writer head;
    if (packet.type == FxpVersion) {
        head.u32(std::uint32_t(packet.body.size() + 1)).u8(packet.type);
    } else {
        head.u32(std::uint32_t(packet.body.size() + 5)).u8(packet.type).u32(packet.id);
    }
    return head.bytes() + packet.body;
}

// Attributes as the server sends them, with the fields that the reader passes over: owner and
// access time as given, and extended pairs of that one name and value.
void WriteAttributes(Writer& out, const Attributes& attributes, std::uint32_t passedOver,
                     const QByteArray& extension, std::uint32_t extensions) {
    out.u32(attributes.flags);
    if ((attributes.flags & AttrSize) != 0)
        out.u64(attributes.size);
    if ((attributes.flags & AttrUidGid) != 0)
        out.u32(passedOver).u32(~passedOver);
    if ((attributes.flags & AttrPermissions) != 0)
        out.u32(attributes.permissions);
    if ((attributes.flags & AttrTimes) != 0)
        out.u32(~passedOver).u32(attributes.modified);
    if ((attributes.flags & AttrExtended) != 0) {
        out.u32(extensions);
        for (std::uint32_t i = 0; i < extensions; ++i)
            out.string(extension).string(extension + "=1");
    }
}

// Values taken from the input one after the other; zeros once it is used up.
class Source {
public:
    explicit Source(QByteArrayView bytes) : m_bytes(bytes) {}
    std::uint8_t u8() { return m_bytes.isEmpty() ? 0 : std::uint8_t(take(1)[0]); }
    std::uint32_t u32() { return std::uint32_t(u64() >> 32); }
    std::uint64_t u64() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | u8();
        return value;
    }
    // Up to 31 bytes, as many as the next value says.
    QByteArray bytes() { return take(u8() % 32).toByteArray(); }
    Attributes attributes() {
        Attributes attributes;
        attributes.flags = u32();
        attributes.size = attributes.hasSize() ? u64() : 0;
        attributes.permissions = attributes.hasType() ? u32() : 0;
        attributes.modified = attributes.hasTimes() ? u32() : 0;
        return attributes;
    }

private:
    QByteArrayView take(qsizetype count) {
        const QByteArrayView taken = m_bytes.first(std::min(count, m_bytes.size()));
        m_bytes = m_bytes.sliced(taken.size());
        return taken;
    }

    QByteArrayView m_bytes;
};

// Reads body twice, which must give the same answer. With tailFree, the reader leaves what
// follows its fields unread: a body it takes reads the same with more bytes after it.
template <typename Read>
auto ReadBody(Read read, const QByteArray& body, bool tailFree, const char* what) {
    const auto value = read(body);
    Check(read(body) == value, what);
    if (tailFree && value)
        Check(read(body + QByteArray("\0\x01tail", 6)) == value, what);
    return value;
}

// The framing of the packet at the start of bytes.
void CheckFrame(QByteArrayView bytes, const Frame& frame) {
    Check(nextPacket(bytes) == frame, "a second framing differs");
    const std::uint32_t length = bytes.size() >= 4 ? U32At(bytes, 0) : 0;
    switch (frame.status) {
    case Frame::Incomplete:
        Check(bytes.size() < 4 ||
                  (length >= 1 && length <= MaxPacket && bytes.size() - 4 < qsizetype(length)),
              "a whole packet left for more bytes");
        return;
    case Frame::Malformed:
        // A packet too short for its request id is refused once it is all there.
        Check(length < 1 || length > MaxPacket ||
                  (length < 5 && bytes.size() - 4 >= qsizetype(length) &&
                   std::uint8_t(bytes[4]) != FxpVersion),
              "a packet of a good length refused");
        return;
    case Frame::Complete:
        break;
    }
    Check(frame.size == 4 + qsizetype(length), "a packet of another size than its length");
    Check(frame.size <= bytes.size(), "a packet past the bytes that arrived");
    Check(length >= 1 && length <= MaxPacket, "a packet past its length bound");
    Check(frame.packet.type == std::uint8_t(bytes[4]), "a packet of another type");
    // Made anew by the Writer, the packet is the very bytes that arrived.
    Check(Framed(frame.packet) == bytes.first(frame.size), "a packet that is not its bytes");
    // What follows the packet has no part in it; one byte less is not yet a packet.
    Check(nextPacket(bytes.first(frame.size)) == frame, "a packet that looked past its end");
    Check(nextPacket(bytes.first(frame.size - 1)).status == Frame::Incomplete,
          "a packet without its last byte");
}

void CheckVersion(const QByteArray& body) {
    const auto version = ReadBody(readVersion, body, false, "a version reads otherwise");
    Check(version.has_value() == (body.size() >= 4), "a version read from too few bytes");
    Check(!version || version->version == U32At(body, 0), "a version of another number");
}

void CheckStatus(const QByteArray& body) {
    const auto status = ReadBody(readStatus, body, false, "a status reads otherwise");
    Check(status.has_value() == (body.size() >= 4), "a status read from too few bytes");
    if (!status)
        return;
    Check(status->code == U32At(body, 0), "a status of another code");
    Check(status->message.size() <= body.size() - 4, "a status message past its message");
}

// A handle or a DATA payload: one string.
template <typename Read> void CheckString(Read read, const QByteArray& body) {
    const auto value = ReadBody(read, body, true, "a string reads otherwise");
    if (!value)
        return;
    Check(value->size() <= body.size() - 4, "a string past its message");
    Check(body.sliced(4).startsWith(*value), "a string of other bytes");
}

void CheckAttributes(const QByteArray& body) {
    const auto attributes = ReadBody(readAttributes, body, true, "attributes read otherwise");
    if (!attributes)
        return;
    Check(attributes->flags == U32At(body, 0), "attributes of other flags");
    Check(!attributes->isDirectory() || !attributes->isRegular(), "a directory and a file");
}

void CheckNames(const QByteArray& body) {
    const auto names = ReadBody(readNames, body, true, "a name list reads otherwise");
    const auto first = ReadBody(readFirstName, body, true, "a first name reads otherwise");
    if (!names)
        return;
    Check(names->size() == U32At(body, 0), "a name list of another count");
    // Every entry takes its two string lengths and its attribute flags at least.
    Check(qsizetype(names->size()) * 12 <= body.size() - 4, "more names than the bytes hold");
    Check(names->empty() ? !first : first == names->front().name, "another first name");
}

void CheckLimits(const QByteArray& body) {
    const auto limits = ReadBody(readLimits, body, true, "limits read otherwise");
    Check(limits.has_value() == (body.size() >= 24), "limits read from too few bytes");
    if (!limits)
        return;
    Writer out;
    out.u64(limits->maxPacket).u64(limits->maxRead).u64(limits->maxWrite);
    Check(out.bytes() == body.first(24), "limits of other bytes");
}

// Every reader on the body: the client reads a body by its packet's type, and a server may send
// any body under any type.
void CheckBody(const QByteArray& body) {
    CheckVersion(body);
    CheckStatus(body);
    CheckString(readHandle, body);
    CheckString(readData, body);
    CheckAttributes(body);
    CheckNames(body);
    CheckLimits(body);
}

// Replies that the Writer makes of values taken from the input read back as those values, framed
// as the server sends them.
void CheckWritten(QByteArrayView input) {
    Source source(input);
    const auto framedBack = [](std::uint8_t type, std::uint32_t id, const Writer& body) {
        const Packet packet{type, type == FxpVersion ? 0 : id, body.bytes()};
        const QByteArray bytes = Framed(packet);
        const Frame frame = nextPacket(bytes);
        Check(frame.status == Frame::Complete && frame.packet == packet &&
                  frame.size == bytes.size(),
              "a packet written frames back otherwise");
    };
    const std::uint32_t id = source.u32();

    std::vector<NameEntry> names(source.u8() % 4);
    Writer name;
    name.u32(std::uint32_t(names.size()));
    for (NameEntry& entry : names) {
        entry.name = source.bytes();
        entry.longName = source.bytes();
        entry.attributes = source.attributes();
        name.string(entry.name).string(entry.longName);
        const std::uint32_t passedOver = source.u32();
        const QByteArray extension = source.bytes();
        WriteAttributes(name, entry.attributes, passedOver, extension, source.u8() % 3);
    }
    Check(readNames(name.bytes()) == names, "a name list written reads back otherwise");
    Check(readFirstName(name.bytes()) ==
              (names.empty() ? std::nullopt : std::optional(names.front().name)),
          "a first name written reads back otherwise");
    framedBack(FxpName, id, name);

    // The two extensions the client uses, around one of any name and value.
    ServerVersion version{source.u32(), (source.u8() & 1) != 0, (source.u8() & 1) != 0};
    const QByteArray otherName = source.bytes();
    const QByteArray otherValue = source.bytes();
    Writer hello;
    hello.u32(version.version);
    if (version.limits)
        hello.string(QByteArrayLiteral("limits@openssh.com")).string("1", 1);
    hello.string(otherName).string(otherValue);
    if (version.posixRename)
        hello.string(QByteArrayLiteral("posix-rename@openssh.com")).string("1", 1);
    version.posixRename |= otherName == "posix-rename@openssh.com" && otherValue == "1";
    version.limits |= otherName == "limits@openssh.com" && otherValue == "1";
    Check(readVersion(hello.bytes()) == version, "a version written reads back otherwise");
    framedBack(FxpVersion, id, hello);

    const Status status{source.u32(), source.bytes()};
    Writer reason;
    reason.u32(status.code).string(status.message).string(source.bytes());
    Check(readStatus(reason.bytes()) == status, "a status written reads back otherwise");
    framedBack(FxpStatus, id, reason);

    const QByteArray data = source.bytes();
    Writer piece;
    piece.string(data);
    Check(readData(piece.bytes()) == data && readHandle(piece.bytes()) == data,
          "a handle or DATA written reads back otherwise");
    framedBack(FxpData, id, piece);

    const Attributes attributes = source.attributes();
    Writer stat;
    WriteAttributes(stat, attributes, source.u32(), source.bytes(), source.u8() % 3);
    Check(readAttributes(stat.bytes()) == attributes, "attributes written read back otherwise");
    framedBack(FxpAttrs, id, stat);

    const Limits limits{source.u64(), source.u64(), source.u64()};
    Writer bounds;
    bounds.u64(limits.maxPacket).u64(limits.maxRead).u64(limits.maxWrite).u64(source.u64());
    Check(readLimits(bounds.bytes()) == limits, "limits written read back otherwise");
    framedBack(FxpExtendedReply, id, bounds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArrayView rest(input);
    for (;;) {
        const Frame frame = nextPacket(rest);
        CheckFrame(rest, frame);
        if (frame.status != Frame::Complete)
            break;
        CheckBody(frame.packet.body);
        rest = rest.sliced(frame.size);
    }
    // The readers on the bytes as they are, for inputs whose framing ends early.
    CheckBody(input);
    CheckWritten(input);
    return 0;
}
