/*
 * Gives a test real files under one folder: the helpers join a name to state.blogDir, so code
 * handed the state works on the same files, and the folder goes when the object does.
 */
#pragma once

#include "core/AppState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A blog folder in a real temporary directory, with the run-time state pointing at it.
struct TempBlog {
    QTemporaryDir dir;
    AppState state;

    // The slash matters: path() adds names without a separator.
    TempBlog() { state.blogDir = dir.path() + QLatin1Char('/'); }

    QString path(const QString& name) const { return state.blogDir + name; }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture %s", qPrintable(path(name)));
        file.write(bytes);
    }

    // The marker tells an unreadable file from an empty one.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    bool exists(const QString& name) const { return QFile::exists(path(name)); }
};
