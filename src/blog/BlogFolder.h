#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct AppState;

namespace BlogFolder {

// Default contents of the blog files, each written as one line (CR LF follows).
QString defaultPostFile();
QString defaultHeader();
QString defaultFooter();
QString defaultStyleSheet();

// A file that every blog folder holds: its name, the subfolder it lives in (empty for the blog
// folder itself) and the content it starts with.
struct BlogFile {
    QString name;
    QString subfolder;
    QString content;
};

// file0.htm to file9.htm, header.htm, footer.htm and css/morvane.css, in the order in which a
// new blog folder gets them.
QList<BlogFile> defaultFiles();

// Creates every file of defaultFiles() that is missing.
void ensureDefaultFiles(const AppState& state);

// The path of name in the blog folder, or in its subfolder when one is given; the subfolder is
// made when it is missing (a failure shows when the file is created).
QString blogFilePath(const AppState& state, const QString& name, const QString& subfolder);

// Makes sure that name exists in the blog folder (or its subfolder), creating it with content
// when it is missing. Throws CommandError naming the folder when it cannot be created.
void ensureBlogFile(const AppState& state, const QString& name, const QString& subfolder,
                    const QString& content);

} // namespace BlogFolder
