#pragma once

#include "blog/PostDraft.h"

struct AppState;
class Shell;

namespace PageMerge {

// Rebuilds index.htm from header.htm, the draft (withPreview 1), the ten post files and
// footer.htm. Missing draft and post files are created with a placeholder line first.
void MergeHtml(AppState& state, Shell& shell, int withPreview);

// Shows the local index.htm in the web view and its address in status panel 1.
void ShowLocalIndex(const AppState& state, Shell& shell);

// The SAVE LOCAL command.
void SaveLocal(AppState& state, Shell& shell, const PostDraft& draft);

// Has the post been edited since it was last saved? Both texts must differ.
bool PostChanged(const AppState& state, const QString& header, const QString& body);
void RememberPost(AppState& state, const QString& header, const QString& body);

} // namespace PageMerge
