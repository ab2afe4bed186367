/*
 * Keeps a list of blog file names as a JSON object in the blog folder, read afresh from disk by
 * each call, with no copy in memory. Adding merges new names into the list read and replaces the
 * file as a whole; clearing removes the file.
 */
#include "publish/UnpublishedChanges.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "publish/SiteConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Publish::UnpublishedChanges {

QString filePath(const AppState& state) {
    return state.blogDir + QStringLiteral("upload-outstanding.json");
}

QStringList files(const AppState& state) {
    QFile file(filePath(state));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file, broken JSON or a missing "files" entry all end as an empty list, not as an
    // error.
    QStringList names;
    const QJsonArray noted =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("files")).toArray();
    for (const auto& name : noted) {
        const QString text = name.toString();
        // Only blog files of the blog folder: the file is the user's to edit.
        if (isBlogFileName(text) && !names.contains(text))
            names.append(text);
    }
    return names;
}

void add(const AppState& state, const QStringList& names) {
    QStringList noted = files(state);
    const qsizetype before = noted.size();
    for (const QString& name : names)
        if (!noted.contains(name))
            noted.append(name);
    // Without a new name an existing file is left alone. Noted a and b, adding b and c writes a,
    // b, c.
    if (noted.size() == before && QFile::exists(filePath(state)))
        return;
    const QJsonObject content{{QStringLiteral("files"), QJsonArray::fromStringList(noted)}};
    writeFileAtomically(filePath(state), QJsonDocument(content).toJson());
}

void clear(const AppState& state) {
    QFile::remove(filePath(state));
}

} // namespace Publish::UnpublishedChanges
