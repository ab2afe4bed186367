/*
 * Checks how configuration files are read, written and shown in the window, down to the exact
 * bytes on disk. A typical test puts bytes or a Configuration into a temporary blog folder, sets
 * the answers the shell will give to file dialogs and questions, runs a ConfigFile call, and then
 * compares the configuration, the file and what the shell recorded. The answers must be set before
 * the call, because load and save ask for them while they run. Sample() and kSampleFile are the
 * same account in memory and on disk, so a change to one needs the same change in the other.
 * Defaults() and StartConfig() serve as contrasting starting points that show which fields a read
 * really filled in. Write failures are provoked with locked paths and a full disk, and those tests
 * skip themselves where the system cannot provide the condition.
 */
#include "ConfigShell.h"
#include "ReadOnlyPath.h"
#include "SmallDisk.h"
#include "TempBlog.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "config/PasswordKeyring.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/Texts.h"

#include <QFile>
#include <QtTest>
#include <memory>

#include <unistd.h>

// The test tables hold these types as columns, and QTest::addColumn and QFETCH can only carry a
// type that is registered with Qt's meta-type system.
Q_DECLARE_METATYPE(Configuration)
Q_DECLARE_METATYPE(SiteProtocol)

// Shown by QCOMPARE when two configurations differ.
char* toString(const Configuration& config) {
    // The order of the arg calls matters: the first fills %1 to %6 together, and each later call
    // takes the lowest markers still open. Long texts are cut, so that a value of 2047 characters
    // from the tables does not swamp the message; two values that differ only past the cut
    // therefore print alike although the comparison fails.
    const QString text =
        QStringLiteral("user=%1 host=%2 subdir=%3 pw=%4 tag=%5 PubURL=%6 ImgWidthPos=%7 "
                       "ImgSharpPos=%8 ImgFloat=%9 CSSfile=%10 Protocol=%11 Port=%12 "
                       "TlsFingerprint=%13 PasswordStore=%14")
            .arg(config.user.left(40), config.host.left(40), config.directory.left(40),
                 config.password.left(40), config.name.left(40), config.publicUrl.left(80))
            .arg(config.widthStep)
            .arg(config.qualityStep)
            .arg(config.alignment.left(40), config.styleSheet.left(40),
                 ConfigFile::protocolName(config.protocol))
            .arg(config.port)
            .arg(config.tlsFingerprint.left(100))
            .arg(config.passwordInKeyring ? "keyring" : "file");
    // QtTest releases the returned text with delete[], so it has to be a copy made by qstrdup, not
    // a pointer into the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}

namespace {

// What a file without any of the keys gives.
Configuration Defaults() {
    // Protocol, port and the other newer settings stay as Configuration constructs them. The
    // password "x" is also its own stored form, since a single character has nothing to swap
    // places with, and it counts as a password when an account is judged usable.
    Configuration config;
    config.user = config.host = config.directory = config.password = config.name =
        QStringLiteral("x");
    config.publicUrl = ConfigFile::defaultPublicUrl();
    config.widthStep = config.qualityStep = 4;
    config.alignment = config.styleSheet = QStringLiteral("none");
    return config;
}

// Each value matches a line of kSampleFile; the password "abc" stands there in its stored form
// "cab". The name is the only value with capital letters, and the row that lowercases the whole
// file relies on that: a capital in another value would need a matching change there.
Configuration Sample() {
    Configuration config;
    config.user = QStringLiteral("blogger");
    config.host = QStringLiteral("ftp.example.org");
    config.directory = QStringLiteral("www/blog");
    config.password = QStringLiteral("abc");
    config.name = QStringLiteral("My Blog");
    config.publicUrl = QStringLiteral("http://example.org/blog/index.htm?a=1&b=2");
    config.widthStep = -3;
    config.qualityStep = 12;
    config.alignment = QStringLiteral("left");
    config.styleSheet = QStringLiteral("morvane.css");
    return config;
}

// The state right after start-up: empty texts, zeros, the start public address.
Configuration StartConfig() {
    // Differs from Defaults() in the steps (0, not 4) and the texts (empty, not "x"), so a test
    // that starts from here can tell a default set by the read from a value that was merely left
    // alone.
    Configuration config;
    config.publicUrl = Texts::startPublicUrl();
    return config;
}

// The order of sections and keys and the CRLF line ends are those of a newly written file, which
// writeNewFile compares byte for byte. "[CSS]" must occur only once, because several tests use it
// as the place to insert keys at the end of the [FTP] section.
const char* const kSampleFile = "[FTP]\r\n"
                                "User=blogger\r\n"
                                "Host=ftp.example.org\r\n"
                                "Subdir=www/blog\r\n"
                                "PW=cab\r\n"
                                "Tag=My Blog\r\n"
                                "PubURL=http://example.org/blog/index.htm?a=1&b=2\r\n"
                                "[CSS]\r\n"
                                "ImgWidthPos=-3\r\n"
                                "ImgSharpPos=12\r\n"
                                "ImgFloat=left\r\n"
                                "CSSfile=morvane.css\r\n";

// Gives the message of a CommandError, or an empty text when the command ends normally, so
// comparing the result with an expected message also fails when nothing was thrown. Other
// exceptions pass through and fail the test.
QString CatchCommandError(const std::function<void()>& command) {
    try {
        command();
    } catch (const CommandError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Configuration files: the ten keys and their defaults, the stored password, what loading shows
// in the window and enables, saving over files written by hand, and refused writes.
class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests and pairs them by name: a slot ending in _data fills
    // the table, and its partner then runs once for each row. The class has no fields, so no test
    // can depend on what another one left behind.
    void scramble_data();
    void scramble();
    void readKeys_data();
    void readKeys();
    void protocolKeys_data();
    void protocolKeys();
    void protocolKeysWrittenOnlyWhenNeeded();
    void passwordStoreRead_data();
    void passwordStoreRead();
    void passwordStoreWritten();
    void keyringKey_data();
    void keyringKey();
    void archiveKeyWrittenOnceTurnedOn();
    void connectionsKey_data();
    void connectionsKey();
    void numberKeys_data();
    void numberKeys();
    void loadShowsConfigInWindow();
    void loadWithoutFile_data();
    void loadWithoutFile();
    void usableAccount_data();
    void usableAccount();
    void unreadableFileIsReported();
    void writeNewFile();
    void saveKeepsHandWrittenLines();
    void savedConfigLoadsBackUnchanged_data();
    void savedConfigLoadsBackUnchanged();
    void saveAsks_data();
    void saveAsks();
    void refusedWrite_data();
    void refusedWrite();
    void replacedFileBecomesPrivate_data();
    void replacedFileBecomesPrivate();
    void inPlaceWriteTakesOnlyCompleteContent();
    void saveOnAFullDisk();
};

// The stored form cuts the password into pairs from the front and writes the pairs in reverse
// order, each pair keeping its own order. "abcde" is ab, cd, e and becomes "ecdab"; with an odd
// length the single last character comes first.
void TestConfigFile::scramble_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("stored");

    const char* const stored[] = {"",      "a",      "ab",      "cab",      "cdab",
                                  "ecdab", "efcdab", "gefcdab", "ghefcdab", "ighefcdab"};
    // Lengths 0 to 9 cover the empty password, a lone character, a lone pair (which stays as it
    // is) and both odd and even endings. The bound must match the ten entries of the array.
    for (int length = 0; length <= 9; ++length)
        QTest::addRow("length %d", length)
            << QStringLiteral("abcdefghi").left(length) << QString::fromLatin1(stored[length]);
    // A character outside the basic multilingual plane moves as one.
    QTest::newRow("emoji between letters") << QString::fromUtf8("a😀b") << QString::fromUtf8("ba😀");
    // Tells pairs of characters from pairs of UTF-16 units. By characters the pairs are 😀a and b,
    // which gives "b😀a"; by units the emoji would fill a pair of its own and the result would be
    // "ab😀".
    QTest::newRow("emoji first") << QString::fromUtf8("😀ab") << QString::fromUtf8("b😀a");
    // Two characters of two units each form one pair and keep their order. Pairing by units would
    // turn them round and give "x𝄞😀".
    QTest::newRow("two emoji") << QString::fromUtf8("😀𝄞x") << QString::fromUtf8("x😀𝄞");
}

void TestConfigFile::scramble() {
    QFETCH(QString, password);
    QFETCH(QString, stored);

    QCOMPARE(ConfigFile::scramblePassword(password), stored);
    // The way back needs its own function, since scrambling twice does not restore an odd length:
    // "abc" gives "cab", and scrambling that gives "bca". The single character has to be taken
    // from the front here.
    QCOMPARE(ConfigFile::unscramblePassword(stored), password);

    // And through a file: the stored form must be text the file can hold.
    TempBlog blog;
    RecorderShell shell;
    blog.state.config = Sample();
    blog.state.config.password = password;
    ConfigFile::writeConfig(blog.state, shell, blog.path("pw.ini"));
    // The line ends on both sides are part of the search, so the stored form must be the whole
    // value, with no quotes or extra characters around it.
    QVERIFY(blog.read("pw.ini").contains("\r\nPW=" + stored.toUtf8() + "\r\n"));
    // Clears the password so that only the read can bring it back. In the row of length 0 the key
    // is present with an empty value, which must read as an empty password and not as the default
    // "x".
    blog.state.config = Configuration();
    ConfigFile::readConfig(blog.state, shell, blog.path("pw.ini"));
    QCOMPARE(blog.state.config.password, password);
}

// Each row gives the bytes of a file and the complete configuration expected from it. Expectations
// start from Defaults() and change only what the file should set, so a key that leaks into another
// field fails too.
void TestConfigFile::readKeys_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Configuration>("expected");

    QTest::newRow("empty file") << QByteArray() << Defaults();
    QByteArray binary;
    // Gives the same bytes on every run. As 7919 is odd, each stretch of 256 steps passes through
    // all 256 byte values, zero bytes and line ends included, and the largest product, about 519
    // million, still fits an int.
    for (int i = 0; i < 65536; ++i)
        binary.append(char((i * 7919 + 13) % 256));
    QTest::newRow("binary file") << binary << Defaults();
    QTest::newRow("text file of another kind")
        << QByteArray("<HTML>\r\n<BODY>Host=no section</BODY>\r\n") << Defaults();

    // A key missing from a section that is present gets its default just like one whose section is
    // missing: the quality step stays 4 beside the width step of 7.
    Configuration only = Defaults();
    only.widthStep = 7;
    QTest::newRow("only [CSS] and ImgWidthPos=7")
        << QByteArray("[CSS]\r\nImgWidthPos=7\r\n") << only;

    QTest::newRow("every key") << QByteArray(kSampleFile) << Sample();

    // Lowercases the values along with the section and key names. The names must still be found,
    // while the value "My Blog" is expected as "my blog", since values are not restored or
    // normalised.
    QByteArray lower = QByteArray(kSampleFile).toLower();
    Configuration lowerConfig = Sample();
    lowerConfig.user = "blogger";
    lowerConfig.name = "my blog";
    QTest::newRow("names in other letter case") << lower << lowerConfig;

    // A key that is present but empty gives an empty text, whereas Host and Subdir, which are
    // absent here, still give "x". An empty number is no number, so the width step is the default
    // 4.
    Configuration empty = Defaults();
    empty.user = empty.password = empty.name = empty.publicUrl = empty.alignment =
        empty.styleSheet = "";
    QTest::newRow("present keys with empty values")
        << QByteArray("[FTP]\r\nUser=\r\nPW=\r\nTag=\r\nPubURL=\r\n[CSS]\r\nImgFloat=\r\n"
                      "CSSfile=\r\nImgWidthPos=\r\n")
        << empty;

    // The first of two equal keys counts, so "second" is ignored.
    Configuration duplicates = Defaults();
    duplicates.user = "first";
    QTest::newRow("duplicate keys")
        << QByteArray("[FTP]\r\nUser=first\r\nUser=second\r\n") << duplicates;

    // "[CSS" opens no section, so the ImgWidthPos=7 below it is not taken as a [CSS] key and the
    // width step stays 4. The section before it is read as usual.
    Configuration open = Defaults();
    open.user = "u";
    QTest::newRow("section line without closing bracket")
        << QByteArray("[FTP]\r\nUser=u\r\n[CSS\r\nImgWidthPos=7\r\n") << open;

    // A line is split at its first equals sign only, so the later ones stay in the address, and
    // blanks around the key and the value are dropped.
    Configuration url = Defaults();
    url.publicUrl = "http://h/?id=1&x==y";
    QTest::newRow("value holding =")
        << QByteArray("[FTP]\r\nPubURL = http://h/?id=1&x==y \r\n") << url;

    // Of the 3000 characters the first 2047 are kept and the other 953 dropped. The User line
    // after it shows that the remainder is not mistaken for a further line.
    Configuration cut = Defaults();
    cut.host = QString(2047, QLatin1Char('h'));
    cut.user = "after";
    QTest::newRow("value longer than 2047 characters")
        << QByteArray("[FTP]\r\nHost=" + QByteArray(3000, 'h') + "\r\nUser=after\r\n") << cut;
    // The same limit holds for a line of 6 MiB, and the section and key that follow it must still
    // be found.
    Configuration huge = Defaults();
    huge.name = QString(2047, QLatin1Char('t'));
    huge.qualityStep = 9;
    QTest::newRow("line of several MiB")
        << QByteArray("[FTP]\r\nTag=" + QByteArray(6 * 1024 * 1024, 't') +
                      "\r\n[CSS]\r\nImgSharpPos=9\r\n")
        << huge;

    // The byte 0xFF can never occur in UTF-8. It becomes one replacement character, and the rest
    // of the value is kept instead of the whole value being refused.
    Configuration invalid = Defaults();
    invalid.user = QString::fromUtf16(u"ab\uFFFD");
    QTest::newRow("invalid UTF-8") << QByteArray("[FTP]\r\nUser=ab\xff\r\n") << invalid;

    // A lone CR does not end a line, so neither section is recognised and all values are defaults.
    QTest::newRow("CR-only line ends")
        << QByteArray("[FTP]\rUser=u\rHost=ftp.example.org\r[CSS]\rImgWidthPos=7\r") << Defaults();
    QByteArray lf = QByteArray(kSampleFile).replace("\r\n", "\n");
    QTest::newRow("LF line ends") << lf << Sample();

    // Reading neither folds the case of a value nor limits a number to what a slider can show;
    // only section and key names are matched without regard to case.
    Configuration kept = Defaults();
    kept.widthStep = 12;
    kept.alignment = "Left";
    kept.styleSheet = "My Sheet.CSS";
    QTest::newRow("values kept as they are")
        << QByteArray("[CSS]\r\nImgWidthPos=12\r\nImgFloat=Left\r\nCSSfile=My Sheet.CSS\r\n")
        << kept;
}

// Goes through loadConfig with a prepared dialog answer, so choosing the file and reading it are
// tested together.
void TestConfigFile::readKeys() {
    QFETCH(QByteArray, content);
    QFETCH(Configuration, expected);

    TempBlog blog;
    ConfigShell shell;
    blog.write("c.ini", content);
    // Starts from zeros and empty texts, so a default such as 4 or "x" can only come from the
    // load. A read that skipped missing keys would leave the old values and fail.
    blog.state.config = StartConfig();
    shell.openFileAnswer = blog.path("c.ini");
    ConfigFile::loadConfig(blog.state, shell);
    QCOMPARE(blog.state.config, expected);
}

// The lines of each row are placed inside the [FTP] section. Port 0 stands for the protocol's
// default port, and it is also the result for a port that cannot be used.
void TestConfigFile::protocolKeys_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("fingerprint");

    QTest::newRow("none: FTP on its default port") << QByteArray() << SiteProtocol::Ftp << 0 << "";
    QTest::newRow("ftps") << QByteArray("Protocol=ftps\r\nTlsFingerprint=AB:CD:01\r\n")
                          << SiteProtocol::Ftps << 0 << "AB:CD:01";
    QTest::newRow("implicit TLS") << QByteArray("Protocol=ftps-implicit\r\n")
                                  << SiteProtocol::FtpsImplicit << 0 << "";
    QTest::newRow("SFTP on 2222, other case and blanks")
        << QByteArray("protocol = SFTP \r\nport=2222\r\n") << SiteProtocol::Sftp << 2222 << "";
    // An unknown protocol falls back to FTP without spoiling its neighbours: the port, here the
    // highest one possible, is still taken.
    QTest::newRow("unknown protocol")
        << QByteArray("Protocol=gopher\r\nPort=65535\r\n") << SiteProtocol::Ftp << 65535 << "";
    QTest::newRow("empty protocol") << QByteArray("Protocol=\r\n") << SiteProtocol::Ftp << 0 << "";
    QTest::newRow("port 0") << QByteArray("Port=0\r\n") << SiteProtocol::Ftp << 0 << "";
    QTest::newRow("port 65536") << QByteArray("Port=65536\r\n") << SiteProtocol::Ftp << 0 << "";
    QTest::newRow("negative port") << QByteArray("Port=-21\r\n") << SiteProtocol::Ftp << 0 << "";
    // Text after the digits makes the whole value invalid; it is not read as 21.
    QTest::newRow("port with text") << QByteArray("Port=21a\r\n") << SiteProtocol::Ftp << 0 << "";
    // A dollar sign marks a hexadecimal number: $15 is 1 * 16 + 5 = 21.
    QTest::newRow("hex port") << QByteArray("Port=$15\r\n") << SiteProtocol::Ftp << 21 << "";
}

