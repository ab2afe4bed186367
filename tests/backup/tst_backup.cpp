// Backups of the blog folder and their restore, in real temporary folders.

#include "RecorderShell.h"
#include "TempBlog.h"
#include "backup/BlogBackup.h"
#include "core/CommandError.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

using FileMap = QMap<QString, QByteArray>;

namespace {

// The fixed time given to writeBackup() and restoreBackup() makes their results predictable: a
// folder set aside by a restore must end in ".before-restore-2026-12-29-213005".
const QDateTime kNow(QDate(2026, 12, 29), QTime(21, 30, 5), Qt::UTC);

// Repeatable noise: the same seed and size give the same bytes, so a picture can be compared after
// a restore without keeping a copy. Gzip can hardly shrink such content, which keeps the size of
// the archive close to that of its pictures.
QByteArray Bytes(int seed, int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The top byte is
        // taken below because the low bits of such a generator repeat after a short period.
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// Every file below a folder (relative path -> content).
FileMap Contents(const QString& folder) {
    // Relative keys let two folders in different places be compared with one QCOMPARE. Folders
    // themselves are not recorded, so an empty one goes unnoticed here; tests that care about
    // leftovers list the parent folder as well.
    FileMap files;
    const QDir base(folder);
    // Hidden files count too, so that a dot file left behind by a restore makes the comparison
    // fail.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(base.relativeFilePath(path), file.readAll());
    }
    return files;
}

// One post as a table row. The headline is what tells one post from another, and
// restoreBuildsMissingPage() looks for it in the built page.
QString Row(const QString& headline) {
    return QStringLiteral("<TR><TD>29. Dec 2026<br><b>%1</b><br>text</TD></TR>\r\n").arg(headline);
}

// A blog with posts, the archive, feed and index, pictures, two style sheets and the program's
// notes; and a file of the user's own that is no blog file.
struct FullBlog : TempBlog {
    // The counts expected by roundTrip() and restoreCommand() follow from the files written here:
    // 27 in all, 24 of them blog files, with 9 posts and 3 pictures. A file added here changes
    // those numbers.
    FullBlog() {
        // The blog lies one level below the temporary folder, so the archive, the folder set aside
        // by a restore and any leftovers land beside it, where the tests can list them.
        state.blogDir = dir.path() + QStringLiteral("/blog/");
        // mkpath() makes missing parents too, so this creates the blog folder itself along with
        // css.
        QDir().mkpath(state.blogDir + QStringLiteral("css"));
        write(QStringLiteral("header.htm"), "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n");
        write(QStringLiteral("footer.htm"), "</BODY>\r\n");
        // Seven of the ten files, 0 to 6, hold a post; 7 to 9 hold a blank row, which must not be
        // counted as one.
        for (int n = 0; n <= 9; ++n)
            write(QStringLiteral("file%1.htm").arg(n),
                  n < 7 ? Row(QStringLiteral("post %1").arg(n)).toUtf8()
                        : QByteArray("<TR><TD> </TD></TR>\r\n"));
        write(QStringLiteral("preview.htm"), Row(QStringLiteral("draft")).toUtf8());
        write(QStringLiteral("index.htm"), "<HEAD></HEAD><BODY>page</BODY>\r\n");
        // Two archived posts, each behind its marker. Both markers carry the number 10, and the
        // expected count is still two.
        write(QStringLiteral("archive-posts.htm"),
              "<!--morvane-post 10-->\r\n<TR></TR>\r\n<!--morvane-post 10-->\r\n<TR></TR>\r\n");
        write(QStringLiteral("archive.htm"), "archive page\r\n");
        write(QStringLiteral("feed.xml"), "<?xml version=\"1.0\"?><feed/>\n");
        write(QStringLiteral("post-index.json"), "{\"posts\":[]}\n");
        write(QStringLiteral("publish-record.json"), "{}\n");
        // By far the largest file: its 300000 bytes make up nearly the whole archive, so the
        // middle of the archive lies inside this picture. The truncated and corrupted cases of
        // refused() cut and alter there.
        write(QStringLiteral("Sep22-4615.jpg"), Bytes(1, 300000));
        write(QStringLiteral("Oct01-0101.jpg"), Bytes(2, 1000));
        write(QStringLiteral("Display.png"), Bytes(3, 5000));
        write(QStringLiteral("css/morvane.css"), "body { margin: 0 }\r\n");
        write(QStringLiteral("css/dark.css"), "body { color: #000 }\r\n");
        write(QStringLiteral("notes.txt"), "my own notes");
        QDir().mkpath(state.blogDir + QStringLiteral("drafts/old"));
        write(QStringLiteral("drafts/old/idea.txt"), "a folder of my own");
        // Shows that the css folder is not backed up whole: the two .css files travel, this one
        // does not.
        write(QStringLiteral("css/readme.txt"), "not a style sheet");
    }

