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
    Check(file.Content() == content, "loading changed the content");

    const QString user = file.ReadString("FTP", "User", "x");
    const QString width = file.ReadString("css", "imgwidthpos", "4");
    file.ReadInteger("CSS", "ImgSharpPos", 4);
    bool ok = false;
    IniFile::ParseInteger(QString::fromUtf8(content.left(48)), &ok);

    // A value taken from the input itself, so that it holds whatever the input holds.
    const QString value = QString::fromUtf8(content.right(64));
    file.WriteString("FTP", "PW", value);
    Check(file.ReadString("ftp", "pw", "<missing>") == AsRead(value), "written value differs");
    const IniFile reread(file.Content());
    Check(reread.ReadString("FTP", "PW", "<missing>") == AsRead(value), "saved value differs");
    Check(reread.ReadString("FTP", "User", "x") == user, "another key changed");
    Check(reread.ReadString("CSS", "ImgWidthPos", "4") == width, "another section changed");

    const QByteArray written = file.Content();
    file.WriteString("FTP", "PW", value);
    Check(file.Content() == written, "writing the same value again changed the file");
    return 0;
}
