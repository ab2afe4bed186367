#include "blog/PostIndex.h"

#include "blog/Archive.h"
#include "blog/Feed.h"
#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/CommandError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

QDateTime nowUtc() {
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QString utcText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

QDateTime utcFromText(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

std::optional<PostIndex::Entry> entryFromJson(const QJsonObject& object) {
    PostIndex::Entry entry;
    entry.key = object.value(QStringLiteral("key")).toString();
    entry.pendingHeadline = object.value(QStringLiteral("headline")).toString();
    entry.created =
        QDate::fromString(object.value(QStringLiteral("created")).toString(), Qt::ISODate);
    entry.digest = object.value(QStringLiteral("digest")).toString().toLatin1();
    entry.updated = utcFromText(object.value(QStringLiteral("updated")).toString());
    // The index may come from the server (Sync From Server): a key is written into each feed
    // entry's id, so only the letters, digits and hyphens that the program itself makes count.
    static const QRegularExpression keyForm(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    if ((entry.key.isEmpty() && !object.contains(QStringLiteral("headline"))) ||
        (!entry.key.isEmpty() && !keyForm.match(entry.key).hasMatch()) ||
        !entry.created.isValid() || entry.digest.isEmpty() || !entry.updated.isValid())
        return std::nullopt;
    if (!entry.key.isEmpty())
        entry.pendingHeadline.clear();
    return entry;
}

QJsonObject entryToJson(const PostIndex::Entry& entry) {
    QJsonObject object{{QStringLiteral("created"), entry.created.toString(Qt::ISODate)},
                       {QStringLiteral("digest"), QString::fromLatin1(entry.digest)},
                       {QStringLiteral("updated"), utcText(entry.updated)}};
    if (entry.key.isEmpty())
        object.insert(QStringLiteral("headline"), entry.pendingHeadline);
    else
        object.insert(QStringLiteral("key"), entry.key);
    return object;
}

} // namespace

QString PostIndex::fileName() {
    return QStringLiteral("post-index.json");
}

QString PostIndex::path(const AppState& state) {
    return state.blogDir + fileName();
}

QByteArray PostIndex::digest(const QByteArray& row) {
    QStringDecoder decoder(QStringConverter::System);
    QString text = decoder.decode(row);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString PostIndex::legacyKey(const QUrl& folder, const QString& headline) {
    return QString::fromLatin1(
        QCryptographicHash::hash((folder.path() + QLatin1Char('\n') + headline).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24));
}

PostIndex::PostIndex(const AppState& state)
    : m_path(path(state)), m_folder(Feed::feedFolder(state)) {
    m_fileExists = QFile::exists(m_path);
    if (m_fileExists) {
        m_storedBytes = TextFile::readWhole(m_path);
        const QJsonObject root = QJsonDocument::fromJson(m_storedBytes).object();
        for (const auto& value : root.value(QStringLiteral("posts")).toArray())
            if (const std::optional<Entry> entry = entryFromJson(value.toObject()))
                m_stored.append(*entry);
        m_lastRemoval = utcFromText(root.value(QStringLiteral("lastRemoval")).toString());
    }
    const auto place = [](const QByteArray& row) {
        return Place{digest(row), PostRow::parse(row), std::nullopt};
    };
    for (int n = 0; n <= 9; ++n) {
        const QString file = PostFiles::postFilePath(state, n);
        m_places.append(QFile::exists(file) ? place(TextFile::readWhole(file)) : Place{});
    }
    for (const QByteArray& row : Archive::rows(state))
        m_places.append(place(row));
    match(0);
    resolveKeys();
}

void PostIndex::match(qsizetype from) {
    // Each stored entry serves one row: the first row with its digest, in the order of the
    // rows, takes the first entry with it.
    QHash<QByteArray, QList<qsizetype>> unused;
    for (qsizetype i = 0; i < m_stored.size(); ++i)
        unused[m_stored.at(i).digest].append(i);
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        Place& place = m_places[i];
        place.entry.reset();
        if (i < from || !place.post)
            continue;
        QList<qsizetype>& candidates = unused[place.digest];
        if (!candidates.isEmpty()) {
            place.entry = m_stored.at(candidates.takeFirst());
            continue;
        }
        // A post written before its blog kept identities, or brought from a server without
        // them: its identity is the one its feed entry has had so far.
        Entry entry;
        entry.created = place.post->date;
        entry.digest = place.digest;
        entry.updated = QDateTime(place.post->date, QTime(0, 0), Qt::UTC);
        entry.pendingHeadline = place.post->headline;
        place.entry = entry;
    }
}

void PostIndex::resolveKeys() {
    // The key of an old post needs the feed's address; without one it waits, with the headline
    // the post had when it was met, so that a correction meanwhile does not change it.
    if (!m_folder.isValid())
        return;
    const auto name = [](const QDate& created, const QString& key) {
        return created.toString(Qt::ISODate) + QLatin1Char('/') + key;
    };
    QSet<QString> taken;
    for (const Place& place : m_places)
        if (place.entry && !place.entry->key.isEmpty())
            taken.insert(name(place.entry->created, place.entry->key));
    // Two old posts of one day with one headline had one id; the newer keeps it.
    for (Place& place : m_places) {
        if (!place.entry || !place.entry->key.isEmpty())
            continue;
        const QString base = legacyKey(m_folder, place.entry->pendingHeadline);
        QString key = base;
        for (int suffix = 2; taken.contains(name(place.entry->created, key)); ++suffix)
            key = base + QStringLiteral("-%1").arg(suffix);
        place.entry->key = key;
        place.entry->pendingHeadline.clear();
        taken.insert(name(place.entry->created, key));
    }
}

std::optional<PublishedPost> PostIndex::post(int n) const {
    return m_places.at(n).post;
}

std::optional<PostIndex::Entry> PostIndex::entry(int n) const {
    return m_places.at(n).entry;
}

int PostIndex::postFileOf(const QString& key) const {
    for (int n = 0; n <= 9; ++n)
        if (m_places.at(n).entry && !key.isEmpty() && m_places.at(n).entry->key == key)
            return n;
    return -1;
}

QDateTime PostIndex::changedNow(const QDateTime& previous) const {
    // A change is always later than every one before it (the post's own, the other posts', the
    // last removal), also within one second or when the clock went back, so that readers see
    // every change as one and the feed's date moves on with it.
    QDateTime latest = previous;
    const auto consider = [&](const QDateTime& time) {
        if (time.isValid() && (!latest.isValid() || time > latest))
            latest = time;
    };
    consider(m_lastRemoval);
    for (const Place& place : m_places)
        if (place.entry)
            consider(place.entry->updated);
    const QDateTime now = nowUtc();
    return latest.isValid() && now <= latest ? latest.addSecs(1) : now;
}

PostIndex::Entry PostIndex::newEntry(const QByteArray& row) const {
    std::array<quint32, 3> random;
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    Entry entry;
    entry.key = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(random.data()), sizeof(random)).toHex());
    entry.created = nowUtc().date();
    entry.digest = digest(row);
    entry.updated = nowUtc();
    return entry;
}

