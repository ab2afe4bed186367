/*
 * Keeps the post editor's contents on disk as a JSON file per blog folder, with a copy of the
 * dropped picture beside it, and reads them back. contentOf gathers the fields for two uses:
 * contentKey turns them into bytes to compare, and write adds the format, version, time and copy
 * name before saving. write settles the picture before the JSON, which has to name the copy that
 * really exists. No state is shared in memory: the copies are found through the recovery file's
 * base name.
 */
#include "core/EditorRecovery.h"

#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/StateFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// read turns away a file whose format or version differs from these, so changing either one makes
// recovery files already on disk count as absent.
constexpr char kFormat[] = "morvane-editor-recovery";
constexpr int kVersion = 1;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The name "none" gives NoImage; Alignment::None is the answer for a missing or unknown name.
Alignment alignmentOf(const QString& name) {
    if (name == QLatin1String("left"))
        return Alignment::Left;
    if (name == QLatin1String("right"))
        return Alignment::Right;
    if (name == QLatin1String("none"))
        return Alignment::NoImage;
    return Alignment::None;
}

// What the editor shows; with derived, also what the program worked out from it.
QJsonObject contentOf(const RecoveredEditor& editor, bool derived) {
    QJsonObject object;
    object.insert(QStringLiteral("date"), editor.date.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("headline"), editor.headline);
    object.insert(QStringLiteral("article"), editor.article);
    object.insert(QStringLiteral("alignment"), alignmentName(editor.alignment));
    object.insert(QStringLiteral("widthStep"), editor.widthStep);
    object.insert(QStringLiteral("qualityStep"), editor.qualityStep);
    object.insert(QStringLiteral("picturePath"), editor.picturePath);
    object.insert(QStringLiteral("editedPost"), editor.editedPost);
    object.insert(QStringLiteral("editedPicture"), editor.editedPicture);
    // JSON strings hold Unicode text, so the raw bytes go in as base64 to come back unchanged
    // whatever their encoding.
    object.insert(QStringLiteral("editedRow"), QString::fromLatin1(editor.editedRow.toBase64()));
    object.insert(QStringLiteral("editPictureDropped"), editor.editPictureDropped);
    if (derived) {
        object.insert(QStringLiteral("pictureName"), editor.pictureName);
        object.insert(QStringLiteral("newPictureNeeded"), editor.newPictureNeeded);
    }
    return object;
}

// Every picture copy kept with the recovery file at path.
QStringList pictureCopies(const QString& path) {
    // For editor-0123456789abcdef.json the pattern is editor-0123456789abcdef-picture*, which also
    // finds a copy without an extension.
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QStringList copies;
    for (const QString& name : folder.entryList(
             {info.completeBaseName() + QStringLiteral("-picture*")}, QDir::Files | QDir::Hidden))
        copies.append(folder.filePath(name));
    return copies;
}

// An unreadable file and an empty one both give empty bytes; write then makes no copy.
QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// QJsonObject keeps its keys sorted, so equal fields give equal bytes. The picture counts by its
// path alone, not by its content.
QByteArray RecoveredEditor::contentKey() const {
    return QJsonDocument(contentOf(*this, false)).toJson(QJsonDocument::Compact);
}

namespace EditorRecovery {

QString filePath(const QString& stateFolder, const QString& blogDir) {
    // cleanPath drops a trailing slash, so "/home/alice/blog/" and "/home/alice/blog" share one
    // recovery file. The first 16 hex digits of the digest go into the name.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(blogDir).toUtf8(), QCryptographicHash::Sha256);
    return QDir(stateFolder)
        .filePath(QStringLiteral("editor-") + QString::fromLatin1(digest.toHex().left(16)) +
                  QStringLiteral(".json"));
}

// The extension comes with its dot and is lowered: ".JPG" for editor-0123456789abcdef.json gives
// editor-0123456789abcdef-picture.jpg.
QString picturePath(const QString& recoveryFile, const QString& extension) {
    const QFileInfo info(recoveryFile);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-picture") +
                                       extension.toLower());
}

