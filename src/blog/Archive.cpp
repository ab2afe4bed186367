#include "blog/Archive.h"

#include "blog/PageMerge.h"
#include "blog/PostRow.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"

#include <QFile>

namespace Archive {

namespace {

// Every archived row ends so; an article cannot hold it, as each of its line breaks carries a
// "<BR>" before the CR LF.
const QByteArray kRowEnd = "</TD></TR>\r\n\r\n";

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
        throw CommandError(
            QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
    const QByteArray content = file.readAll();
    QList<QByteArray> result;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype end = content.indexOf(kRowEnd, start);
        if (end < 0)
            break;
        result.append(content.mid(start, end + kRowEnd.size() - start));
        start = end + kRowEnd.size();
    }
    return result;
}

QByteArray joined(const QList<QByteArray>& rows) {
    QByteArray content;
    for (const QByteArray& row : rows)
        content += row;
    return content;
}

std::optional<QByteArray> archivedRow(const QByteArray& postFile) {
    if (!PostRow::parse(postFile))
        return std::nullopt;
    QByteArray row = postFile;
    // A file fetched from a server may have lost the CR of its line ends or its empty line.
    while (row.endsWith('\n') || row.endsWith('\r'))
        row.chop(1);
    return row + "\r\n\r\n";
}

void buildPage(const AppState& state, Shell& shell) {
    if (const std::optional<QByteArray> page =
            PageMerge::buildArchivePage(state, shell, joined(rows(state))))
        TextFile::writeAtomic(pagePath(state), *page);
}

} // namespace Archive
