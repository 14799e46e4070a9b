#pragma once
// Record sheets: viewer, text file, HTML page or clipboard.
#include <string>

#include "shell/App.h"

namespace lorvik {

// target -1: clipboard; 0 viewer; 1 text file; 2 HTML.
void ShowRecordSheet(App& app, const std::string& id, int target);

}  // namespace lorvik