// The protocol keys of an FTP section, next to the keys every older file has.
void TestConfigFile::protocolKeys() {
    QFETCH(QByteArray, lines);
    QFETCH(SiteProtocol, protocol);
    QFETCH(int, port);
    QFETCH(QString, fingerprint);

    TempBlog blog;
    ConfigShell shell;
    // The Port=99 under [CSS] is a decoy: a lookup that ignored sections would give 99 instead of
    // 0 in the rows without a port of their own.
    blog.write("p.ini", "[FTP]\r\nHost=ftp.example.org\r\n" + lines + "[CSS]\r\nPort=99\r\n");
    ConfigFile::readConfig(blog.state, shell, blog.path("p.ini"));
    QCOMPARE(blog.state.config.protocol, protocol);
    QCOMPARE(blog.state.config.port, port);
    QCOMPARE(blog.state.config.tlsFingerprint, fingerprint);
    QCOMPARE(blog.state.config.host, QStringLiteral("ftp.example.org"));
}

// A plain FTP account keeps the file it always had; a file that holds the new keys gets them
// updated, back to their defaults too, so that switching back to FTP sticks.
void TestConfigFile::protocolKeysWrittenOnlyWhenNeeded() {
    // Writes the same file twice, first with the new keys needed and then with them back at their
    // defaults, and finally reads it back.
    TempBlog blog;
    RecorderShell shell;
    blog.state.config = Sample();
    blog.state.config.protocol = SiteProtocol::Sftp;
    blog.state.config.port = 2222;
    ConfigFile::writeConfig(blog.state, shell, blog.path("s.ini"));
    QByteArray expected = kSampleFile;
    // Missing keys are added at the end of their section, which in this file is directly before
    // "[CSS]".
    expected.replace("[CSS]", "Protocol=sftp\r\nPort=2222\r\n[CSS]");
    QCOMPARE(blog.read("s.ini"), expected);

    // The file already has both keys, so they must be rewritten and not skipped for being
    // defaults. Left alone, they would bring SFTP on port 2222 back at the next load.
    blog.state.config.protocol = SiteProtocol::Ftp;
    blog.state.config.port = 0;
    ConfigFile::writeConfig(blog.state, shell, blog.path("s.ini"));
    expected.replace("Protocol=sftp\r\nPort=2222", "Protocol=ftp\r\nPort=0");
    QCOMPARE(blog.read("s.ini"), expected);
    // Puts other values in memory, so that equality with Sample() proves the read; it also shows
    // that Protocol=ftp and Port=0 mean the same as having neither key.
    blog.state.config = Defaults();
    ConfigFile::readConfig(blog.state, shell, blog.path("s.ini"));
    QCOMPARE(blog.state.config, Sample());
}

