#include "blog/PageMerge.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "app/Texts.h"
#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "image/PicturePipeline.h"

#include <QFile>
#include <QUrl>

namespace PageMerge {

namespace {

void AppendLines(QByteArray& page, const QString& path) {
    for (const QByteArray& line : TextFile::ReadLines(path)) {
        page += line;
        page += "\r\n";
    }
}

// A fragment the merge needs but nobody has written yet gets one placeholder line.
void EnsureFragment(const QString& path, const QString& placeholder) {
    if (!QFile::exists(path))
        TextFile::WriteLine(path, TextFile::Encode(placeholder));
}

QByteArray CreditRow() {
    return TextFile::Encode(
               QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">This Web Page was generated "
                              "using <a href=\"%1\" target=\"neu\">Morvane Software</a></TD></TR>")
                   .arg(Texts::CreditUrl())) +
           "\r\n\r\n";
}

QByteArray ScriptBlock() {
    QByteArray block;
    block += "\t<TR class=\"tr1\" valign=\"center\"><TD class=\"td1\">\r\n\r\n";
    block += "\t<script type=\"text/javascript\" src=\"" + Texts::ScriptUrl().toUtf8() +
             "\"></script>\r\n\r\n";
    block += "\t<script type=\"text/javascript\" src=\"" + Texts::AdScriptUrl().toUtf8() +
             "\"></script>\r\n\r\n";
    block += "\t</TD></TR>\r\n\r\n";
    return block;
}

} // namespace

void MergeHtml(AppState& state, Shell& shell, int withPreview) {
    const QString pagePath = state.AppDir + QStringLiteral("index.htm");
    const QString headerPath = state.AppDir + QStringLiteral("header.htm");
    if (!QFile::exists(headerPath)) {
        shell.Message(QStringLiteral("218 - header.htm missing"));
        return;
    }

    const QByteArray linkLine =
        TextFile::Encode(QStringLiteral("\t\t<link href=\"css/") + state.Config.CSSfile +
                         QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\">\r\n"));
    const QByteArray generatorLine =
        "\t\t<meta name=\"generator\" content=\"Morvane 1.a Sandrel\" />\r\n";

    // The page is built in memory and written in one go, so a failure on the way leaves the
    // previous page untouched.
    QByteArray page;
    for (const QByteArray& line : TextFile::ReadLines(headerPath)) {
        if (line.toLower().contains("</head>")) {
            page += linkLine;
            page += generatorLine;
        }
        page += line;
        page += "\r\n";
    }

    if (withPreview == 1) {
        const QString previewPath = state.AppDir + QStringLiteral("preview.htm");
        EnsureFragment(previewPath, QStringLiteral("Preview Draft Posting"));
        AppendLines(page, previewPath);
    }

    for (int i = 0; i <= 9; ++i) {
        const QString postPath = PostFiles::PostFilePath(state, i);
        EnsureFragment(postPath, QStringLiteral("Posting # %1").arg(i));
        AppendLines(page, postPath);
        if (i == 4)
            page += CreditRow();
        if (i == 7)
            page += ScriptBlock();
    }

    const QString footerPath = state.AppDir + QStringLiteral("footer.htm");
    if (QFile::exists(footerPath))
        AppendLines(page, footerPath);

    TextFile::WriteAtomic(pagePath, page);
}

void ShowLocalIndex(const AppState& state, Shell& shell) {
    const QString address = QStringLiteral("file://") + state.AppDir + QStringLiteral("index.htm");
    shell.StatusPanel1(address);
    shell.Navigate(address);
}

bool PostChanged(const AppState& state, const QString& header, const QString& body) {
    return header != state.LastPost.Header && body != state.LastPost.Body;
}

void RememberPost(AppState& state, const QString& header, const QString& body) {
    state.LastPost.Header = header;
    state.LastPost.Body = body;
    state.LastPost.Image = state.DisplayImagePath;
}

void SaveLocal(AppState& state, Shell& shell, const PostDraft& draft) {
    shell.EnableItem(MenuItem::M50, false);
    shell.EnableItem(MenuItem::M60, false);

    shell.Status(QStringLiteral("save picture"));
    PicturePipeline::SavePicture(state, shell, draft);

    shell.Status(QStringLiteral("preview post"));
    PostFiles::PreviewPost(state, draft);

    shell.Status(QStringLiteral("merge html"));
    state.PreviewMode = 1;
    try {
        MergeHtml(state, shell, state.PreviewMode);
    } catch (...) {
        // PreviewMode only means "this merge includes the draft"; never leave it set.
        state.PreviewMode = 0;
        throw;
    }
    state.PreviewMode = 0;

    shell.Status(QStringLiteral("locally saved html"));
    ShowLocalIndex(state, shell);
    RememberPost(state, draft.headline, draft.article);

    shell.EnableItem(MenuItem::M16, true);
    shell.EnableItem(MenuItem::M20, true);
    shell.EnableItem(MenuItem::M50, true);
    shell.EnableItem(MenuItem::M60, true);
}

} // namespace PageMerge