void PostIndex::writingNewest(const QByteArray& row) {
    Place& newest = m_places[0];
    const bool rotated = !newest.digest.isEmpty() && newest.digest == m_places.at(1).digest;
    if (rotated) {
        // The copy in file0.htm is no post of its own: the posts from file1.htm on have the
        // entries in order.
        match(1);
        resolveKeys();
        newest.entry = newEntry(row);
    } else if (newest.entry) {
        const QByteArray written = digest(row);
        if (written != newest.entry->digest) {
            newest.entry->digest = written;
            newest.entry->updated = changedNow(newest.entry->updated);
        }
    } else {
        newest.entry = newEntry(row);
    }
    newest.digest = newest.entry->digest;
    newest.post = PostRow::parse(row);
}

void PostIndex::writingCorrection(int n, const QByteArray& row) {
    Place& place = m_places[n];
    const QByteArray written = digest(row);
    if (!place.entry) {
        place.entry = newEntry(row);
    } else if (written != place.entry->digest) {
        place.entry->digest = written;
        place.entry->updated = changedNow(place.entry->updated);
    }
    place.digest = written;
    place.post = PostRow::parse(row);
}

void PostIndex::removed(int n) {
    // The feed changed when the post left it: its date is the removal's, later than any it
    // showed before.
    QDateTime previous = m_lastRemoval;
    for (int i = 0; i <= 9; ++i)
        if (const std::optional<Entry>& entry = m_places.at(i).entry)
            if (!previous.isValid() || entry->updated > previous)
                previous = entry->updated;
    m_lastRemoval = changedNow(previous);
    m_places[n].entry.reset();
}

QByteArray PostIndex::serialised() const {
    QJsonArray posts;
    for (const Place& place : m_places)
        if (place.entry)
            posts.append(entryToJson(*place.entry));
    QJsonObject root{{QStringLiteral("posts"), posts}};
    if (m_lastRemoval.isValid())
        root.insert(QStringLiteral("lastRemoval"), utcText(m_lastRemoval));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void PostIndex::save() {
    const QByteArray content = serialised();
    if (content == m_storedBytes)
        return;
    // A blog without posts needs no index yet.
    if (!m_fileExists && !m_lastRemoval.isValid() &&
        std::none_of(m_places.cbegin(), m_places.cend(),
                     [](const Place& place) { return place.entry.has_value(); }))
        return;
    TextFile::writeAtomic(m_path, content);
    m_storedBytes = content;
    m_fileExists = true;
}
