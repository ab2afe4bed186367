#include "blog/Archive.h"

#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>

namespace Archive {

namespace {

const QByteArray kMarkStart = "<!--morvane-post ";
const QByteArray kMarkEnd = "-->";
// The start and the end of a post row, by which a file of an earlier version is split.
const QByteArray kRowStart = "\t<TR class=\"tr1\"><TD class=\"td1\">";
const QByteArray kRowEnd = "</TD></TR>";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Nothing but white space from pos to the end.
bool blankFrom(const QByteArray& data, qsizetype pos) {
    for (; pos < data.size(); ++pos)
        if (!isBlank(data.at(pos)))
            return false;
    return true;
}

// The bytes of a post that the count of its mark covers: all but CR.
qsizetype countedSize(const QByteArray& post) {
    return post.size() - post.count('\r');
}

struct Mark {
    qsizetype size = 0;
    // Where the post begins, after the mark's line end.
    qsizetype postStart = 0;
};

// The mark line that begins at pos, if one does.
std::optional<Mark> markAt(const QByteArray& data, qsizetype pos) {
    if (!QByteArrayView(data).sliced(pos).startsWith(kMarkStart))
        return std::nullopt;
    qsizetype at = pos + kMarkStart.size();
    const qsizetype digits = at;
    qsizetype size = 0;
    // Up to 15 digits: more than any file holds, and no overflow.
    while (at < data.size() && at - digits < 15 && data.at(at) >= '0' && data.at(at) <= '9')
        size = size * 10 + (data.at(at++) - '0');
    if (at == digits || !QByteArrayView(data).sliced(at).startsWith(kMarkEnd))
        return std::nullopt;
    at += kMarkEnd.size();
    while (at < data.size() && data.at(at) == '\r')
        ++at;
    if (at >= data.size() || data.at(at) != '\n')
        return std::nullopt;
    return Mark{size, at + 1};
}

// Where the next post may begin: the end of the file (white space aside), or a mark.
bool isPostBoundary(const QByteArray& data, qsizetype pos) {
    return blankFrom(data, pos) || markAt(data, pos).has_value();
}

// The start of the first line after pos and before until that is a mark line, or until.
qsizetype nextMarkLine(const QByteArray& data, qsizetype pos, qsizetype until) {
    for (qsizetype lf = data.indexOf('\n', pos); lf >= 0 && lf < until;
         lf = data.indexOf('\n', lf + 1))
        if (markAt(data, lf + 1))
            return lf + 1;
    return until;
}

// The end of the post that a mark with the given count begins at start: size bytes other than
// CR, and the CRs right after them that end the post (a mark line begins with none, a line end
// after the post would be followed by its LF). A count that does not end where the next post or
// the file ends (a file edited by hand) gives way to the next mark line.
qsizetype framedEnd(const QByteArray& data, qsizetype start, qsizetype size) {
    qsizetype pos = start;
    for (qsizetype counted = 0; pos < data.size() && counted < size; ++pos)
        if (data.at(pos) != '\r')
            ++counted;
    qsizetype crs = pos;
    while (crs < data.size() && data.at(crs) == '\r')
        ++crs;
    if (crs == data.size() || data.at(crs) != '\n')
        pos = crs;
    return isPostBoundary(data, pos) ? pos : nextMarkLine(data, start, data.size());
}

// The end of a row of a file of an earlier version, which holds the rows one after the other,
// each a row end, its line end and an empty line: the first such end followed by the next row,
// a mark, or the end of the file. A row end inside a post, not followed by a row start, thus
// stays inside its post. Lines may end in CR LF or in LF alone. Without such an end the post
// runs to the end; a mark line before that end ends it there.
qsizetype unframedEnd(const QByteArray& data, qsizetype start) {
    qsizetype end = data.size();
    for (qsizetype at = data.indexOf(kRowEnd, start); at >= 0; at = data.indexOf(kRowEnd, at + 1)) {
        qsizetype pos = at + kRowEnd.size();
        bool twoLineEnds = true;
        for (int n = 0; n < 2 && twoLineEnds; ++n) {
            while (pos < data.size() && data.at(pos) == '\r')
                ++pos;
            twoLineEnds = pos < data.size() && data.at(pos) == '\n';
            ++pos;
        }
        if (twoLineEnds &&
            (isPostBoundary(data, pos) || QByteArrayView(data).sliced(pos).startsWith(kRowStart))) {
            end = pos;
            break;
        }
    }
    return nextMarkLine(data, start, end);
}

} // namespace

QString rowsPath(const AppState& state) {
    return state.blogDir + QStringLiteral("archive-posts.htm");
}

QString pagePath(const AppState& state) {
    return state.blogDir + QStringLiteral("archive.htm");
}

QList<QByteArray> rows(const AppState& state) {
    QFile file(rowsPath(state));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("Archive", "Cannot open %1: %2")
                               .arg(file.fileName(), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CommandError(QCoreApplication::translate("Archive", "Cannot read %1: %2")
                               .arg(file.fileName(), file.errorString()));
    return entries(content);
}

QList<QByteArray> entries(const QByteArray& content) {
    QList<QByteArray> result;
    qsizetype pos = 0;
    while (!blankFrom(content, pos)) {
        qsizetype start = pos;
        qsizetype end = 0;
        if (const std::optional<Mark> mark = markAt(content, pos)) {
            start = mark->postStart;
            end = framedEnd(content, start, mark->size);
        } else {
            end = unframedEnd(content, start);
        }
        const QByteArray post = content.mid(start, end - start);
        if (archivedRow(post))
            result.append(post);
        pos = end;
    }
    return result;
}

QByteArray joined(const QList<QByteArray>& rows) {
    QByteArray content;
    for (const QByteArray& row : rows)
        content += kMarkStart + QByteArray::number(countedSize(row)) + kMarkEnd + "\r\n" + row;
    return content;
}

std::optional<QByteArray> archivedRow(const QByteArray& postFile) {
    static const QByteArray placeholder = TextFile::encode(BlogFolder::defaultPostFile()).trimmed();
    const QByteArray text = postFile.trimmed();
    if (text.isEmpty() || text == placeholder)
        return std::nullopt;
    return postFile;
}

QByteArray pageRows(const QList<QByteArray>& rows) {
    QByteArray page;
    for (const QByteArray& row : rows) {
        for (const QByteArray& line : TextFile::splitLines(row)) {
            page += line;
            page += "\r\n";
        }
    }
    return page;
}

void buildPage(const AppState& state, Shell& shell) {
    if (const std::optional<QByteArray> page =
            PageMerge::buildArchivePage(state, shell, pageRows(rows(state))))
        TextFile::writeAtomic(pagePath(state), *page);
}

} // namespace Archive
