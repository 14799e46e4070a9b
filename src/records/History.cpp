#include "records/History.h"

#include <algorithm>
#include <iterator>

#include "storage/Database.h"
#include "storage/Schema.h"

namespace lorvik {
namespace {

const std::string& History() {
  static const std::string table = kHistoryTable;
  return table;
}

// The stored records beside their lookup texts; a missing lookup row leaves
// its text NULL.
std::string RecordsWithTexts() {
  const std::string b = kTableBase;
  return b + " LEFT JOIN " + b + "_KEY ON KEY_ID = KID LEFT JOIN " + b + "_AUTHOR ON AUTHOR_ID = AID LEFT JOIN " + b +
         "_SOURCE ON SOURCE_ID = SID";
}

// The stored record with its lookup texts, as the columns of a version. A
// missing lookup row reads as an empty text, as an export writes it.
std::string VersionSource(const std::string& where = "ID = ?") {
  return " COALESCE(KEY, ''), COALESCE(TITLE, ''), COALESCE(AUTHOR, ''), COALESCE(SOURCE, ''),"
         " COALESCE(SYNOPSIS, ''), DEL, DT, ?, ? FROM " +
         RecordsWithTexts() + " WHERE " + where;
}

// `conflict` is " OR FAIL" for a statement that writes one version at most: it
// then needs no statement journal, which would copy every page it touches
// once more; with a single row there is nothing of its own to take back.
std::string InsertVersion(const char* conflict = " OR FAIL") {
  return std::string("INSERT") + conflict + " INTO " + History() +
         " (ID, KEYWORDS, TITLE, AUTHORS, SOURCES, SYNOPSIS, DEL, DT, REPLACED_AT, REASON) SELECT";
}

// Statements over many records name a fixed number of IDs, so that each is
// compiled once; a shorter list repeats its first ID, which changes nothing.
constexpr std::size_t kIdsPerStatement = 500;

const std::string& IdList() {
  static const std::string list = [] {
    std::string l = "(?";
    for (std::size_t i = 1; i < kIdsPerStatement; ++i) l += ",?";
    return l + ")";
  }();
  return list;
}

// Runs `sql`, whose values are `before`, an IN list and `after`, for the IDs
// a list at a time; returns the first failure's result code.
int ForIdLists(Database& db, const std::string& sql, const SqlParams& before, const std::vector<std::string>& ids,
               const SqlParams& after = {}) {
  for (std::size_t at = 0; at < ids.size(); at += kIdsPerStatement) {
    SqlParams params = before;
    params.reserve(before.size() + kIdsPerStatement);
    const std::size_t end = std::min(ids.size(), at + kIdsPerStatement);
    params.insert(params.end(), ids.begin() + static_cast<std::ptrdiff_t>(at), ids.begin() + static_cast<std::ptrdiff_t>(end));
    params.resize(before.size() + kIdsPerStatement, ids[at]);
    params.insert(params.end(), after.begin(), after.end());
    db.Exec(sql, params);
    if (db.LastResultCode() != 0) return db.LastResultCode();
  }
  return 0;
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

int KeepVersion(Database& db, const std::string& id, VersionReason reason, const std::string& replacedAt) {
  static const std::string sql = InsertVersion() + " ID," + VersionSource();
  db.Exec(sql, {replacedAt, ReasonText(reason), id});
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

Expected<std::string, int> NewestVersionNumber(Database& db) {
  const int n = db.Query("SELECT COALESCE(MAX(HIST_ID), 0) FROM " + History());
  if (n < 1 || db.LastResultCode() != 0) return Unexpected{db.LastResultCode() != 0 ? db.LastResultCode() : 1};
  return std::string(db.CellView(1, 0));
}

int KeepVersionsOf(Database& db, const std::vector<std::string>& ids, VersionReason reason,
                   const std::string& replacedAt) {
  // Many rows in one statement: a failure takes back the whole statement.
  static const std::string sql = InsertVersion("") + " ID," + VersionSource("ID IN " + IdList());
  return ForIdLists(db, sql, {replacedAt, ReasonText(reason)}, ids);
}

int DropVersionsOfUnchanged(Database& db, const std::string& after) {
  // Compared inside the engine, as a single store compares: the texts never
  // pass through Windows-1252.
  const std::string b = kTableBase, h = History();
  static const std::string sql =
      "DELETE FROM " + h + " WHERE HIST_ID > CAST(? AS INTEGER) AND EXISTS (SELECT 1 FROM " + RecordsWithTexts() +
      " WHERE " + b + ".ID = " + h + ".ID AND COALESCE(KEY, '') = " + h +
      ".KEYWORDS AND COALESCE(" + b + ".TITLE, '') = " + h + ".TITLE AND COALESCE(AUTHOR, '') = " + h +
      ".AUTHORS AND COALESCE(SOURCE, '') = " + h + ".SOURCES AND COALESCE(" + b + ".SYNOPSIS, '') = " + h +
      ".SYNOPSIS)";
  db.Exec(sql, {after});
  return db.LastResultCode();
}

int PruneVersionsAbove(Database& db, const std::string& after, int depth) {
  if (depth <= 0) return 0;
  // For each record with a version numbered above `after` (a group has one
  // for each of its records), the depth-th newest version's number is looked
  // up once and bounds the range of its older versions in the index; a record
  // with no more than the depth has no such number and loses nothing.
  const std::string h = History();
  static const std::string sql =
      "DELETE FROM " + h + " WHERE HIST_ID IN (SELECT OLDER.HIST_ID FROM (SELECT ID AS RID FROM " + h +
      " WHERE HIST_ID > CAST(? AS INTEGER)) JOIN " + h + " AS OLDER ON OLDER.ID = RID AND OLDER.HIST_ID < (SELECT "
      "KEPT.HIST_ID FROM " + h + " AS KEPT WHERE KEPT.ID = RID ORDER BY KEPT.HIST_ID DESC LIMIT 1 OFFSET CAST(? AS "
      "INTEGER)))";
  db.Exec(sql, {after, std::to_string(depth - 1)});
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
    for (int c = 0; c < static_cast<int>(std::size(fields)); ++c) *fields[c] = std::string(db.CellView(row, c));
    versions.push_back(std::move(v));
  }
  return versions;
}

bool HasVersions(Database& db, const std::string& id) {
  const int n = db.Query("SELECT HIST_ID FROM " + History() + " WHERE ID = ? LIMIT 1", {id});
  return n > 0 && db.LastResultCode() == 0;
}

}  // namespace lorvik