    // Without the trailing slash of blogDir, so that a suffix such as ".before-restore-" can be
    // appended to the folder's name.
    QString folder() const { return QDir::cleanPath(state.blogDir); }
};

// The file goes into the given folder, for roundTrip() the one beside the blog. The space in its
// name must survive both the backup's summary and the restore.
QString WriteConfig(const QString& folder, const QByteArray& content) {
    const QString path = folder + QStringLiteral("/my site.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// One entry of a hand-made archive. The defaults make it a regular file, so most lists need only a
// name and content; the link target matters for symbolic links alone.
struct Entry {
    Entry(const QString& entryName, const QByteArray& content, int entryType = AE_IFREG,
          const QString& linkTarget = QString())
        : name(entryName), bytes(content), type(entryType), link(linkTarget) {}
    QString name;
    QByteArray bytes;
    int type;
    QString link;
};

// An archive with the given entries, made with libarchive as a backup would be.
void WriteArchive(const QString& path, const QList<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    // Entries are stored in the order given and their names are not checked, which lets a test
    // place the manifest first or write a path that leads out of the blog folder.
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        // The tar header carries the size, so it has to be set before the header is written. Links
        // and devices have no content and get 0.
        archive_entry_set_size(entry, e.type == AE_IFREG ? e.bytes.size() : 0);
        if (!e.link.isEmpty())
            archive_entry_set_symlink(entry, e.link.toUtf8().constData());
        archive_write_header(a, entry);
        if (e.type == AE_IFREG)
            archive_write_data(a, e.bytes.constData(), size_t(e.bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressed data; only after that is
    // the file complete and ready to be read.
    archive_write_close(a);
    archive_write_free(a);
}

// Sizes and digests come from the entries passed in, not from an archive. A test can therefore
// list one content and store another, as the "digest" case does.
QByteArray Manifest(const QList<Entry>& listed) {
    QJsonArray files;
    for (const Entry& e : listed)
        files.append(QJsonObject{
            {QStringLiteral("path"), e.name},
            {QStringLiteral("size"), double(e.bytes.size())},
            {QStringLiteral("sha256"),
             QString::fromLatin1(
                 QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256).toHex())}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), QStringLiteral("morvane-blog-backup")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("created"), kNow.toString(Qt::ISODate)},
                           {QStringLiteral("files"), files}})
        .toJson();
}

// The smallest content for the forged archives: correct by itself, so that a refusal comes from
// the one thing a test adds or alters. Stored paths begin with "blog/", unlike the manifest's own.
const QList<Entry> kBlog = {{QStringLiteral("blog/header.htm"), "<HEAD>\r\n"},
                            {QStringLiteral("blog/footer.htm"), "</BODY>\r\n"}};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Tests that touch files make a FullBlog of their own, so none depends on what another left
// behind. Qt Test calls a slot once per row of the slot with the same name plus "_data".
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void defaultName() {
        QCOMPARE(Backup::defaultArchiveName(QDate(2026, 12, 29)),
                 QStringLiteral("morvane-blog-2026-12-29.tar.gz"));
    }

    // Backup, a changed blog, restore: every blog file comes back byte for byte, the user's own
    // files stay, the previous folder is kept whole beside it, and no password travels.
    void roundTrip() {
        FullBlog blog;
        const FileMap original = Contents(blog.folder());
        // The configuration holds a password line between others that must be kept, so the test
        // can tell dropping that line from dropping the section.
        const QString config =
            WriteConfig(blog.dir.path(), "[FTP]\r\nHost=ftp.example.org\r\nUser=me\r\nPW=terces\r\n"
                                         "[CSS]\r\nCSSFile=morvane.css\r\n");
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");

        const Backup::Summary written =
            Backup::writeBackup(blog.state.blogDir, config, archivePath, kNow);

        // Seven posts from file0.htm to file6.htm and two from archive-posts.htm.
        QCOMPARE(written.posts, 7 + 2);
        QCOMPARE(written.pictures, 3);
        // The three files left out are notes.txt, drafts/old/idea.txt and css/readme.txt, so 27 -
        // 3 = 24. The configuration is reported separately and is not part of this number.
        QCOMPARE(written.files, int(original.size()) - 3);
        QCOMPARE(written.configuration, QStringLiteral("my site.ini"));
        // Another tool reads the archive: the manifest first, then the files, no password.
        QProcess tar;
        // With -O, tar writes the contents of all entries to its output one after another in
        // archive order. The output starting with "{" thus shows that the JSON manifest is the
        // first entry.
        tar.start(QStringLiteral("tar"), {QStringLiteral("-xzOf"), archivePath});
        QVERIFY(tar.waitForFinished());
        QCOMPARE(tar.exitCode(), 0);
        const QByteArray everything = tar.readAllStandardOutput();
        QVERIFY(everything.startsWith("{"));
        QVERIFY(everything.contains("Host=ftp.example.org"));
        // Both the value and its key are looked for: the line must be gone, not just emptied.
        QVERIFY(!everything.contains("terces"));
        QVERIFY(!everything.contains("PW="));
        QVERIFY(!everything.contains("my own notes"));

        const Backup::Summary inspected = Backup::inspectBackup(archivePath);
        QCOMPARE(inspected.posts, written.posts);
        QCOMPARE(inspected.pictures, written.pictures);
        QCOMPARE(inspected.created, kNow);

        // The blog changes after the backup.
        blog.write(QStringLiteral("file0.htm"), Row(QStringLiteral("new post")).toUtf8());
        // With the lines around it this covers the three kinds of change: a file altered, one
        // removed and one added. The restore must undo all three.
        QVERIFY(QFile::remove(blog.path(QStringLiteral("Sep22-4615.jpg"))));
        blog.write(QStringLiteral("Dec29-0000.jpg"), Bytes(9, 100));
        const FileMap changed = Contents(blog.folder());

        const QString kept = Backup::restoreBackup(archivePath, blog.state.blogDir, kNow);

        FileMap expected = original;
        // The configuration comes back inside the blog folder under its own name, without the PW
        // line and otherwise byte for byte.
        expected.insert(
            QStringLiteral("my site.ini"),
            "[FTP]\r\nHost=ftp.example.org\r\nUser=me\r\n[CSS]\r\nCSSFile=morvane.css\r\n");
        // The added Dec29-0000.jpg must be gone, as it is a blog file the backup does not hold,
        // while the user's three own files, also not in the backup, must still be there.
        QCOMPARE(Contents(blog.folder()), expected);
        QCOMPARE(kept, blog.folder() + QStringLiteral(".before-restore-") +
                           kNow.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
        // The folder set aside is compared with the state just before the restore, not with the
        // one at backup time, so the later changes are not lost.
        QCOMPARE(Contents(kept), changed);
        // Nothing else is left beside the folders.
        QCOMPARE(
            QDir(blog.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"backup.tar.gz", "blog", QFileInfo(kept).fileName(), "my site.ini"}));
    }

    // Without a loaded configuration the backup holds the blog alone; a restore into a folder
    // that does not exist yet (a new computer) makes it.
    void newComputer() {
        FullBlog blog;
        const FileMap original = Contents(blog.folder());
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(blog.state.blogDir, QString(), archivePath, kNow);
        // The user's own files go with the folder. The archive never held them, so the expected
        // content below leaves them out.
        QVERIFY(QDir(blog.folder()).removeRecursively());

        // There was no folder to set aside, so no path is returned.
        QCOMPARE(Backup::restoreBackup(archivePath, blog.state.blogDir, kNow), QString());

        FileMap expected = original;
        expected.remove(QStringLiteral("notes.txt"));
        expected.remove(QStringLiteral("drafts/old/idea.txt"));
        expected.remove(QStringLiteral("css/readme.txt"));
        QCOMPARE(Contents(blog.folder()), expected);
    }

    // Archives that are damaged, foreign or unsafe are refused with the reason, and nothing
    // is changed.
    void refused_data() {
        // The kind selects how refused() forges the archive; the reason is a part of the message
        // it must then give.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << "truncated"
                                   << "";
        QTest::newRow("corrupted") << "corrupted"
                                   << "";
        QTest::newRow("not an archive") << "text"
                                        << "no compressed tar archive";
        QTest::newRow("foreign tar.gz") << "foreign"
                                        << "holds no manifest";
        QTest::newRow("foreign manifest") << "foreignManifest"
                                          << "not one of a blog backup";
        QTest::newRow("digest differs") << "digest"
                                        << "does not match its digest";
        QTest::newRow("entry missing") << "missing"
                                       << "of its manifest is missing";
        QTest::newRow("entry not listed") << "unlisted"
                                          << "is not in its manifest";
        QTest::newRow("parent path") << "dotdot"
                                     << "points outside the blog folder";
        QTest::newRow("absolute path") << "absolute"
                                       << "points outside the blog folder";
        QTest::newRow("symbolic link") << "symlink"
                                       << "is no plain file";
        QTest::newRow("device") << "device"
                                << "is no plain file";
        QTest::newRow("no blog file") << "program"
                                      << "is no blog file";
    }

    void refused() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        FullBlog blog;
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(blog.state.blogDir, QString(), archivePath, kNow);
        // The bytes of a genuine backup, from which the truncated and corrupted archives are made.
        // The other kinds overwrite the file at archivePath with something else.
        QByteArray good = ReadFile(archivePath);
        const auto replace = [&](const QByteArray& bytes) {
            QFile file(archivePath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(bytes);
        };
        // Entries in listed are both in the manifest and in the archive, with matching digests;
        // those in extra are in the archive only.
        const auto archiveOf = [&](QList<Entry> listed, const QList<Entry>& extra) {
            QList<Entry> entries = {{QStringLiteral("manifest.json"), Manifest(listed)}};
            entries += listed;
            entries += extra;
            WriteArchive(archivePath, entries);
        };
        if (kind == "truncated") {
            replace(good.left(good.size() / 2));
        } else if (kind == "corrupted") {
            // XOR with a value other than zero is sure to change the byte. The archive keeps its
            // length, so only its content can give the damage away.
            good[good.size() / 2] = char(good[good.size() / 2] ^ 0x5a);
            replace(good);
        } else if (kind == "text") {
            replace("just some text\n");
        } else if (kind == "foreign") {
            WriteArchive(archivePath, {{QStringLiteral("README"), "hello"}});
        } else if (kind == "foreignManifest") {
            // Valid JSON under the right name, but without the format field that marks a blog
            // backup.
            WriteArchive(archivePath, {{QStringLiteral("manifest.json"), "{\"name\":\"x\"}"}});
        } else if (kind == "digest") {
            QList<Entry> listed = kBlog;
            QList<Entry> stored = kBlog;
            // The manifest describes 9 bytes and the archive stores 30, so size and digest both
            // differ; the expected message names the digest.
            stored[1].bytes = "</BODY>\r\n<script>evil</script>";
            listed[1].bytes = "</BODY>\r\n";
            WriteArchive(archivePath,
                         QList<Entry>{{QStringLiteral("manifest.json"), Manifest(listed)}} +
                             stored);
        } else if (kind == "missing") {
            // The manifest names three files while the archive stores two.
            QList<Entry> listed = kBlog;
            listed.append({QStringLiteral("blog/file0.htm"), "post"});
            WriteArchive(archivePath,
                         QList<Entry>{{QStringLiteral("manifest.json"), Manifest(listed)}} + kBlog);
        } else if (kind == "unlisted") {
            archiveOf(kBlog, {{QStringLiteral("blog/file0.htm"), "post"}});
        } else if (kind == "dotdot") {
            // The name begins with "blog/" like a proper one, but "blog/.." cancels out and
            // "../evil.htm" remains, one level above the root. Its digest matches, so the path is
            // the only thing wrong.
            archiveOf(kBlog + QList<Entry>{{QStringLiteral("blog/../../evil.htm"), "x"}}, {});
        } else if (kind == "absolute") {
            archiveOf(kBlog + QList<Entry>{{QStringLiteral("/tmp/evil.htm"), "x"}}, {});
        } else if (kind == "symlink") {
            // The name is that of a blog file. The entry is not in the manifest either, yet the
            // message must name its type.
            archiveOf(kBlog, {{QStringLiteral("blog/index.htm"), QByteArray(), AE_IFLNK,
                               QStringLiteral("/etc/passwd")}});
        } else if (kind == "device") {
            archiveOf(kBlog, {{QStringLiteral("blog/index.htm"), QByteArray(), AE_IFCHR}});
        } else if (kind == "program") {
            // Listed with a matching digest and a harmless path, so the refusal rests on the name
            // alone. The literal is split because E is a hexadecimal digit and would otherwise be
            // read as part of the escape.
            archiveOf(kBlog + QList<Entry>{{QStringLiteral("blog/morvane"), "\x7f"
                                                                            "ELF"}},
                      {});
        }
        // Taken of the whole temporary folder after the archive was forged, so a change to the
        // archive or a file written beside the blog shows up too.
        const FileMap before = Contents(blog.dir.path());

        // Stays empty when nothing is thrown, and the checks below then fail: accepting the
        // archive is an error in itself.
        QString inspectError;
        try {
            Backup::inspectBackup(archivePath);
        } catch (const CommandError& error) {
            inspectError = error.message();
        }
        QString restoreError;
        try {
            Backup::restoreBackup(archivePath, blog.state.blogDir, kNow);
        } catch (const CommandError& error) {
            restoreError = error.message();
        }

        QVERIFY2(inspectError.contains(QStringLiteral("is no usable blog backup")),
                 qPrintable(inspectError));
        QVERIFY2(inspectError.contains(reason), qPrintable(inspectError));
        QVERIFY(inspectError.endsWith(QStringLiteral("Nothing was changed.")));
        // Inspecting and restoring must refuse with the very same message.
        QCOMPARE(restoreError, inspectError);
        QCOMPARE(Contents(blog.dir.path()), before);
        // Contents() sees files only; this listing also catches an empty working folder left
        // beside the blog.
        QCOMPARE(
            QDir(blog.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"backup.tar.gz", "blog"}));
        // Counts for the "absolute" row alone. A file of that name already lying in /tmp does not
        // fail the other rows.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.htm")) || kind != "absolute");
    }

