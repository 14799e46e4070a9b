#pragma once
// The content editor's context menu: the word under the caret and its actions.
#include "shell/App.h"

namespace lorvik {

// Takes the word for PickedWord and shows the editor popup menu.
void OpenEditorPopup(App& app);

}  // namespace lorvik
