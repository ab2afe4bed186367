#pragma once

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "publish/PublishRecord.h"

#include <QDir>
#include <QMap>
#include <QtTest>

// A blog of ten published posts, "Post 10" newest, whose files the server holds already; with
// pyftpdlib storing text files byte for byte.
struct PublishedBlog {
    PyFtpServer server;
    TempBlog blog;
    SiteShell shell;

    explicit PublishedBlog(bool archive = false) {
        BlogFolder::ensureDefaultFiles(blog.state);
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        blog.state.config.keepArchive = archive;
        blog.state.config.publicUrl = QStringLiteral("https://www.example.org/blog/");
        for (int k = 1; k <= 12; ++k) {
            PostFiles::renamePostFiles(blog.state, shell);
            blog.state.pictureName = QStringLiteral("Jan%1-0000").arg(k, 2, 10, QLatin1Char('0'));
            blog.write(blog.state.pictureName + QStringLiteral(".jpg"), PictureBytes(k));
            PostDraft draft;
            draft.date = QDate(2026, 1, k);
            draft.headline = QStringLiteral("Post %1").arg(k);
            draft.article = QStringLiteral("Text %1\nline two").arg(k);
            draft.alignment = Alignment::Left;
            PostFiles::insertPost(blog.state, draft, false);
        }
        PageMerge::mergeHtml(blog.state, shell, false);
        server.mkdir(QStringLiteral("blog"));
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files))
            server.put(name, blog.read(name));
        server.configure(blog.state, shell.client);
        shell.statuses.clear();
    }

    // Loads the post of file<index>.htm into the editor's state, as Edit Published Posts does.
    std::optional<PublishedPost> startCorrection(int index) {
        const QByteArray row = blog.read(QStringLiteral("file%1.htm").arg(index));
        std::optional<PublishedPost> post = PostRow::parse(row);
        if (post) {
            blog.state.editedPost = index;
            blog.state.editedRow = row;
            blog.state.editedPicture = post->pictureName;
            blog.state.pictureName = post->pictureName;
        }
        return post;
    }

    // A new post stored as the newest locally and on the server, as another computer's UPLOAD
    // POST followed by Sync From Server would leave it.
    void postArrivesFromElsewhere(const QString& headline) {
        PostFiles::renamePostFiles(blog.state, shell);
        PostDraft draft;
        draft.date = QDate(2026, 2, 1);
        draft.headline = headline;
        draft.article = QStringLiteral("from elsewhere");
        draft.alignment = Alignment::NoImage;
        PostFiles::insertPost(blog.state, draft, false);
        PageMerge::mergeHtml(blog.state, shell, false);
        for (int n = 0; n <= 9; ++n)
            server.put(QStringLiteral("file%1.htm").arg(n),
                       blog.read(QStringLiteral("file%1.htm").arg(n)));
        server.put(QStringLiteral("index.htm"), blog.read(QStringLiteral("index.htm")));
    }

    // Every file of the blog folder by name.
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> all;
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files))
            all.insert(name, blog.read(name));
        return all;
    }

    // The server's copy of every file that the blog folder holds equals the local one.
    void compareAll() {
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files)) {
            // The draft and the record of what was published stay local.
            if (name == QLatin1String("preview.htm") || name == PublishRecord::fileName() ||
                name.startsWith(QLatin1String("upload-")))
                continue;
            QVERIFY2(server.readBlog(name) == blog.read(name), qPrintable(name));
        }
    }

    // The files sent (stored or renamed into place), in order.
    // from: the number of command lines logged before the command looked at.
    QStringList sent(qsizetype from = 0) const {
        QStringList names;
        for (const QString& line : Exchange(server.commands().mid(from))) {
            if (line.startsWith(QStringLiteral("RNTO ")))
                names << line.mid(5);
            else if (line.startsWith(QStringLiteral("STOR ")) && !line.endsWith(".morvane-part"))
                names << line.mid(5);
        }
        return names;
    }
};
