#pragma once

#include <QString>

struct AppState;
class Shell;

namespace Publish {
class Session;
}

// The start-up sequence: the configuration the user picks, then the blog files that the page
// needs. A file missing on disk may first be fetched from the server of a usable account.
namespace StartUp {

// Makes sure that name exists in the blog folder (or its subfolder). When it is missing and the
// configuration names an account, the user is asked whether to search the server for it first;
// what the server does not give is created with content.
void ensureBlogFile(AppState& state, Shell& shell, Publish::Session& session, const QString& name,
                    const QString& subfolder, const QString& content);

// Shows the blog folder in the window's status bar.
void showBlogFolder(AppState& state, Shell& shell);
// Shows the blog folder in the window's status bar and loads a configuration.
void loadSettings(AppState& state, Shell& shell);
// Ensures every default blog file (file0.htm to file9.htm, header.htm, footer.htm and
// css/morvane.css), fetching missing ones from the server when the user wants.
void ensureBlogFiles(AppState& state, Shell& shell, Publish::Session& session);
// loadSettings(), then ensureBlogFiles().
void prepareBlogFolder(AppState& state, Shell& shell, Publish::Session& session);

} // namespace StartUp
