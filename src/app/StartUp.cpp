/*
 * Prepares the blog folder at program start. The configuration has to be loaded before the files
 * are ensured, because its host and user name decide whether a missing file can be looked for on
 * the server. Each default file then goes through ensureBlogFile() in turn, with at most one
 * question per file.
 */
#include "app/StartUp.h"

#include "blog/BlogFolder.h"
#include "config/ConfigFile.h"
#include "core/AppState.h"
#include "core/HostName.h"
#include "core/Shell.h"
#include "publish/SiteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace StartUp {

void ensureBlogFile(AppState& state, Shell& shell, Publish::Session& session, const QString& name,
                    const QString& subfolder, const QString& content) {
    const QString path = BlogFolder::blogFilePath(state, name, subfolder);
    // The tests run from left to right, so the user is asked only about a missing file and a
    // usable account. A user name needs three characters: "ab" is passed over, "abc" leads to the
    // question.
    if (!QFileInfo::exists(path) && isPlausibleHost(state.config.host) &&
        state.config.user.length() > 2 &&
        shell.confirmYesNo(
            QCoreApplication::translate("StartUp", "%1\r\n not found on disk!\r\nSearch by FTP?")
                .arg(name)))
        Publish::fetchBlogFile(state, shell, session, name, subfolder, path);
    // Reached with or without a search, so a declined question still leads to the default content.
    BlogFolder::ensureBlogFile(state, name, subfolder, content);
}

void showBlogFolder(AppState& state, Shell& shell) {
    // Installed, the blog is not beside the program; say where it is from the first moment on.
    // SAVE LOCAL later puts the page's address, in the same folder, in this panel.
    shell.showDetailStatus(QCoreApplication::translate("StartUp", "Blog folder: %1")
                               .arg(QDir::toNativeSeparators(state.blogDir)));
}

void loadSettings(AppState& state, Shell& shell) {
    showBlogFolder(state, shell);
    ConfigFile::loadConfig(state, shell);
}

void ensureBlogFiles(AppState& state, Shell& shell, Publish::Session& session) {
    for (const BlogFolder::BlogFile& file : BlogFolder::defaultFiles())
        ensureBlogFile(state, shell, session, file.name, file.subfolder, file.content);
}

void prepareBlogFolder(AppState& state, Shell& shell, Publish::Session& session) {
    loadSettings(state, shell);
    ensureBlogFiles(state, shell, session);
}

} // namespace StartUp
