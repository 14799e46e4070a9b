#pragma once
// Backups: all records to an LVX or CSV file and back.
#include "shell/App.h"

namespace lorvik {

void ExportRecords(App& app);
void ImportRecords(App& app);

}  // namespace lorvik
