#include "records/History.h"

#include "storage/Database.h"
#include "storage/Schema.h"

namespace lorvik {
namespace {

const std::string& History() {
  static const std::string table = kHistoryTable;
  return table;
}

// The stored record with its lookup texts, as the columns of a version. A
// missing lookup row reads as an empty text, as an export writes it.
std::string VersionSource() {
  const std::string b = kTableBase;
  return " COALESCE(KEY, ''), COALESCE(TITLE, ''), COALESCE(AUTHOR, ''), COALESCE(SOURCE, ''),"
         " COALESCE(SYNOPSIS, ''), DEL, DT, ?, ? FROM " +
         b + " LEFT JOIN " + b + "_KEY ON KEY_ID = KID LEFT JOIN " + b + "_AUTHOR ON AUTHOR_ID = AID LEFT JOIN " + b +
         "_SOURCE ON SOURCE_ID = SID WHERE ID = ?";
}

std::string InsertVersion() {
  return "INSERT INTO " + History() +
         " (ID, KEYWORDS, TITLE, AUTHORS, SOURCES, SYNOPSIS, DEL, DT, REPLACED_AT, REASON) SELECT";
}

}  // namespace

int KeepVersionIfChanged(Database& db, const std::string& id, const IncomingTexts& in, VersionReason reason,
                         const std::string& replacedAt, bool& kept) {
  // One statement reads, compares and copies inside the engine: the old texts
  // never pass through Windows-1252, so a character another tool wrote is kept
  // as it was.
  static const std::string sql = InsertVersion() + " ID," + VersionSource() +
                                 " AND NOT (COALESCE(KEY, '') = ? AND COALESCE(TITLE, '') = ? AND"
                                 " COALESCE(AUTHOR, '') = ? AND COALESCE(SOURCE, '') = ? AND"
                                 " COALESCE(SYNOPSIS, '') = ?)";
  const int n = db.Exec(sql, {replacedAt, ReasonText(reason), id, in.keywords, in.title, in.authors, in.sources,
                              in.synopsis});
  kept = db.LastResultCode() == 0 && n > 0;
  return db.LastResultCode();
}

int KeepVersion(Database& db, const std::string& id, const std::string& as, VersionReason reason,
                const std::string& replacedAt) {
  static const std::string sql = InsertVersion() + " ?," + VersionSource();
  db.Exec(sql, {as, replacedAt, ReasonText(reason), id});
  return db.LastResultCode();
}

void DropNewestVersion(Database& db, const std::string& id) {
  db.Exec("DELETE FROM " + History() + " WHERE HIST_ID = (SELECT MAX(HIST_ID) FROM " + History() + " WHERE ID = ?)",
          {id});
}

int PruneVersions(Database& db, const std::string& id, int depth) {
  if (depth <= 0) return 0;
  // The newest `depth` stay: everything older than the depth-th newest goes.
  // Versions are numbered upwards, so a higher HIST_ID is a newer version.
  db.Exec("DELETE FROM " + History() + " WHERE ID = ? AND HIST_ID < (SELECT HIST_ID FROM " + History() +
              " WHERE ID = ? ORDER BY HIST_ID DESC LIMIT 1 OFFSET CAST(? AS INTEGER))",
          {id, id, std::to_string(depth - 1)});
  return db.LastResultCode();
}

int MoveVersions(Database& db, const std::string& oldId, const std::string& newId) {
  db.Exec("UPDATE " + History() + " SET ID = ? WHERE ID = ?", {newId, oldId});
  return db.LastResultCode();
}

int DropVersionsOfMarkedRecords(Database& db) {
  db.Exec("DELETE FROM " + History() + " WHERE ID IN (SELECT ID FROM " + std::string(kTableBase) +
          " WHERE DEL = 1)");
  return db.LastResultCode();
}

std::vector<StoredVersion> LoadVersions(Database& db, const std::string& id) {
  std::vector<StoredVersion> versions;
  const int n = db.Query("SELECT HIST_ID, ID, KEYWORDS, TITLE, AUTHORS, SOURCES, SYNOPSIS, DEL, DT, REPLACED_AT, "
                         "REASON FROM " + History() + " WHERE ID = ? ORDER BY HIST_ID DESC",
                         {id});
  if (db.LastResultCode() != 0) return versions;
  versions.reserve(static_cast<size_t>(n));
  for (int row = 1; row <= n; ++row) {
    StoredVersion v;
    std::string* fields[] = {&v.histId,   &v.id,      &v.keywords, &v.title,     &v.authors, &v.sources,
                             &v.synopsis, &v.deleted, &v.timestamp, &v.replacedAt, &v.reason};
    for (int c = 0; c < 11; ++c) *fields[c] = std::string(db.CellView(row, c));
    versions.push_back(std::move(v));
  }
  return versions;
}

bool HasVersions(Database& db, const std::string& id) {
  const int n = db.Query("SELECT HIST_ID FROM " + History() + " WHERE ID = ? LIMIT 1", {id});
  return n > 0 && db.LastResultCode() == 0;
}

}  // namespace lorvik
