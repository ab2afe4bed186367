/*
 * Packs the blog folder into a gzip-compressed tar archive and puts such an archive back.
 * writeBackup() reads the files into memory, lists their sizes and digests in a manifest and
 * writes that manifest as the first entry; readBackup() depends on that order and checks each
 * later entry against it. restoreBackup() writes to the disk only after readBackup() has accepted
 * the whole archive, builds the new folder beside the old one and then swaps the two. backUpBlog()
 * and restoreBlog() add the questions and messages for the user. Failures travel as CommandError.
 */
#include "backup/BlogBackup.h"

#include "blog/Archive.h"
#include "blog/PageMerge.h"
#include "config/IniFile.h"
#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/Shell.h"
#include "image/PictureFormats.h"
#include "publish/PublishRecord.h"
#include "publish/SiteConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <memory>

namespace Backup {

namespace {

// The format name and the version are written into the manifest, and readBackup() demands exactly
// these values back. Changing either one makes it refuse the archives written before the change.
const QString kFormat = QStringLiteral("morvane-blog-backup");
constexpr int kVersion = 1;
const QString kManifest = QStringLiteral("manifest.json");
// The first folder of an entry tells where it belongs: "blog/css/a.css" goes back as "css/a.css",
// "configuration/my.ini" as the configuration my.ini. Apart from the manifest, an entry under
// neither prefix makes readBackup() refuse the archive.
const QString kBlogPrefix = QStringLiteral("blog/");
const QString kConfigPrefix = QStringLiteral("configuration/");
// A manifest is a few kilobytes; anything far larger is no manifest of ours.
constexpr qint64 kMaxManifest = qint64{16} * 1024 * 1024;
// No blog file comes near this; an entry that claims more is refused before it fills a disk.
constexpr qint64 kMaxEntry = qint64(2) * 1024 * 1024 * 1024;

// The program's notes beside the blog files: what waits for the server and what was published.
// They describe these very files, so they go with them.
const QStringList kNoteFiles = {QStringLiteral("upload-pending.json"),
                                QStringLiteral("upload-outstanding.json"),
                                PublishRecord::fileName()};

// This one test decides what filesToBackUp() collects from the top of the blog folder and, through
// isBackedUpPath(), what a restore accepts and what carryOver() leaves out. A name added here
// changes all three together.
bool isBackedUpName(const QString& name) {
    return Publish::isBlogFileName(name) || kNoteFiles.contains(name);
}

// The relative paths a backup may hold and a restore may write: "<blog file>" or
// "css/<style sheet>"; never absolute, never "..", never deeper.
bool isBackedUpPath(const QString& path) {
    // The 4 is the length of "css/": for "css/a.css" the style sheet test sees "a.css".
    if (path.startsWith(QStringLiteral("css/")))
        return Publish::isStyleSheetName(path.mid(4));
    // Outside css/ one slash is enough to fail, so "notes/a.htm" is no backed-up path even if
    // "a.htm" alone would be one.
    return !path.contains(QLatin1Char('/')) && isBackedUpName(path);
}

// writeBackup() replaces a name that fails here, while readBackup() refuses the archive. The empty
// name is excluded because an empty name stands for "no configuration" in Summary.
bool isConfigurationName(const QString& name) {
    return Publish::isPlainRemoteName(name) && !name.isEmpty() &&
           std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Gives 64 lower-case hex digits. readBackup() compares digests as plain text, so the manifest has
// to hold them in the same form.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot read %1: %2")
                               .arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a read error, so the error has to be asked for
    // separately. Without this a half-read file would enter the backup with a digest that matches
    // its half.
    if (file.error() != QFileDevice::NoError)
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot read %1: %2")
                               .arg(path, file.errorString()));
    return bytes;
}

// The configuration file as stored, without any password: "PW" goes from every section that
// holds it. A password kept in the keyring is not in the file at all.
QByteArray configurationWithoutPassword(const QString& path) {
    // Works on a copy in memory; the file in use keeps its password.
    IniFile ini(readWhole(path));
    ini.removeKey(QStringLiteral("FTP"), QStringLiteral("PW"));
    return ini.content();
}

// These deleters let a unique_ptr free libarchive's objects when an exception leaves the function.
// Freeing a writer that is still open closes it first, which can call writeToFile() once more, so
// the file behind it has to outlive it.
struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

QString archiveError(archive* a) {
    // libarchive gives a null pointer when no text was recorded. writeToFile() records none, so a
    // failure there can show up as the unknown error.
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text)
                : QCoreApplication::translate("BlogBackup", "unknown error");
}

