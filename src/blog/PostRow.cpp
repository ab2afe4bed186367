#include "blog/PostRow.h"

#include "image/MonthNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace PostRow {

namespace {

const QString kRowStart = QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">");
const QString kDateStart = QStringLiteral("<div class=\"time\">[");
const QString kDateEnd = QStringLiteral("]&nbsp;</div>&nbsp;");
const QString kHeadlineStart = QStringLiteral("<div class=\"headline\">");
const QString kHeadlineEnd = QStringLiteral("</div><br>");
const QString kRowEnd = QStringLiteral("</TD></TR>");

// "22.Sep.14" in the given locale's short month names.
QDate parseDate(const QString& text, const QLocale& locale) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0].size() != 2 || parts[2].size() != 2)
        return QDate();
    bool dayOk = false, yearOk = false;
    const int day = parts[0].toInt(&dayOk);
    const int year = parts[2].toInt(&yearOk);
    if (!dayOk || !yearOk)
        return QDate();
    for (int month = 1; month <= 12; ++month)
        if (MonthNames::abbreviation(month, locale) == parts[1])
            return QDate(2000 + year, month, day);
    return QDate();
}

// The row's line ends back to editor line breaks.
QString lineBreaks(QString text) {
    text.replace(QStringLiteral("<BR>\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

std::optional<PublishedPost> parse(const QByteArray& content, const QLocale& locale) {
    QStringDecoder decoder(QStringConverter::System);
    QString row = decoder.decode(content);
    // The row is followed by its CR LF and the file's empty line; a file fetched from a server
    // may have lost the CR or the empty line.
    while (row.endsWith(QLatin1Char('\n')) || row.endsWith(QLatin1Char('\r')))
        row.chop(1);
    if (!row.startsWith(kRowStart) || !row.endsWith(kRowEnd))
        return std::nullopt;
    row = row.mid(kRowStart.size(), row.size() - kRowStart.size() - kRowEnd.size());

    if (!row.startsWith(kDateStart))
        return std::nullopt;
    const qsizetype dateEnd = row.indexOf(kDateEnd, kDateStart.size());
    if (dateEnd < 0)
        return std::nullopt;
    PublishedPost post;
    const QString dateText = row.mid(kDateStart.size(), dateEnd - kDateStart.size());
    post.date = parseDate(dateText, locale);
    if (!post.date.isValid())
        post.date = parseDate(dateText, QLocale::c());
    if (!post.date.isValid())
        return std::nullopt;
    row = row.mid(dateEnd + kDateEnd.size());

    if (!row.startsWith(kHeadlineStart))
        return std::nullopt;
    // The headline ends at the first end of its block: a headline that holds that very markup
    // cannot be told from its end.
    const qsizetype headlineEnd = row.indexOf(kHeadlineEnd, kHeadlineStart.size());
    if (headlineEnd < 0)
        return std::nullopt;
    post.headline = lineBreaks(row.mid(kHeadlineStart.size(), headlineEnd - kHeadlineStart.size()));
    row = row.mid(headlineEnd + kHeadlineEnd.size());

    // Only a plain name in the blog folder is a post picture: a post file fetched from a server
    // may name any path, which must never lead the editor to a file outside the blog folder.
    static const QRegularExpression picture(
        QStringLiteral("^<img class=\"(left|right)\" src=\"([^\"<>/\\\\]+)\\.jpg\">"));
    const QRegularExpressionMatch match = picture.match(row);
    if (match.hasMatch()) {
        post.alignment =
            match.captured(1) == QLatin1String("left") ? Alignment::Left : Alignment::Right;
        post.pictureName = match.captured(2);
        row = row.mid(match.capturedLength());
    }
    post.article = lineBreaks(row);
    return post;
}

std::optional<PublishedPost> read(const QString& path, const QLocale& locale) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(content, locale);
}

} // namespace PostRow