void write(const QString& path, const RecoveredEditor& editor, bool copyPicture) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!StateFolder::makePrivate(folder))
        throw CommandError(QCoreApplication::translate("EditorRecovery",
                                                       "Cannot write %1: the folder cannot be made")
                               .arg(path));
    // Headlines and articles not yet published are the user's business alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Stays empty when no copy exists; the clean-up below then removes every copy.
    QString copyName;
    QString pictureFailure;
    if (!editor.picturePath.isEmpty()) {
        const QString suffix = QFileInfo(editor.picturePath).suffix();
        const QString copy =
            picturePath(path, suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        // An existing copy is recognised by its name only, so the caller has to set copyPicture
        // when a new picture has the same extension as the last.
        if (copyPicture || !QFileInfo::exists(copy)) {
            const QByteArray bytes = readWhole(editor.picturePath);
            // A working copy that has gone meanwhile leaves the text to keep all the same, and
            // so does a picture too large for the space left: the text is written first.
            if (!bytes.isEmpty()) {
                try {
                    writeFileAtomically(copy, bytes, kOwnerOnly,
                                        AtomicFile::PermissionsFor::Always);
                } catch (const CommandError& error) {
                    // Held back until the JSON is written, so that a picture failure does not cost
                    // the text.
                    pictureFailure = error.message();
                    // A failed atomic write can leave the previous copy in place, and the check
                    // below would record that older picture as the current one.
                    QFile::remove(copy);
                }
            }
        }
        if (QFileInfo::exists(copy))
            copyName = QFileInfo(copy).fileName();
    }
    // A picture with another extension gets another copy name: after a .jpg is followed by a .png,
    // the .jpg copy goes here.
    for (const QString& stale : pictureCopies(path))
        if (QFileInfo(stale).fileName() != copyName)
            QFile::remove(stale);

    QJsonObject object = contentOf(editor, true);
    object.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
    object.insert(QStringLiteral("version"), kVersion);
    object.insert(QStringLiteral("savedAt"), editor.savedAt.toUTC().toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("pictureCopy"), copyName);
    writeFileAtomically(path, QJsonDocument(object).toJson(), kOwnerOnly,
                        AtomicFile::PermissionsFor::Always);
    if (!pictureFailure.isEmpty())
        throw CommandError(pictureFailure);
}

std::optional<RecoveredEditor> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON gives a null document with an empty object, which the format check turns away.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != QLatin1String(kFormat) ||
        object.value(QStringLiteral("version")).toInt() != kVersion)
        return std::nullopt;
    RecoveredEditor editor;
    editor.savedAt = QDateTime::fromString(object.value(QStringLiteral("savedAt")).toString(),
                                           Qt::ISODateWithMs);
    editor.date =
        QDateTime::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    editor.headline = object.value(QStringLiteral("headline")).toString();
    editor.article = object.value(QStringLiteral("article")).toString();
    editor.alignment = alignmentOf(object.value(QStringLiteral("alignment")).toString());
    // A missing step becomes 3, and one out of range moves to the nearest limit: 0 becomes 1, and
    // 12 becomes 8.
    editor.widthStep = std::clamp(object.value(QStringLiteral("widthStep")).toInt(3), 1, 8);
    editor.qualityStep = std::clamp(object.value(QStringLiteral("qualityStep")).toInt(3), 1, 10);
    editor.picturePath = object.value(QStringLiteral("picturePath")).toString();
    editor.pictureName = object.value(QStringLiteral("pictureName")).toString();
    editor.newPictureNeeded = object.value(QStringLiteral("newPictureNeeded")).toBool(true);
    // Without a stored number the text counts as a new post, not as a correction of post 0.
    editor.editedPost = object.value(QStringLiteral("editedPost")).toInt(-1);
    editor.editedPicture = object.value(QStringLiteral("editedPicture")).toString();
    editor.editedRow =
        QByteArray::fromBase64(object.value(QStringLiteral("editedRow")).toString().toLatin1());
    editor.editPictureDropped = object.value(QStringLiteral("editPictureDropped")).toBool();
    // Only a plain name beside the recovery file is taken, never a path elsewhere.
    const QString copyName = object.value(QStringLiteral("pictureCopy")).toString();
    if (!copyName.isEmpty() && !copyName.contains(QLatin1Char('/'))) {
        const QString copy = QFileInfo(path).absoluteDir().filePath(copyName);
        // When the copy has gone, pictureCopy stays empty and the text is still recovered.
        if (QFileInfo(copy).isFile())
            editor.pictureCopy = copy;
    }
    // A missing or malformed time parses as invalid, and the whole recovery is then refused.
    if (!editor.savedAt.isValid() || !editor.date.isValid())
        return std::nullopt;
    return editor;
}

// The copies go first: a copy left behind without its JSON could be taken by a later write for the
// current picture.
void remove(const QString& path) {
    for (const QString& copy : pictureCopies(path))
        QFile::remove(copy);
    QFile::remove(path);
}

} // namespace EditorRecovery
