#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// A published post as its post file holds it: the pieces that its row was built from.
struct PublishedPost {
    QDate date;
    QString headline;
    // "\n" for each line break, as the editor hands it over.
    QString article;
    // The picture's name without ".jpg"; empty when the post shows none.
    QString pictureName;
    // The picture's description from its alt attribute, unescaped; empty without one.
    QString pictureDescription;
    // Left or Right with a picture, NoImage without.
    Alignment alignment = Alignment::NoImage;
};

// Reads a post row back into its pieces: the date block, the headline block, the optional
// picture element and the article, each "<BR>" line end turned back into one line break.
namespace PostRow {

// The post of a post file's content (the locale's character set), or nothing when the file holds
// no post row, such as the placeholder of a fresh blog or a file written by hand. Lines may end
// in CR LF or in LF alone. The date's month may be named as any locale names it, as a file may
// come from a desktop under another locale; where locales disagree on a name, the given locale
// decides (MonthNames::monthOfName). Its two-digit year is taken as 20yy.
std::optional<PublishedPost> parse(const QByteArray& content, const QLocale& locale = QLocale());

// The post of a post file, or nothing when the file is missing, unreadable or holds no post row.
std::optional<PublishedPost> read(const QString& path, const QLocale& locale = QLocale());

} // namespace PostRow
