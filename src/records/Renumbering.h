#pragma once
// Renumbering all live IDs as rules on the database alone: which record gets
// which new ID, how many references follow, and the renaming itself with the
// references moved along in the same transaction. The command that asks and
// shows progress is RunIdFormatting (records/IdNumbering.h).
#include <functional>
#include <string>
#include <vector>

#include "records/History.h"
#include "records/IdNumbering.h"
#include "records/Progress.h"
#include "records/ReferenceTokens.h"

namespace lorvik {

class Database;

struct RenumberPlan {
  std::vector<std::string> oldIds, newIds;  // one per live record, the engine's row order
  bool queryFailed = false;                 // reported already
  int Records() const { return static_cast<int>(oldIds.size()); }
  // The records whose ID changes.
  IdRenames Renames() const;
};

RenumberPlan PlanRenumbering(Database& db, const RenumberRule& rule);
// How many references in all texts (marked records too) name an ID in `renames`.
int CountReferencesTo(Database& db, const IdRenames& renames);

struct RenumberOutcome {
  int renamed = 0;             // records that took their new ID
  int referencesUpdated = 0;   // "@ID:" tokens pointed to a new ID
  bool kept = false;           // the transaction reached the file
  bool cancelled = false;      // stopped by the user: no ID changed
};

// How a renumbering keeps the versions of the records it changes.
struct RenumberHistory {
  int depth = kDefaultHistoryDepth;
  std::string replacedAt;  // YYYYMMDD-hhmmss
};

// Renames the records of the plan in one transaction and points every reference
// to a renamed record at its new ID. Each renamed record, and each record whose
// references change, keeps its former state as a version; the versions of a
// renamed record go with it to its new ID. A failed version write takes the
// whole renumbering back. A new ID that another record still holds is
// refused by the engine (reported), and that record and its references keep the
// old ID. `step` is called with 1..n as the records are done; Stop there takes
// the whole renumbering back. When the user ends the program from an error
// report, what was renamed keeps its references too.
RenumberOutcome ApplyRenumbering(Database& db, const RenumberPlan& plan, const ProgressStep& step = {},
                                 const RenumberHistory& history = {});

}  // namespace lorvik
