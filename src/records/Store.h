#pragma once
// Saving as a rule on the database alone: the whole record is written with one
// REPLACE, live and with a new timestamp; lookup texts become ids first. The
// command that reads the editor, asks and shows the outcome is SaveRecord
// (records/Save.h); the backup import stores through here as well.
#include <string>

#include "records/History.h"

namespace lorvik {

class Clock;
class Database;

// The six fields the editor shows and a save stores.
struct RecordFields {
  std::string id, title, authors, keywords, sources, synopsis;
};

struct StoreOutcome {
  int code = 0;           // the query layer's result code; 0 = stored
  std::string timestamp;  // the record's new time stamp, YYYYMMDD-hhmmss
  // A new author row was added: records written elsewhere that name its id
  // without a row for it now have their author, and join the record list.
  bool authorAdded = false;
  bool Stored() const { return code == 0; }
};

// How a stored record is marked: live or deleted, and its time stamp
// (YYYYMMDD-hhmmss; empty: the moment it is stored).
struct RecordMarks {
  bool deleted = false;
  std::string timestamp;
};

// True when a live record has exactly this ID.
bool LiveRecordExists(Database& db, const std::string& id);
// Stores the fields under their ID, in one transaction with the version of the
// record it replaces (when its texts change). A record it replaces keeps its
// structure and document link, which the editor has no fields for.
StoreOutcome SaveRecordFields(Database& db, Clock& clock, const RecordFields& fields,
                              const HistoryRule& history = {VersionReason::Save});
// Stores one record with the version of the record it replaces; the caller
// owns the transaction around both. Returns the query layer's result code
// (0 = stored); after a failure neither the record nor a version is changed.
int StoreRecord(Database& db, Clock& clock, const std::string& id, const std::string& title,
                const std::string& synopsis, const std::string& sources, const std::string& keywords,
                const std::string& authors, const std::string& structure, const std::string& link,
                const HistoryRule& history = {VersionReason::Import}, const RecordMarks& marks = {});

}  // namespace lorvik
