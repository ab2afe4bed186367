#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>

// The desktop's Trash in a temporary data folder (XDG_DATA_HOME), so that the files a test sends
// there are found in its Trash/files, with their Trash/info/*.trashinfo, and never reach the
// user's own Trash.
struct TempTrash {
    QTemporaryDir data;

    TempTrash() { qputenv("XDG_DATA_HOME", QFile::encodeName(data.path())); }

    QString filesDir() const { return data.path() + QStringLiteral("/Trash/files"); }

    // The files in the Trash by their original path (from their info files) with their content.
    QMap<QString, QByteArray> contents() const {
        QMap<QString, QByteArray> found;
        const QDir files(filesDir());
        for (const QString& name : files.entryList(QDir::Files | QDir::Hidden)) {
            QFile info(data.path() + QStringLiteral("/Trash/info/") + name +
                       QStringLiteral(".trashinfo"));
            QFile file(files.filePath(name));
            if (!info.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly)) {
                found.insert(QStringLiteral("<no info for %1>").arg(name), QByteArray());
                continue;
            }
            QString original;
            for (const QByteArray& line : info.readAll().split('\n'))
                if (line.startsWith("Path="))
                    original = QUrl::fromPercentEncoding(line.mid(5));
            found.insert(original, file.readAll());
        }
        return found;
    }
};
