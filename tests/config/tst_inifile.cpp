/*
 * Feeds small INI texts to IniFile and compares what comes back, either a value or the file's
 * whole content. QtTest calls each private slot whose name ends in _data first to fill a table,
 * then runs the slot of the matching name once per row, with QFETCH picking the columns by name
 * and type. Reading, number conversion, writing and removal each have a table, and the read-back
 * test joins writing to reading. All of these work in memory; the last test alone touches the
 * disk, in a temporary directory.
 */
#include "config/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The INI module: what a line means when read, what a write changes (byte for byte), the number
// conversion, and that every value the module writes reads back unchanged.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void longValues_data();
    void longValues();
    void parseInteger_data();
    void parseInteger();
    void writeString_data();
    void writeString();
    void removeKey_data();
    void removeKey();
    void valuesReadBackUnchanged_data();
    void valuesReadBackUnchanged();
    void saveMakesEveryFilePrivate();
};

// Each row gives a file, a section and a key to look up, and the expected outcome. When "present"
// is false, readString() expects its own default and ignores the "value" column, so those rows
// pass the null string.
void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    const QString none;
    QTest::newRow("names ignore case") << QByteArray("[ftp]\r\nHOST=h\r\n") << "FTP"
                                       << "Host" << true << "h";
    QTest::newRow("missing section") << QByteArray("[A]\r\nk=1\r\n") << "B"
                                     << "k" << false << none;
    // A key with nothing after the = exists: the caller gets the empty string, not its default.
    QTest::newRow("present but empty") << QByteArray("[S]\r\nk=\r\n") << "S"
                                       << "k" << true << "";
    // Blanks go around the section name, the key and the value, but the two blanks inside "v  w"
    // stay.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ S ]  \r\n \t k \t=  v  w \t\r\n") << "S"
        << "k" << true << "v  w";
    // Quotes come off after the outer blanks do, so blanks inside the quotes survive. The writer
    // relies on this to keep values that begin or end with a blank.
    QTest::newRow("double quotes dropped") << QByteArray("[S]\r\nk=\" v \"\r\n") << "S"
                                           << "k" << true << " v ";
    QTest::newRow("single quotes dropped") << QByteArray("[S]\r\nk='v'\r\n") << "S"
                                           << "k" << true << "v";
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\r\nk=\"v'\r\n") << "S"
                                           << "k" << true << "\"v'";
    // One quote is both the first and the last character of this value. It must not count as a
    // pair, which takes two characters.
    QTest::newRow("a lone quote kept") << QByteArray("[S]\r\nk=\"\r\n") << "S"
                                       << "k" << true << "\"";
    // The first = ends the key; all later ones belong to the value.
    QTest::newRow("value holding =") << QByteArray("[S]\r\nk=a=b==\r\n") << "S"
                                     << "k" << true << "a=b==";
    QTest::newRow("first of duplicate keys") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S"
                                             << "k" << true << "1";
    // Only the first section of a name is searched: [s] is the same name as [S], so its j is not
    // found. removeKey() differs and goes through all of them.
    QTest::newRow("first of duplicate sections")
        << QByteArray("[S]\r\nk=1\r\n[s]\r\nj=2\r\n") << "S"
        << "j" << false << none;
    QTest::newRow("comment line") << QByteArray("[S]\r\n ;k=1\r\n") << "S"
                                  << "k" << false << none;
    QTest::newRow("comment before the key") << QByteArray("[S]\r\n;k=1\r\nk=2\r\n") << "S"
                                            << "k" << true << "2";
    QTest::newRow("line without =") << QByteArray("[S]\r\nk\r\n") << "S"
                                    << "k" << false << none;
    QTest::newRow("key before any section") << QByteArray("k=1\r\n[S]\r\n") << "S"
                                            << "k" << false << none;
    QTest::newRow("text after the closing bracket") << QByteArray("[S] ; note\r\nk=1\r\n") << "S"
                                                    << "k" << true << "1";
    // This row and the next use the same file: "[T" neither opens a section T nor closes S, so k=1
    // still belongs to S.
    QTest::newRow("no closing bracket: no new section") << QByteArray("[S]\r\n[T\r\nk=1\r\n") << "T"
                                                        << "k" << false << none;
    QTest::newRow("no closing bracket: key stays in the section before")
        << QByteArray("[S]\r\n[T\r\nk=1\r\n") << "S"
        << "k" << true << "1";
    QTest::newRow("LF line ends") << QByteArray("[S]\nk=1\nj=2") << "S"
                                  << "j" << true << "2";
    // Without an LF the whole file is a single line. It opens section S, and the rest counts as
    // text after the closing bracket, so S has no keys.
    QTest::newRow("CR-only line ends make one line") << QByteArray("[S]\rk=1\rj=2\r") << "S"
                                                     << "k" << false << none;
    QTest::newRow("lone CR inside a value") << QByteArray("[S]\r\nk=a\rb\r\n") << "S"
                                            << "k" << true << "a\rb";
    // The last CR belongs to the line end; the one before it is left at the end of the value and
    // trimmed like a space.
    QTest::newRow("CR before CR LF is a blank") << QByteArray("[S]\r\nk=ab\r\r\n") << "S"
                                                << "k" << true << "ab";
    // The e is written as \x65 because a plain e after \x9f would be read as one more hex digit of
    // that escape.
    QTest::newRow("UTF-8") << QByteArray("[S]\r\nk=Gr\xc3\xbc\xc3\x9f\x65 \xf0\x9f\x98\x80\r\n")
                           << "S"
                           << "k" << true << QString::fromUtf8("Grüße 😀");
    // If the mark were not skipped, the first line would not begin with a bracket and the FTP
    // section would be lost.
    QTest::newRow("UTF-8 byte order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[FTP]\r\nHost=h\r\n") << "FTP"
        << "Host" << true << "h";
    QTest::newRow("a byte order mark further on is text")
        << QByteArray("[S]\r\n\xEF\xBB\xBFk=1\r\n") << "S"
        << "k" << false << none;
    // Each of the two invalid bytes becomes one U+FFFD. The literal is split before b, since b is
    // a hex digit and would otherwise join the \xfe escape.
    QTest::newRow("invalid UTF-8") << QByteArray("[S]\r\nk=a\xff\xfe"
                                                 "b\r\n")
                                   << "S"
                                   << "k" << true << QString::fromUtf16(u"a\uFFFD\uFFFDb");

    // 131 is odd, so the sequence runs through all 256 byte values before it repeats, 16 times in
    // 4096 bytes. NUL, CR, LF, brackets and invalid UTF-8 all occur.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    QTest::newRow("binary file") << binary << "S"
                                 << "k" << false << none;
    // The length 12 is given because a plain literal would end at the NUL: 5 bytes for the header
    // line, 5 for k=a, NUL and b, and 2 for the line end.
    QTest::newRow("binary bytes in a value") << QByteArray("[S]\r\nk=a\0b\r\n", 12) << "S"
                                             << "k" << true << QString::fromUtf16(u"a\0b", 3);
}

void TestIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    // The "<default>" text occurs in no row, so an absent key cannot be mistaken for an empty
    // value.
    const IniFile file(content);
    QCOMPARE(file.hasKey(section, key), present);
    QCOMPARE(file.readString(section, key, QStringLiteral("<default>")),
             present ? value : QStringLiteral("<default>"));
    // Content must come back byte for byte, even for binary input or a file with a byte order
    // mark: parsing and reading may not normalise anything.
    QCOMPARE(file.content(), content);
}

// MaxValueLength counts UTF-16 units, as QString does. Longer values are cut on reading, not
// refused.
void TestIniFile::longValues_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read");

    const QString limit(IniFile::MaxValueLength, QLatin1Char('a'));
    QTest::newRow("exactly the limit") << limit << limit;
    QTest::newRow("one more") << limit + QLatin1Char('b') << limit;
    QTest::newRow("several MiB") << QString(5 * 1024 * 1024, QLatin1Char('a')) << limit;
    // A character that the limit would split is dropped whole.
    const QString shorter(IniFile::MaxValueLength - 1, QLatin1Char('a'));
    // The emoji takes two UTF-16 units and only one still fits, so the result is one unit below
    // the limit. The b behind it must not move up into the free place.
    QTest::newRow("surrogate pair at the limit") << shorter + QString::fromUtf8("😀b") << shorter;
}