// Where the password is: the file's mark, read without asking any keyring.
void TestConfigFile::passwordStoreRead_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("inKeyring");
    QTest::addColumn<QString>("password");

    QTest::newRow("no mark: the stored form") << QByteArray("PW=cab\r\n") << false << "abc";
    QTest::newRow("file") << QByteArray("PasswordStore=file\r\nPW=cab\r\n") << false << "abc";
    QTest::newRow("keyring, other case and blanks")
        << QByteArray("passwordstore = Keyring \r\n") << true << "";
    // A stored form beside the mark, as a hand edit may leave it, counts for nothing.
    QTest::newRow("keyring beside a stored form")
        << QByteArray("PW=cab\r\nPasswordStore=keyring\r\n") << true << "";
    // An unknown place is treated like the file. As there is no PW line either, the password is
    // the default for a missing key, "x".
    QTest::newRow("unknown place") << QByteArray("PasswordStore=vault\r\n") << false << "x";
}

// Parses the bytes directly, with no folder or shell involved. For an account marked as being in
// the keyring the password comes back empty, not "x", so the default cannot pass for a real
// password.
void TestConfigFile::passwordStoreRead() {
    QFETCH(QByteArray, lines);
    QFETCH(bool, inKeyring);
    QFETCH(QString, password);

    Configuration config;
    ConfigFile::readKeys(IniFile("[FTP]\r\nUser=blogger\r\n" + lines), config);
    QCOMPARE(config.passwordInKeyring, inKeyring);
    QCOMPARE(config.password, password);
}

