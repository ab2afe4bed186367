#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Blog text files: 8-bit text in the locale's character set. Lines are written with CR LF; on
// reading a line ends at CR LF or at a lone LF.
namespace TextFile {

// The lines of a file as bytes, without their line ends. A file always yields at least one line,
// so an empty file gives one empty line. Throws CommandError when the file cannot be read.
QList<QByteArray> readLines(const QString& path);
// The lines of a text in bytes, as readLines gives those of a file.
QList<QByteArray> splitLines(const QByteArray& data);

// The whole content of a file that exists. Throws CommandError naming the file when it cannot be
// opened or read.
QByteArray readWhole(const QString& path);

// Editor text to the locale's character set; characters it cannot hold become its substitute.
QByteArray encode(const QString& text);

// The name of the character set that encode() writes, as a page declares it ("UTF-8").
QByteArray charsetName();

// Writes the whole content through a temporary file in the same folder that replaces the
// target only when complete, so a failed write leaves the old file intact.
// Throws CommandError naming the file when that is not possible.
void writeAtomic(const QString& path, const QByteArray& content);

// One line of text followed by CR LF, written atomically.
void writeLine(const QString& path, const QByteArray& line);

} // namespace TextFile
