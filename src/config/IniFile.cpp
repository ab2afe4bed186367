/*
 * Splits a file's bytes into line records and answers every lookup by scanning those records
 * again, so no index or cached position can go stale after an edit. Reads go from section header
 * to key line to raw value bytes, and text is decoded only at the point where it is compared or
 * returned. Writes follow the same search, then patch, insert or remove single records. Changes
 * stay in memory until save joins the records and hands them to the atomic file writer.
 */
#include "config/IniFile.h"

#include "core/AtomicFile.h"
#include "core/CommandError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Works on the raw bytes of a line; the QChar overload below must accept the same three
// characters, because encodeValue uses it to predict what trimRange will strip on the next read.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Offsets of the first and one past the last non-blank byte in [from, to).
void trimRange(const QByteArray& text, qsizetype& from, qsizetype& to) {
    // An all-blank range ends with from equal to to, which callers test as "empty". The from < to
    // checks also keep at() inside the text.
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
}

QString decode(const QByteArray& bytes) {
    // A name or value that starts with U+FEFF keeps it: only the file's first bytes can be a
    // byte order mark, and the constructor takes that off.
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray encode(const QString& text) {
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

// Qt's case-insensitive compare covers letters beyond ASCII and does not depend on the locale.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // The base check turns a letter in a decimal number into -1: 'a' gives 10, which is not below
    // 10. Characters that matched no range are still -1 here, so they fail too.
    return value < base ? value : -1;
}

} // namespace

IniFile::IniFile(const QByteArray& content) {
    // Editors that save "UTF-8 with BOM" put the mark before the first section header, which
    // would then not start with "[" and the whole file would read as defaults.
    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    qsizetype start = 0;
    if (content.startsWith(utf8Mark)) {
        m_byteOrderMark = utf8Mark;
        start = utf8Mark.size();
    }
    // Text and line end are stored apart, and joining them gives back the input bytes. For
    // "a=1\r\nb" the first pass finds lf at 4 and moves end to 3, storing "a=1" with "\r\n"; the
    // second finds no line feed and stores "b" with an empty end. Content that ends in a line feed
    // leaves start at its size, so no extra empty line is added.
    while (start < content.size()) {
        const qsizetype lf = content.indexOf('\n', start);
        if (lf < 0) {
            m_lines.append({content.mid(start), QByteArray()});
            break;
        }
        qsizetype end = lf;
        if (end > start && content.at(end - 1) == '\r')
            --end;
        m_lines.append({content.mid(start, end - start), content.mid(end, lf + 1 - end)});
        start = lf + 1;
    }
}

bool IniFile::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    // readAll can return partial data on a read error, so the error state is checked before this
    // object is replaced. On either failure the lines held so far stay as they were.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *this = IniFile(content);
    return true;
}

bool IniFile::save(const QString& path, QString* error) const {
    // A CommandError from the writer becomes a false return with its message; other exception
    // types pass through to the caller.
    try {
        // The file holds the password's stored form: it is its owner's alone, also when an
        // older file that others could read is replaced.
        writeFileAtomically(path, content(), QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                            AtomicFile::PermissionsFor::Always);
    } catch (const CommandError& failure) {
        if (error)
            *error = failure.message();
        return false;
    }
    return true;
}

QByteArray IniFile::content() const {
    QByteArray content = m_byteOrderMark;
    qsizetype size = content.size();
    for (const Line& line : m_lines)
        size += line.text.size() + line.end.size();
    content.reserve(size);
    for (const Line& line : m_lines) {
        content += line.text;
        content += line.end;
    }
    return content;
}

bool IniFile::isSectionLine(const QByteArray& text, QString* name) {
    qsizetype from = 0;
    qsizetype to = text.size();
    trimRange(text, from, to);
    if (from == to || text.at(from) != '[')
        return false;
    // The search stops at the first closing bracket and text after it is ignored, so "[ a ] x"
    // names the section "a".
    const qsizetype close = text.indexOf(']', from + 1);
    if (close < 0)
        return false;
    if (name) {
        qsizetype nameFrom = from + 1;
        qsizetype nameTo = close;
        trimRange(text, nameFrom, nameTo);
        *name = decode(text.mid(nameFrom, nameTo - nameFrom));
    }
    return true;
}