void TestIniFile::longValues() {
    QFETCH(QString, value);
    QFETCH(QString, read);

    // The second key shows that the rest of an overlong line is skipped and not taken for the next
    // line.
    IniFile file(QByteArray("[S]\r\nk=") + value.toUtf8() + "\r\nnext=1\r\n");
    QCOMPARE(file.readString("S", "k", QString()), read);
    QCOMPARE(file.readString("S", "next", QString()), QStringLiteral("1"));
    // The same value written again leaves the line as it was, also beyond the reading limit.
    const QByteArray before = file.content();
    // Writing must not go by the shortened value that was read: storing that would cut off the end
    // of the line in the file.
    file.writeString("S", "k", value);
    QCOMPARE(file.content(), before);
}

// In rows with "ok" false the 0 under "value" is a filler that is not compared. Their "fromFile"
// is 4, the default that parseInteger() passes to readInteger(), except where trimming makes the
// text valid.
void TestIniFile::parseInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    // Read through a file, the value loses its blanks at both ends first.
    QTest::addColumn<int>("fromFile");

    QTest::newRow("decimal") << "6" << true << 6 << 6;
    QTest::newRow("0x") << "0x6" << true << 6 << 6;
    QTest::newRow("0X") << "0X1F" << true << 31 << 31;
    QTest::newRow("$") << "$6" << true << 6 << 6;
    QTest::newRow("x") << "x6" << true << 6 << 6;
    QTest::newRow("X with lower case digits") << "Xff" << true << 255 << 255;
    QTest::newRow("leading blanks and plus") << " \t+7" << true << 7 << 7;
    QTest::newRow("minus") << "-3" << true << -3 << -3;
    QTest::newRow("negative hex") << "-$10" << true << -16 << -16;
    // Twenty digits, yet the number is 12: the range check has to go by the value, not by the
    // count of digits.
    QTest::newRow("leading zeros") << "00000000000000000012" << true << 12 << 12;
    QTest::newRow("largest") << "2147483647" << true << 2147483647 << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
    // apply to a wider type.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1)
                              << int(-2147483647 - 1);
    // The magnitude 0x80000000 is 2147483648, which fits only with the minus sign. The same digits
    // without it are refused below.
    QTest::newRow("smallest in hex")
        << "-0x80000000" << true << int(-2147483647 - 1) << int(-2147483647 - 1);
    QTest::newRow("one above the largest") << "2147483648" << false << 0 << 4;
    // Hex values are not taken as bit patterns: this one does not wrap to the smallest integer,
    // nor does 0xFFFFFFFF become -1.
    QTest::newRow("0x80000000") << "0x80000000" << false << 0 << 4;
    QTest::newRow("0xFFFFFFFF") << "0xFFFFFFFF" << false << 0 << 4;
    QTest::newRow("one below the smallest") << "-2147483649" << false << 0 << 4;
    QTest::newRow("far too many digits") << "99999999999999999999999" << false << 0 << 4;
    QTest::newRow("unit after the number") << "6px" << false << 0 << 4;
    QTest::newRow("empty") << "" << false << 0 << 4;
    QTest::newRow("blanks only") << "  " << false << 0 << 4;
    QTest::newRow("sign only") << "-" << false << 0 << 4;
    QTest::newRow("prefix only") << "0x" << false << 0 << 4;
    QTest::newRow("blank after the sign") << "- 3" << false << 0 << 4;
    QTest::newRow("sign after the prefix") << "0x-5" << false << 0 << 4;
    // Blanks are accepted before a number but not after it. Through a file the blank is trimmed
    // first, hence 7 and not the default.
    QTest::newRow("trailing blank") << "7 " << false << 0 << 7;
    QTest::newRow("hex digit without prefix") << "1f" << false << 0 << 4;
    QTest::newRow("exponent") << "1e3" << false << 0 << 4;
    // An Arabic-Indic three is a digit to Unicode, but only ASCII digits count here.
    QTest::newRow("other digits") << QString::fromUtf8("٣") << false << 0 << 4;
}

