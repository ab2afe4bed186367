#pragma once

#include "RecorderShell.h"
#include "net/FtpClient.h"
#include "publish/Session.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

// The recording Shell with the publishing session that the commands talk through, its network
// client ready for the test's settings.
class SiteShell : public RecorderShell {
public:
    Publish::Session session;
    FtpClient& client = session.ftpClient();

    // The user's Cancel as the command meets it at its next look between two steps, when it came
    // too late to stop a network call: the session reports it, and the calls made before that
    // look run to their end.
    void pressCancelBetweenSteps() {
        session.requestCancel();
        session.site().clearAbortRequest();
    }
};

// Sets a file's last-write time (UTC).
inline void SetWriteTime(const QString& path, const QDateTime& time) {
    timespec times[2];
    times[0].tv_sec = time.toSecsSinceEpoch();
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Bytes that an ASCII transfer or a text conversion would damage: CR LF, lone CR and LF, NUL and
// high bytes, different for every seed.
inline QByteArray PictureBytes(int seed, int size = 3000) {
    QByteArray bytes(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 16);
    }
    bytes.replace(0, 4, QByteArray("\xff\xd8\r\n", 4));
    bytes.append("\r\n\n\r\0end", 8);
    return bytes;
}

// A text file of exactly size bytes in CR LF lines, starting with tag.
inline QByteArray TextBytes(const QByteArray& tag, int size) {
    QByteArray text = tag + "\r\n";
    while (text.size() < size)
        text += "<p>line " + QByteArray::number(text.size()) + "</p>\r\n";
    text.truncate(size - 2);
    text += "\r\n";
    return text;
}

// The command lines of a server log without the data-connection set-up (EPSV, PASV), which is
// the client's own business.
inline QStringList Exchange(const QStringList& commands) {
    QStringList lines;
    for (const QString& line : commands)
        if (line != QLatin1String("EPSV") && line != QLatin1String("PASV"))
            lines.append(line);
    return lines;
}