// The archive's bytes gather in an AtomicFile, so a failed backup never leaves half an archive
// under the chosen name.
la_ssize_t writeToFile(archive*, void* client, const void* buffer, size_t length) {
    auto* file = static_cast<AtomicFile*>(client);
    // An exception must not pass through libarchive's C code, so it ends here and becomes a
    // negative return value. The library reports that as a failed call, and addEntry() or
    // writeBackup() then throws a new CommandError.
    try {
        file->write(static_cast<const char*>(buffer), qint64(length));
    } catch (const CommandError&) {
        return -1;
    }
    return la_ssize_t(length);
}

// A tar header states the size ahead of the data, so the whole content has to be at hand here. An
// empty file consists of its header alone; for any other, a short write counts as a failure just
// as an error does.
void addEntry(archive* a, const QString& name, const QByteArray& bytes, const QDateTime& time,
              const QString& archivePath) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    const QByteArray path = name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), path.constData());
    archive_entry_set_size(entry.get(), bytes.size());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0600);
    archive_entry_set_mtime(entry.get(), time.toSecsSinceEpoch(), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK ||
        (bytes.size() > 0 && archive_write_data(a, bytes.constData(), size_t(bytes.size())) !=
                                 la_ssize_t(bytes.size())))
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot write %1: %2")
                               .arg(archivePath, archiveError(a)));
}

// A post file counts only when Archive::archivedRow() finds a row in it. With 4 such files among
// file0.htm to file9.htm and 12 entries in archive-posts.htm the result is 16; a missing
// archive-posts.htm adds nothing.
int countPosts(const QMap<QString, QByteArray>& files) {
    int posts = 0;
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        if (files.contains(name) && Archive::archivedRow(files.value(name)))
            ++posts;
    }
    if (files.contains(QStringLiteral("archive-posts.htm")))
        posts += int(Archive::entries(files.value(QStringLiteral("archive-posts.htm"))).size());
    return posts;
}

int countPictures(const QStringList& paths) {
    return int(std::count_if(paths.begin(), paths.end(), [](const QString& path) {
        return !path.startsWith(QStringLiteral("css/")) && PictureFormats::isPictureExtension(path);
    }));
}

// One archive read whole: the manifest, and every entry checked against it.
struct Unpacked {
    Summary summary;
    // Relative path in the blog folder -> content.
    QMap<QString, QByteArray> blogFiles;
    // Belongs to the name in summary.configuration. Whether the backup has a configuration is told
    // by that name, not by these bytes, as a stored file may be empty.
    QByteArray configuration;
};

// An entry name as a message shows it: control characters as "?".
QString printable(QString name) {
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return name;
}

// Called only while an archive is being read, before a restore has written anything, which is what
// makes the last sentence of the message true. As it does not return, the code after a call can
// rely on the condition just tested.
[[noreturn]] void refuse(const QString& archivePath, const QString& reason) {
    throw CommandError(QCoreApplication::translate(
                           "BlogBackup", "%1 is no usable blog backup: %2. Nothing was changed.")
                           .arg(QDir::toNativeSeparators(archivePath), reason));
}

