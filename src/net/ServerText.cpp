/*
 * Makes text that a server chose fit to show, in two layers. The lower one replaces invisible and
 * control characters with escapes; the filter above it first looks for the password in a line and
 * escapes the line only when it is not withheld. Multi-line text, from bytes or a string, is cut
 * into lines that each pass through that same check.
 */
#include "net/ServerText.h"

#include <QStringList>

namespace ServerText {

namespace {

bool needsEscape(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        // A pair is joined before it is classified: U+E0001 arrives as DB40 DC01, and neither half
        // alone counts as a format character. A lone surrogate passes unchanged.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (!needsEscape(c)) {
            out += text.mid(i, length);
        } else if (c == U'\t') {
            out += QLatin1String("\\t");
        } else if (c == U'\n') {
            out += QLatin1String("\\n");
        } else if (c == U'\r') {
            out += QLatin1String("\\r");
        } else if (c < 0xa0) {
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (c <= 0xffff) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
        i += length;
    }
    return out;
}

} // namespace ServerText

QString ServerTextFilter::withheldLine() {
    return QStringLiteral("(a line that may repeat the password, not shown)");
}

bool ServerTextFilter::repeatsPassword(const QString& line) const {
    // An empty password would match everywhere, and front() and back() need a character.
    if (!m_passwordSent || m_password.isEmpty())
        return false;
    const qsizetype length = m_password.size();
    // An edge that is punctuation needs no boundary: "ok!" is found in "ok!x".
    const bool wordStart = m_password.front().isLetterOrNumber();
    const bool wordEnd = m_password.back().isLetterOrNumber();
    // Advancing by one finds overlapping matches: for "1 1" in "x1 1 1", the match at 1 is glued,
    // the one at 3 is not.
    for (qsizetype at = line.indexOf(m_password); at >= 0; at = line.indexOf(m_password, at + 1)) {
        // Inside a longer word it is a piece of the server's own text, not an echo.
        const bool gluedBefore = wordStart && at > 0 && line.at(at - 1).isLetterOrNumber();
        const bool gluedAfter =
            wordEnd && at + length < line.size() && line.at(at + length).isLetterOrNumber();
        if (!gluedBefore && !gluedAfter)
            return true;
    }
    return false;
}

QString ServerTextFilter::line(const QString& text) const {
    // The check needs the raw text: a tab before the password, once escaped, would put a "t"
    // against it and hide the match.
    return repeatsPassword(text) ? withheldLine() : ServerText::escaped(text);
}

QString ServerTextFilter::text(const QString& text) const {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& one : lines) {
        // Otherwise the "\r" of a "\r\n" line end would show as an escape.
        if (one.endsWith(QLatin1Char('\r')))
            one.chop(1);
        one = line(one);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ServerTextFilter::text(const std::string& bytes) const {
    return text(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}
