#include "blog/PageMerge.h"

#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/Shell.h"
#include "core/Texts.h"
#include "image/PicturePipeline.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace PageMerge {

namespace {

void appendLines(QByteArray& page, const QString& path) {
    for (const QByteArray& line : TextFile::readLines(path)) {
        page += line;
        page += "\r\n";
    }
}

// A fragment the merge needs but nobody has written yet gets one placeholder line.
void ensureFragment(const QString& path, const QString& placeholder) {
    if (!QFile::exists(path))
        TextFile::writeLine(path, TextFile::encode(placeholder));
}

QByteArray creditRow() {
    return TextFile::encode(
               QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">This Web Page was generated "
                              "using <a href=\"%1\" target=\"neu\">Morvane Software</a></TD></TR>")
                   .arg(Texts::creditUrl())) +
           "\r\n\r\n";
}

QByteArray scriptBlock() {
    QByteArray block;
    block += "\t<TR class=\"tr1\" valign=\"center\"><TD class=\"td1\">\r\n\r\n";
    block += "\t<script type=\"text/javascript\" src=\"" + Texts::scriptUrl().toUtf8() +
             "\"></script>\r\n\r\n";
    block += "\t<script type=\"text/javascript\" src=\"" + Texts::adScriptUrl().toUtf8() +
             "\"></script>\r\n\r\n";
    block += "\t</TD></TR>\r\n\r\n";
    return block;
}

// Whether the header declares the page's character set: <meta charset=...> or a
// Content-Type http-equiv whose content names a charset, in any letter case.
bool declaresCharset(const QList<QByteArray>& lines) {
    static const QRegularExpression declaration(QStringLiteral("<meta\\b[^>]*\\bcharset\\s*="),
                                                QRegularExpression::CaseInsensitiveOption);
    QByteArray header;
    for (const QByteArray& line : lines)
        header += line + '\n';
    return declaration.match(QString::fromLatin1(header)).hasMatch();
}

} // namespace

std::optional<QByteArray> pageHead(const AppState& state, Shell& shell) {
    const QString headerPath = state.blogDir + QStringLiteral("header.htm");
    if (!QFile::exists(headerPath)) {
        shell.showMessage(QCoreApplication::translate("PageMerge", "218 - header.htm missing"));
        return std::nullopt;
    }

    const QByteArray linkLine =
        TextFile::encode(QStringLiteral("\t\t<link href=\"css/") + state.config.styleSheet +
                         QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\">\r\n"));
    const QByteArray generatorLine =
        "\t\t<meta name=\"generator\" content=\"Morvane 1.a Sandrel\" />\r\n";

    // A page that names no character set is read in whatever the host or the browser guesses,
    // which garbles every letter outside ASCII: when the header declares none, the page declares
    // the one its files are written in, once, before the first line that closes the head.
    const QList<QByteArray> lines = TextFile::readLines(headerPath);
    bool charsetPending = !declaresCharset(lines);
    QByteArray page;
    for (const QByteArray& line : lines) {
        if (line.toLower().contains("</head>")) {
            if (charsetPending)
                page += "\t\t<meta charset=\"" + TextFile::charsetName() + "\">\r\n";
            charsetPending = false;
            page += linkLine;
            page += generatorLine;
        }
        page += line;
        page += "\r\n";
    }
    return page;
}

namespace {

void appendFooter(const AppState& state, QByteArray& page) {
    const QString footerPath = state.blogDir + QStringLiteral("footer.htm");
    if (QFile::exists(footerPath))
        appendLines(page, footerPath);
}

} // namespace

