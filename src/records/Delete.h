#pragma once
// Two-stage deletion: marks, undelete, delete-all, and the purge that removes
// marked records and orphaned lookup rows for good.
#include <string>

#include "context/App.h"
#include "storage/Schema.h"

namespace lorvik {

void MarkDeleted(App& app, const std::string& id);
void UndeleteAll(App& app);
void MarkAllDeleted(App& app);
void CompressDatabase(App& app);
int PurgeOrphans(App& app, LookupFamily family, const std::string& label, int step);

}  // namespace lorvik