void TestIniFile::parseInteger() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(int, fromFile);

    // Starts as the opposite of the expected flag, so a conversion that never sets it fails the
    // test.
    bool converted = !ok;
    const std::int32_t result = IniFile::parseInteger(text, &converted);
    QCOMPARE(converted, ok);
    if (ok)
        QCOMPARE(result, value);

    // A value that does not convert gives the default.
    const IniFile file(QByteArray("[S]\r\nn=") + text.toUtf8() + "\r\n");
    QCOMPARE(file.readInteger("S", "n", 4), fromFile);
    // An empty file has no such key, which gives the default just as text that does not convert
    // does.
    QCOMPARE(IniFile().readInteger("S", "n", 4), 4);
}

// Each row holds the file before and after one writeString() call. Because whole contents are
// compared, a row also proves that the other lines did not change.
void TestIniFile::writeString_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << "S"
                              << "k"
                              << "v" << QByteArray("[S]\r\nk=v\r\n");
    // Section and key match without regard to case, and the file's own spelling " a = " stays in
    // front of the new value. The blank behind the old value goes with it. The unterminated last
    // line b=1 gains no line end, as it is not the one written.
    QTest::newRow("replaced in place, every other line kept")
        << QByteArray("; top\n[S]\r\n a = old \r\n# x\r\n\r\n[T]\nb=1") << "s"
        << "A"
        << "new" << QByteArray("; top\n[S]\r\n a = new\r\n# x\r\n\r\n[T]\nb=1");
    // Only the replaced line changes its line end; its neighbours keep their bare LF.
    QTest::newRow("the written line ends with CR LF") << QByteArray("[S]\nk=1\nj=2\n") << "S"
                                                      << "k"
                                                      << "9" << QByteArray("[S]\nk=9\r\nj=2\n");
    // The comparison is with the value as read, without its quotes, so 'v' already equals v and
    // the spacing, quotes and LF all stay.
    QTest::newRow("same value leaves the line as it was") << QByteArray("[S]\nk = 'v'\n") << "S"
                                                          << "k"
                                                          << "v" << QByteArray("[S]\nk = 'v'\n");
    QTest::newRow("empty value replaced") << QByteArray("[S]\r\nk=\r\n") << "S"
                                          << "k"
                                          << "v" << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("value emptied") << QByteArray("[S]\r\nk=v\r\n") << "S"
                                   << "k"
                                   << "" << QByteArray("[S]\r\nk=\r\n");
    QTest::newRow("first of duplicate keys replaced") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "S"
                                                      << "k"
                                                      << "9" << QByteArray("[S]\r\nk=9\r\nk=2\r\n");
    // The new line goes right after the last line that is not blank, so the blank line still
    // separates S from T.
    QTest::newRow("key added before the blank lines that end its section")
        << QByteArray("[S]\r\na=1\r\n\r\n[T]\r\n") << "S"
        << "b"
        << "2" << QByteArray("[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\n");
    QTest::newRow("key added below a comment") << QByteArray("[S]\r\n; note\r\n") << "S"
                                               << "b"
                                               << "2" << QByteArray("[S]\r\n; note\r\nb=2\r\n");
    QTest::newRow("key added to a bare section header")
        << QByteArray("[S]\r\n[T]\r\n") << "S"
        << "b"
        << "2" << QByteArray("[S]\r\nb=2\r\n[T]\r\n");
    QTest::newRow("key added to the first of duplicate sections")
        << QByteArray("[S]\r\na=1\r\n[S]\r\n") << "S"
        << "b"
        << "2" << QByteArray("[S]\r\na=1\r\nb=2\r\n[S]\r\n");
    // The last line first gets the CR LF it lacks; without that, the new key would run on as part
    // of a=1.
    QTest::newRow("key added to a last line without line end")
        << QByteArray("[S]\r\na=1") << "S"
        << "b"
        << "2" << QByteArray("[S]\r\na=1\r\nb=2\r\n");
    QTest::newRow("section added after a last line without line end")
        << QByteArray("[S]\r\na=1") << "T"
        << "b"
        << "2" << QByteArray("[S]\r\na=1\r\n[T]\r\nb=2\r\n");
    // "[T" is not a section to the reader either, so a proper [T] is appended. A key put below the
    // broken line would be read as part of S.
    QTest::newRow("a line without closing bracket is no section")
        << QByteArray("[S]\r\n[T\r\n") << "T"
        << "k"
        << "v" << QByteArray("[S]\r\n[T\r\n[T]\r\nk=v\r\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[S]\r\nk=1\r\n") << "S"
                                          << "k"
                                          << "2" << QByteArray("\xEF\xBB\xBF[S]\r\nk=2\r\n");
    // The mark counts as the start of the file and not as an unfinished line, so no CR LF comes
    // between it and the header.
    QTest::newRow("a file of a byte order mark alone")
        << QByteArray("\xEF\xBB\xBF") << "S"
        << "k"
        << "v" << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n");
    // Lengths are explicit because the data starts with a NUL. The 5 old bytes stay, then come CR
    // LF to end the last line and the 12 bytes... of the new section: 5 + 2 + 5 + 5 = 17.
    QTest::newRow("binary file kept")
        << QByteArray("\x00\xff\r\n\x01", 5) << "S"
        << "k"
        << "v" << QByteArray("\x00\xff\r\n\x01\r\n[S]\r\nk=v\r\n", 17);
    // Unquoted, both blanks would be trimmed on the next read.
    QTest::newRow("blanks at the ends: quoted") << QByteArray() << "S"
                                                << "k"
                                                << " v\t" << QByteArray("[S]\r\nk=\" v\t\"\r\n");
    // The reader drops one enclosing pair. The added double quotes are that pair, so the value's
    // own single quotes survive.
    QTest::newRow("enclosing quotes of its own: quoted")
        << QByteArray() << "S"
        << "k"
        << "'v'" << QByteArray("[S]\r\nk=\"'v'\"\r\n");
    // The value is cut at its first line break. Written whole, the rest would turn into a key b of
    // its own.
    QTest::newRow("a value is one line") << QByteArray() << "S"
                                         << "k"
                                         << "a\r\nb=c" << QByteArray("[S]\r\nk=a\r\n");
}