// A password in the keyring leaves no trace in the file, duplicates included; moved back, the
// stored form returns and the mark says so.
void TestConfigFile::passwordStoreWritten() {
    // The second [FTP] section with another PW line stands for a file edited by hand. Reading uses
    // the first key only, but removal has to reach every one.
    IniFile file(QByteArray(kSampleFile) + "[FTP]\r\nPW=dup\r\n");
    Configuration config = Sample();
    config.passwordInKeyring = true;
    ConfigFile::writeKeys(file, config);
    QByteArray expected = kSampleFile;
    expected.replace("PW=cab\r\n", "");
    expected.replace("[CSS]", "PasswordStore=keyring\r\n[CSS]");
    // Both PW lines are gone, while the header of the second section stays although nothing is
    // left below it.
    QCOMPARE(file.content(), expected + "[FTP]\r\n");

    // The mark stays in the file with the value "file", and PW is added once, to the first
    // section. The second section, which had lost its own PW line, gets none back.
    config.passwordInKeyring = false;
    ConfigFile::writeKeys(file, config);
    // The stored form comes back at the section's end, where a missing key is added.
    expected.replace("PasswordStore=keyring\r\n", "PasswordStore=file\r\nPW=cab\r\n");
    QCOMPARE(file.content(), expected + "[FTP]\r\n");
}

// The key of an account's entry in the keyring: existing entries are found by it, so it must
// not change, and no two accounts may share one.
void TestConfigFile::keyringKey_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("key");

    QTest::newRow("default port") << SiteProtocol::Ftp << "blogger"
                                  << "ftp.example.org" << 0 << "ftp://blogger@ftp.example.org";
    QTest::newRow("port, host case folded")
        << SiteProtocol::Ftps << "Blogger"
        << "FTP.Example.org" << 2121 << "ftps://Blogger@ftp.example.org:2121";
    // Port 22 appears in the key although it is the usual SFTP port: only 0 leaves the port out,
    // so an account with port 0 and one with port 22 have different keys.
    QTest::newRow("SFTP") << SiteProtocol::Sftp << "me"
                          << "example.org" << 22 << "sftp://me@example.org:22";
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6 address") << SiteProtocol::Ftp << "me"
                                  << "::1" << 2121 << "ftp://me@[::1]:2121";
    // Written in brackets by hand: the same key, not "[[::1]]".
    QTest::newRow("IPv6 address in brackets") << SiteProtocol::Sftp << "me"
                                              << "[::1]" << 0 << "sftp://me@[::1]";
    QTest::newRow("IPv6 address in brackets, port, case folded")
        << SiteProtocol::Ftp << "me"
        << "[FE80::1]" << 2121 << "ftp://me@[fe80::1]:2121";
    // "a@b" on "c" and "a" on "b@c" must differ.
    QTest::newRow("user with @ and :") << SiteProtocol::Ftp << "a@b:c"
                                       << "h" << 0 << "ftp://a%40b%3Ac@h";
    // The percent sign has to be encoded as well, or a user name that already contains "%40" would
    // get the same key as one that contains "@".
    QTest::newRow("user with % and blank") << SiteProtocol::Ftp << "50% me"
                                           << "h" << 0 << "ftp://50%25%20me@h";
    // Characters beyond ASCII are encoded byte by byte from UTF-8, so ö becomes %C3%B6.
    QTest::newRow("user beyond ASCII")
        << SiteProtocol::Ftp << QString::fromUtf8("jö") << "h" << 0 << "ftp://j%C3%B6@h";
}

void TestConfigFile::keyringKey() {
    QFETCH(SiteProtocol, protocol);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, key);

    // Sets only the four fields that show up in the expected keys; the key is built without
    // looking at the password or the blog's name.
    Configuration config;
    config.protocol = protocol;
    config.user = user;
    config.host = host;
    config.port = port;
    QCOMPARE(PasswordKeyring::keyFor(config), key);
}

// How many connections an upload uses: read within 1 to 8, and written only once it is not the
// default of three or the file has the key already.
void TestConfigFile::connectionsKey_data() {
    // A number out of range moves to the nearer limit, so 0 gives 1 and 20 gives 8, while text
    // that is no number gives the default 3.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("connections");
    QTest::newRow("no key") << QByteArray() << 3;
    QTest::newRow("5") << QByteArray("Connections=5\r\n") << 5;
    QTest::newRow("1") << QByteArray("Connections=1\r\n") << 1;
    QTest::newRow("0") << QByteArray("Connections=0\r\n") << 1;
    QTest::newRow("20") << QByteArray("Connections=20\r\n") << 8;
    QTest::newRow("not a number") << QByteArray("Connections=many\r\n") << 3;
}

void TestConfigFile::connectionsKey() {
    QFETCH(QByteArray, lines);
    QFETCH(int, connections);

    TempBlog blog;
    RecorderShell shell;
    blog.write("c.ini", "[FTP]\r\nHost=ftp.example.org\r\n" + lines + "[CSS]\r\n");
    ConfigFile::readConfig(blog.state, shell, blog.path("c.ini"));
    QCOMPARE(blog.state.config.connections, connections);

    // Writes straight back what was read. A key that is present is replaced by the value in use:
    // 20 becomes 8, and "many" becomes 3 even though that is the default.
    ConfigFile::writeConfig(blog.state, shell, blog.path("c.ini"));
    const QByteArray written = blog.read("c.ini");
    QCOMPARE(written.contains("Connections="), !lines.isEmpty());
    if (!lines.isEmpty())
        QVERIFY(written.contains("\r\nConnections=" + QByteArray::number(connections) + "\r\n"));
    // Whatever the row held, the default written to a file that does not exist yet must leave the
    // key out.
    blog.state.config.connections = 3;
    ConfigFile::writeConfig(blog.state, shell, blog.path("fresh.ini"));
    QVERIFY(!blog.read("fresh.ini").contains("Connections="));
}

