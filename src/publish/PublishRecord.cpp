#include "publish/PublishRecord.h"

#include "core/AtomicFile.h"
#include "core/Configuration.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The SHA-256 of a file's bytes, in hex; empty when it cannot be read.
QByteArray fileDigest(const QString& path) {
    return ContentDigest::ofFile(path, ContentDigest::Algorithm::Sha256);
}

// The longest that a file system may keep a file's modify time over a change: FAT counts in steps
// of two seconds, and a time read in the same step as a change that follows says nothing of it.
constexpr std::int64_t kTimeResolutionMs = 3000;

QString lineEndsName(ContentDigest::LineEnds form) {
    switch (form) {
    case ContentDigest::LineEnds::Lf:
        return QStringLiteral("lf");
    case ContentDigest::LineEnds::CrLf:
        return QStringLiteral("crlf");
    case ContentDigest::LineEnds::AsSent:
        break;
    }
    return QString();
}

QString protocolScheme(SiteProtocol protocol) {
    switch (protocol) {
    case SiteProtocol::Ftps:
        return QStringLiteral("ftps");
    case SiteProtocol::FtpsImplicit:
        return QStringLiteral("ftps-implicit");
    case SiteProtocol::Sftp:
        return QStringLiteral("sftp");
    case SiteProtocol::Ftp:
        break;
    }
    return QStringLiteral("ftp");
}

} // namespace

PublishRecord::PublishRecord(const QString& blogDir, const Configuration& config)
    : m_path(blogDir + fileName()),
      // The account and its blog directory: another host, port, protocol, user or directory is
      // another site, whose files this record knows nothing of.
      m_site(QStringLiteral("%1://%2@%3:%4/%5")
                 .arg(protocolScheme(config.protocol), config.user, config.host)
                 .arg(config.port)
                 .arg(config.directory)) {
    load();
}