// An entry's name as the archive gives it, refused when it could lead out of the folder.
QString safeEntryName(archive_entry* entry, const QString& archivePath) {
    // The UTF-8 form is null when the stored name cannot be converted. The raw name is then used,
    // so that such an entry still goes through the tests below.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
    if (!raw)
        refuse(archivePath, QCoreApplication::translate("BlogBackup", "an entry has no name"));
    QString name = QString::fromUtf8(raw);
    // Only a whole path part equal to ".." is refused: "blog/../a.htm" fails, "blog/a..b.jpg"
    // passes. Backslashes are refused outright, so the slash is the one separator the later tests
    // have to know.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        refuse(archivePath, QCoreApplication::translate(
                                "BlogBackup", "the entry \"%1\" points outside the blog folder")
                                .arg(printable(name)));
    // Folders are refused along with links and devices. writeBackup() stores none, and
    // restoreBackup() makes the css folder itself.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
        archive_entry_symlink(entry))
        refuse(archivePath,
               QCoreApplication::translate("BlogBackup", "the entry \"%1\" is no plain file")
                   .arg(printable(name)));
    return name;
}

Unpacked readBackup(const QString& archivePath) {
    std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
    archive* a = reader.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    const QByteArray nativePath = QFile::encodeName(archivePath);
    // Tested before libarchive opens the path, so that a missing file or a folder gets its own
    // message instead of being called no compressed tar archive.
    if (!QFileInfo(archivePath).isFile())
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot read %1: no such file")
                               .arg(QDir::toNativeSeparators(archivePath)));
    if (archive_read_open_filename(a, nativePath.constData(), std::size_t{64} * 1024) != ARCHIVE_OK)
        refuse(archivePath,
               QCoreApplication::translate("BlogBackup", "it is no compressed tar archive (%1)")
                   .arg(archiveError(a)));

    Unpacked result;
    // What the manifest promises is kept here and what the archive delivers in seen. An entry that
    // is not expected is refused at once; an expected one that never came is found after the loop.
    QMap<QString, QPair<qint64, QString>> expected; // entry name -> size, digest
    bool haveManifest = false;
    QMap<QString, QByteArray> seen;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuse(archivePath, QCoreApplication::translate("BlogBackup", "it is damaged (%1)")
                                    .arg(archiveError(a)));
        const QString name = safeEntryName(entry, archivePath);
        // A missing size becomes -1 and fails the next test. The limit has to be applied before
        // the buffer is made, since the header's figure alone decides how much memory is
        // requested. It is 16 MiB until the manifest has been read and 2 GiB afterwards; a size
        // equal to the limit still passes.
        const qint64 size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        if (size < 0 || size > (haveManifest ? kMaxEntry : kMaxManifest))
            refuse(archivePath,
                   QCoreApplication::translate("BlogBackup", "the entry \"%1\" has no usable size")
                       .arg(printable(name)));
        QByteArray bytes(size, Qt::Uninitialized);
        qint64 done = 0;
        // archive_read_data() may deliver less than it was asked for, so each call goes on where
        // the last one stopped. Zero means that the data ended early; without that test the loop
        // would turn forever. An empty entry does not enter the loop.
        while (done < size) {
            const la_ssize_t n = archive_read_data(a, bytes.data() + done, size_t(size - done));
            if (n < 0)
                refuse(archivePath, QCoreApplication::translate("BlogBackup", "it is damaged (%1)")
                                        .arg(archiveError(a)));
            if (n == 0)
                refuse(archivePath,
                       QCoreApplication::translate("BlogBackup", "it ends in the middle of \"%1\"")
                           .arg(printable(name)));
            done += n;
        }

        if (!haveManifest) {
            // The manifest comes first: every entry after it is checked as it is read.
            if (name != kManifest)
                refuse(archivePath, QCoreApplication::translate(
                                        "BlogBackup", "it holds no manifest of a blog backup"));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            const QJsonObject manifest = document.object();
            if (error.error != QJsonParseError::NoError ||
                manifest.value(QStringLiteral("format")).toString() != kFormat)
                refuse(archivePath, QCoreApplication::translate(
                                        "BlogBackup", "its manifest is not one of a blog backup"));
            if (manifest.value(QStringLiteral("version")).toInt() != kVersion)
                refuse(archivePath,
                       QCoreApplication::translate(
                           "BlogBackup", "it was made by a newer version of the program"));
            // A file listed without a size gets -1, which no entry can match because negative
            // sizes were refused above. If a path is listed twice, the later record replaces the
            // earlier one.
            for (const auto& value : manifest.value(QStringLiteral("files")).toArray()) {
                const QJsonObject file = value.toObject();
                expected.insert(file.value(QStringLiteral("path")).toString(),
                                {qint64(file.value(QStringLiteral("size")).toDouble(-1)),
                                 file.value(QStringLiteral("sha256")).toString()});
            }
            result.summary.created = QDateTime::fromString(
                manifest.value(QStringLiteral("created")).toString(), Qt::ISODate);
            haveManifest = true;
            continue;
        }
        if (!expected.contains(name))
            refuse(archivePath, QCoreApplication::translate(
                                    "BlogBackup", "the entry \"%1\" is not in its manifest")
                                    .arg(printable(name)));
        // Tar allows several entries of one name. Without this test the later one would silently
        // replace the earlier one in seen.
        if (seen.contains(name))
            refuse(archivePath,
                   QCoreApplication::translate("BlogBackup", "the entry \"%1\" is there twice")
                       .arg(printable(name)));
        const auto [wantedSize, wantedDigest] = expected.value(name);
        if (size != wantedSize || sha256Hex(bytes) != wantedDigest)
            refuse(archivePath, QCoreApplication::translate(
                                    "BlogBackup", "the entry \"%1\" does not match its digest")
                                    .arg(printable(name)));
        seen.insert(name, bytes);
    }
    if (!haveManifest)
        refuse(archivePath,
               QCoreApplication::translate("BlogBackup", "it holds no manifest of a blog backup"));
    // The check in the other direction: an archive that lacks whole entries but is otherwise well
    // formed is noticed only here.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!seen.contains(it.key()))
            refuse(archivePath, QCoreApplication::translate(
                                    "BlogBackup", "the entry \"%1\" of its manifest is missing")
                                    .arg(printable(it.key())));

    // A place in the manifest is not enough, because the manifest comes out of the same archive;
    // the name must also be one that a backup may hold. The prefix is cut off before the test, so
    // "blog/css/a.css" is stored as "css/a.css". A second configuration finds the name already set
    // and ends in the refusal.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(kBlogPrefix) && isBackedUpPath(name.mid(kBlogPrefix.size()))) {
            result.blogFiles.insert(name.mid(kBlogPrefix.size()), it.value());
        } else if (name.startsWith(kConfigPrefix) &&
                   isConfigurationName(name.mid(kConfigPrefix.size())) &&
                   result.summary.configuration.isEmpty()) {
            result.summary.configuration = name.mid(kConfigPrefix.size());
            result.configuration = it.value();
        } else {
            refuse(archivePath,
                   QCoreApplication::translate("BlogBackup", "the entry \"%1\" is no blog file")
                       .arg(printable(name)));
        }
    }
    if (!result.blogFiles.contains(QStringLiteral("header.htm")) ||
        !result.blogFiles.contains(QStringLiteral("footer.htm")))
        refuse(archivePath, QCoreApplication::translate(
                                "BlogBackup", "it holds no blog (no header.htm and footer.htm)"));
    result.summary.files = int(result.blogFiles.size());
    // Counted afresh from the entries; the figures for posts and pictures in the manifest are not
    // consulted.
    result.summary.posts = countPosts(result.blogFiles);
    result.summary.pictures = countPictures(result.blogFiles.keys());
    return result;
}

