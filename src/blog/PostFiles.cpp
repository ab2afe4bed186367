#include "blog/PostFiles.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "blog/TextFile.h"

#include <QFile>
#include <QLocale>

namespace PostFiles {

QString PostFilePath(const AppState& state, int index) {
    return state.AppDir + QStringLiteral("file%1.htm").arg(index);
}

QString ImageTag(const AppState& state, const PostDraft& draft) {
    QString alignment = QStringLiteral("right");
    if (draft.alignment == Alignment::Left)
        alignment = QStringLiteral("left");
    if (draft.alignment == Alignment::NoImage)
        return QString();
    if (!QFile::exists(state.AppDir + state.ImageName + QStringLiteral(".jpg")))
        return QString();
    return QStringLiteral("<img class=\"%1\" src=\"%2.jpg\">").arg(alignment, state.ImageName);
}

QString FormatPostDate(const QDate& date) {
    const QString month = QLocale::system().monthName(date.month(), QLocale::ShortFormat);
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(month)
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

QByteArray PostRow(const AppState& state, const PostDraft& draft) {
    QString joined = QStringLiteral("<div class=\"time\">[") + FormatPostDate(draft.date) +
                     QStringLiteral("]&nbsp;</div>&nbsp;") +
                     QStringLiteral("<div class=\"headline\">") + draft.headline +
                     QStringLiteral("</div><br>") + ImageTag(state, draft) + draft.article;
    // The editor hands line breaks over as "\n"; each one is a line break of the post, which
    // the page shows as <BR> and the file keeps as CR LF. A CR LF pair counts as one break.
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.replace(QStringLiteral("\n"), QStringLiteral("<BR>\r\n"));
    const QString row = QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">") + joined +
                        QStringLiteral("</TD></TR>\r\n");
    return TextFile::Encode(row) + "\r\n";
}

void RenamePostFiles(const AppState& state, Shell& shell) {
    for (int n = 8; n >= 0; --n) {
        const QString source = PostFilePath(state, n);
        const QString target = PostFilePath(state, n + 1);
        shell.Status(QStringLiteral("processing file: ") + source);
        // A missing source or a locked target is skipped; the rotation goes on.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = in.readAll();
        try {
            TextFile::WriteAtomic(target, content);
        } catch (const std::exception&) {
        }
    }
    shell.Status(QString());
}

void InsertPost(const AppState& state, const PostDraft& draft, int toPreview) {
    const QString target =
        toPreview == 1 ? state.AppDir + QStringLiteral("preview.htm") : PostFilePath(state, 0);
    TextFile::WriteAtomic(target, PostRow(state, draft));
}

void PreviewPost(const AppState& state, const PostDraft& draft) {
    InsertPost(state, draft, 1);
}

} // namespace PostFiles