std::optional<QByteArray> buildPage(const AppState& state, Shell& shell, bool withDraft) {
    std::optional<QByteArray> page = pageHead(state, shell);
    if (!page)
        return std::nullopt;

    // The draft of a new post stands on top; the draft of a published post being corrected
    // stands in that post's place.
    const QString previewPath = state.blogDir + QStringLiteral("preview.htm");
    const bool editing = state.editedPost >= 0 && state.editedPost <= 9;
    if (withDraft) {
        ensureFragment(previewPath, QStringLiteral("Preview Draft Posting"));
        if (!editing)
            appendLines(*page, previewPath);
    }

    for (int i = 0; i <= 9; ++i) {
        const QString postPath = PostFiles::postFilePath(state, i);
        ensureFragment(postPath, QStringLiteral("Posting # %1").arg(i));
        appendLines(*page, withDraft && editing && i == state.editedPost ? previewPath : postPath);
        if (i == 4)
            *page += creditRow();
        if (i == 7)
            *page += scriptBlock();
    }
    appendFooter(state, *page);
    return page;
}

std::optional<QByteArray> buildArchivePage(const AppState& state, Shell& shell,
                                           const QByteArray& rows) {
    std::optional<QByteArray> page = pageHead(state, shell);
    if (!page)
        return std::nullopt;
    *page += rows;
    *page += creditRow();
    *page += scriptBlock();
    appendFooter(state, *page);
    return page;
}

void mergeHtml(const AppState& state, Shell& shell, bool withDraft) {
    // The page is built in memory and written in one go, so a failure on the way leaves the
    // previous page untouched.
    if (const std::optional<QByteArray> page = buildPage(state, shell, withDraft))
        TextFile::writeAtomic(state.blogDir + QStringLiteral("index.htm"), *page);
}

void showLocalIndex(const AppState& state, Shell& shell) {
    // A folder name may hold "#", "?", "%" or blanks, which a "file://" text pasted together
    // would turn into a fragment, a query or an escape: the address is made from the path. The
    // status panel shows it as a reader sees it ("file:///home/me/blog/index.htm"); the view
    // gets it with every such character escaped.
    const QUrl address = QUrl::fromLocalFile(state.blogDir + QStringLiteral("index.htm"));
    shell.showDetailStatus(address.toString());
    shell.showPage(address.toString(QUrl::FullyEncoded));
}

bool postChanged(const AppState& state, const QString& header, const QString& body) {
    return header != state.lastSaved.headline && body != state.lastSaved.article;
}

void rememberPost(AppState& state, const QString& header, const QString& body) {
    state.lastSaved.headline = header;
    state.lastSaved.article = body;
}

void saveLocal(AppState& state, Shell& shell, const PostDraft& draft) {
    shell.setCommandEnabled(MenuCommand::OnlineFrame, false);
    shell.setCommandEnabled(MenuCommand::BrowserView, false);

    shell.showStatus(QCoreApplication::translate("PageMerge", "save picture"));
    PicturePipeline::savePicture(state, shell, draft);

    // A correction is previewed in its post's place, wherever the posts have moved it meanwhile;
    // a post that left the ten is previewed as a new one.
    if (!PostFiles::locateEditedPost(state)) {
        shell.showMessage(QCoreApplication::translate(
            "PageMerge", "The post being corrected is no longer among the ten "
                         "published posts: the posts have changed since it was "
                         "loaded.\n\nThe editor keeps its text: UPLOAD POST "
                         "publishes it as a new post."));
        state.editedPost = -1;
        state.editedPicture.clear();
    }
    shell.showStatus(QCoreApplication::translate("PageMerge", "preview post"));
    PostFiles::previewPost(state, draft);

    shell.showStatus(QCoreApplication::translate("PageMerge", "merge html"));
    mergeHtml(state, shell, true);

    shell.showStatus(QCoreApplication::translate("PageMerge", "locally saved html"));
    showLocalIndex(state, shell);
    rememberPost(state, draft.headline, draft.article);

    shell.setCommandEnabled(MenuCommand::UploadComplete, true);
    shell.setCommandEnabled(MenuCommand::UploadPost, true);
    shell.setCommandEnabled(MenuCommand::OnlineFrame, true);
    shell.setCommandEnabled(MenuCommand::BrowserView, true);
}

} // namespace PageMerge
