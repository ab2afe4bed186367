#pragma once

#include "blog/PostDraft.h"

struct AppState;
class Shell;

namespace PicturePipeline {

// SAVE LOCAL's picture step: names the post picture when a new name is needed and converts the
// display copy into AppDir + ImageName + ".jpg". Does nothing when the editor holds no picture.
void SavePicture(AppState& state, Shell& shell, const PostDraft& draft);

} // namespace PicturePipeline
