/*
 * Turns SFTP messages into short texts for the connection log and failed requests into a reason to
 * show. Requests and replies share one name table, searched by type and direction, and a type
 * without an entry shows as its number. The bodies are decoded with the readers of SftpMessages,
 * and a status message passes through the caller's ServerTextFilter before it is part of a text.
 * Nothing is kept between calls.
 */
#include "net/SftpMessageText.h"

#include "net/ServerText.h"
#include "net/SftpMessages.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace SftpMessages {

namespace {

// Which way a message goes, and for a request whether its first field, a path or an extension
// name, goes into its text.
enum class Shown { RequestWithPath, Request, Reply };

struct MessageName {
    std::uint8_t type;
    Shown shown;
    const char* name;
};

// RequestWithPath fits only a type whose body starts with a string that may be shown. CLOSE and
// READDIR start with a handle, so they are plain Request.
constexpr MessageName kNames[] = {
    {FxpOpen, Shown::RequestWithPath, "OPEN"},
    {FxpClose, Shown::Request, "CLOSE"},
    {FxpOpendir, Shown::RequestWithPath, "OPENDIR"},
    {FxpReaddir, Shown::Request, "READDIR"},
    {FxpRemove, Shown::RequestWithPath, "REMOVE"},
    {FxpMkdir, Shown::RequestWithPath, "MKDIR"},
    {FxpRealpath, Shown::RequestWithPath, "REALPATH"},
    {FxpStat, Shown::RequestWithPath, "STAT"},
    {FxpRename, Shown::RequestWithPath, "RENAME"},
    {FxpExtended, Shown::RequestWithPath, "EXTENDED"},
    {FxpStatus, Shown::Reply, "STATUS"},
    {FxpHandle, Shown::Reply, "HANDLE"},
    {FxpName, Shown::Reply, "NAME"},
    {FxpAttrs, Shown::Reply, "ATTRS"},
    {FxpExtendedReply, Shown::Reply, "EXTENDED REPLY"},
};

// The table's entry for a message of one direction; nullptr when the type has no name there.
const MessageName* find(std::uint8_t type, bool reply) {
    // Both request kinds count as one direction, so type 101 is found as a reply only, and as a
    // request it shows as "request 101".
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& entry) {
        return entry.type == type && (entry.shown == Shown::Reply) == reply;
    });
    return found == std::end(kNames) ? nullptr : found;
}

} // namespace

QString requestText(std::uint8_t type, const QByteArray& body) {
    const MessageName* entry = find(type, false);
    if (entry == nullptr)
        return QStringLiteral("request %1").arg(type);
    QString text = QString::fromLatin1(entry->name);
    // readHandle serves here as the reader of any leading string. A second one, such as the new
    // path of RENAME, is not shown.
    if (entry->shown == Shown::RequestWithPath)
        text += QLatin1Char(' ') + QString::fromUtf8(readHandle(body).value_or(QByteArray()));
    return text;
}

QString replyText(std::uint8_t type, const QByteArray& body, const ServerTextFilter& shown) {
    const MessageName* entry = find(type, true);
    if (entry == nullptr)
        return QStringLiteral("reply %1").arg(type);
    if (type != FxpStatus)
        return QString::fromLatin1(entry->name);
    const Status status = readStatus(body).value_or(Status{});
    // The server's words go in last, since a "%1" inside them would be filled in by any arg that
    // followed.
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLatin1(entry->name))
        .arg(status.code)
        .arg(shown.text(QString::fromUtf8(status.message.trimmed())));
}

QString statusText(std::uint32_t status, const QByteArray& message, const ServerTextFilter& shown) {
    // Words of white space alone count as none: code 2 with "  " gives "No such file or
    // directory", code 4 gives "The server reported failure 4".
    if (!message.trimmed().isEmpty())
        return shown.text(QString::fromUtf8(message.trimmed()));
    switch (status) {
    case 2:
        return QCoreApplication::translate("SftpClient", "No such file or directory");
    case 3:
        return QCoreApplication::translate("SftpClient", "Permission denied");
    case 8:
        return QCoreApplication::translate("SftpClient", "Operation not supported by the server");
    default:
        return QCoreApplication::translate("SftpClient", "The server reported failure %1")
            .arg(status);
    }
}

} // namespace SftpMessages