void removeFolder(const QString& path) {
    // QDir takes an empty path for the current directory, so without this test a cleared path
    // would delete the program's working folder.
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // flush() belongs to the test because write() may only have filled QFile's buffer. An error
    // such as a full disk could otherwise first occur in close(), which returns nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot write %1: %2")
                               .arg(path, file.errorString()));
    file.close();
}

// Exchanges the two folders in one step where the file system can; elsewhere in two renames,
// the first of which takes the old folder out of the way.
bool exchangeFolders(const QString& current, const QString& replacement) {
    const QByteArray a = QFile::encodeName(current);
    const QByteArray b = QFile::encodeName(replacement);
#ifdef RENAME_EXCHANGE
    // Both folders must exist. Afterwards each name holds what the other held, and at no moment is
    // the blog folder missing. Any failure ends in false, upon which restoreBackup() does the two
    // renames itself.
    if (::renameat2(AT_FDCWD, b.constData(), AT_FDCWD, a.constData(), RENAME_EXCHANGE) == 0)
        return true;
#endif
    return false;
}

// Copies what a backup does not hold from the folder at from into the one at to, folders
// included, below the relative path at.
void carryOver(const QString& from, const QString& to, const QString& at) {
    const QDir source(from + at);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
        // The relative path starts with a slash: from an empty at it becomes "/notes", one level
        // down "/notes/a.txt". That is why it can be appended to either folder as it is, and why
        // the name test below drops the first character.
        const QString relative = at + QLatin1Char('/') + entry.fileName();
        const QString target = to + relative;
        // Asked before isDir(), which follows links: a link to a folder would otherwise be copied
        // as a real folder, and one that points back up the tree would be walked again and again.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!QDir().mkpath(target))
                throw CommandError(
                    QCoreApplication::translate("BlogBackup", "Cannot write %1").arg(target));
            carryOver(from, to, relative);
            continue;
        }
        // Files of the kinds a backup holds come from the archive alone. A picture added after the
        // backup therefore stays in the previous folder and does not mix with the restored blog.
        // It also keeps the copy below from meeting a file already unpacked, which QFile::copy()
        // would not overwrite.
        if (isBackedUpPath(relative.mid(1)))
            continue;
        if (!QFile::copy(entry.filePath(), target))
            throw CommandError(
                QCoreApplication::translate("BlogBackup", "Cannot write %1").arg(target));
    }
}

} // namespace

