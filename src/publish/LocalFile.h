#pragma once

#include <QString>
#include <cstdint>

// What one look at a local file tells (a link is followed): whether it is a plain file, its size,
// and its last-write time in milliseconds since 1970, UTC, to the millisecond as QFileInfo gives
// it. The time is taken as the file system keeps it, never through the local time zone, so that
// looking at many files costs a single system call each.
struct LocalFile {
    bool isFile = false;
    std::int64_t size = -1;
    // 0 when the file cannot be looked at.
    std::int64_t modifiedMs = 0;

    static LocalFile at(const QString& path);
};
