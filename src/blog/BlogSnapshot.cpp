#include "blog/BlogSnapshot.h"

#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"

#include <QCoreApplication>
#include <QFile>

BlogSnapshot::BlogSnapshot(const AppState& state) : m_blogDir(state.blogDir) {
    for (const QString& name : fileNames()) {
        QFile file(m_blogDir + name);
        File kept{name, std::nullopt};
        if (file.open(QIODevice::ReadOnly)) {
            kept.content = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw CommandError(QCoreApplication::translate("BlogSnapshot", "Cannot read %1: %2")
                                       .arg(file.fileName(), file.errorString()));
        }
        m_files.append(kept);
    }
}

QStringList BlogSnapshot::fileNames() {
    QStringList names;
    for (int n = 0; n <= 9; ++n)
        names << QStringLiteral("file%1.htm").arg(n);
    names << QStringLiteral("index.htm") << QStringLiteral("feed.xml")
          << QStringLiteral("archive-posts.htm") << QStringLiteral("archive.htm")
          << QStringLiteral("post-index.json") << QStringLiteral("upload-pending.json")
          << QStringLiteral("upload-outstanding.json");
    return names;
}

std::optional<QByteArray> BlogSnapshot::content(const QString& name) const {
    for (const File& file : m_files)
        if (file.name == name)
            return file.content;
    return std::nullopt;
}

QList<QByteArray> BlogSnapshot::posts() const {
    QList<QByteArray> contents;
    for (int n = 0; n <= 9; ++n)
        if (const std::optional<QByteArray> post = content(QStringLiteral("file%1.htm").arg(n)))
            contents.append(*post);
    return contents;
}

void BlogSnapshot::restore() const {
    for (const File& file : m_files) {
        const QString path = m_blogDir + file.name;
        QFile now(path);
        const std::optional<QByteArray> current =
            now.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(now.readAll()) : std::nullopt;
        // A file the command did not change keeps its modify time.
        if (current == file.content)
            continue;
        if (file.content)
            TextFile::writeAtomic(path, *file.content);
        else if (QFile::exists(path) && !QFile::remove(path))
            throw CommandError(
                QCoreApplication::translate("BlogSnapshot", "Cannot delete %1").arg(path));
    }
}
