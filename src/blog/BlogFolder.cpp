#include "blog/BlogFolder.h"

#include "app/AppState.h"
#include "app/CommandError.h"
#include "app/Shell.h"
#include "app/Texts.h"
#include "blog/TextFile.h"
#include "config/ConfigFile.h"
#include "publish/FtpCommands.h"

#include <QDir>
#include <QFileInfo>

namespace BlogFolder {

QString DefaultPostFile() {
    return QStringLiteral("<TR><TD> </TD></TR>\r\n");
}

QString DefaultHeader() {
    return QStringLiteral("<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n"
                          "<TR><TD><div class=\"header\">Header Line</div></TD></TR>\r\n");
}

QString DefaultFooter() {
    return QStringLiteral("<TR><TD><div class=\"footer\">V.1a 2014 <img src=\"") +
           Texts::CounterImageUrl() +
           QStringLiteral("\" align=\"right\"></div></TD></TR>\r\n</TABLE>\r\n</BODY>");
}

QString DefaultStyleSheet() {
    return QStringLiteral("/* edit this file ! See CSS examples! */\r\nhtml, body{\r\n"
                          "background-color:#0000AA;\r\ncolor:#FFFF00;\r\n"
                          "font: 9px Verdana, Arial, Helvetica, sans-serif;\r\nmargin: 3px;\r\n"
                          "padding: 0px;\r\n}");
}

void EnsureBlogFile(AppState& state, Shell& shell, const QString& name, const QString& subfolder,
                    const QString& content) {
    QString dir = state.AppDir + subfolder;
    if (!subfolder.isEmpty() && !QFileInfo(dir).isDir())
        QDir().mkdir(dir); // a failure shows when the file is created below
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString path = dir + name;

    if (!QFileInfo::exists(path) && state.Config.host.length() > 5 &&
        state.Config.user.length() > 2 &&
        shell.ConfirmYesNo(name + QStringLiteral("\r\n") + QStringLiteral(" not found on disk!") +
                           QStringLiteral("\r\n") + QStringLiteral("Search by FTP?")))
        Publish::FetchBlogFile(state, shell, name, subfolder, path);

    if (QFileInfo::exists(path))
        return;
    try {
        TextFile::WriteLine(path, TextFile::Encode(content));
    } catch (const CommandError& error) {
        throw CommandError(QStringLiteral("The blog folder %1 is not writable, so %2 could not be "
                                          "created.\n%3")
                               .arg(QDir::toNativeSeparators(dir), name, error.message()));
    }
}

void PrepareBlogFolder(AppState& state, Shell& shell) {
    ConfigFile::LoadConfig(state, shell);
    for (int i = 0; i <= 9; ++i)
        EnsureBlogFile(state, shell, QStringLiteral("file%1.htm").arg(i), QString(),
                       DefaultPostFile());
    EnsureBlogFile(state, shell, QStringLiteral("header.htm"), QString(), DefaultHeader());
    EnsureBlogFile(state, shell, QStringLiteral("footer.htm"), QString(), DefaultFooter());
    EnsureBlogFile(state, shell, QStringLiteral("morvane.css"), QStringLiteral("css"),
                   DefaultStyleSheet());
}

} // namespace BlogFolder