void TestIniFile::writeString() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    IniFile file(before);
    file.writeString(section, key, value);
    QCOMPARE(file.content(), after);
}

// All rows remove pw from section S, whatever the case of the names in the file.
void TestIniFile::removeKey_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The line goes together with its line end, so no blank line is left in its place. The key of
    // the same name in T is not touched.
    QTest::newRow("the line goes, every other stays")
        << QByteArray("; c\n[S]\r\na=1\r\n pw = x \n\r\n[T]\r\npw=y\r\n")
        << QByteArray("; c\n[S]\r\na=1\r\n\r\n[T]\r\npw=y\r\n");
    // All occurrences have to go: if only the first did, the next duplicate would become the value
    // that is read, and a removed password would still be in the file.
    QTest::newRow("duplicates go too, in every section of the name")
        << QByteArray("[s]\r\nPW=1\r\nPw=2\r\n[T]\r\n[S]\r\npw=3")
        << QByteArray("[s]\r\n[T]\r\n[S]\r\n");
    QTest::newRow("comments and other keys that look alike stay")
        << QByteArray("[S]\r\n;pw=1\r\npwd=2\r\n") << QByteArray("[S]\r\n;pw=1\r\npwd=2\r\n");
    QTest::newRow("no such key") << QByteArray("[S]\r\na=1\r\n") << QByteArray("[S]\r\na=1\r\n");
    // A key above the first header belongs to no section, so it stays.
    QTest::newRow("no such section")
        << QByteArray("pw=1\r\n[T]\r\n") << QByteArray("pw=1\r\n[T]\r\n");
}

void TestIniFile::removeKey() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    IniFile file(before);
    file.removeKey(QStringLiteral("S"), QStringLiteral("pw"));
    QCOMPARE(file.content(), after);
    QVERIFY(!file.hasKey(QStringLiteral("S"), QStringLiteral("pw")));
}

