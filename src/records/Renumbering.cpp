#include "records/Renumbering.h"

#include <algorithm>
#include <unordered_set>

#include "records/IdNumbering.h"
#include "storage/Database.h"

namespace lorvik {
namespace {

// Points the references of every text at the new IDs; -1 after a reported failure.
int MoveReferences(Database& db, const IdRenames& renamed) {
  if (renamed.empty()) return 0;
  int moved = 0;
  db.RewriteTexts(kTableBase, "SYNOPSIS", kReferenceMark, [&](std::string& text) {
    const int n = RenameReferences(text, renamed);
    moved += n;
    return n > 0;
  });
  return db.LastResultCode() == 0 ? moved : -1;
}

// The record `id` as it stands before the renumbering changes it becomes its
// newest version, within the depth. False after a reported failure.
bool KeepRenumberedVersion(Database& db, const std::string& id, const RenumberHistory& history) {
  return KeepVersion(db, id, VersionReason::Renumbering, history.replacedAt) == 0 &&
         PruneVersions(db, id, history.depth) == 0;
}

// A renamed record's versions follow it to its new ID, and its state before
// the renaming becomes one more. False after a reported failure.
bool CarryVersions(Database& db, const std::string& old, const std::string& fresh, const RenumberHistory& history) {
  if (MoveVersions(db, old, fresh) != 0) return false;
  return history.depth <= 0 || KeepRenumberedVersion(db, fresh, history);
}

// The records whose references are about to point elsewhere keep their texts
// as versions first; the renamed ones have theirs already. False after a
// reported failure.
bool KeepReferencingVersions(Database& db, const IdRenames& renamed, const RenumberHistory& history) {
  if (renamed.empty() || history.depth <= 0) return true;
  const int n = db.Query("SELECT ID, SYNOPSIS FROM " + std::string(kTableBase) + " WHERE instr(SYNOPSIS, ?) > 0",
                         {std::string(kReferenceMark)});
  if (db.LastResultCode() != 0) return false;
  std::unordered_set<std::string> renamedNow;
  for (const auto& entry : renamed) renamedNow.insert(entry.second);
  std::vector<std::string> changing;
  for (int row = 1; row <= n; ++row) {
    std::string id(db.CellView(row, 0));
    if (!renamedNow.count(id) && CountRenamedReferences(db.CellView(row, 1), renamed) > 0)
      changing.push_back(std::move(id));
  }
  for (const std::string& id : changing)
    if (!KeepRenumberedVersion(db, id, history)) return false;
  return true;
}

}  // namespace

IdRenames RenumberPlan::Renames() const {
  IdRenames renames;
  for (size_t i = 0; i < oldIds.size(); ++i)
    if (newIds[i] != oldIds[i]) renames.emplace(oldIds[i], newIds[i]);
  return renames;
}

RenumberPlan PlanRenumbering(Database& db, const RenumberRule& rule) {
  RenumberPlan plan;
  const int n = db.Query("SELECT ID FROM " + std::string(kTableBase) + " WHERE DEL = 0");
  if (db.LastResultCode() != 0) {
    plan.queryFailed = true;
    return plan;
  }
  plan.oldIds.reserve(static_cast<size_t>(n));
  plan.newIds.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    plan.oldIds.emplace_back(db.CellView(i, 0));
    plan.newIds.push_back(RenumberedId(plan.oldIds.back(), i, rule));
  }
  return plan;
}

int CountReferencesTo(Database& db, const IdRenames& renames) {
  if (renames.empty()) return 0;
  // instr() narrows exactly (case-sensitive); the token rule decides.
  const int n = db.Query("SELECT SYNOPSIS FROM " + std::string(kTableBase) + " WHERE instr(SYNOPSIS, ?) > 0",
                         {std::string(kReferenceMark)});
  int count = 0;
  if (db.LastResultCode() == 0)
    for (int row = 1; row <= n; ++row) count += CountRenamedReferences(db.CellView(row, 0), renames);
  return count;
}

RenumberOutcome ApplyRenumbering(Database& db, const RenumberPlan& plan, const ProgressStep& step,
                                 const RenumberHistory& history) {
  RenumberOutcome outcome;
  IdRenames renamed;
  Database::Batch batch(db);
  const std::string update = "UPDATE " + std::string(kTableBase) + " SET ID = ? WHERE ID = ?";
  try {
    for (int i = 0; i < plan.Records(); ++i) {
      if (StepTo(step, i + 1) == Proceed::Stop) {
        // Nothing is committed: the batch takes every rename back.
        outcome.cancelled = true;
        return outcome;
      }
      const std::string& old = plan.oldIds[i];
      const std::string& fresh = plan.newIds[i];
      if (fresh == old) continue;
      // A refusal is reported by the query layer; this record keeps its old ID.
      db.Exec(update, {fresh, old});
      if (db.LastResultCode() == 0 && db.LastCount() == 1) {
        renamed.emplace(old, fresh);
        if (!CarryVersions(db, old, fresh, history)) return {};  // the batch takes everything back
      } else if (db.BatchLost()) {
        break;  // the engine took the whole transaction back: nothing more can be kept
      }
    }
  } catch (const EndProgramRequested&) {
    // The user ends the program and the records renamed so far stay renamed:
    // their references go with them, so no link is left pointing elsewhere.
    KeepReferencingVersions(db, renamed, history);
    MoveReferences(db, renamed);
    throw;
  }
  if (!db.BatchLost() && !KeepReferencingVersions(db, renamed, history)) return {};
  outcome.renamed = static_cast<int>(renamed.size());
  outcome.referencesUpdated = std::max(0, MoveReferences(db, renamed));
  outcome.kept = batch.Commit();
  if (!outcome.kept) outcome = {};
  return outcome;
}

}  // namespace lorvik
