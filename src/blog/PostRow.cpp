#include "blog/PostRow.h"

#include "image/MonthNames.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace PostRow {

namespace {

const QString kRowStart = QStringLiteral("\t<TR class=\"tr1\"><TD class=\"td1\">");
const QString kDateStart = QStringLiteral("<div class=\"time\">[");
const QString kDateEnd = QStringLiteral("]&nbsp;</div>&nbsp;");
const QString kHeadlineStart = QStringLiteral("<div class=\"headline\">");
const QString kHeadlineEnd = QStringLiteral("</div><br>");
const QString kRowEnd = QStringLiteral("</TD></TR>");

bool isTwoDigits(QStringView text) {
    return text.size() == 2 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
           });
}

// "22.Sep.14": two-digit day, a dot, the month as some locale names it, a dot, two-digit year.
// The month is all that stands between the first and the last dot, as a short name may hold
// dots itself ("15.ม.ค.26").
QDate parseDate(const QString& text, const QLocale& locale) {
    if (text.size() < 7 || text.at(2) != QLatin1Char('.') ||
        text.at(text.size() - 3) != QLatin1Char('.'))
        return QDate();
    const QStringView view(text);
    const QStringView day = view.first(2);
    const QStringView year = view.last(2);
    if (!isTwoDigits(day) || !isTwoDigits(year))
        return QDate();
    const int month = MonthNames::monthOfName(view.sliced(3, view.size() - 6).toString(), locale);
    if (month == 0)
        return QDate();
    return QDate(2000 + year.toInt(), month, day.toInt());
}

// The row's line ends back to editor line breaks.
QString lineBreaks(QString text) {
    text.replace(QStringLiteral("<BR>\n"), QStringLiteral("\n"));
    return text;
}

// An attribute's text as the post row escapes it (QString::toHtmlEscaped), and the other
// references a hand-written row may hold (&apos;, &#39;, &#x27;), back to plain text, in one pass
// so that "&amp;lt;" becomes "&lt;". Anything else stays as it stands.
QString unescaped(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(?:(lt|gt|quot|amp|apos)|#([0-9]{1,7})|#[xX]([0-9A-Fa-f]{1,6}));"));
    QString result;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(at, match.capturedStart() - at);
        at = match.capturedEnd();
        const QString name = match.captured(1);
        if (!name.isEmpty()) {
            static const QHash<QString, QString> named = {
                {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},
                {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("amp"), QStringLiteral("&")},
                {QStringLiteral("apos"), QStringLiteral("'")}};
            result += named.value(name);
            continue;
        }
        bool ok = false;
        const char32_t code = match.hasCaptured(2) ? match.captured(2).toUInt(&ok, 10)
                                                   : match.captured(3).toUInt(&ok, 16);
        if (ok && code > 0 && code <= 0x10FFFF && QChar::isPrint(code))
            result += QString::fromUcs4(&code, 1);
        else
            result += match.captured();
    }
    result += text.mid(at);
    return result;
}

} // namespace

std::optional<PublishedPost> parse(const QByteArray& content, const QLocale& locale) {
    QStringDecoder decoder(QStringConverter::System);
    QString row = decoder.decode(content);
    // A server that stores text files with LF line ends keeps them so (and one that turns LF into
    // CR LF on the way back may double a CR): every line end reads as LF, so that a post file
    // reads the same with any of them.
    static const QRegularExpression lineEnd(QStringLiteral("\r+\n"));
    row.replace(lineEnd, QStringLiteral("\n"));
    // The row is followed by its line end and the file's empty line; a file fetched from a
    // server may have lost the empty line.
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
    static const QRegularExpression picture(QStringLiteral(
        "^<img class=\"(left|right)\" src=\"([^\"<>/\\\\]+)\\.jpg\"(?: alt=\"([^\"<>]*)\")?>"));
    const QRegularExpressionMatch match = picture.match(row);
    if (match.hasMatch()) {
        post.alignment =
            match.captured(1) == QLatin1String("left") ? Alignment::Left : Alignment::Right;
        post.pictureName = match.captured(2);
        post.pictureDescription = unescaped(match.captured(3));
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
