#include "blog/PostFiles.h"

#include "blog/Archive.h"
#include "blog/BlogFolder.h"
#include "blog/PostIndex.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/Shell.h"
#include "image/MonthNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace PostFiles {

QString postFilePath(const AppState& state, int index) {
    return state.blogDir + QStringLiteral("file%1.htm").arg(index);
}

QString imageTag(const AppState& state, const PostDraft& draft) {
    QString alignment = QStringLiteral("right");
    if (draft.alignment == Alignment::Left)
        alignment = QStringLiteral("left");
    if (draft.alignment == Alignment::NoImage)
        return QString();
    // No picture name, no picture: a post whose editor was emptied (New Post) names none.
    if (state.pictureName.isEmpty() ||
        !QFile::exists(state.blogDir + state.pictureName + QStringLiteral(".jpg")))
        return QString();
    QString tag =
        QStringLiteral("<img class=\"%1\" src=\"%2.jpg\"").arg(alignment, state.pictureName);
    // The description is text, never markup, and stays on the row's one line.
    QString description = draft.pictureDescription;
    description.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!description.trimmed().isEmpty())
        tag += QStringLiteral(" alt=\"%1\"").arg(description.trimmed().toHtmlEscaped());
    return tag + QLatin1Char('>');
}

QString formatPostDate(const QDate& date, const QLocale& locale) {
    const QString month = MonthNames::abbreviation(date.month(), locale);
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(month)
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

QByteArray postRow(const AppState& state, const PostDraft& draft) {
    QString joined = QStringLiteral("<div class=\"time\">[") + formatPostDate(draft.date) +
                     QStringLiteral("]&nbsp;</div>&nbsp;") +
                     QStringLiteral("<div class=\"headline\">") + draft.headline +
                     QStringLiteral("</div><br>") + imageTag(state, draft) + draft.article;
    // The editor hands line breaks over as "\n"; each one is a line break of the post, which
    // the page shows as <BR> and the file keeps as CR LF. A CR LF pair counts as one break.
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.replace(QStringLiteral("\n"), QStringLiteral("<BR>\r\n"));
    const QString row = QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">") + joined +
                        QStringLiteral("</TD></TR>\r\n");
    return TextFile::encode(row) + "\r\n";
}

namespace {

using Batch = std::vector<std::unique_ptr<AtomicFile>>;

void stage(Batch& batch, const QString& path, const QByteArray& content) {
    auto file = std::make_unique<AtomicFile>(path);
    file->open();
    file->write(content);
    batch.push_back(std::move(file));
}

} // namespace

bool renamePostFiles(const AppState& state, Shell& shell) {
    // Every moved post is written to a temporary file first; only when all of them are complete
    // do they replace the old post files. A failure on the way (a full disk, a locked file) thus
    // leaves all ten as they were, never one post dropped and the next one shown twice.
    std::vector<std::unique_ptr<AtomicFile>> moved;
    // The oldest post drops out of the ten, when file8.htm takes its place: kept on top of the
    // archive when the user wants it, as its file holds it, whatever that is; only a file that
    // holds no post at all is not archived.
    bool archived = false;
    const QString oldest = postFilePath(state, 9);
    if (state.config.keepArchive && QFile::exists(oldest) &&
        QFile::exists(postFilePath(state, 8))) {
        if (const std::optional<QByteArray> row =
                Archive::archivedRow(TextFile::readWhole(oldest))) {
            stage(moved, Archive::rowsPath(state),
                  Archive::joined(QList<QByteArray>{*row} + Archive::rows(state)));
            archived = true;
        }
    }
    for (int n = 8; n >= 0; --n) {
        const QString source = postFilePath(state, n);
        const QString target = postFilePath(state, n + 1);
        shell.showStatus(
            QCoreApplication::translate("PostFiles", "processing file: %1").arg(source));
        // A missing post file has nothing to move; the one below it stays as it is.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = in.readAll();
        if (in.error() != QFileDevice::NoError)
            throw CommandError(QCoreApplication::translate("PostFiles", "Cannot read %1: %2")
                                   .arg(source, in.errorString()));
        auto file = std::make_unique<AtomicFile>(target);
        file->open();
        file->write(content);
        moved.push_back(std::move(file));
    }
    for (const auto& file : moved)
        file->commit();
    shell.showStatus(QString());
    if (archived)
        Archive::buildPage(state, shell);
    return archived;
}

