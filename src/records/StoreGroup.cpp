#include "records/StoreGroup.h"

#include "records/Record.h"
#include "storage/Database.h"

namespace lorvik {
namespace {

int StoreOne(Database& db, Clock& clock, const GroupedRecord& r, const HistoryRule& history) {
  const RecordFields& f = r.fields;
  return StoreRecord(db, clock, f.id, f.title, f.synopsis, f.sources, f.keywords, f.authors, "", "", history,
                     r.marks);
}

}  // namespace

bool StoreGroup::Takes(const std::string& id) const {
  return records_.size() < kRecords && textBytes_ < kTextBytes && !ids_.count(id);
}

void StoreGroup::Add(GroupedRecord record) {
  const RecordFields& f = record.fields;
  textBytes_ += f.id.size() + f.title.size() + f.authors.size() + f.keywords.size() + f.sources.size() +
                f.synopsis.size();
  ids_.insert(f.id);
  records_.push_back(std::move(record));
}

StoreGroup::Flushed StoreGroup::Flush(const Told& told) {
  std::vector<GroupedRecord> records = std::move(records_);
  records_.clear();
  ids_.clear();
  textBytes_ = 0;
  if (records.empty()) return {};
  std::vector<std::string> ids;
  ids.reserve(records.size());
  for (const GroupedRecord& r : records) ids.push_back(r.fields.id);
  // Every version this group writes is numbered above the newest one now.
  const Expected<std::string, int> before = NewestVersionNumber(db_);
  int code = before ? KeepVersionsOf(db_, ids, history_.reason, RecordTimestamp(clock_)) : before.error();
  if (code != 0) {
    if (db_.BatchLost()) return {false, code};
    // One record may be what the version write refuses: row by row, as single
    // stores do, each failure is then its own record's.
    for (const GroupedRecord& r : records)
      if (!told(r, StoreOne(db_, clock_, r, history_))) return {false, 0};
    return {};
  }
  const HistoryRule kept{history_.reason, 0};  // the versions are written already
  bool goOn = true;
  for (const GroupedRecord& r : records) {
    if (!told(r, StoreOne(db_, clock_, r, kept))) {
      goOn = false;
      break;
    }
  }
  if (db_.BatchLost()) return {false, 0};
  // Refused records, records not reached and rows that changed no text keep
  // no version; then each record keeps its newest ones up to the depth.
  code = DropVersionsOfUnchanged(db_, *before);
  if (code == 0) code = PruneVersionsAbove(db_, *before, history_.depth);
  return {goOn && code == 0, code};
}

}  // namespace lorvik