// Covers the accepted spellings of a number. 0x, $ and x introduce hexadecimal digits, a leading
// blank or plus sign is allowed, also inside quotes, and a value that is not wholly a number gives
// the default 4.
void TestConfigFile::numberKeys_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("number");

    QTest::newRow("0x6") << QByteArray("0x6") << 6;
    QTest::newRow("$6") << QByteArray("$6") << 6;
    QTest::newRow("x6") << QByteArray("x6") << 6;
    QTest::newRow("blank and plus") << QByteArray(" +7") << 7;
    QTest::newRow("quoted blank and plus") << QByteArray("\" +7\"") << 7;
    QTest::newRow("-3") << QByteArray("-3") << -3;
    QTest::newRow("6px") << QByteArray("6px") << 4;
    QTest::newRow("empty") << QByteArray("") << 4;
    QTest::newRow("2147483647") << QByteArray("2147483647") << 2147483647;
    // One more than the largest int is refused and gives the default; it must not wrap round to a
    // negative number.
    QTest::newRow("2147483648") << QByteArray("2147483648") << 4;
    // The same limit holds for hexadecimal: this value is too large as well and is not taken as
    // the bit pattern of the lowest int.
    QTest::newRow("0x80000000") << QByteArray("0x80000000") << 4;
    // The lowest int is still accepted. The expected value is written as a subtraction because
    // 2147483648 without its sign does not fit an int.
    QTest::newRow("-2147483648") << QByteArray("-2147483648") << int(-2147483647 - 1);
}

void TestConfigFile::numberKeys() {
    QFETCH(QByteArray, value);
    QFETCH(int, number);

    TempBlog blog;
    RecorderShell shell;
    // Both keys get the same value, so the two steps are held to the same rules. Reading also
    // passes them on to the shell, which is why its copies are compared too.
    blog.write("n.ini", "[CSS]\r\nImgWidthPos=" + value + "\r\nImgSharpPos=" + value + "\r\n");
    ConfigFile::readConfig(blog.state, shell, blog.path("n.ini"));
    QCOMPARE(blog.state.config.widthStep, number);
    QCOMPARE(blog.state.config.qualityStep, number);
    QCOMPARE(shell.widthStep, number);
    QCOMPARE(shell.qualityStep, number);
}

// Follows the title through load, save and load again: "*** " in front of the name marks a loaded
// configuration, and saving shows the name alone.
void TestConfigFile::loadShowsConfigInWindow() {
    TempBlog blog;
    ConfigShell shell;
    blog.write("c.ini", "[FTP]\r\nTag=Travel\r\n[CSS]\r\nImgWidthPos=12\r\nImgSharpPos=$6\r\n"
                        "ImgFloat=Left\r\n");
    shell.openFileAnswer = blog.path("c.ini");
    ConfigFile::loadConfig(blog.state, shell);

    // The window clamps the sliders; the configuration keeps the value itself.
    QCOMPARE(blog.state.config.widthStep, 12);
    QCOMPARE(shell.widthStep, 12);
    QCOMPARE(shell.qualityStep, 6);
    QCOMPARE(shell.alignmentShown, QStringLiteral("Left"));
    QCOMPARE(shell.caption, QStringLiteral("*** Travel"));
    // A save writes the value back as it was read.
    shell.saveFileAnswer = blog.path("out.ini");
    ConfigFile::saveConfig(blog.state, shell);
    QVERIFY(blog.read("out.ini").contains("\r\nImgWidthPos=12\r\n"));
    QCOMPARE(shell.caption, QStringLiteral("Travel"));
    // The next load marks the title again.
    ConfigFile::loadConfig(blog.state, shell);
    QCOMPARE(shell.caption, QStringLiteral("*** Travel"));
}

// Separates a cancelled dialog, which must leave the window alone, from a chosen name with no
// readable file behind it, which refreshes the window from the configuration in memory.
void TestConfigFile::loadWithoutFile_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shown");

    QTest::newRow("dialog cancelled") << QString() << false;
    QTest::newRow("name that does not exist") << QStringLiteral("missing.ini") << true;
    QTest::newRow("a folder") << QStringLiteral("css") << true;
}

void TestConfigFile::loadWithoutFile() {
    QFETCH(QString, answer);
    QFETCH(bool, shown);

    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.blogDir).mkdir("css"));
    blog.state.config = StartConfig();
    shell.caption = QStringLiteral("Morvane 1.a");
    // The window starts at 3 and the configuration holds 0, so a refreshed window can be told from
    // an untouched one by its steps.
    shell.widthStep = shell.qualityStep = 3;
    // Cancelling is an empty path. Passing the empty answer through blog.path would not stand for
    // it.
    shell.openFileAnswer = answer.isEmpty() ? QString() : blog.path(answer);
    ConfigFile::loadConfig(blog.state, shell);

    // Neither a missing file nor a folder resets the configuration to the defaults for missing
    // keys, and neither counts as an error worth a message.
    QCOMPARE(blog.state.config, StartConfig());
    QVERIFY(shell.messages.isEmpty());
    // Without a file the window still shows the configuration it has: zeros, no name.
    QCOMPARE(shell.caption, shown ? QStringLiteral("*** ") : QStringLiteral("Morvane 1.a"));
    QCOMPARE(shell.widthStep, shown ? 0 : 3);
    QCOMPARE(shell.qualityStep, shown ? 0 : 3);
    QCOMPARE(shell.alignmentShown, QString());
    QVERIFY(!shell.enabled[MenuCommand::SaveConfig]);
}

