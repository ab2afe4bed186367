#include "image/PicturePipeline.h"

#include "app/AppState.h"
#include "app/Shell.h"

namespace PicturePipeline {

void SavePicture(AppState& state, Shell& shell, const PostDraft& draft) {
    Q_UNUSED(state);
    Q_UNUSED(shell);
    if (!draft.hasPicture)
        return;
}

} // namespace PicturePipeline
