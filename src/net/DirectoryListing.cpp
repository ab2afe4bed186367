#include "net/DirectoryListing.h"

#include <QRegularExpression>

namespace DirectoryListing {

namespace {

// "-rw-r--r--  1 user group  812 Dec 16 12:12 index.htm" and its shorter forms: without the
// group, or without owner and group (BusyBox). One to three columns between the mode and the
// size; the date as month, day and time or year; one blank; the name, blanks and all.
// Captures: the type, the size, the date and time, the name.
const QRegularExpression& unixLine() {
    static const QRegularExpression line(QStringLiteral(
        "^([-dlbcpsDw])[-rwxsStTlL]{9}\\S*(?:\\s+\\S+){1,3}?\\s+(\\d+)\\s+(\\S{3,5}\\s+\\d{1,2}\\s+"
        "(?:\\d{1,2}:\\d{2}|\\d{4})) (.+)$"));
    return line;
}

// "12-16-26  12:12PM        400 file2.htm" or "<DIR>" in place of the size.
// Captures: the date and time, the size or "<DIR>", the name.
const QRegularExpression& dosLine() {
    static const QRegularExpression line(QStringLiteral(
        "^(\\d{2}-\\d{2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}(?:[AaPp][Mm])?)\\s+(<DIR>|\\d+)\\s+(.+)$"));
    return line;
}

// The value of one MLSD fact ("size", "modify") from the facts in lower case, each after a ";".
QByteArray fact(const QByteArray& facts, const QByteArray& name) {
    const QByteArray key = ';' + name + '=';
    const qsizetype at = facts.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype end = facts.indexOf(';', start);
    return facts.mid(start, end < 0 ? -1 : end - start);
}

std::int64_t sizeOf(const QByteArray& text) {
    bool ok = false;
    const qlonglong size = text.toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

} // namespace

QStringList files(const QByteArray& listing, bool mlsd, bool* complete) {
    QStringList names;
    for (const RemoteFile& file : entries(listing, mlsd, complete))
        names.append(file.name);
    return names;
}

QList<RemoteFile> entries(const QByteArray& listing, bool mlsd, bool* complete) {
    QList<RemoteFile> files;
    bool readAll = true;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (mlsd) {
            // "type=file;size=812;modify=20260101120000; index.htm": facts, a blank, the name.
            const qsizetype blank = line.indexOf(' ');
            if (blank < 0 || !line.left(blank).toLower().contains("type=")) {
                readAll = false;
                continue;
            }
            const QByteArray facts = ';' + line.left(blank).toLower();
            // Directories are no files; anything else (a file, a link) holds the name.
            if (facts.contains(";type=dir;") || facts.contains(";type=cdir;") ||
                facts.contains(";type=pdir;"))
                continue;
            // An entry without a name names nothing that could be published.
            if (line.size() == blank + 1) {
                readAll = false;
                continue;
            }
            files.append({QString::fromUtf8(line.mid(blank + 1)), sizeOf(fact(facts, "size")),
                          QString::fromLatin1(fact(facts, "modify"))});
            continue;
        }
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QStringLiteral("total "))) // the block count of "ls -l"
            continue;
        if (const QRegularExpressionMatch unixMatch = unixLine().match(text);
            unixMatch.hasMatch()) {
            const QString type = unixMatch.captured(1);
            QString name = unixMatch.captured(4);
            if (type == QLatin1String("l")) {
                // A link names its target after " -> "; the link itself holds the name.
                const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
                if (arrow > 0)
                    name.truncate(arrow);
            } else if (type != QLatin1String("-")) {
                continue;
            }
            files.append({name, sizeOf(unixMatch.captured(2).toLatin1()),
                          unixMatch.captured(3).simplified()});
            continue;
        }
        if (const QRegularExpressionMatch dos = dosLine().match(text); dos.hasMatch()) {
            if (dos.captured(2) != QLatin1String("<DIR>"))
                files.append({dos.captured(3), sizeOf(dos.captured(2).toLatin1()),
                              dos.captured(1).simplified()});
            continue;
        }
        readAll = false;
    }
    if (complete)
        *complete = readAll;
    return files;
}

} // namespace DirectoryListing