// The rows sit on both sides of each limit: a host needs 6 characters, a user 3 and a password 1.
// An IPv6 address may be shorter, as "::1" is, and SFTP may go without a password because keys can
// log in. A missing PW line reads as "x", which is one character and therefore enough.
void TestConfigFile::usableAccount_data() {
    QTest::addColumn<QByteArray>("ftp");
    QTest::addColumn<bool>("usable");

    QTest::newRow("host 6, user 3, password 1")
        << QByteArray("Host=abcdef\r\nUser=abc\r\nPW=p\r\n") << true;
    QTest::newRow("user of 2") << QByteArray("Host=abcdef\r\nUser=ab\r\nPW=p\r\n") << false;
    QTest::newRow("host of 5") << QByteArray("Host=abcde\r\nUser=abc\r\nPW=p\r\n") << false;
    QTest::newRow("IPv6 address of 3") << QByteArray("Host=::1\r\nUser=abc\r\nPW=p\r\n") << true;
    QTest::newRow("empty password") << QByteArray("Host=abcdef\r\nUser=abc\r\nPW=\r\n") << false;
    QTest::newRow("empty password, SFTP with keys")
        << QByteArray("Host=abcdef\r\nUser=abc\r\nPW=\r\nProtocol=sftp\r\n") << true;
    QTest::newRow("password missing: x") << QByteArray("Host=abcdef\r\nUser=abc\r\n") << true;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestConfigFile::usableAccount() {
    QFETCH(QByteArray, ftp);
    QFETCH(bool, usable);

    TempBlog blog;
    ConfigShell shell;
    blog.write("c.ini", "[FTP]\r\n" + ftp);
    shell.openFileAnswer = blog.path("c.ini");
    ConfigFile::loadConfig(blog.state, shell);
    // The three commands that need an account are enabled together, so each row expects one answer
    // for all of them.
    for (MenuCommand item :
         {MenuCommand::SaveConfig, MenuCommand::SyncFromServer, MenuCommand::UploadComplete})
        QCOMPARE(shell.enabled[item], usable);

    // Loading never disables them.
    for (MenuCommand item :
         {MenuCommand::SaveConfig, MenuCommand::SyncFromServer, MenuCommand::UploadComplete})
        shell.enabled[item] = true;
    // An empty file gives "x" as host and user, which are too short for a usable account. The
    // commands were switched on beforehand and must stay on, since loading only ever enables them.
    blog.write("none.ini", QByteArray());
    shell.openFileAnswer = blog.path("none.ini");
    ConfigFile::loadConfig(blog.state, shell);
    for (MenuCommand item :
         {MenuCommand::SaveConfig, MenuCommand::SyncFromServer, MenuCommand::UploadComplete})
        QVERIFY(shell.enabled[item]);
}

// A file that exists but cannot be read is an error, unlike a missing one. The load has to fail
// before it touches anything, so both the configuration and the title must be as they were.
void TestConfigFile::unreadableFileIsReported() {
    TempBlog blog;
    ConfigShell shell;
    blog.write("secret.ini", kSampleFile);
    QString path = blog.path("secret.ini");
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Opens the file to find out whether the missing permission bits have any effect for this
    // user, instead of asking who the user is.
    if (QFile(path).open(QIODevice::ReadOnly)) {
        // Root reads any file; a kernel setting that is write-only refuses root as well.
        path = QStringLiteral("/proc/sys/vm/compact_memory");
        // The substitute has to be checked as well: it may not exist on this system, or may open
        // after all, and then there is nothing left to test with.
        if (!QFileInfo(path).isFile() || QFile(path).open(QIODevice::ReadOnly))
            QSKIP("no file here that this user cannot read");
    }
    blog.state.config = Sample();
    shell.caption = QStringLiteral("*** My Blog");
    shell.openFileAnswer = path;
    const QString error = CatchCommandError([&] { ConfigFile::loadConfig(blog.state, shell); });
    QCOMPARE(error, QStringLiteral("Unable to read ") + path);
    QCOMPARE(blog.state.config, Sample());
    QCOMPARE(shell.caption, QStringLiteral("*** My Blog"));
}

// Covers three writes: a complete configuration, one that is almost empty, and one without a path.
void TestConfigFile::writeNewFile() {
    TempBlog blog;
    RecorderShell shell;
    blog.state.config = Sample();
    ConfigFile::writeConfig(blog.state, shell, blog.path("new.ini"));
    // The exact comparison also proves that none of the optional keys, such as Protocol,
    // Connections or Archive, got into the file of a plain account.
    QCOMPARE(blog.read("new.ini"), QByteArray(kSampleFile));
    QCOMPARE(shell.caption, QStringLiteral("My Blog"));
    // It holds the password, so only its owner may read it.
    QCOMPARE(QFile::permissions(blog.path("new.ini")) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));

    // A configuration that was never loaded, saved after the FTP dialog.
    blog.state.config = StartConfig();
    // Only the host is filled in, yet all the basic keys must be written, empty ones too. Left
    // out, they would read back as "x", "none" or 4 instead of as empty texts and zeros.
    blog.state.config.host = "ftp.example.org";
    ConfigFile::writeConfig(blog.state, shell, blog.path("fresh.ini"));
    QCOMPARE(blog.read("fresh.ini"),
             QByteArray("[FTP]\r\nUser=\r\nHost=ftp.example.org\r\nSubdir=\r\nPW=\r\nTag=\r\n"
                        "PubURL=") +
                 Texts::startPublicUrl().toUtf8() +
                 "\r\n[CSS]\r\nImgWidthPos=0\r\nImgSharpPos=0\r\nImgFloat=\r\nCSSfile=\r\n");
    QCOMPARE(shell.caption, QString());

    // An empty path writes nothing and only sets the caption.
    blog.state.config.name = "t";
    ConfigFile::writeConfig(blog.state, shell, QString());
    QCOMPARE(shell.caption, QStringLiteral("t"));
}

// Loads a file with mixed line ends, odd spacing, comments and a section of its own, changes three
// values and saves over it. What did not change must survive byte for byte.
void TestConfigFile::saveKeepsHandWrittenLines() {
    TempBlog blog;
    ConfigShell shell;
    const QByteArray handWritten = "; my blog account\n"
                                   "[ftp]\n"
                                   "host = ftp.example.org   ; the server\n"
                                   "User = blogger\n"
                                   "Port=21\n"
                                   "\n"
                                   "[Notes]\r\n"
                                   "; keep this\r\n"
                                   "Tag=not this one\r\n"
                                   "\r\n"
                                   "[css]\r\n"
                                   "ImgWidthPos=0x3\r\n"
                                   "CSSfile=morvane.css";
    blog.write("mine.ini", handWritten);
    shell.openFileAnswer = blog.path("mine.ini");
    ConfigFile::loadConfig(blog.state, shell);
    // A semicolon starts a comment only at the beginning of a line. Further along it belongs to
    // the value, so the host is read together with the remark behind it.
    QCOMPARE(blog.state.config.host, QStringLiteral("ftp.example.org   ; the server"));
    // The Tag under [Notes] is not the blog's name. As [ftp] has none, the name is the default
    // "x".
    QCOMPARE(blog.state.config.name, QStringLiteral("x"));

    blog.state.config.host = "ftp.example.org";
    blog.state.config.password = "secret";
    blog.state.config.name = "Mine";
    shell.saveFileAnswer = blog.path("mine.ini");
    // The file exists, so saving asks before it overwrites; without this yes nothing would be
    // written.
    shell.answers = {true};
    ConfigFile::saveConfig(blog.state, shell);
    // The changed host line keeps its spelling and spacing but ends in CRLF, while the unchanged
    // User line keeps its LF. Missing keys go after the last filled line of their section, before
    // the blank line. 0x3 is rewritten as 3, "secret" is stored as et, cr, se, and the last line
    // gets the line end it lacked before further keys follow it.
    QCOMPARE(blog.read("mine.ini"), QByteArray("; my blog account\n"
                                               "[ftp]\n"
                                               "host = ftp.example.org\r\n"
                                               "User = blogger\n"
                                               "Port=21\n"
                                               "Subdir=x\r\n"
                                               "PW=etcrse\r\n"
                                               "Tag=Mine\r\n"
                                               "PubURL=" +
                                               ConfigFile::defaultPublicUrl().toUtf8() +
                                               "\r\n"
                                               "\n"
                                               "[Notes]\r\n"
                                               "; keep this\r\n"
                                               "Tag=not this one\r\n"
                                               "\r\n"
                                               "[css]\r\n"
                                               "ImgWidthPos=3\r\n"
                                               "CSSfile=morvane.css\r\n"
                                               "ImgSharpPos=4\r\n"
                                               "ImgFloat=none\r\n"));
}

