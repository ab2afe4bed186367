#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <optional>

struct AppState;
class Shell;

namespace PageMerge {

// Rebuilds index.htm from header.htm, the draft preview.htm (when withDraft), the ten post files
// and footer.htm. Missing draft and post files are created with a placeholder line first.
void mergeHtml(const AppState& state, Shell& shell, bool withDraft);
// The page that mergeHtml writes, built in memory; nothing (after the message "218 - header.htm
// missing") without a header.
std::optional<QByteArray> buildPage(const AppState& state, Shell& shell, bool withDraft);
// The top of every page: header.htm with the style sheet's link and the generator line before
// its "</head>" line; nothing (after the message) without a header. When the header declares no
// character set, <meta charset="..."> (TextFile::charsetName) goes before the first such line.
std::optional<QByteArray> pageHead(const AppState& state, Shell& shell);
// archive.htm: the top of the page, the archived posts (newest first, as Archive::pageRows gives
// them), the credit row, the script block and footer.htm.
std::optional<QByteArray> buildArchivePage(const AppState& state, Shell& shell,
                                           const QByteArray& rows);

// Shows the local index.htm in the web view and its address in status panel 1.
void showLocalIndex(const AppState& state, Shell& shell);

// The SAVE LOCAL command.
void saveLocal(AppState& state, Shell& shell, const PostDraft& draft);

// Has the post been edited since it was last saved? Both texts must differ.
bool postChanged(const AppState& state, const QString& header, const QString& body);
void rememberPost(AppState& state, const QString& header, const QString& body);

} // namespace PageMerge
