#include "publish/PublishRecord.h"

#include "core/AtomicFile.h"
#include "core/Configuration.h"
#include "publish/LocalFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <sys/stat.h>

#include <algorithm>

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

// JSON text as QJsonDocument writes it indented (four blanks a level), written straight to a
// file in pieces of kPiece bytes: a record of every file of a blog runs to megabytes.
class PublishRecord::JsonText {
public:
    explicit JsonText(AtomicFile& file) : m_file(file) { m_text.reserve(kPiece + 4096); }

    // Writes the last piece.
    void finish() {
        m_file.write(m_text);
        m_text.clear();
    }
    // Writes what gathered once it is a piece.
    void pass() {
        if (m_text.size() >= kPiece)
            finish();
    }

    void openObject() { m_text += '{'; }
    void openArray() { m_text += '['; }
    // Ends an object or array at level; empty: whether it holds nothing.
    void closeObject(int level, bool empty) { close(level, empty, '}'); }
    void closeArray(int level, bool empty) { close(level, empty, ']'); }
    // Starts the member name at level; first: whether it is the object's first (cleared).
    void key(int level, const QString& name, bool& first) {
        item(level, first);
        string(name);
        m_text += ": ";
    }
    // Starts an array element at level.
    void item(int level, bool& first) {
        m_text += first ? "\n" : ",\n";
        first = false;
        m_text.append(qsizetype{level} * 4, ' ');
    }
    void newline() { m_text += '\n'; }
    void number(std::int64_t value) { m_text += QByteArray::number(qint64(value)); }

    void string(const QString& text) {
        m_text += '"';
        // Names and times are plain ASCII as a rule: those go as they are, in one piece.
        const auto plain = [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
        };
        if (std::all_of(text.cbegin(), text.cend(), plain)) {
            const qsizetype at = m_text.size();
            m_text.resize(at + text.size());
            char* out = m_text.data() + at;
            for (const QChar c : text)
                *out++ = char(c.unicode());
            m_text += '"';
            return;
        }
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit >= 0x20 && unit < 0x7f && unit != '"' && unit != '\\') {
                m_text += char(unit);
                continue;
            }
            switch (unit) {
            case '"':
                m_text += "\\\"";
                break;
            case '\\':
                m_text += "\\\\";
                break;
            case '\b':
                m_text += "\\b";
                break;
            case '\f':
                m_text += "\\f";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            case '\t':
                m_text += "\\t";
                break;
            default:
                if (unit < 0x20 || (unit >= 0xd800 && unit < 0xe000) || unit == 0x7f) {
                    // Control characters, and the halves of a pair that UTF-8 cannot carry
                    // alone, as escapes.
                    m_text += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
                } else {
                    m_text += QString(c).toUtf8();
                }
            }
        }
        m_text += '"';
    }

    // Any value, as read from the file, at level.
    void value(int level, const QJsonValue& value) {
        switch (value.type()) {
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            openObject();
            bool first = true;
            for (auto it = object.begin(); it != object.end(); ++it) {
                key(level + 1, it.key(), first);
                this->value(level + 1, it.value());
            }
            closeObject(level, first);
            break;
        }
        case QJsonValue::Array: {
            openArray();
            bool first = true;
            for (const QJsonValue element : value.toArray()) {
                item(level + 1, first);
                this->value(level + 1, element);
            }
            closeArray(level, first);
            break;
        }
        case QJsonValue::String:
            string(value.toString());
            break;
        case QJsonValue::Double: {
            const double number = value.toDouble();
            if (number == double(value.toInteger()))
                this->number(value.toInteger());
            else
                m_text += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
            break;
        }
        case QJsonValue::Bool:
            m_text += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_text += "null";
            break;
        }
    }

private:
    void close(int level, bool empty, char bracket) {
        if (!empty) {
            m_text += '\n';
            m_text.append(qsizetype{level} * 4, ' ');
        }
        m_text += bracket;
    }

    static constexpr qsizetype kPiece = qsizetype{256} * 1024;
    AtomicFile& m_file;
    QByteArray m_text;
};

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
    const LocalFile local = LocalFile::at(localPath);
    if (!local.isFile || local.size != entry.size)
        return false;
    if (entry.localTime >= 0 && local.modifiedMs == entry.localTime)
        return true;
    return fileDigest(localPath) == entry.sha256;
}

void PublishRecord::forget(const QString& remotePath) {
    forget(QStringList{remotePath});
}

void PublishRecord::forget(const QStringList& remotePaths) {
    const QMutexLocker lock(&m_mutex);
    // On disk before the server's copies change: the record must not vouch for them meanwhile.
    bool removed = false;
    for (const QString& path : remotePaths)
        removed = m_entries.remove(path) > 0 || removed;
    if (removed || m_unsaved)
        save();
}

void PublishRecord::write() {
    const QMutexLocker lock(&m_mutex);
    if (m_unsaved)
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
    const auto found = m_entries.find(remotePath);
    if (entry.sha256.isEmpty()) {
        // The file was forgotten before it went: only an entry that the file holds needs
        // writing away.
        if (found != m_entries.end()) {
            const bool onDisk = found->confirmed;
            m_entries.erase(found);
            if (onDisk)
                save();
        }
        return;
    }
    const bool replacesConfirmed = found != m_entries.end() && found->confirmed;
    m_entries.insert(remotePath, entry);
    // Not saved: an unconfirmed entry counts for nothing, and the file holds no entry of it. One
    // that replaces a confirmed entry takes that entry off the file.
    if (replacesConfirmed)
        save();
}