void TestConfigFile::savedConfigLoadsBackUnchanged_data() {
    QTest::addColumn<Configuration>("config");

    QTest::newRow("sample") << Sample();
    Configuration tricky;
    // The reader drops blanks at the ends of a value and takes off surrounding quotes, so texts
    // that really begin or end with either survive only if the writer protects them.
    tricky.user = " blogger ";
    tricky.host = "\"ftp.example.org\"";
    tricky.directory = "'www'";
    tricky.password = QString::fromUtf8(" p\"ä😀 '");
    // Holds characters with a meaning in the file format: a comment sign in front, a section name
    // in brackets and an equals sign. Inside a value none of them may have any effect.
    tricky.name = QString::fromUtf8("; Grüße [CSS] =");
    tricky.publicUrl = "=";
    tricky.widthStep = int(-2147483647 - 1);
    tricky.qualityStep = 2147483647;
    tricky.alignment = "\t";
    tricky.styleSheet = "\"";
    QTest::newRow("blanks, quotes, brackets and characters beyond 8 bits") << tricky;
    // Empty texts and zeros must not come back as the defaults for missing keys.
    Configuration empty;
    QTest::newRow("empty texts and zeros") << empty;
    Configuration secure = Sample();
    secure.protocol = SiteProtocol::Ftps;
    secure.port = 990;
    secure.tlsFingerprint = QStringLiteral("0F:A1:") + QString(90, QLatin1Char('E'));
    QTest::newRow("FTPS on another port with a trusted certificate") << secure;
}

// Saves, replaces the configuration in memory and loads. The second save then checks that reading
// and writing settle at once, with no quotes or blanks added each time round.
void TestConfigFile::savedConfigLoadsBackUnchanged() {
    QFETCH(Configuration, config);

    TempBlog blog;
    ConfigShell shell;
    blog.state.config = config;
    shell.saveFileAnswer = blog.path("c.ini");
    ConfigFile::saveConfig(blog.state, shell);
    const QByteArray saved = blog.read("c.ini");

    // Without other values in memory, a load that did nothing would pass.
    blog.state.config = Defaults();
    shell.openFileAnswer = blog.path("c.ini");
    ConfigFile::loadConfig(blog.state, shell);
    QCOMPARE(blog.state.config, config);

    // Saving what was loaded gives the same file.
    shell.answers = {true};
    ConfigFile::saveConfig(blog.state, shell);
    QCOMPARE(blog.read("c.ini"), saved);
}

// The answer in "ok" is chosen to expose a wrong step: a needless question about a new file would
// be answered with no and prevent the write, while a cancelled dialog that was ignored would meet
// a yes and overwrite the file.
void TestConfigFile::saveAsks_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("written");

    QTest::newRow("new file: no question") << false << "c.ini" << false << true;
    QTest::newRow("existing file, OK") << true << "c.ini" << true << true;
    QTest::newRow("existing file, Cancel") << true << "c.ini" << false << false;
    QTest::newRow("dialog cancelled") << true << "" << true << false;
}

void TestConfigFile::saveAsks() {
    QFETCH(bool, exists);
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    QFETCH(bool, written);

    TempBlog blog;
    ConfigShell shell;
    const QByteArray before = "[FTP]\r\nUser=old\r\n";
    if (exists)
        blog.write("c.ini", before);
    blog.state.config = Sample();
    shell.caption = QStringLiteral("*** old");
    shell.saveFileAnswer = answer.isEmpty() ? QString() : blog.path(answer);
    shell.answers = {ok};
    ConfigFile::saveConfig(blog.state, shell);

    QCOMPARE(shell.saveAsked, 1);
    // The question is expected only when a file was chosen and already exists, and it must name
    // the full path.
    if (exists && !answer.isEmpty())
        QCOMPARE(shell.questions,
                 QStringList{"Overwrite existing file *" + blog.path("c.ini") + "* ?"});
    else
        QVERIFY(shell.questions.isEmpty());
    QCOMPARE(blog.read("c.ini"),
             written ? QByteArray(kSampleFile) : (exists ? before : QByteArray("<missing>")));
    // The title changes only after a write; a save that was given up keeps the mark of the loaded
    // configuration.
    QCOMPARE(shell.caption, written ? QStringLiteral("My Blog") : QStringLiteral("*** old"));
}

// Four reasons for a refusal that must all end in the same message: the file itself, its folder, a
// missing folder, and a folder in place of a file.
void TestConfigFile::refusedWrite_data() {
    QTest::addColumn<QString>("target");

    QTest::newRow("read-only file") << "c.ini";
    QTest::newRow("new file in a folder without write access") << "locked/new.ini";
    QTest::newRow("folder that does not exist") << "nowhere/c.ini";
    QTest::newRow("a folder as the name") << "locked";
}