    // A backup of a blog whose page was never built: the restore builds it and shows it.
    void restoreBuildsMissingPage() {
        FullBlog blog;
        // Removed before the backup is written, so the archive has no page to bring back.
        QVERIFY(QFile::remove(blog.path(QStringLiteral("index.htm"))));
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(blog.state.blogDir, QString(), archivePath, kNow);
        RecorderShell shell;
        shell.answers = {true};

        QVERIFY(Backup::restoreBlog(blog.state, shell, archivePath));

        const QByteArray page = blog.read(QStringLiteral("index.htm"));
        // The page begins with the header and holds the newest post file and the draft, so it was
        // built from the restored parts.
        QVERIFY2(page.startsWith("<HEAD>") && page.contains("post 0") && page.contains("draft"),
                 page.constData());
        QVERIFY(shell.navigations.last().endsWith(QStringLiteral("/blog/index.htm")));
    }

    // A restore stopped at any step leaves the blog folder either as it was or restored,
    // whole, and the previous content somewhere whole as well.
    void interrupted_data() {
        QTest::addColumn<Backup::RestoreStep>("step");
        QTest::addColumn<bool>("restored");
        QTest::newRow("unpacked") << Backup::RestoreStep::Unpacked << false;
        QTest::newRow("carried over") << Backup::RestoreStep::CarriedOver << false;
        // The swap is the turning point: stopped before it, the blog folder must be as it was;
        // from it on, it must hold the restored content.
        QTest::newRow("swapped") << Backup::RestoreStep::Swapped << true;
        QTest::newRow("done") << Backup::RestoreStep::Done << true;
    }

