#pragma once
// Two-stage deletion as rules on the database alone: delete marks, undelete,
// marking all, and the purge that removes marked records and the lookup rows
// nothing refers to any more. Each says what happened; the commands that ask
// and show it are in records/Delete.h.
#include <array>
#include <string>

#include "records/Progress.h"
#include "storage/Schema.h"

namespace lorvik {

class Database;

// What a bulk change did: the rows it changed, and whether that reached the
// file (a failed commit or a transaction the engine took back keeps nothing).
struct BulkOutcome {
  int count = 0;
  bool kept = false;
  bool cancelled = false;  // stopped by the user: nothing was kept
};

// False after a reported failure.
bool MarkRecordDeleted(Database& db, const std::string& id);
BulkOutcome UndeleteAllRecords(Database& db);
BulkOutcome MarkAllRecordsDeleted(Database& db);

// The purge's stages after the marked records go: the lookup tables in this
// order, each with the label and the step the progress shows.
struct PurgeStage {
  LookupFamily family;
  const char* label;
  int step;
};
inline constexpr const char* kPurgeMarksLabel = "L\xF6sch-Marker";
inline constexpr int kPurgeSteps = 6;
inline constexpr std::array<PurgeStage, 5> kPurgeStages{{
    {LookupFamily::Author, "Authoren", 2},
    {LookupFamily::Source, "Quellen", 3},
    {LookupFamily::Struct, "Strukturen", 4},
    {LookupFamily::Link, "Verkn\xFCpfungen", 5},
    {LookupFamily::Key, "Schlagworte", 6},
}};

// Told where the purge stands: a stage begins with its label, ends with its
// step; Stop after a stage takes the whole purge back.
class PurgeProgress {
 public:
  virtual ~PurgeProgress() = default;
  virtual void StageBegins(const char* label) = 0;
  virtual Proceed StageDone(int step) = 0;
};

// Marked records, their versions and orphaned lookup rows go in one transaction; `count` is the
// number of statements that removed something (records and lookup rows). A
// purge stopped by its progress keeps nothing.
BulkOutcome PurgeMarkedRecords(Database& db, PurgeProgress& progress);
// The lookup rows of one family that no record refers to; returns how many went.
int PurgeOrphans(Database& db, LookupFamily family);

}  // namespace lorvik
