/*
 * Turns the published posts into an Atom document and writes it beside the page. writeFeed drives
 * it: it derives the site's folder address with siteFolder, reads the post files, takes the title
 * from header.htm through blogTitle and passes all three to atom, which calls entryId and
 * entryHtml for each post. The folder address must end in a slash, since the picture and feed
 * addresses are resolved against it.
 */
#include "blog/Feed.h"

#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/Texts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamWriter>

namespace Feed {

namespace {

// A post carries a date but no time, so midnight UTC stands in: 22 September 2014 gives
// "2014-09-22T00:00:00Z".
QString rfc3339(const QDate& date) {
    return date.toString(Qt::ISODate) + QStringLiteral("T00:00:00Z");
}

// The post as a reader shows it: the picture (by absolute address) and the article, whose line
// breaks the page shows as <BR>.
QString entryHtml(const QUrl& folder, const PublishedPost& post) {
    QString html;
    if (!post.pictureName.isEmpty()) {
        const QString picture = folder.resolved(QUrl(post.pictureName + QStringLiteral(".jpg")))
                                    .toString(QUrl::FullyEncoded);
        // Any alignment other than Left gives the class "right". The address is escaped because it
        // stands inside a quoted attribute.
        html += QStringLiteral("<img class=\"%1\" src=\"%2\">")
                    .arg(post.alignment == Alignment::Left ? QStringLiteral("left")
                                                           : QStringLiteral("right"),
                         picture.toHtmlEscaped());
    }
    QString article = post.article;
    // PostRow turned each "<BR>" line end of the file into a bare "\n"; this makes the breaks
    // visible in HTML again.
    article.replace(QLatin1Char('\n'), QStringLiteral("<BR>\n"));
    return html + article;
}

} // namespace

QString blogTitle(const QByteArray& header) {
    QStringDecoder decoder(QStringConverter::System);
    const QString text = decoder.decode(header);
    // The lazy group stops at the first "</div>", and the dot matches line ends too, so the block
    // may span several lines.
    static const QRegularExpression headerBlock(QStringLiteral("<div class=\"header\">(.*?)</div>"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = headerBlock.match(text);
    if (!match.hasMatch())
        return QString();
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString title = match.captured(1);
    // Tags go before the entities are decoded; the other way round, a title written as "&lt;b&gt;"
    // would be decoded to "<b>" and then removed as markup.
    title.remove(markup);
    // The entities a header line commonly holds; anything else stays as written.
    title.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    title.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    title.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    title.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // Must come last: "&amp;lt;" becomes the text "&lt;" here, whereas decoding it first would let
    // the "&lt;" step turn it into "<".
    title.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return title.simplified();
}

QUrl siteFolder(const QString& publicUrl) {
    // fromUserInput supplies a missing scheme, so "example.org/blog" becomes an http address;
    // other schemes are turned away below.
    QUrl url = QUrl::fromUserInput(publicUrl.trimmed());
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return QUrl();
    QString path = url.path();
    // A last segment without a dot names a folder ("/blog"); one with a dot the page itself.
    const QString last = path.section(QLatin1Char('/'), -1);
    if (!last.isEmpty() && !last.contains(QLatin1Char('.')))
        path += QLatin1Char('/');
    if (path.isEmpty())
        path = QStringLiteral("/");
    // Cuts behind the last slash: "/blog/index.htm" becomes "/blog/", and "/blog", which got its
    // slash above, becomes "/blog/" as well. Without the final slash, resolving "feed.xml" would
    // replace "blog" instead of going below it.
    url.setPath(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Feed readers recognise a post by its id, so a change to the hashed text, its order or the digest
// length would make published posts look new. Correcting an article keeps the id; changing the
// headline or date gives another. The line break keeps path and headline apart: "/" with "blog/x"
// would otherwise hash like "/blog/" with "x".
QString entryId(const QUrl& folder, const PublishedPost& post) {
    // A tag URI (RFC 4151) of the site's host and the post's date; the headline tells posts of one
    // day apart. The post's place among the ten plays no part.
    const QByteArray digest =
        QCryptographicHash::hash((folder.path() + QLatin1Char('\n') + post.headline).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return QStringLiteral("tag:%1,%2:post-%3")
        .arg(folder.host(), post.date.toString(Qt::ISODate), QString::fromLatin1(digest));
}

QByteArray atom(const QString& title, const QUrl& folder, const QList<PublishedPost>& posts) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Written ahead of the start element, the declaration attaches to "feed", and the elements
    // inside inherit it.
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    xml.writeStartElement(QStringLiteral("feed"));
    // Serves as both feed title and author name, so a header without a title falls back to the
    // host.
    const QString name = title.isEmpty() ? folder.host() : title;
    xml.writeTextElement(QStringLiteral("title"), name);
    xml.writeTextElement(QStringLiteral("id"), folder.toString(QUrl::FullyEncoded));
    // Compares all dates instead of taking the first post's, so the result does not depend on the
    // list's order: 22, 25 and 20 September give the 25th.
    QDate newest;
    for (const PublishedPost& post : posts)
        if (!newest.isValid() || post.date > newest)
            newest = post.date;
    // A feed without posts is as new as the day it was written.
    xml.writeTextElement(QStringLiteral("updated"),
                         rfc3339(newest.isValid() ? newest : QDate::currentDate()));
    // Stands at feed level, where it covers the entries, which name no author of their own.
    xml.writeStartElement(QStringLiteral("author"));
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeEndElement();
    // An empty element takes the attributes written right after it and is closed by the next
    // element, so it needs no writeEndElement.
    xml.writeEmptyElement(QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
    xml.writeAttribute(QStringLiteral("href"), folder.toString(QUrl::FullyEncoded));
    xml.writeEmptyElement(QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("self"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/atom+xml"));
    xml.writeAttribute(
        QStringLiteral("href"),
        folder.resolved(QUrl(QStringLiteral("feed.xml"))).toString(QUrl::FullyEncoded));
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("Morvane"));

    for (const PublishedPost& post : posts) {
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeTextElement(QStringLiteral("id"), entryId(folder, post));
        // The headline is written into the page as HTML, so it is HTML here too.
        xml.writeStartElement(QStringLiteral("title"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("html"));
        // writeCharacters escapes the markup for XML, and type "html" tells the reader to
        // interpret it after unescaping: "<b>" travels as "&lt;b&gt;".
        xml.writeCharacters(post.headline);
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("updated"), rfc3339(post.date));
        xml.writeEmptyElement(QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
        // Posts have no pages of their own, so each entry links to the blog's folder.
        xml.writeAttribute(QStringLiteral("href"), folder.toString(QUrl::FullyEncoded));
        xml.writeStartElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("html"));
        xml.writeCharacters(entryHtml(folder, post));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool writeFeed(const AppState& state) {
    // The address the program starts with is no page of the user's.
    if (state.config.publicUrl == Texts::startPublicUrl())
        return false;
    const QUrl folder = siteFolder(state.config.publicUrl);
    if (!folder.isValid())
        return false;
    QList<PublishedPost> posts;
    // Files are read from file0.htm upwards, which sets the order of the entries. Those that are
    // missing or hold no post row are skipped; if none is left, a feed without entries is still
    // written.
    for (int n = 0; n <= 9; ++n)
        if (const std::optional<PublishedPost> post =
                PostRow::read(PostFiles::postFilePath(state, n)))
            posts.append(*post);
    QFile header(state.blogDir + QStringLiteral("header.htm"));
    // An unreadable header.htm is no error: the title stays empty and atom uses the host.
    const QString title =
        header.open(QIODevice::ReadOnly) ? blogTitle(header.readAll()) : QString();
    TextFile::writeAtomic(state.blogDir + QStringLiteral("feed.xml"), atom(title, folder, posts));
    return true;
}

} // namespace Feed
