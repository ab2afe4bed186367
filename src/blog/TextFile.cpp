#include "blog/TextFile.h"

#include "core/AtomicFile.h"
#include "core/CommandError.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>

#ifdef Q_OS_UNIX
#include <clocale>
#include <langinfo.h>
#endif

namespace TextFile {

QList<QByteArray> readLines(const QString& path) {
    return splitLines(readWhole(path));
}

QList<QByteArray> splitLines(const QByteArray& data) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.append(data.mid(start));
            break;
        }
        qsizetype end = lf;
        if (end > start && data.at(end - 1) == '\r')
            --end;
        lines.append(data.mid(start, end - start));
        start = lf + 1;
    }
    if (lines.isEmpty())
        lines.append(QByteArray());
    return lines;
}

QByteArray encode(const QString& text) {
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

QByteArray charsetName() {
    // Qt writes the locale's text as UTF-8 on every Unix desktop, whatever the locale says; the
    // probe tells the truth wherever that may differ.
    if (encode(QStringLiteral("\u00FC\u20AC")) == QByteArray("\xC3\xBC\xE2\x82\xAC"))
        return QByteArrayLiteral("UTF-8");
#ifdef Q_OS_UNIX
    // Read from a copy of the program's locale: nl_langinfo itself may hand out a buffer that
    // another thread's call overwrites.
    if (const locale_t locale = duplocale(LC_GLOBAL_LOCALE)) {
        QByteArray name(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return name;
    }
    return QByteArray(QStringEncoder(QStringConverter::System).name());
#else
    return QByteArray(QStringEncoder(QStringConverter::System).name());
#endif
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("TextFile", "Cannot open %1: %2")
                               .arg(path, file.errorString()));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CommandError(QCoreApplication::translate("TextFile", "Cannot read %1: %2")
                               .arg(path, file.errorString()));
    return content;
}

void writeAtomic(const QString& path, const QByteArray& content) {
    writeFileAtomically(path, content);
}

void writeLine(const QString& path, const QByteArray& line) {
    writeAtomic(path, line + "\r\n");
}

} // namespace TextFile