    void interrupted() {
        QFETCH(Backup::RestoreStep, step);
        QFETCH(bool, restored);
        FullBlog blog;
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(blog.state.blogDir, QString(), archivePath, kNow);
        // Read before the changes below, so it describes the blog as backed up. The changes make
        // the two possible outcomes differ, and the test can tell which one it sees.
        FileMap restoredContent = Contents(blog.folder());
        blog.write(QStringLiteral("file0.htm"), Row(QStringLiteral("new post")).toUtf8());
        blog.write(QStringLiteral("Dec29-0000.jpg"), Bytes(9, 100));
        const FileMap previous = Contents(blog.folder());
        restoredContent.insert(QStringLiteral("notes.txt"), "my own notes");
        restoredContent.insert(QStringLiteral("drafts/old/idea.txt"), "a folder of my own");
        restoredContent.insert(QStringLiteral("css/readme.txt"), "not a style sheet");

        bool stopped = false;
        try {
            // The callback is told of each step reached; throwing from it ends the restore at
            // exactly that point.
            Backup::restoreBackup(archivePath, blog.state.blogDir, kNow,
                                  [&](Backup::RestoreStep reached) {
                                      if (reached == step)
                                          throw CommandError(QStringLiteral("stopped"));
                                  });
        } catch (const CommandError& error) {
            // Another CommandError leaves this false, so a restore that fails for a reason of its
            // own does not pass as the planned stop.
            stopped = error.message() == QStringLiteral("stopped");
        }

        QVERIFY(stopped);
        QCOMPARE(Contents(blog.folder()), restored ? restoredContent : previous);
        // Beside it: the archive, and after the swap the previous folder, whole.
        QStringList beside =
            QDir(blog.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        beside.removeOne(QStringLiteral("backup.tar.gz"));
        beside.removeOne(QStringLiteral("blog"));
        // Before the swap nothing may remain beside the blog, not even the folder the archive was
        // unpacked into.
        if (!restored) {
            QVERIFY2(beside.isEmpty(), qPrintable(beside.join(",")));
            return;
        }
        QCOMPARE(beside.size(), 1);
        QCOMPARE(Contents(blog.dir.path() + QLatin1Char('/') + beside.first()), previous);
    }

    // The command: the question tells date, posts and pictures; No changes nothing; Yes
    // restores and shows the restored page. A refused archive is one message.
    void restoreCommand() {
        FullBlog blog;
        const QString archivePath = blog.dir.path() + QStringLiteral("/backup.tar.gz");
        Backup::writeBackup(blog.state.blogDir, QString(), archivePath, kNow);
        const FileMap original = Contents(blog.folder());
        blog.write(QStringLiteral("file0.htm"), "changed");
        const FileMap changed = Contents(blog.folder());

        RecorderShell no;
        // The answer the recorder gives to the question, here No.
        no.answers = {false};
        QVERIFY(!Backup::restoreBlog(blog.state, no, archivePath));
        QCOMPARE(no.questions.size(), 1);
        QVERIFY2(
            no.questions.first().contains(QStringLiteral("It holds 9 post(s) and 3 picture(s).")),
            qPrintable(no.questions.first()));
        // The backup's time is kept in UTC but shown to the user in local time and in the format
        // of the locale.
        QVERIFY(no.questions.first().contains(
            QLocale().toString(kNow.toLocalTime(), QLocale::ShortFormat)));
        QCOMPARE(Contents(blog.folder()), changed);

        RecorderShell yes;
        yes.answers = {true};
        QVERIFY(Backup::restoreBlog(blog.state, yes, archivePath));
        // The backup was made without a configuration, so no extra file is expected, unlike in
        // roundTrip().
        QCOMPARE(Contents(blog.folder()), original);
        QVERIFY(!yes.navigations.isEmpty());
        QVERIFY(yes.navigations.last().endsWith(QStringLiteral("/blog/index.htm")));
        QCOMPARE(yes.messages.size(), 1);
        // restoreBlog() is given no time, so only the fixed part of the folder's name can be
        // checked.
        QVERIFY(yes.messages.first().contains(QStringLiteral(".before-restore-")));

        // No answer is prepared: the archive has to be refused before any question is asked.
        RecorderShell refused;
        const QString foreign = blog.dir.path() + QStringLiteral("/foreign.tar.gz");
        WriteArchive(foreign, {{QStringLiteral("README"), "hello"}});
        QVERIFY(!Backup::restoreBlog(blog.state, refused, foreign));
        QVERIFY(refused.questions.isEmpty());
        QCOMPARE(refused.messages.size(), 1);
        QVERIFY(refused.messages.first().contains(QStringLiteral("no usable blog backup")));
    }
};

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