QString PublishRecord::remotePath(const QString& directory, const QString& name) {
    QString path = directory + QLatin1Char('/') + name;
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

bool PublishRecord::isPublished(const QString& remotePath, const QString& localPath,
                                const RemoteFile* listed) const {
    const QMutexLocker lock(&m_mutex);
    const auto found = m_entries.constFind(remotePath);
    if (found == m_entries.cend() || !found->confirmed || !listed)
        return false;
    const Entry& entry = *found;
    // The server's copy as it was right after the upload: the same size, and the same modify
    // time where the listing gives one. A listing that shows no time at all leaves the size alone
    // to tell, which is why such an entry was only confirmed with a time of its own.
    if (listed->size < 0 || listed->size != entry.serverSize ||
        listed->modified != entry.serverTime)
        return false;
    // The local file as it was sent: the same size, then the same modify time or else the same
    // bytes.
    const QFileInfo local(localPath);
    if (!local.isFile() || local.size() != entry.size)
        return false;
    if (entry.localTime >= 0 && local.lastModified().toMSecsSinceEpoch() == entry.localTime)
        return true;
    return fileDigest(localPath) == entry.sha256;
}

void PublishRecord::forget(const QString& remotePath) {
    const QMutexLocker lock(&m_mutex);
    if (m_entries.remove(remotePath) > 0)
        save();
}

void PublishRecord::noteSent(const QString& remotePath, const QString& localPath) {
    const std::int64_t localTime = localTimeToNote(localPath);
    // Read outside the lock: the other connections go on noting their files meanwhile.
    ContentDigest digest;
    if (digest.addFile(localPath))
        noteSent(remotePath, digest, localTime, false);
    else
        forget(remotePath);
}

void PublishRecord::noteSent(const QString& remotePath, const ContentDigest& sent,
                             std::int64_t localTime, bool ascii) {
    Entry entry;
    entry.size = sent.size();
    entry.sha256 = sent.hex();
    entry.localTime = localTime;
    entry.ascii = ascii;
    entry.crLfPairs = sent.crLfPairs();
    entry.loneLfs = sent.loneLfs();
    const QMutexLocker lock(&m_mutex);
    if (entry.sha256.isEmpty()) {
        if (m_entries.remove(remotePath) > 0)
            save();
        return;
    }
    m_entries.insert(remotePath, entry);
    // Not saved yet: an unconfirmed entry counts for nothing.
}

std::int64_t PublishRecord::localTimeToNote(const QString& localPath) {
    const QFileInfo local(localPath);
    if (!local.isFile())
        return -1;
    const std::int64_t modified = local.lastModified().toMSecsSinceEpoch();
    // A time from the future says as little.
    const std::int64_t age = QDateTime::currentMSecsSinceEpoch() - modified;
    return age >= kTimeResolutionMs ? modified : -1;
}

void PublishRecord::confirm(const QString& directory, const QList<RemoteFile>& listing) {
    const QMutexLocker lock(&m_mutex);
    bool changed = false;
    for (const RemoteFile& file : listing) {
        const auto found = m_entries.find(remotePath(directory, file.name));
        if (found == m_entries.end() || found->confirmed)
            continue;
        // A listing without a time, or with another size than the one sent, cannot vouch for
        // the file later on. Text sent in ASCII mode may have been stored with the server's own
        // line ends: LF for each CR LF, or CR LF for each lone LF (where the bytes hold both,
        // the two sizes differ from each other and from the size sent).
        ContentDigest::LineEnds form = ContentDigest::LineEnds::AsSent;
        if (file.size != found->size) {
            if (found->ascii && file.size == found->size - found->crLfPairs)
                form = ContentDigest::LineEnds::Lf;
            else if (found->ascii && file.size == found->size + found->loneLfs)
                form = ContentDigest::LineEnds::CrLf;
            else
                continue;
        }
        // The server's copy is ours, also where the listing gives no time to confirm the entry
        // with.
        m_serverStates.insert(found.key(), ServerState{file.size, file.modified, {}});
        changed = true;
        if (file.modified.isEmpty())
            continue;
        found->confirmed = true;
        found->serverLineEnds = form;
        found->serverSize = file.size;
        found->serverTime = file.modified;
        changed = true;
    }
    // What the listing did not confirm is not kept.
    const QString prefix = remotePath(directory, QString());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->confirmed && it.key().startsWith(prefix) &&
            !it.key().mid(prefix.size()).contains(QLatin1Char('/'))) {
            it = m_entries.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        save();
}

bool PublishRecord::awaitsConfirmation(const QString& directory) const {
    const QMutexLocker lock(&m_mutex);
    const QString prefix = remotePath(directory, QString());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!it->confirmed && it.key().startsWith(prefix) &&
            !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            return true;
    return false;
}

PublishRecord::ServerCopy PublishRecord::serverCopy(const QString& remotePath,
                                                    const RemoteFile& listed) {
    const QMutexLocker lock(&m_mutex);
    const auto known = m_serverStates.find(remotePath);
    if (known != m_serverStates.end()) {
        if (!known->pendingSizes.isEmpty()) {
            if (!known->pendingSizes.contains(listed.size))
                return ServerCopy::Changed;
            // The first listing after the upload shows the time of our copy.
            *known = ServerState{listed.size, listed.modified, {}};
            save();
            return ServerCopy::Ours;
        }
        const bool sameTime =
            known->time.isEmpty() || listed.modified.isEmpty() || known->time == listed.modified;
        return known->size == listed.size && sameTime ? ServerCopy::Ours : ServerCopy::Changed;
    }
    // A record written before it kept server states knows the server copies of the files it
    // confirmed.
    const auto entry = m_entries.constFind(remotePath);
    if (entry != m_entries.cend() && entry->confirmed)
        return entry->serverSize == listed.size && entry->serverTime == listed.modified
                   ? ServerCopy::Ours
                   : ServerCopy::Changed;
    return ServerCopy::Unknown;
}

void PublishRecord::noteServerCopy(const QString& remotePath, const RemoteFile& listed) {
    const QMutexLocker lock(&m_mutex);
    m_serverStates.insert(remotePath, ServerState{listed.size, listed.modified, {}});
    save();
}

void PublishRecord::noteSentUnlisted(const QString& remotePath, const QList<std::int64_t>& sizes) {
    const QMutexLocker lock(&m_mutex);
    m_serverStates.insert(remotePath, ServerState{-1, QString(), sizes});
    save();
}

void PublishRecord::noteFetched(const QString& remotePath, const QString& localPath,
                                const RemoteFile& listed) {
    Entry entry;
    const QFileInfo local(localPath);
    entry.size = local.size();
    entry.localTime = localTimeToNote(localPath);
    entry.sha256 = fileDigest(localPath);
    const QMutexLocker lock(&m_mutex);
    m_serverStates.insert(remotePath, ServerState{listed.size, listed.modified, {}});
    // Only a download that brought what the listing announced, from a listing with a time,
    // vouches for the server's copy later on.
    if (!entry.sha256.isEmpty() && listed.size == entry.size && !listed.modified.isEmpty()) {
        entry.confirmed = true;
        entry.serverSize = listed.size;
        entry.serverTime = listed.modified;
        m_entries.insert(remotePath, entry);
    } else {
        m_entries.remove(remotePath);
    }
    save();
}

QByteArray PublishRecord::serverDigest(const QString& remotePath, const QString& localPath,
                                       ContentDigest::Algorithm algorithm) const {
    Entry entry;
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_entries.constFind(remotePath);
        if (found == m_entries.cend() || !found->confirmed)
            return {};
        entry = *found;
    }
    // The bytes that went, when the server keeps them as they came: their SHA-256 is known.
    // Otherwise the local file is read, which isPublished() has found to be those bytes.
    if (algorithm == ContentDigest::Algorithm::Sha256 &&
        entry.serverLineEnds == ContentDigest::LineEnds::AsSent)
        return entry.sha256;
    return ContentDigest::ofFile(localPath, algorithm, entry.serverLineEnds);
}

