#include "blog/PostFiles.h"

#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/Shell.h"

#include <QFile>
#include <QLocale>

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
    if (!QFile::exists(state.blogDir + state.pictureName + QStringLiteral(".jpg")))
        return QString();
    return QStringLiteral("<img class=\"%1\" src=\"%2.jpg\">").arg(alignment, state.pictureName);
}

QString formatPostDate(const QDate& date) {
    const QString month = QLocale::system().monthName(date.month(), QLocale::ShortFormat);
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

void renamePostFiles(const AppState& state, Shell& shell) {
    for (int n = 8; n >= 0; --n) {
        const QString source = postFilePath(state, n);
        const QString target = postFilePath(state, n + 1);
        shell.showStatus(QStringLiteral("processing file: ") + source);
        // A missing source or a locked target is skipped; the rotation goes on.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = in.readAll();
        try {
            TextFile::writeAtomic(target, content);
        } catch (const std::exception&) {
        }
    }
    shell.showStatus(QString());
}

void insertPost(const AppState& state, const PostDraft& draft, bool toDraft) {
    const QString target =
        toDraft ? state.blogDir + QStringLiteral("preview.htm") : postFilePath(state, 0);
    TextFile::writeAtomic(target, postRow(state, draft));
}

void previewPost(const AppState& state, const PostDraft& draft) {
    insertPost(state, draft, true);
}

} // namespace PostFiles
