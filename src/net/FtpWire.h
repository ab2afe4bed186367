#pragma once

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <set>
#include <string>

// What the units of the FTP client share below the class: the reply code, the wire form of a
// name, the servers that get one command at a time, and the sizes and times of the exchange.
namespace FtpWire {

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
int replyCode(const std::string& line);

// A name, path or login value as it goes on the control connection. A line break or a NUL in it
// would end the command early and let the rest pass as a command of its own (a name "a\r\nDELE
// b" from a listing or a file name), so such a value is refused before anything is sent. The
// message names no value: it may be the password.
std::string toWire(const QString& text);

} // namespace FtpWire
