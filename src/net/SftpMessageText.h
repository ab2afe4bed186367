#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class ServerTextFilter;

// The SFTP messages as the connection log and the messages name them. One table holds the name
// of every request and reply type that the log shows by name; the others show as their number.
namespace SftpMessages {

// A request: its type, and the path or extension it is about (never a handle, which is bytes of
// the server's), as in "OPEN /blog/index.html". A type without a name shows as "request 6".
QString requestText(std::uint8_t type, const QByteArray& body);
// A reply: its type, and for a status its code and the server's words, as in "STATUS 2 No such
// file". A type without a name shows as "reply 103".
QString replyText(std::uint8_t type, const QByteArray& body, const ServerTextFilter& shown);
// The reason a request failed, from a status reply: the server's own words when it gave any,
// else the meaning of the code.
QString statusText(std::uint32_t status, const QByteArray& message, const ServerTextFilter& shown);

} // namespace SftpMessages