std::int64_t PublishRecord::localTimeToNote(const QString& localPath) {
    const LocalFile local = LocalFile::at(localPath);
    if (!local.isFile)
        return -1;
    const std::int64_t modified = local.modifiedMs;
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
    // Written at the end of the step (write()): a note lost on the way only sends the file again.
    m_unsaved = true;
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
    if (!file.open(QIODevice::ReadOnly)) {
        m_stamp = stamp();
        return;
    }
    // A file that cannot be read knows of nothing: everything is sent. Its text goes before the
    // entries are made from it.
    QJsonObject root;
    {
        const QByteArray text = file.readAll();
        root = QJsonDocument::fromJson(text).object();
    }
    readOthers(root);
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

// The file's stamp: its size and modify time (ns), to tell whether someone else wrote it since.
PublishRecord::FileStamp PublishRecord::stamp() const {
    struct stat status {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return {};
    return {true, std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

void PublishRecord::readOthers(const QJsonObject& root) {
    // The sections of the other accounts and blog directories, kept as they are.
    m_others = root;
    for (const QString& part : {QStringLiteral("sites"), QStringLiteral("serverStates")}) {
        QJsonObject sections = m_others.value(part).toObject();
        sections.remove(m_site);
        m_others.insert(part, sections);
    }
    m_stamp = stamp();
}

void PublishRecord::save() {
    m_unsaved = false;
    // Another program may have written the file since it was read (the sections of another
    // account): those go on as it left them.
    if (stamp() != m_stamp) {
        QFile file(m_path);
        readOthers(file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                  : QJsonObject());
    }
    try {
        AtomicFile file(m_path);
        file.open();
        writeTo(file);
        file.commit();
        m_stamp = stamp();
    } catch (const CommandError&) {
        // A record that cannot be written must not keep claiming what it did: without it every
        // file is sent, which is never wrong.
        QFile::remove(m_path);
        m_stamp = stamp();
    }
}

void PublishRecord::writeEntries(JsonText& text, int level) const {
    text.openObject();
    bool first = true;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const QString& path = it.key();
        const Entry& entry = it.value();
        if (!entry.confirmed)
            continue;
        text.key(level + 1, path, first);
        text.openObject();
        bool firstField = true;
        if (entry.serverLineEnds != ContentDigest::LineEnds::AsSent) {
            text.key(level + 2, QStringLiteral("lineEnds"), firstField);
            text.string(lineEndsName(entry.serverLineEnds));
        }
        text.key(level + 2, QStringLiteral("localTime"), firstField);
        text.number(entry.localTime);
        text.key(level + 2, QStringLiteral("serverSize"), firstField);
        text.number(entry.serverSize);
        text.key(level + 2, QStringLiteral("serverTime"), firstField);
        text.string(entry.serverTime);
        text.key(level + 2, QStringLiteral("sha256"), firstField);
        text.string(QString::fromLatin1(entry.sha256));
        text.key(level + 2, QStringLiteral("size"), firstField);
        text.number(entry.size);
        text.closeObject(level + 1, firstField);
        text.pass();
    }
    text.closeObject(level, first);
}

void PublishRecord::writeServerStates(JsonText& text, int level) const {
    text.openObject();
    bool first = true;
    for (auto it = m_serverStates.cbegin(); it != m_serverStates.cend(); ++it) {
        const QString& path = it.key();
        const ServerState& state = it.value();
        text.key(level + 1, path, first);
        text.openObject();
        bool firstField = true;
        text.key(level + 2, QStringLiteral("pendingSizes"), firstField);
        text.openArray();
        bool firstSize = true;
        for (const std::int64_t size : state.pendingSizes) {
            text.item(level + 3, firstSize);
            text.number(size);
        }
        text.closeArray(level + 2, firstSize);
        text.key(level + 2, QStringLiteral("size"), firstField);
        text.number(state.size);
        text.key(level + 2, QStringLiteral("time"), firstField);
        text.string(state.time);
        text.closeObject(level + 1, firstField);
        text.pass();
    }
    text.closeObject(level, first);
}

void PublishRecord::writeTo(AtomicFile& file) const {
    // Written out directly, as QJsonDocument would write it indented: building the document first
    // costs many times more time and memory, for a record of every file of the blog. The files
    // of a section follow in no particular order (sorting them would cost more than the rest).
    JsonText text(file);
    // The top level: whatever else the file holds, and the two parts with this site's section
    // among those of the others, every object in the order of its keys.
    QStringList parts = m_others.keys();
    for (const QString& part : {QStringLiteral("serverStates"), QStringLiteral("sites")})
        if (!parts.contains(part))
            parts.append(part);
    std::sort(parts.begin(), parts.end());
    text.openObject();
    bool firstPart = true;
    for (const QString& part : std::as_const(parts)) {
        text.key(1, part, firstPart);
        const bool entries = part == QLatin1String("sites");
        if (!entries && part != QLatin1String("serverStates")) {
            text.value(1, m_others.value(part));
            continue;
        }
        const QJsonObject others = m_others.value(part).toObject();
        QStringList sites = others.keys();
        sites.append(m_site);
        std::sort(sites.begin(), sites.end());
        text.openObject();
        bool firstSite = true;
        for (const QString& site : std::as_const(sites)) {
            text.key(2, site, firstSite);
            if (site != m_site)
                text.value(2, others.value(site));
            else if (entries)
                writeEntries(text, 2);
            else
                writeServerStates(text, 2);
        }
        text.closeObject(1, firstSite);
    }
    text.closeObject(0, firstPart);
    text.newline();
    text.finish();
}
