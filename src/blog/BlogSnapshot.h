#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AppState;

// The blog files that a publishing command changes locally before it sends anything (the post
// files, the page, the archive, the feed and the notes of what waits for the server), as they
// were when the command started: restore() puts them all back, for a command that must end
// changing nothing after all.
class BlogSnapshot {
public:
    explicit BlogSnapshot(const AppState& state);

    // The names it keeps, relative to the blog folder.
    static QStringList fileNames();

    // A file's content as it was; nothing when it did not exist.
    std::optional<QByteArray> content(const QString& name) const;

    // The contents of the post files file0.htm to file9.htm that existed.
    QList<QByteArray> posts() const;

    // Writes every file back as it was, and deletes those that did not exist then. Throws
    // CommandError naming a file that cannot be written.
    void restore() const;

private:
    struct File {
        QString name;
        std::optional<QByteArray> content;
    };
    QString m_blogDir;
    QList<File> m_files;
};