void PublishRecord::load() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that cannot be read knows of nothing: everything is sent.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject site =
        root.value(QStringLiteral("sites")).toObject().value(m_site).toObject();
    const QJsonObject states =
        root.value(QStringLiteral("serverStates")).toObject().value(m_site).toObject();
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QJsonObject fields = it.value().toObject();
        ServerState state;
        state.size = fields.value(QStringLiteral("size")).toInteger(-1);
        state.time = fields.value(QStringLiteral("time")).toString();
        for (const auto& size : fields.value(QStringLiteral("pendingSizes")).toArray())
            state.pendingSizes.append(size.toInteger(-1));
        if (state.size >= 0 || !state.pendingSizes.isEmpty())
            m_serverStates.insert(it.key(), state);
    }
    for (auto it = site.begin(); it != site.end(); ++it) {
        const QJsonObject fields = it.value().toObject();
        Entry entry;
        entry.size = fields.value(QStringLiteral("size")).toInteger(-1);
        entry.sha256 = fields.value(QStringLiteral("sha256")).toString().toLatin1();
        entry.localTime = fields.value(QStringLiteral("localTime")).toInteger(-1);
        entry.serverSize = fields.value(QStringLiteral("serverSize")).toInteger(-1);
        entry.serverTime = fields.value(QStringLiteral("serverTime")).toString();
        const QString lineEnds = fields.value(QStringLiteral("lineEnds")).toString();
        for (const ContentDigest::LineEnds form :
             {ContentDigest::LineEnds::Lf, ContentDigest::LineEnds::CrLf})
            if (lineEnds == lineEndsName(form))
                entry.serverLineEnds = form;
        // A form of line ends that this program does not know could not tell the server's
        // digest: such an entry vouches for nothing.
        if (!lineEnds.isEmpty() && entry.serverLineEnds == ContentDigest::LineEnds::AsSent)
            continue;
        entry.confirmed = entry.size >= 0 && entry.serverSize >= 0 && !entry.sha256.isEmpty() &&
                          !entry.serverTime.isEmpty();
        if (entry.confirmed)
            m_entries.insert(it.key(), entry);
    }
}

void PublishRecord::save() const {
    QJsonObject root;
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            root = QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonObject site;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->confirmed)
            continue;
        QJsonObject fields{{QStringLiteral("size"), qint64(it->size)},
                           {QStringLiteral("sha256"), QString::fromLatin1(it->sha256)},
                           {QStringLiteral("localTime"), qint64(it->localTime)},
                           {QStringLiteral("serverSize"), qint64(it->serverSize)},
                           {QStringLiteral("serverTime"), it->serverTime}};
        if (it->serverLineEnds != ContentDigest::LineEnds::AsSent)
            fields.insert(QStringLiteral("lineEnds"), lineEndsName(it->serverLineEnds));
        site.insert(it.key(), fields);
    }
    QJsonObject sites = root.value(QStringLiteral("sites")).toObject();
    sites.insert(m_site, site);
    root.insert(QStringLiteral("sites"), sites);
    QJsonObject states;
    for (auto it = m_serverStates.cbegin(); it != m_serverStates.cend(); ++it) {
        QJsonArray pending;
        for (const std::int64_t size : it->pendingSizes)
            pending.append(qint64(size));
        states.insert(it.key(), QJsonObject{{QStringLiteral("size"), qint64(it->size)},
                                            {QStringLiteral("time"), it->time},
                                            {QStringLiteral("pendingSizes"), pending}});
    }
    QJsonObject allStates = root.value(QStringLiteral("serverStates")).toObject();
    allStates.insert(m_site, states);
    root.insert(QStringLiteral("serverStates"), allStates);
    try {
        writeFileAtomically(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
    } catch (const CommandError&) {
        // A record that cannot be written must not keep claiming what it did: without it every
        // file is sent, which is never wrong.
        QFile::remove(m_path);
    }
}
