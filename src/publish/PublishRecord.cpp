#include "publish/PublishRecord.h"

#include "core/AtomicFile.h"
#include "core/Configuration.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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
        if (file.modified.isEmpty())
            continue;
        ContentDigest::LineEnds form = ContentDigest::LineEnds::AsSent;
        if (file.size != found->size) {
            if (found->ascii && file.size == found->size - found->crLfPairs)
                form = ContentDigest::LineEnds::Lf;
            else if (found->ascii && file.size == found->size + found->loneLfs)
                form = ContentDigest::LineEnds::CrLf;
            else
                continue;
        }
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
    const QJsonObject site = QJsonDocument::fromJson(file.readAll())
                                 .object()
                                 .value(QStringLiteral("sites"))
                                 .toObject()
                                 .value(m_site)
                                 .toObject();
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
    try {
        writeFileAtomically(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
    } catch (const CommandError&) {
        // A record that cannot be written must not keep claiming what it did: without it every
        // file is sent, which is never wrong.
        QFile::remove(m_path);
    }
}
