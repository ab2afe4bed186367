#include "blog/Feed.h"

#include "blog/PostIndex.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/Texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamWriter>

namespace Feed {

namespace {

QString rfc3339(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

// The post as a reader shows it: the picture (by absolute address) and the article, whose line
// breaks the page shows as <BR>.
QString entryHtml(const QUrl& folder, const PublishedPost& post) {
    QString html;
    if (!post.pictureName.isEmpty()) {
        const QString picture = folder.resolved(QUrl(post.pictureName + QStringLiteral(".jpg")))
                                    .toString(QUrl::FullyEncoded);
        html += QStringLiteral("<img class=\"%1\" src=\"%2\"")
                    .arg(post.alignment == Alignment::Left ? QStringLiteral("left")
                                                           : QStringLiteral("right"),
                         picture.toHtmlEscaped());
        if (!post.pictureDescription.isEmpty())
            html += QStringLiteral(" alt=\"%1\"").arg(post.pictureDescription.toHtmlEscaped());
        html += QLatin1Char('>');
    }
    QString article = post.article;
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

QUrl feedFolder(const AppState& state) {
    // The address the program starts with is no page of the user's.
    if (state.config.publicUrl == Texts::startPublicUrl())
        return QUrl();
    return siteFolder(state.config.publicUrl);
}

QString entryId(const QUrl& folder, const QDate& created, const QString& key) {
    // A tag URI (RFC 4151) of the site's host and the day the identity was made. The post's
    // place among the ten and its content play no part.
    return QStringLiteral("tag:%1,%2:post-%3")
        .arg(folder.host(), created.toString(Qt::ISODate), key);
}

QByteArray atom(const QString& title, const QUrl& folder, const QList<Entry>& entries,
                const QDateTime& updated) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    xml.writeStartElement(QStringLiteral("feed"));
    const QString name = title.isEmpty() ? folder.host() : title;
    xml.writeTextElement(QStringLiteral("title"), name);
    xml.writeTextElement(QStringLiteral("id"), folder.toString(QUrl::FullyEncoded));
    xml.writeTextElement(QStringLiteral("updated"), rfc3339(updated));
    xml.writeStartElement(QStringLiteral("author"));
    xml.writeTextElement(QStringLiteral("name"), name);
    xml.writeEndElement();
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

    for (const Entry& entry : entries) {
        const PublishedPost& post = entry.post;
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeTextElement(QStringLiteral("id"), entry.id);
        // The headline is written into the page as HTML, so it is HTML here too.
        xml.writeStartElement(QStringLiteral("title"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("html"));
        xml.writeCharacters(post.headline);
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("updated"), rfc3339(entry.updated));
        xml.writeEmptyElement(QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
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
    const QUrl folder = feedFolder(state);
    if (!folder.isValid())
        return false;
    PostIndex index(state);
    QList<Entry> entries;
    QDateTime updated = index.lastRemoval();
    for (int n = 0; n <= 9; ++n) {
        const std::optional<PublishedPost> post = index.post(n);
        const std::optional<PostIndex::Entry> identity = index.entry(n);
        if (!post || !identity)
            continue;
        entries.append(
            {*post, entryId(folder, identity->created, identity->key), identity->updated});
        if (!updated.isValid() || identity->updated > updated)
            updated = identity->updated;
    }
    // A feed that never had a post is as new as the moment it was written.
    if (!updated.isValid())
        updated = QDateTime::currentDateTimeUtc();
    QFile header(state.blogDir + QStringLiteral("header.htm"));
    const QString title =
        header.open(QIODevice::ReadOnly) ? blogTitle(header.readAll()) : QString();
    // The identities first: the feed never shows an id that the index does not hold.
    index.save();
    TextFile::writeAtomic(state.blogDir + QStringLiteral("feed.xml"),
                          atom(title, folder, entries, updated));
    return true;
}

} // namespace Feed
