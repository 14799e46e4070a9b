#pragma once
// Backups from the menu: all records to an LVX or CSV file and back, with the
// file requesters, the progress window and the user's answers. The work itself
// is in BackupCore, shared with the command-line tool.
#include <functional>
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

// What an import through the menu ended with.
struct ImportEnd {
  std::int64_t stored = 0;
  bool cancelled = false;
};
// The import proper, after the user has agreed and the progress window is
// open (`steps` long): safety copy, rows in one transaction, then the old
// copies pruned (never `source`, the file read, which may be one of them).
// `read` hands the rows to the importer and says whether they may be kept. A
// cancel keeps nothing: the transaction is not committed.
ImportEnd RunImport(App& app, const std::string& source, std::int64_t steps,
                    const std::function<bool(RecordImporter&)>& read);
// The outcome in the progress window, the window closed, the list refilled.
void FinishImport(App& app, const ImportEnd& end);

// The menu's way of an export to `path`: `write` in the progress window, then
// the outcome and any notices.
enum class ExportTarget { File, Folder };
void RunExport(App& app, const std::string& path, const std::function<ExportResult(BackupObserver&)>& write,
               ExportTarget target = ExportTarget::File);
// "Import nicht möglich: Die Datei [...] kann nicht gelesen werden." with the reason.
std::string UnreadableFileText(const std::string& file, const std::string& why);

// What became of the safety copy before a destructive command. GoOn: written
// (or nothing to copy), or the user chose to go on without it; Stop: it failed
// and the user chose not to go on; Cancelled: "Abbrechen" while it was written.
enum class SafetyCopyStep { GoOn, Stop, Cancelled };

// The safety copy, shown in the progress window (its own when ownWindow; a
// cancel is then told there before it closes).
SafetyCopyStep MakeSafetyCopy(App& app, SafetyKind kind, bool ownWindow);

}  // namespace lorvik
