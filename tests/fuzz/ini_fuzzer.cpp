// Feeds arbitrary bytes to the INI reader and checks what the program relies on: reading keeps
// the file byte for byte, and a value written reads back unchanged without touching other keys.
#include "config/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ini_fuzzer: %s\n", what);
        std::abort();
    }
}

// The value that a written value reads back as: one line, at most the reading limit.
QString AsRead(QString value) {
    if (const qsizetype lf = value.indexOf(QLatin1Char('\n')); lf >= 0) {
        value.truncate(lf);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
    }
    return value.left(IniFile::MaxValueLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile file(content);
    Check(file.content() == content, "loading changed the content");

    const QString user = file.readString("FTP", "User", "x");
    const QString width = file.readString("css", "imgwidthpos", "4");
    file.readInteger("CSS", "ImgSharpPos", 4);
    bool ok = false;
    IniFile::parseInteger(QString::fromUtf8(content.left(48)), &ok);

    // A value taken from the input itself, so that it holds whatever the input holds.
    const QString value = QString::fromUtf8(content.right(64));
    file.writeString("FTP", "PW", value);
    Check(file.readString("ftp", "pw", "<missing>") == AsRead(value), "written value differs");
    const IniFile reread(file.content());
    Check(reread.readString("FTP", "PW", "<missing>") == AsRead(value), "saved value differs");
    Check(reread.readString("FTP", "User", "x") == user, "another key changed");
    Check(reread.readString("CSS", "ImgWidthPos", "4") == width, "another section changed");

    const QByteArray written = file.content();
    file.writeString("FTP", "PW", value);
    Check(file.content() == written, "writing the same value again changed the file");
    return 0;
}
