#pragma once

#include <QByteArray>
#include <QString>

struct AppState;
class Shell;

namespace BlogFolder {

// Default contents of the blog files, each written as one line (CR LF follows).
QString DefaultPostFile();
QString DefaultHeader();
QString DefaultFooter();
QString DefaultStyleSheet();

// Makes sure that name exists in the blog folder (or its subfolder), creating it with content
// when it is missing.
void EnsureBlogFile(AppState& state, Shell& shell, const QString& name, const QString& subfolder,
                    const QString& content);

// The start-up set-up: the blog files that the page needs.
void PrepareBlogFolder(AppState& state, Shell& shell);

} // namespace BlogFolder
