#include "blog/BlogFolder.h"

#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace BlogFolder {

QString defaultPostFile() {
    return QStringLiteral("<TR><TD> </TD></TR>\r\n");
}

QString defaultHeader() {
    return QStringLiteral("<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n"
                          "<TR><TD><div class=\"header\">Header Line</div></TD></TR>\r\n");
}

QString defaultFooter() {
    return QStringLiteral("<TR><TD><div class=\"footer\">V.1a 2014 <img src=\"") +
           Texts::counterImageUrl() +
           QStringLiteral("\" align=\"right\"></div></TD></TR>\r\n</TABLE>\r\n</BODY>");
}

QString defaultStyleSheet() {
    return QStringLiteral("/* edit this file ! See CSS examples! */\r\nhtml, body{\r\n"
                          "background-color:#0000AA;\r\ncolor:#FFFF00;\r\n"
                          "font: 9px Verdana, Arial, Helvetica, sans-serif;\r\nmargin: 3px;\r\n"
                          "padding: 0px;\r\n}");
}

QList<BlogFile> defaultFiles() {
    QList<BlogFile> files;
    for (int i = 0; i <= 9; ++i)
        files.append({QStringLiteral("file%1.htm").arg(i), QString(), defaultPostFile()});
    files.append({QStringLiteral("header.htm"), QString(), defaultHeader()});
    files.append({QStringLiteral("footer.htm"), QString(), defaultFooter()});
    // The one entry with a subfolder; blogFilePath makes that folder on the way.
    files.append({QStringLiteral("morvane.css"), QStringLiteral("css"), defaultStyleSheet()});
    return files;
}

void ensureDefaultFiles(const AppState& state) {
    for (const BlogFile& file : defaultFiles())
        ensureBlogFile(state, file.name, file.subfolder, file.content);
}

QString blogFilePath(const AppState& state, const QString& name, const QString& subfolder) {
    // Joined without a separator, so blogDir must end in a slash when a subfolder is given:
    // "/blog/" and "css" give "/blog/css", and the last slash is added below.
    QString dir = state.blogDir + subfolder;
    // mkdir makes one level only, so the blog folder itself must exist already.
    if (!subfolder.isEmpty() && !QFileInfo(dir).isDir())
        QDir().mkdir(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + name;
}

void ensureBlogFile(const AppState& state, const QString& name, const QString& subfolder,
                    const QString& content) {
    const QString path = blogFilePath(state, name, subfolder);
    if (QFileInfo::exists(path))
        return;
    try {
        TextFile::writeLine(path, TextFile::encode(content));
    } catch (const CommandError& error) {
        throw CommandError(
            QCoreApplication::translate("BlogFolder",
                                        "The blog folder %1 is not writable, so %2 could not be "
                                        "created.\n%3")
                .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath() + QLatin1Char('/')),
                     name, error.message()));
    }
}

} // namespace BlogFolder