bool IniFile::isKeyLine(const QByteArray& text, KeyLine* key) {
    qsizetype from = 0;
    qsizetype to = text.size();
    trimRange(text, from, to);
    if (from == to || text.at(from) == ';')
        return false;
    // Offsets are relative to the whole line, not to a trimmed copy, because writeString cuts the
    // line at valueStart. In `  a = "b"` the equals sign is at 4, the name is the byte at 2, and
    // valueStart is 6, on the opening quote. With no value, valueStart is the end of the line.
    const qsizetype equals = text.indexOf('=', from);
    if (equals < 0)
        return false;
    qsizetype nameTo = equals;
    trimRange(text, from, nameTo);
    if (from == nameTo)
        return false;
    if (key) {
        key->name = decode(text.mid(from, nameTo - from));
        qsizetype valueFrom = equals + 1;
        qsizetype valueTo = text.size();
        trimRange(text, valueFrom, valueTo);
        key->rawValue = text.mid(valueFrom, valueTo - valueFrom);
        key->valueStart = valueFrom;
    }
    return true;
}

QString IniFile::decodeValue(const QByteArray& rawValue) {
    // The size test keeps a lone quote character as a value of its own, while a pair with nothing
    // between reads as empty.
    if (rawValue.size() >= 2 && isQuote(rawValue.front()) && rawValue.front() == rawValue.back())
        return decode(rawValue.mid(1, rawValue.size() - 2));
    return decode(rawValue);
}

QByteArray IniFile::encodeValue(const QString& value) {
    // Quotes are added exactly where reading would lose something. The value "a" with its own
    // double quotes is written with a second pair, of which decodeValue takes off only the outer
    // one. A single quote character needs none, since decodeValue leaves values shorter than two
    // bytes alone.
    const bool quote =
        !value.isEmpty() &&
        (isBlank(value.front()) || isBlank(value.back()) ||
         (value.size() >= 2 && value.front() == value.back() &&
          (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))));
    QByteArray bytes = encode(value);
    if (quote)
        bytes = '"' + bytes + '"';
    return bytes;
}

qsizetype IniFile::findSection(const QString& section) const {
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (isSectionLine(m_lines.at(i).text, &name) && sameName(name, section))
            return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines.at(i).text, nullptr))
        ++i;
    return i;
}

// The header must be a valid index from findSection; callers rule out -1 first. The found argument
// is filled only on a match, so it keeps its old content when the key is missing.
qsizetype IniFile::findKey(qsizetype header, const QString& key, KeyLine* found) const {
    const qsizetype end = sectionEnd(header);
    KeyLine line;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (isKeyLine(m_lines.at(i).text, &line) && sameName(line.name, key)) {
            if (found)
                *found = line;
            return i;
        }
    }
    return -1;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    return header >= 0 && findKey(header, key, nullptr) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const qsizetype header = findSection(section);
    KeyLine line;
    if (header < 0 || findKey(header, key, &line) < 0)
        return defaultValue;
    QString value = decodeValue(line.rawValue);
    // The cut applies only to the returned copy; the line itself keeps the full value.
    if (value.size() > MaxValueLength) {
        value.truncate(MaxValueLength);
        // Never keep half of a character that a surrogate pair encodes.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

std::int32_t IniFile::parseInteger(const QString& text, bool* ok) {
    *ok = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The prefix comes after the sign, so "-$10" gives -16. The two-character form is tested
    // first; otherwise the "0" of "0x10" would be taken as a digit and the "x" would then fail.
    if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    } else if (i < n && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') ||
                         text.at(i) == QLatin1Char('X'))) {
        base = 16;
        i += 1;
    }
    // Reached with nothing left for an empty text, a lone sign or a bare prefix such as "0x"; none
    // of these is a number.
    if (i == n)
        return 0;
    // The magnitude may reach 2^31 for the most negative value; anything above is out of range.
    constexpr std::uint64_t limit = std::uint64_t(1) << 31;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            return 0;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
        // Checking after each digit keeps the magnitude at or below 2^31 before the next
        // multiplication, so the 64-bit value cannot wrap however long the text is.
        if (magnitude > limit)
            return 0;
    }
    // 2147483648 is accepted only with a minus sign. The negation below is done in 64 bits because
    // that magnitude does not fit a positive 32-bit integer.
    if (!negative && magnitude == limit)
        return 0;
    *ok = true;
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

