#pragma once

#include "SiteShell.h"
#include "TempBlog.h"

#include <QDir>
#include <QList>
#include <QString>

#include <algorithm>

// What the benchmarks of whole publishing commands share: the blog they publish and the median
// of their rounds.
namespace BlogBench {

// A blog folder with the thirteen text files, one style sheet and the given pictures.
inline void MakeBlog(TempBlog& blog, int pictures, int pictureBytes) {
    QDir().mkpath(blog.path(QStringLiteral("css")));
    for (const QString name : {"index.htm", "header.htm", "footer.htm"})
        blog.write(name, TextBytes(name.toLatin1(), 4000));
    for (int n = 0; n <= 9; ++n)
        blog.write(QStringLiteral("file%1.htm").arg(n), TextBytes("post", 1500));
    blog.write(QStringLiteral("css/morvane.css"), TextBytes("body { margin: 0 }", 2000));
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    for (int i = 0; i < pictures; ++i)
        blog.write(QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                   PictureBytes(i, pictureBytes));
}

// A new post on top of the blog: its picture new<round>.jpg, and the ten post files moved on by
// one.
inline void WriteNewPost(TempBlog& blog, int round, int pictureBytes) {
    blog.write(QStringLiteral("new%1.jpg").arg(round), PictureBytes(1000 + round, pictureBytes));
    for (int n = 0; n <= 9; ++n)
        blog.write(QStringLiteral("file%1.htm").arg(n),
                   TextBytes("post of round " + QByteArray::number(round) + " place " +
                                 QByteArray::number(n),
                             1500));
}

inline double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace BlogBench
