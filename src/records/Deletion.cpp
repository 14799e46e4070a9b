#include "records/Deletion.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/History.h"
#include "storage/Database.h"

namespace lorvik {
namespace {

// The engine's count of changed rows, or 0 when the statement failed (the
// engine would otherwise still hold the count of an earlier statement).
int ChangedRows(Database& db, const std::string& sql) {
  const int n = db.Exec(sql);
  return db.LastResultCode() == 0 ? n : 0;
}

BulkOutcome InOneBatch(Database& db, const std::string& sql) {
  BulkOutcome outcome;
  Database::Batch batch(db);
  outcome.count = ChangedRows(db, sql);
  outcome.kept = batch.Commit();
  if (!outcome.kept) outcome.count = 0;  // the count says what the file holds
  return outcome;
}

}  // namespace

bool MarkRecordDeleted(Database& db, const std::string& id) {
  db.Exec("UPDATE " + std::string(kTableBase) + " SET DEL = 1 WHERE ID =?", {id});
  return db.LastResultCode() == 0;
}

BulkOutcome UndeleteAllRecords(Database& db) {
  return InOneBatch(db, "UPDATE " + std::string(kTableBase) + " SET DEL = 0 WHERE DEL <> 0");
}

BulkOutcome MarkAllRecordsDeleted(Database& db) {
  return InOneBatch(db, "UPDATE " + std::string(kTableBase) + " SET DEL = 1 ");
}

BulkOutcome PurgeMarkedRecords(Database& db, PurgeProgress& progress) {
  BulkOutcome outcome;
  progress.StageBegins(kPurgeMarksLabel);
  Database::Batch batch(db);
  // The versions of the purged records go with them; the purge's safety copy
  // holds the records themselves.
  if (DropVersionsOfMarkedRecords(db) != 0) return outcome;  // reported; the batch keeps nothing
  outcome.count = ChangedRows(db, "DELETE FROM " + std::string(kTableBase) + " WHERE DEL = 1");
  outcome.cancelled = progress.StageDone(1) == Proceed::Stop;
  for (const PurgeStage& p : kPurgeStages) {
    if (outcome.cancelled) break;
    progress.StageBegins(p.label);
    outcome.count += PurgeOrphans(db, p.family);
    outcome.cancelled = progress.StageDone(p.step) == Proceed::Stop;
  }
  // A cancelled purge is never committed: the batch takes it all back.
  outcome.kept = !outcome.cancelled && batch.Commit();
  if (!outcome.kept) outcome.count = 0;
  return outcome;
}

int PurgeOrphans(Database& db, LookupFamily family) {
  int count = 0;
  const LookupTable& t = Lookup(family);
  const std::string mainTable = kTableBase, column = t.mainColumn, lookup = t.table, idColumn = t.idColumn;
  std::vector<std::string> ids;
  const int n = db.Query("SELECT DISTINCT " + idColumn + " FROM " + lookup + " ORDER BY " + idColumn);
  if (n <= 0 || db.LastResultCode() != 0) return 0;
  ids.reserve(n);
  for (int r = 1; r <= n; ++r) ids.emplace_back(db.CellView(r, 0));
  const int m = db.Query("SELECT DISTINCT " + column + " FROM " + mainTable + " ORDER BY " + column);
  // An empty main table (or a failed query) removes no lookup row.
  if (m <= 0 || db.LastResultCode() != 0) return 0;
  // The same exact text comparison as id against every referenced value,
  // through a set instead of a loop over all of them.
  std::unordered_set<std::string_view> referenced;
  referenced.reserve(static_cast<size_t>(m) * 2);
  for (int r = 1; r <= m; ++r) referenced.insert(db.CellView(r, 0));
  std::vector<std::string> orphans;
  for (auto& id : ids)
    if (!referenced.count(id)) orphans.push_back(std::move(id));
  const std::string del = "DELETE FROM " + lookup + " WHERE " + idColumn + " = ?";
  for (const auto& id : orphans) {
    db.Exec(del, {id});
    if (db.BatchLost()) break;  // the engine took the purge back; nothing more is kept
    ++count;
  }
  return count;
}

}  // namespace lorvik
