#pragma once
// "Frühere Fassungen…": the earlier versions of a record in a window of their
// own, each shown as its text sheet with the lines the current record does not
// have marked, and the chosen one put into the editor on request. Nothing is
// stored until the user saves.
#include <string>
#include <vector>

#include "context/App.h"

namespace lorvik {

inline constexpr const char* kVersionColumns[] = {"Ersetzt am", "Anlass", "Titel", "Gr\xF6\xDF" "e"};

void ShowRecordVersions(App& app, const std::string& id);

// The lines (0-based, split at CR LF) of `version` that are not part of the
// longest run of lines it shares with `current`, in order.
std::vector<int> ChangedLines(const std::string& version, const std::string& current);

}  // namespace lorvik
