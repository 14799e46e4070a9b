#pragma once
// "PB Modus": hand the record text to the external build tool and run its result.
#include <string>

#include "shell/App.h"

namespace lorvik {

void RunSnippet(App& app, const std::string& text);

}  // namespace lorvik
