#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// An INI file held in memory as the lines it was read from, so that a write changes one line
// and leaves every other line, comment and blank line as it was, byte for byte.
//
// Reading rules:
// - A line ends at CR LF or at a lone LF; a lone CR is part of its line.
// - A section starts with a line whose first non-blank character is "["; its name is the text up
//   to the first "]", blanks around it ignored. A line without the closing "]" starts no section.
//   When a section name occurs twice, the first of them is the one read and written.
// - A key line is "name=value": the name is the text before the first "=", the value the text
//   after it, both without the blanks (space, tab, CR) around them. A line whose first non-blank
//   character is ";" is a comment; lines without "=" or with an empty name are not keys.
//   When a key occurs twice in its section, the first one counts.
// - A value enclosed in one pair of matching double or single quotes is read without them.
// - Section and key names match without regard to letter case.
// - Bytes are text in the locale's character set (UTF-8); invalid sequences read as U+FFFD.
// - A UTF-8 byte order mark at the start of the file is no part of the first line; it is kept
//   when the file is written again.
//
// Writing keeps that form readable: a value that would not read back unchanged (blanks at either
// end, or enclosing quotes of its own) is written in double quotes; a value is one line, so it
// ends at its first line feed. Every line the module writes ends with CR LF.
class IniFile {
public:
    // A text value is read up to this many UTF-16 code units; a longer one is cut there.
    static constexpr int MaxValueLength = 2047;

    IniFile() = default;
    explicit IniFile(const QByteArray& content);

    // Reads the file at path. False, with the reason in error, when it cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the content to path through a temporary file in the same folder that replaces the
    // file only when complete. A new file is made readable and writable by its owner only; an
    // existing one keeps its permissions. False, with the reason in error, when that fails.
    bool save(const QString& path, QString* error = nullptr) const;

    QByteArray content() const;

    bool hasKey(const QString& section, const QString& key) const;
    // The value of a present key (empty when it is empty), otherwise defaultValue.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // The value converted as a number: optional leading blanks, an optional sign, then decimal
    // digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; the whole value used up and
    // inside the 32-bit signed range. Anything else, a missing key included, gives defaultValue.
    std::int32_t readInteger(const QString& section, const QString& key,
                             std::int32_t defaultValue) const;

    // Replaces the value of the key in place, or adds the key at the end of its section, or adds
    // the section with the key at the end of the file. A key whose value already reads as value
    // keeps its line untouched.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, std::int32_t value);
    // Takes the key's line out of the file, together with any duplicate of it in that section or
    // in another section of the same name, so that no copy of its value is left. Every other
    // line stays as it was.
    void removeKey(const QString& section, const QString& key);

    // The number conversion of ReadInteger on its own; ok is false when the text does not
    // convert (the result is then 0).
    static std::int32_t parseInteger(const QString& text, bool* ok);

private:
    struct Line {
        QByteArray text; // without its line end
        QByteArray end;  // "\r\n", "\n", or empty for a last line without a line end
    };
    struct KeyLine {
        QString name;
        QByteArray rawValue;      // the value's bytes, blanks around it removed, quotes kept
        qsizetype valueStart = 0; // offset of the value's first byte in the line (after blanks)
    };

    static bool isSectionLine(const QByteArray& text, QString* name);
    static bool isKeyLine(const QByteArray& text, KeyLine* key);
    static QString decodeValue(const QByteArray& rawValue);
    static QByteArray encodeValue(const QString& value);

    // Index of the section's header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the first line after the section's last line.
    qsizetype sectionEnd(qsizetype header) const;
    // Index of the key's line within the section, or -1.
    qsizetype findKey(qsizetype header, const QString& key, KeyLine* found) const;
    void insertLine(qsizetype index, const QByteArray& text);

    QList<Line> m_lines;
    // The UTF-8 byte order mark the file started with, or empty.
    QByteArray m_byteOrderMark;
};