std::int32_t IniFile::readInteger(const QString& section, const QString& key,
                                  std::int32_t defaultValue) const {
    if (!hasKey(section, key))
        return defaultValue;
    bool ok = false;
    const std::int32_t value = parseInteger(readString(section, key, QString()), &ok);
    return ok ? value : defaultValue;
}

void IniFile::insertLine(qsizetype index, const QByteArray& text) {
    // The line before the new one must end, also when it was the file's last line.
    if (index > 0 && m_lines[index - 1].end.isEmpty())
        m_lines[index - 1].end = "\r\n";
    m_lines.insert(index, {text, QByteArrayLiteral("\r\n")});
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A value is one line: it ends at its first line feed (and the CR of a CR LF).
    QString oneLine = value;
    if (const qsizetype lf = oneLine.indexOf(QLatin1Char('\n')); lf >= 0) {
        oneLine.truncate(lf);
        if (oneLine.endsWith(QLatin1Char('\r')))
            oneLine.chop(1);
    }

    const qsizetype header = findSection(section);
    if (header < 0) {
        const qsizetype end = m_lines.size();
        insertLine(end, '[' + encode(section) + ']');
        insertLine(end + 1, encode(key) + '=' + encodeValue(oneLine));
        return;
    }
    KeyLine found;
    const qsizetype index = findKey(header, key, &found);
    if (index >= 0) {
        // Compares the full decoded value, not the one readString may have shortened, so a
        // difference beyond the read limit still counts as a change.
        if (decodeValue(found.rawValue) == oneLine)
            return;
        Line& line = m_lines[index];
        // Keeps the name, the equals sign and the spacing before the value; blanks that followed
        // the old value are dropped.
        line.text = line.text.left(found.valueStart) + encodeValue(oneLine);
        line.end = "\r\n";
        return;
    }
    // After the section's last line that is not blank, so that blank lines that separate it from
    // the next section stay below it.
    qsizetype last = sectionEnd(header) - 1;
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, last goes from
    // 2 to 1 and the new line is inserted at 2. In a section without content the loop stops at the
    // header, and the key goes directly below it.
    while (last > header) {
        qsizetype from = 0;
        qsizetype to = m_lines.at(last).text.size();
        trimRange(m_lines.at(last).text, from, to);
        if (from < to)
            break;
        --last;
    }
    insertLine(last + 1, encode(key) + '=' + encodeValue(oneLine));
}

void IniFile::removeKey(const QString& section, const QString& key) {
    // Every section of that name and every line of the key: a value that is to leave the file
    // must not stay behind in a duplicate that reading passes over.
    QString name;
    KeyLine line;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size();) {
        const QByteArray& text = m_lines.at(i).text;
        if (isSectionLine(text, &name)) {
            inSection = sameName(name, section);
        } else if (inSection && isKeyLine(text, &line) && sameName(line.name, key)) {
            // Removal moves the next line into position i, so the index must not advance, and the
            // text reference must not be used after this point.
            m_lines.removeAt(i);
            continue;
        }
        ++i;
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, std::int32_t value) {
    // The comparison in writeString is textual, so a stored "0x10" is rewritten as "16" although
    // the number is the same.
    writeString(section, key, QString::number(value));
}
