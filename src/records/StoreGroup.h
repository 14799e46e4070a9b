#pragma once
// Storing an import's records a group at a time: the versions of the records
// a group replaces are kept by one statement before any of them changes, and
// what the history must lose afterwards (versions of records whose texts did
// not change, versions beyond the depth) goes by one statement for the whole
// group, instead of three statements for every record. The caller owns the
// transaction and flushes the last group before it commits.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "records/Store.h"

namespace lorvik {

class Clock;
class Database;

struct GroupedRecord {
  RecordFields fields;
  RecordMarks marks;
  std::string place;  // where the row stands, told with a refusal
};

class StoreGroup {
 public:
  StoreGroup(Database& db, Clock& clock, const HistoryRule& history) : db_(db), clock_(clock), history_(history) {}

  bool Empty() const { return records_.empty(); }
  // False when the record must wait for the next group: its ID is in this one
  // already (its version is then the earlier row's text), or this one is full
  // (of records, or of their text: a backup's records are never all held).
  bool Takes(const std::string& id) const;
  void Add(GroupedRecord record);

  // Hears of each record stored or refused (result code 0: stored) and answers
  // whether to go on.
  using Told = std::function<bool(const GroupedRecord&, int code)>;
  struct Flushed {
    bool goOn = true;
    int versionCode = 0;  // the result code of the versions' own work; 0 = done
  };
  // Stores the group's records in their order and empties it. When `told`
  // says stop, the records not reached stay as they were and keep no version.
  Flushed Flush(const Told& told);

 private:
  static constexpr std::size_t kRecords = 500;
  static constexpr std::size_t kTextBytes = std::size_t{4} << 20;
  Database& db_;
  Clock& clock_;
  HistoryRule history_;
  std::vector<GroupedRecord> records_;
  std::unordered_set<std::string> ids_;
  std::size_t textBytes_ = 0;
};

}  // namespace lorvik