void TestConfigFile::refusedWrite() {
    QFETCH(QString, target);

    TempBlog blog;
    ConfigShell shell;
    const QByteArray before = "; mine\r\n[FTP]\r\nUser=old\r\n";
    blog.write("c.ini", before);
    QVERIFY(QDir(blog.state.blogDir).mkdir("locked"));
    blog.write("locked/c.ini", before);
    // Declared after the blog so that an early return, as from a skip, ends the lock before the
    // blog is destroyed. It is a pointer because only some rows need a lock and because it has to
    // be lifted in the middle of the test.
    std::unique_ptr<ReadOnlyPath> readOnly;
    if (target == "c.ini")
        readOnly = std::make_unique<ReadOnlyPath>(blog.path("c.ini"));
    else if (target.startsWith("locked/"))
        readOnly = std::make_unique<ReadOnlyPath>(blog.path("locked"));
    if (readOnly && !readOnly->active())
        QSKIP("this file system cannot refuse writes to this user");

    blog.state.config = Sample();
    shell.caption = QStringLiteral("*** old");
    shell.saveFileAnswer = blog.path(target);
    // Two of the targets exist already, so the question must be answered with yes for the save to
    // get as far as writing.
    shell.answers = {true};
    const QString error = CatchCommandError([&] { ConfigFile::saveConfig(blog.state, shell); });

    QCOMPARE(error, QStringLiteral("Unable to write to ") + blog.path(target));
    QCOMPARE(shell.caption, QStringLiteral("*** old"));
    // Lifts the lock before the files are examined, so the checks see the folders in their
    // ordinary state.
    readOnly.reset();
    QCOMPARE(blog.read("c.ini"), before);
    QCOMPARE(blog.read("locked/c.ini"), before);
    // Nothing else was left in the folders.
    QCOMPARE(QDir(blog.state.blogDir).entryList(QDir::Files | QDir::Hidden), QStringList{"c.ini"});
    // A write may begin with a temporary file beside the target; after a refusal it must be gone
    // from the target's folder as well as from the one above.
    QCOMPARE(QDir(blog.path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.ini"});
}

// Save Config over an existing file on a full disk keeps the file and says so.
void TestConfigFile::saveOnAFullDisk() {
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    TempBlog blog;
    // Moves the blog to the small disk. This has to come before the first write, or the file would
    // land in the ordinary temporary folder, where there is room.
    blog.state.blogDir = disk.path();
    const QByteArray before = "; mine\r\n[FTP]\r\nUser=old\r\n";
    blog.write("c.ini", before);
    // Filled only after the old file is in place. Overwriting it directly would first cut it to
    // nothing and then find no room for the new bytes, losing both versions.
    disk.fill();
    ConfigShell shell;
    blog.state.config = Sample();
    shell.saveFileAnswer = blog.path("c.ini");
    shell.answers = {true};

    const QString error = CatchCommandError([&] { ConfigFile::saveConfig(blog.state, shell); });

    QCOMPARE(error, QStringLiteral("Unable to write to ") + blog.path("c.ini"));
    QCOMPARE(blog.read("c.ini"), before);
}

void TestConfigFile::replacedFileBecomesPrivate_data() {
    QTest::addColumn<bool>("lockedFolder");
    QTest::newRow("in a writable folder") << false;
    // A folder that lets its files be changed but takes no new file cannot hold the temporary
    // file of an atomic write: the configuration there is written in place.
    QTest::newRow("in a folder that takes no new file") << true;
}

// Saving over an existing configuration that others may read: the file holds the password now,
// so it becomes its owner's alone; the rest of the old file stays.
void TestConfigFile::replacedFileBecomesPrivate() {
    QFETCH(bool, lockedFolder);
    TempBlog blog;
    ConfigShell shell;
    QVERIFY(QDir(blog.state.blogDir).mkdir("locked"));
    blog.write("locked/c.ini", "; mine\r\n[FTP]\r\nUser=old\r\n");
    // Readable by group and others at first, so the test fails if the save simply carries the old
    // permissions over.
    QVERIFY(QFile::setPermissions(blog.path("locked/c.ini"), QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadGroup |
                                                                 QFile::ReadOther));
    std::unique_ptr<ReadOnlyPath> readOnly;
    if (lockedFolder) {
        // Locks the folder and not the file in it: no entry can be added or renamed there, but the
        // contents and permissions of the existing file can still change.
        readOnly = std::make_unique<ReadOnlyPath>(blog.path("locked"));
        if (!readOnly->active())
            QSKIP("this file system cannot refuse new files to this user");
    }

    blog.state.config = Sample();
    // Calls writeConfig directly, so neither a dialog nor the question about overwriting is
    // involved.
    ConfigFile::writeConfig(blog.state, shell, blog.path("locked/c.ini"));

    const QByteArray written = blog.read("locked/c.ini");
    QVERIFY(written.startsWith("; mine\r\n[FTP]\r\n"));
    QVERIFY(written.contains("User=" + Sample().user.toUtf8() + "\r\n"));
    // The mask 0x7077 keeps Qt's bits for owner, group and others and leaves out the 0x0700 group,
    // which describes the current user and so depends on who runs the test.
    QCOMPARE(QFile::permissions(blog.path("locked/c.ini")) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QDir(blog.path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.ini"});
}

// The archive setting: absent from every file until the user turns it on, then kept, also when
// turned off again; an older file without it reads as off.
void TestConfigFile::archiveKeyWrittenOnceTurnedOn() {
    TempBlog blog;
    RecorderShell shell;
    blog.state.config = Sample();
    ConfigFile::writeConfig(blog.state, shell, blog.path("a.ini"));
    // The setting is off and the file has no such key, so none is written and the file equals the
    // plain sample.
    QCOMPARE(blog.read("a.ini"), QByteArray(kSampleFile));

    blog.state.config.keepArchive = true;
    ConfigFile::writeConfig(blog.state, shell, blog.path("a.ini"));
    // The key belongs to the last section, [CSS], and so is added at the very end of the file.
    QCOMPARE(blog.read("a.ini"), QByteArray(kSampleFile) + "Archive=1\r\n");
    blog.state.config = Defaults();
    ConfigFile::readConfig(blog.state, shell, blog.path("a.ini"));
    QVERIFY(blog.state.config.keepArchive);

    // With the key already in the file, off is written as 0; the line is not removed.
    blog.state.config.keepArchive = false;
    ConfigFile::writeConfig(blog.state, shell, blog.path("a.ini"));
    QCOMPARE(blog.read("a.ini"), QByteArray(kSampleFile) + "Archive=0\r\n");
    // Switched on in memory again, so that only the Archive=0 in the file can turn it off.
    blog.state.config.keepArchive = true;
    ConfigFile::readConfig(blog.state, shell, blog.path("a.ini"));
    QVERIFY(!blog.state.config.keepArchive);
}

// In a folder that takes no new file, a write in place touches the file only once every byte is
// there: a write that breaks off (a failed download) leaves it as it was.
void TestConfigFile::inPlaceWriteTakesOnlyCompleteContent() {
    TempBlog blog;
    QVERIFY(QDir(blog.state.blogDir).mkdir("locked"));
    blog.write("locked/index.htm", "the old page\r\n");
    // The lock stays on for the whole test. Both writes therefore have to manage without a
    // temporary file in this folder.
    const ReadOnlyPath readOnly(blog.path("locked"));
    if (!readOnly.active())
        QSKIP("this file system cannot refuse new files to this user");

    {
        // The object leaves its block without being completed, as when a download breaks off. The
        // file is checked twice, since neither the write itself nor the destructor may pass half a
        // page on to it.
        AtomicFile broken(blog.path("locked/index.htm"));
        broken.open();
        broken.write(QByteArray("the first half of a new"));
        QCOMPARE(blog.read("locked/index.htm"), QByteArray("the old page\r\n"));
    }
    QCOMPARE(blog.read("locked/index.htm"), QByteArray("the old page\r\n"));

    // The same folder with the whole content at hand: now the page is replaced, still without
    // leaving a second file beside it.
    writeFileAtomically(blog.path("locked/index.htm"), "the new page\r\n");
    QCOMPARE(blog.read("locked/index.htm"), QByteArray("the new page\r\n"));
    QCOMPARE(QDir(blog.path("locked")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"index.htm"});
}

// Starts the tests with a QCoreApplication, so they run without a display. The .moc file has to be
// included here because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