QString defaultArchiveName(const QDate& date) {
    return QStringLiteral("morvane-blog-%1.tar.gz")
        .arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// blogDir has to end in "/", since names are appended to it directly. Symbolic links are left out,
// and a missing css folder simply adds nothing. The result is sorted and relative, such as
// "css/a.css" or "file0.htm".
QStringList filesToBackUp(const QString& blogDir) {
    QStringList paths;
    const QDir folder(blogDir);
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (isBackedUpName(name))
            paths.append(name);
    const QDir css(blogDir + QStringLiteral("css"));
    for (const QString& name :
         css.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (Publish::isStyleSheetName(name))
            paths.append(QStringLiteral("css/") + name);
    paths.sort();
    return paths;
}

Summary writeBackup(const QString& blogDir, const QString& configPath, const QString& archivePath,
                    const QDateTime& now) {
    // The whole content stays in memory until the archive is written. Digests and entries are thus
    // made from the same bytes, and a file that changes meanwhile cannot make the backup
    // contradict its own manifest.
    QMap<QString, QByteArray> files;
    for (const QString& path : filesToBackUp(blogDir))
        files.insert(path, readWhole(blogDir + path));
    QString configName;
    QByteArray configuration;
    // No path, or one without a file behind it, is no error: the backup is then made without a
    // configuration, and configName stays empty.
    if (!configPath.isEmpty() && QFileInfo(configPath).isFile()) {
        configName = QFileInfo(configPath).fileName();
        if (!isConfigurationName(configName))
            configName = QStringLiteral("morvane.ini");
        configuration = configurationWithoutPassword(configPath);
    }

    Summary summary;
    // Kept in UTC so that the manifest's time means the same in another time zone; restoreBlog()
    // turns it back into local time for its question.
    summary.created = now.toUTC();
    summary.files = int(files.size());
    summary.posts = countPosts(files);
    summary.pictures = countPictures(files.keys());
    summary.configuration = configName;

    QJsonArray listed;
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above the 2 GiB
    // that readBackup() accepts for an entry. The path carries its prefix, because readBackup()
    // looks entries up by their full name.
    const auto list = [&](const QString& name, const QByteArray& bytes) {
        listed.append(QJsonObject{{QStringLiteral("path"), name},
                                  {QStringLiteral("size"), double(bytes.size())},
                                  {QStringLiteral("sha256"), sha256Hex(bytes)}});
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        list(kBlogPrefix + it.key(), it.value());
    if (!configName.isEmpty())
        list(kConfigPrefix + configName, configuration);
    const QJsonObject manifest{{QStringLiteral("format"), kFormat},
                               {QStringLiteral("version"), kVersion},
                               {QStringLiteral("created"), summary.created.toString(Qt::ISODate)},
                               {QStringLiteral("posts"), summary.posts},
                               {QStringLiteral("pictures"), summary.pictures},
                               {QStringLiteral("files"), listed}};

    // Declared before the writer so that it is destroyed after it: the writer holds a bare pointer
    // to this object and may still write through it while being freed.
    AtomicFile target(archivePath);
    target.open(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_new());
    archive* a = writer.get();
    if (archive_write_set_format_pax_restricted(a) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(a) != ARCHIVE_OK ||
        archive_write_open(a, &target, nullptr, writeToFile, nullptr) != ARCHIVE_OK)
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot write %1: %2")
                               .arg(archivePath, archiveError(a)));
    // Must stay the first entry, as readBackup() refuses an archive that starts with anything
    // else. This is why all digests are worked out before the archive is opened.
    addEntry(a, kManifest, QJsonDocument(manifest).toJson(), now, archivePath);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        addEntry(a, kBlogPrefix + it.key(), it.value(),
                 QFileInfo(blogDir + it.key()).lastModified(), archivePath);
    if (!configName.isEmpty())
        addEntry(a, kConfigPrefix + configName, configuration, now, archivePath);
    // Closing sends the end of the tar and gzip data through writeToFile(), so it can fail like
    // any write. Only after it succeeds may commit() put the file under its final name.
    if (archive_write_close(a) != ARCHIVE_OK)
        throw CommandError(QCoreApplication::translate("BlogBackup", "Cannot write %1: %2")
                               .arg(archivePath, archiveError(a)));
    target.commit();
    return summary;
}

// Reads the whole archive and applies the same checks as a restore, so it takes about as long as
// reading every file in it.
Summary inspectBackup(const QString& archivePath) {
    return readBackup(archivePath).summary;
}

// Goes through reading, unpacking, reading back, carrying over and swapping, in that order. Until
// the swap the present blog folder is only read, so an error leaves it as it was. Returns the path
// under which the previous folder was kept, or an empty string when there was none. An empty
// reached is allowed.
QString restoreBackup(const QString& archivePath, const QString& blogDir, const QDateTime& now,
                      const std::function<void(RestoreStep)>& reached) {
    const auto step = [&](RestoreStep point) {
        if (reached)
            reached(point);
    };
    const Unpacked backup = readBackup(archivePath);

    // cleanPath() drops the closing slash, without which fileName() would be empty. "/data/blog/"
    // gives the parent "/data" and the base name "blog", so the work folder is
    // "/data/.blog.restore-" with 12 hex digits.
    QString folder = QDir::cleanPath(blogDir);
    const QFileInfo folderInfo(folder);
    const QString parent = folderInfo.absolutePath();
    const QString baseName = folderInfo.fileName();
    // Unpacked beside the blog folder, on the same file system, so that the swap is a rename.
    const QString unpacked = parent + QStringLiteral("/.") + baseName +
                             QStringLiteral(".restore-") +
                             QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString kept = parent + QLatin1Char('/') + baseName + QStringLiteral(".before-restore-") +
                   now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // A second restore within the same second finds the name taken and gets "-2" at its end, the
    // next one "-3", so an earlier kept folder is not touched.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = kept.section(QStringLiteral(".before-restore-"), 0, 0) +
               QStringLiteral(".before-restore-") +
               now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral("-%1").arg(n);

    // Until the folders change places the unpacked one is ours to remove on every path.
    struct Leftover {
        QString path;
        // Clearing path is how the folder is released, as removeFolder() ignores an empty one. It
        // has to happen right after a successful swap and before step() runs the caller's
        // function, which might throw.
        ~Leftover() { removeFolder(path); }
    } leftover{unpacked};

    if (!QDir().mkpath(unpacked + QStringLiteral("/css")))
        throw CommandError(
            QCoreApplication::translate("BlogBackup", "Cannot write %1").arg(unpacked));
    // The rights stay with the folder when it is renamed, so the restored blog folder is open to
    // its owner alone.
    QFile::setPermissions(unpacked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (auto it = backup.blogFiles.cbegin(); it != backup.blogFiles.cend(); ++it)
        writeFile(unpacked + QLatin1Char('/') + it.key(), it.value());
    // What landed on the disk is what the manifest promised.
    for (auto it = backup.blogFiles.cbegin(); it != backup.blogFiles.cend(); ++it)
        if (readWhole(unpacked + QLatin1Char('/') + it.key()) != it.value())
            throw CommandError(QCoreApplication::translate(
                                   "BlogBackup", "Cannot write %1: what was written reads back "
                                                 "differently")
                                   .arg(unpacked + QLatin1Char('/') + it.key()));
    step(RestoreStep::Unpacked);

    // The user's own files beside the blog (configuration files among them, and any folder of
    // theirs) are no part of a backup; they stay in the folder as they were.
    const QDir old(folder);
    // Has to come before the configuration is written: the test below looks in the unpacked
    // folder, where the user's own file of that name is found only once it has been carried over.
    if (old.exists())
        carryOver(folder, unpacked, QString());
    // The configuration of the backup, without its password, for a new computer; a file of
    // that name that is there already is the user's and stays.
    if (!backup.summary.configuration.isEmpty() &&
        !QFileInfo::exists(unpacked + QLatin1Char('/') + backup.summary.configuration)) {
        writeFile(unpacked + QLatin1Char('/') + backup.summary.configuration, backup.configuration);
        QFile::setPermissions(unpacked + QLatin1Char('/') + backup.summary.configuration,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    step(RestoreStep::CarriedOver);

    // Without a previous folder there is nothing to exchange or keep, and one rename is enough.
    // The empty result tells restoreBlog() to leave out its message about the kept folder.
    if (!old.exists()) {
        if (!QFile::rename(unpacked, folder))
            throw CommandError(
                QCoreApplication::translate("BlogBackup", "Cannot write %1").arg(folder));
        leftover.path.clear();
        step(RestoreStep::Swapped);
        step(RestoreStep::Done);
        return QString();
    }
    if (exchangeFolders(folder, unpacked)) {
        // The unpacked name now holds the previous folder, whole: it is kept, whatever follows.
        leftover.path.clear();
        step(RestoreStep::Swapped);
        // By now the blog is already restored. A failure here concerns only the name of the
        // previous folder, so the message gives the hidden name under which it can be found.
        if (!QFile::rename(unpacked, kept))
            throw CommandError(QCoreApplication::translate(
                                   "BlogBackup", "The blog was restored; the previous folder is "
                                                 "kept as %1")
                                   .arg(QDir::toNativeSeparators(unpacked)));
    } else {
        // No exchange on this file system: the previous folder moves aside, the new one in.
        if (!QFile::rename(folder, kept))
            throw CommandError(
                QCoreApplication::translate("BlogBackup", "Cannot move %1 aside").arg(folder));
        // At this point no folder has the blog's name. If the new one cannot be moved in, the
        // previous one is moved back before the error is thrown, and leftover removes the unpacked
        // files.
        if (!QFile::rename(unpacked, folder)) {
            QFile::rename(kept, folder);
            throw CommandError(
                QCoreApplication::translate("BlogBackup", "Cannot write %1").arg(folder));
        }
        leftover.path.clear();
        step(RestoreStep::Swapped);
    }
    step(RestoreStep::Done);
    return kept;
}

void backUpBlog(AppState& state, Shell& shell, const QString& configPath,
                const QString& archivePath) {
    // An empty path means that no file was chosen, and the command ends without a message.
    if (archivePath.isEmpty())
        return;
    shell.showStatus(QCoreApplication::translate("BlogBackup", "backing up blog..."));
    const Summary summary =
        writeBackup(state.blogDir, configPath, archivePath, QDateTime::currentDateTime());
    shell.showStatus(QCoreApplication::translate("BlogBackup", "backup done"));
    // The last arg() call takes both strings together and fills %4 and %5 in one pass. With
    // separate calls, a "%5" inside the archive's path would be taken for a placeholder.
    shell.showMessage(
        QCoreApplication::translate(
            "BlogBackup", "Backed up %1 post(s), %2 picture(s) and %3 file(s) in all to %4.%5")
            .arg(summary.posts)
            .arg(summary.pictures)
            .arg(summary.files)
            .arg(QDir::toNativeSeparators(archivePath),
                 summary.configuration.isEmpty()
                     ? QString()
                     : QCoreApplication::translate(
                           "BlogBackup", " The configuration %1 went with it, without its "
                                         "password.")
                           .arg(summary.configuration)));
}

bool restoreBlog(AppState& state, Shell& shell, const QString& archivePath) {
    if (archivePath.isEmpty())
        return false;
    shell.showStatus(QCoreApplication::translate("BlogBackup", "checking backup..."));
    Summary summary;
    try {
        // A refused archive is an ordinary outcome at this point: the reason is shown and the
        // command ends before the user is asked anything.
        summary = inspectBackup(archivePath);
    } catch (const CommandError& error) {
        shell.showStatus(QCoreApplication::translate("BlogBackup", "backup refused"));
        shell.showMessage(error.message());
        return false;
    }
    const QString question =
        QCoreApplication::translate(
            "BlogBackup", "Restore the blog from the backup of %1?\r\nIt holds %2 post(s) and %3 "
                          "picture(s).\r\nThe blog folder %4 is replaced; the present one is kept "
                          "beside it as a backup of its own.")
            .arg(QLocale().toString(summary.created.toLocalTime(), QLocale::ShortFormat))
            .arg(summary.posts)
            .arg(summary.pictures)
            .arg(QDir::toNativeSeparators(QDir::cleanPath(state.blogDir)));
    if (!shell.confirmYesNo(question))
        return false;
    shell.showStatus(QCoreApplication::translate("BlogBackup", "restoring blog..."));
    // Reads and checks the archive a second time, so a file that changed while the question was
    // open is judged by what it holds now. A CommandError from here is not caught and goes to the
    // caller, unlike one from the inspection above.
    const QString kept = restoreBackup(archivePath, state.blogDir, QDateTime::currentDateTime());
    shell.showStatus(QCoreApplication::translate("BlogBackup", "restore done"));
    // A blog backed up before its first page was built has none: it is built now, with the
    // draft as SAVE LOCAL shows it.
    if (!QFileInfo::exists(state.blogDir + QStringLiteral("index.htm")))
        PageMerge::mergeHtml(state, shell, true);
    PageMerge::showLocalIndex(state, shell);
    if (!kept.isEmpty())
        shell.showMessage(
            QCoreApplication::translate("BlogBackup",
                                        "The blog was restored. The previous blog folder is kept "
                                        "as %1.")
                .arg(QDir::toNativeSeparators(kept)));
    // True only when the folder was replaced; an empty path, a refused backup and a declined
    // question all give false.
    return true;
}

} // namespace Backup
