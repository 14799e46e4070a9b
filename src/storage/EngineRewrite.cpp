// Text rewrites that stay in the engine's encoding.
#include <sqlite3.h>

#include <utility>
#include <vector>

#include "storage/Cp1252.h"
#include "storage/Engine.h"

namespace lorvik {

int EngineBinding::RewriteTexts(int32_t key, std::string_view table, std::string_view column,
                                std::string_view mustContain, const std::function<bool(std::string&)>& rewrite,
                                int& changed) {
  // Both are cleared first so that a failure report carries only this call's message and
  // statement.
  changed = 0;
  lastStatement_.clear();
  pending_.clear();
  sqlite3* db = Handle(key);
  // An unknown key ends here with SQLITE_MISUSE. `changed` stays 0 and no statement is recorded.
  if (!db) {
    SetMessage("PBLibrary: Handle not found");
    return SQLITE_MISUSE;
  }
  const std::string t(table), c(column);
  // Slices in rowid order keep the memory to one slice of texts and never write
  // a row while the reading statement is still stepping over the table.
  const std::string select = "SELECT rowid, " + c + " FROM " + t + " WHERE rowid > ? AND instr(" + c +
                             ", ?) > 0 ORDER BY rowid LIMIT 256";
  const std::string update = "UPDATE " + t + " SET " + c + " = ? WHERE rowid = ?";
  // The stored texts are UTF-8, so the filter text is converted before it is bound. A NULL column
  // makes instr NULL, which keeps that row out of every slice.
  const std::string needle = Cp1252ToUtf8(mustContain);
  auto fail = [&](int rc, const std::string& statement) {
    SetMessage(Utf8ToCp1252(sqlite3_errmsg(db)));
    lastStatement_ = Utf8ToCp1252(statement);
    return rc;
  };
  sqlite3_int64 after = 0;
  for (;;) {
    int rc = SQLITE_OK;
    std::vector<std::pair<sqlite3_int64, std::string>> slice;
    {
      sqlite3_stmt* read = Prepare(db, select, rc);
      if (rc != SQLITE_OK || !read) return fail(rc, select);
      sqlite3_bind_int64(read, 1, after);
      sqlite3_bind_text(read, 2, needle.data(), static_cast<int>(needle.size()), SQLITE_TRANSIENT);
      while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read, 1));
        slice.emplace_back(sqlite3_column_int64(read, 0),
                           std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(read, 1))));
      }
      // Resetting the cached statement ends the read before any UPDATE in this slice runs, and it
      // readies the statement for the next slice.
      sqlite3_reset(read);
      sqlite3_clear_bindings(read);
      if (rc != SQLITE_DONE) return fail(rc, select);
    }
    // No row past `after` holds the text, so the whole table has been seen.
    if (slice.empty()) return SQLITE_OK;
    // If a slice ends at rowid 900, the next read asks for rowid > 900. A rewritten row is
    // therefore never read twice, even when its new text still holds `mustContain`.
    after = slice.back().first;
    for (auto& [rowid, text] : slice) {
      if (!rewrite(text)) continue;
      sqlite3_stmt* write = Prepare(db, update, rc);
      if (rc != SQLITE_OK || !write) return fail(rc, update);
      rc = sqlite3_bind_text(write, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(write, 2, rowid);
      if (rc == SQLITE_OK) rc = sqlite3_step(write);
      // The expanded text, with its values, is fetched only on failure and copied before it is
      // freed.
      char* expanded = rc == SQLITE_DONE ? nullptr : sqlite3_expanded_sql(write);
      const std::string statement = expanded ? expanded : update;
      sqlite3_free(expanded);
      sqlite3_reset(write);
      sqlite3_clear_bindings(write);
      // Rows written before this one stay written, and `changed` counts them.
      if (rc != SQLITE_DONE) return fail(rc, statement);
      ++changed;
    }
  }
}

}  // namespace lorvik
