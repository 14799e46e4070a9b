#include "shell/EditorAssist.h"

namespace lorvik {

// Filled in with the editor assistance.
void OpenEditorPopup(App&) {}

}  // namespace lorvik
