#pragma once
// Backups from the menu: all records to an LVX or CSV file and back, with the
// file requesters, the progress window and the user's answers. The work itself
// is in BackupCore, shared with the command-line tool.
#include <string>
#include <string_view>

#include "context/App.h"
#include "exchange/BackupCore.h"
#include "exchange/SafetyCopy.h"

namespace lorvik {

void ExportRecords(App& app);
void ImportRecords(App& app);

struct ImportRowResult {
  bool stop = false;
  bool stored = false;
};
// One row of an import through the program's own boxes (used by ImportRecords).
ImportRowResult ImportRow(App& app, std::string_view text, char separator);

// What became of the safety copy before a destructive command. GoOn: written
// (or nothing to copy), or the user chose to go on without it; Stop: it failed
// and the user chose not to go on; Cancelled: "Abbrechen" while it was written.
enum class SafetyCopyStep { GoOn, Stop, Cancelled };

// The safety copy, shown in the progress window (its own when ownWindow; a
// cancel is then told there before it closes).
SafetyCopyStep MakeSafetyCopy(App& app, SafetyKind kind, bool ownWindow);

}  // namespace lorvik
