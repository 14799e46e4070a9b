#pragma once
// The deletion commands: they ask, show progress and the outcome, and refill
// the list; the rules themselves are in records/Deletion.h.
#include <string>

#include "context/App.h"

namespace lorvik {

void MarkDeleted(App& app, const std::string& id);
void UndeleteAll(App& app);
void MarkAllDeleted(App& app);
void CompressDatabase(App& app);

}  // namespace lorvik