void TestIniFile::valuesReadBackUnchanged_data() {
    QTest::addColumn<QString>("value");

    // Values made of characters that have a meaning in the format: blanks, CR, quotes in and out
    // of pairs, =, and the starts of comments and headers. None has an LF, since a value with one
    // does not come back whole.
    const char* values[] = {"",      " ",   "  lead", "trail ", "\t",   "\r",    "x\ry",
                            "\"q\"", "'q'", "\"",     "'",      "\"a'", "\" \"", "a=b",
                            "=",     ";c",  "[x]",    "#h",     "\"\"", "''",    "a\"b"};
    // Percent encoding keeps tabs and CRs out of the row names, and the brackets give the empty
    // value a visible name.
    for (const char* value : values)
        QTest::newRow(QByteArray("[" + QByteArray(value).toPercentEncoding() + "]").constData())
            << QString::fromUtf8(value);
    QTest::newRow("unicode") << QString::fromUtf8("Grüße, 世界 😀");
    // Kept out of the array above because a C string ends at its first NUL.
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3);
    // In UTF-8 this character has the same bytes as a byte order mark, so a decoder that skips a
    // leading mark would lose it from the value.
    QTest::newRow("starting with U+FEFF") << QChar(0xFEFF) + QStringLiteral("x");
}

void TestIniFile::valuesReadBackUnchanged() {
    QFETCH(QString, value);

    // Into a new file, and over an existing value in a hand-written file.
    for (const QByteArray& before :
         {QByteArray(), QByteArray("; mine\n[S]\n  k = old  \n[T]\nk=1\n")}) {
        IniFile file(before);
        file.writeString("S", "k", value);
        QCOMPARE(file.readString("S", "k", QStringLiteral("<missing>")), value);
        // Parsing the written bytes anew shows that the value is in the content itself and not
        // just in the object's state. The names in the other case must find the same key.
        QCOMPARE(IniFile(file.content()).readString("s", "K", QStringLiteral("<missing>")), value);
        // The k in section T must not be affected by the write to S. In the new file there is no
        // T, so the empty default comes back.
        QCOMPARE(file.readString("T", "k", QString()), QString(before.isEmpty() ? "" : "1"));
        // Writing it again changes nothing.
        const QByteArray written = file.content();
        // A value that needed quotes must be recognised as equal to its quoted form, or each write
        // would alter the line.
        file.writeString("S", "k", value);
        QCOMPARE(file.content(), written);
    }
}

// Saves once to a new path and once over a file that others can read; both must end up readable
// and writable by the owner alone. Loading is then checked on the saved file and on two paths that
// cannot be read.
void TestIniFile::saveMakesEveryFilePrivate() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniFile file(QByteArray("[S]\r\nk=v\r\n"));

    const QString fresh = dir.filePath("new.ini");
    QString error;
    QVERIFY2(file.save(fresh, &error), qPrintable(error));
    // The mask keeps the owner, group and other bits and leaves out Qt's separate "user" bits,
    // which describe the access of whoever runs the test.
    QCOMPARE(QFile::permissions(fresh) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner) & 0x7077);

    const QString shared = dir.filePath("shared.ini");
    {
        QFile existing(shared);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
    }
    const QFile::Permissions chosen =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Set explicitly because the permissions of a newly created file depend on the umask; the test
    // needs a file that group and others can really read.
    QVERIFY(QFile::setPermissions(shared, chosen));
    // The file holds the password from now on: others lose their access to it.
    QVERIFY2(file.save(shared, &error), qPrintable(error));
    QCOMPARE(QFile::permissions(shared) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner) & 0x7077);

    IniFile loaded;
    QVERIFY(loaded.load(shared, &error));
    // Equal content after loading shows that nothing of "old" remains and that the bytes are
    // neither converted nor given other line ends on the way to disk and back.
    QCOMPARE(loaded.content(), file.content());
    QVERIFY(!loaded.load(dir.filePath("missing.ini"), &error));
    QVERIFY(!error.isEmpty());
    // A directory exists but is no file to read, so loading it has to fail as well and not yield
    // an empty configuration.
    QVERIFY(!loaded.load(dir.path(), &error));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A QCoreApplication is enough for these tests, so they run without a display. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