bool removePost(const AppState& state, Shell& shell, int index) {
    // All or nothing, as the rotation: the posts below move up one place, and the freed last
    // place takes the newest archived post, or the placeholder of a new blog.
    PostIndex identities(state);
    Batch batch;
    for (int n = index; n < 9; ++n) {
        const QString below = postFilePath(state, n + 1);
        stage(batch, postFilePath(state, n),
              QFile::exists(below) ? TextFile::readWhole(below)
                                   : TextFile::encode(BlogFolder::defaultPostFile()));
    }
    QList<QByteArray> archived =
        state.config.keepArchive ? Archive::rows(state) : QList<QByteArray>();
    const bool fromArchive = !archived.isEmpty();
    if (fromArchive) {
        stage(batch, postFilePath(state, 9), archived.takeFirst());
        stage(batch, Archive::rowsPath(state), Archive::joined(archived));
    } else {
        stage(batch, postFilePath(state, 9), TextFile::encode(BlogFolder::defaultPostFile()));
    }
    for (const auto& file : batch)
        file->commit();
    identities.removed(index);
    identities.save();
    if (fromArchive)
        Archive::buildPage(state, shell);
    return fromArchive;
}

QByteArray postFileContent(const AppState& state, int index) {
    QFile file(postFilePath(state, index));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    return file.error() == QFileDevice::NoError ? content : QByteArray();
}

namespace {

QByteArray comparable(QByteArray content) {
    content.replace("\r\n", "\n");
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    return content;
}

} // namespace

bool samePost(const QByteArray& a, const QByteArray& b) {
    return comparable(a) == comparable(b);
}

int findPost(const AppState& state, const QByteArray& row, int likely) {
    const QByteArray wanted = comparable(row);
    if (wanted.isEmpty())
        return -1;
    // Where it was last is the likeliest place, and the right one should two posts be alike.
    if (likely >= 0 && likely <= 9 && comparable(postFileContent(state, likely)) == wanted)
        return likely;
    for (int n = 0; n <= 9; ++n)
        if (comparable(postFileContent(state, n)) == wanted)
            return n;
    return -1;
}

QStringList linkedPictures(const AppState& state) {
    // Any picture element of a post, also one written by hand, counts: the page shows it.
    static const QRegularExpression picture(
        QStringLiteral("<img\\b[^>]*\\bsrc=\"([^\"<>/\\\\:?#]+\\.(?:jpe?g|png|gif))\""),
        QRegularExpression::CaseInsensitiveOption);
    QList<QByteArray> contents;
    for (int n = 0; n <= 9; ++n)
        contents.append(postFileContent(state, n));
    if (state.config.keepArchive) {
        QFile archive(Archive::rowsPath(state));
        if (archive.open(QIODevice::ReadOnly))
            contents.append(archive.readAll());
    }
    QStringList names;
    for (const QByteArray& content : contents) {
        QRegularExpressionMatchIterator it = picture.globalMatch(QString::fromLocal8Bit(content));
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            if (name != QLatin1String(".") && name != QLatin1String("..") && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

bool locateEditedPost(AppState& state) {
    if (state.editedPost < 0)
        return true;
    const int found = findPost(state, state.editedRow, state.editedPost);
    if (found < 0)
        return false;
    state.editedPost = found;
    return true;
}

void writePost(const AppState& state, const PostDraft& draft, int index) {
    const QByteArray row = postRow(state, draft);
    // The corrected post keeps the identity of the row it replaces.
    PostIndex identities(state);
    identities.writingCorrection(index, row);
    TextFile::writeAtomic(postFilePath(state, index), row);
    identities.save();
}

void insertPost(const AppState& state, const PostDraft& draft, bool toDraft) {
    const QByteArray row = postRow(state, draft);
    if (toDraft) {
        // The draft is no post yet and has no identity.
        TextFile::writeAtomic(state.blogDir + QStringLiteral("preview.htm"), row);
        return;
    }
    PostIndex identities(state);
    identities.writingNewest(row);
    TextFile::writeAtomic(postFilePath(state, 0), row);
    identities.save();
}

void previewPost(const AppState& state, const PostDraft& draft) {
    insertPost(state, draft, true);
}

} // namespace PostFiles
