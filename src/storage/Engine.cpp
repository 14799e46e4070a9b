#include "storage/Engine.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "storage/Cp1252.h"
#include "storage/LikeFunction.h"

namespace lorvik {
namespace {

std::string EngineText(const char* utf8) { return utf8 ? Utf8ToCp1252(utf8) : std::string(); }
constexpr int kBusyTimeoutMs = 4000;
constexpr size_t kShownValueLength = 80;

}  // namespace


void ResultTable::Clear() {
  rows_ = columns_ = 0;
  block_.clear();
  block_.shrink_to_fit();
  cells_.clear();
  cells_.shrink_to_fit();
  lost_.clear();
}

std::string ExpandStatement(std::string_view sql, const SqlParams& params) {
  std::string out;
  size_t next = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?' && next < params.size()) {
      out.push_back('\'');
      for (char v : params[next]) {
        if (v == '\'') out.push_back('\'');
        out.push_back(v);
      }
      out.push_back('\'');
      ++next;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

EngineBinding::~EngineBinding() { Unload(); }

bool EngineBinding::Load() {
  loaded_ = true;
  return true;
}

EngineBinding::ConnectionSlot* EngineBinding::FindConnection(int32_t key) {
  for (auto& s : connections_)
    if (s.db && s.key == key) return &s;
  return nullptr;
}

sqlite3* EngineBinding::Handle(int32_t key) const {
  for (auto& s : connections_)
    if (s.db && s.key == key) return s.db;
  return nullptr;
}

sqlite3* EngineBinding::Open(int32_t key, const std::string& file) {
  pending_.clear();
  if (!loaded_) {
    SetMessage("PBLibrary: Handle not found");
    return nullptr;
  }
  sqlite3* db = nullptr;
  // A path is file-system bytes as it came; only texts are Windows-1252. A
  // connection is only ever used by the thread that opened it, so the engine
  // need not lock it around every call (an import makes millions of them).
  int rc = sqlite3_open_v2(file.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    SetMessage(db ? EngineText(sqlite3_errmsg(db)) : EngineText(sqlite3_errstr(rc)));
    sqlite3_close(db);
    return nullptr;
  }
  // Another program reading the file for a moment (a backup tool, an SQL browser)
  // is waited for instead of failing the statement at once. The rollback journal
  // stays the engine's default, so the file is always one self-contained file a
  // user can copy.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  RegisterLikeFunction(db);  // on a failure the built-in answers the same, only slower
  if (FindConnection(key)) Close(key);
  ConnectionSlot* free = nullptr;
  for (auto& s : connections_)
    if (!s.db) { free = &s; break; }
  if (!free) {
    connections_.reserve(connections_.empty() ? 4 : connections_.size() * 2);
    connections_.push_back({});
    free = &connections_.back();
  }
  free->key = key;
  free->db = db;
  current_ = db;
  currentKey_ = key;
  return db;
}

int EngineBinding::Close(int32_t key) {
  ConnectionSlot* slot = FindConnection(key);
  if (!slot) {
    SetMessage("PBLibrary: Handle not found");
    return 0;
  }
  sqlite3* db = slot->db;
  ForgetStatements(db);
  // Nothing should be left open here; if it is, keep it when the file takes it,
  // and never leave the file locked by a half transaction.
  if (!sqlite3_get_autocommit(db) && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].db == db) {
      tables_[i].db = nullptr;
      tables_[i].table.Clear();
      if (currentTable_ == static_cast<int>(i)) currentTable_ = -1;
    }
  }
  sqlite3_close_v2(db);
  slot->db = nullptr;
  if (current_ == db) {
    current_ = nullptr;
    currentKey_ = 0;
  }
  return 0;
}

int EngineBinding::CloseCurrent() {
  if (!current_) return 0;
  return Close(currentKey_);
}

sqlite3_stmt* EngineBinding::Prepare(sqlite3* db, const std::string& sqlUtf8, int& rc) {
  // Bulk work runs the same few statements again and again; compiling each only
  // once keeps an import's time in the engine rather than in the compiler.
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i].db == db && cache_[i].sql == sqlUtf8) {
      if (i > 0) std::swap(cache_[i], cache_[i - 1]);  // the busiest move to the front
      rc = SQLITE_OK;
      return cache_[i > 0 ? i - 1 : 0].stmt;
    }
  }
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v3(db, sqlUtf8.c_str(), static_cast<int>(sqlUtf8.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                          nullptr);
  if (rc != SQLITE_OK || !raw) return raw;
  if (cache_.size() >= kCachedStatements) {
    sqlite3_finalize(cache_.back().stmt);
    cache_.pop_back();
  }
  cache_.push_back({db, sqlUtf8, raw});
  return raw;
}

void EngineBinding::ForgetStatements(sqlite3* db) {
  for (size_t i = cache_.size(); i-- > 0;) {
    if (db && cache_[i].db != db) continue;
    sqlite3_finalize(cache_[i].stmt);
    cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

int EngineBinding::Run(sqlite3* db, std::string_view sql, const SqlParams& params, ResultTable* into, RowSink* sink,
                       int* streamed) {
  const std::string sqlUtf8 = Cp1252ToUtf8(sql);
  lastStatement_.clear();
  int rc = SQLITE_OK;
  sqlite3_stmt* const stmt = Prepare(db, sqlUtf8, rc);
  if (rc != SQLITE_OK) {
    lastStatement_ = ExpandStatement(sql, params);
    SetMessage(EngineText(sqlite3_errmsg(db)));
    return rc;
  }
  if (!stmt) return SQLITE_OK;  // nothing but blanks or a comment
  // Values are bound without the engine's own copy: the UTF-8 form of a value
  // lives here until the statement has been reset, and a value of plain ASCII
  // is bound as the caller holds it. An import binds a record's texts twice.
  std::vector<std::string> utf8Values;
  // A kept statement is reset after every run, never left stepping: a running
  // statement would hold the file's read lock.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  } reset{stmt};
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(params.size())) {
    // A value too many or too few is a fault in the caller; running the
    // statement with a missing value as NULL could store or delete the wrong rows.
    lastStatement_ = ExpandStatement(sql, params);
    SetMessage("PBLibrary: the statement takes " + std::to_string(expected) + " values, " +
               std::to_string(params.size()) + " were given");
    return SQLITE_RANGE;
  }
  for (int i = 0; i < expected; ++i) {
    std::string_view v = params[i];
    if (!IsAscii(v)) {
      // One place per value, made at once: a bound text never moves.
      if (utf8Values.empty()) utf8Values.resize(params.size());
      utf8Values[i] = Cp1252ToUtf8(v);
      v = utf8Values[i];
    }
    // A value the engine refuses (longer than its limit) would otherwise stay
    // NULL and the statement would store that in its place.
    const int bound = v.size() > static_cast<size_t>(INT_MAX)
                          ? SQLITE_TOOBIG
                          : sqlite3_bind_text(stmt, i + 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (bound != SQLITE_OK) {
      // The report shows where the value stood, not all of its bytes.
      SqlParams shown = params;
      if (shown[i].size() > kShownValueLength) shown[i] = shown[i].substr(0, kShownValueLength) + "...";
      lastStatement_ = ExpandStatement(sql, shown);
      SetMessage(EngineText(bound == SQLITE_TOOBIG ? sqlite3_errstr(bound) : sqlite3_errmsg(db)));
      return bound;
    }
  }
  // The statement as it ran, with its values, is made only when a report needs it.
  auto remember = [&] {
    if (char* expanded = sqlite3_expanded_sql(stmt)) {
      lastStatement_ = Utf8ToCp1252(expanded);
      sqlite3_free(expanded);
    } else {
      lastStatement_ = ExpandStatement(sql, params);
    }
  };
  const int columns = sqlite3_column_count(stmt);
  std::vector<ResultTable::CellRef> cells;
  std::vector<ResultTable::LostCharacters> lost;
  std::string block;
  int rows = 0;
  auto put = [&](const unsigned char* text, int bytes, int column) {
    if (!text) {
      cells.push_back({0, ResultTable::kNull});
      return;
    }
    const uint32_t at = static_cast<uint32_t>(block.size());
    const std::string_view utf8(reinterpret_cast<const char*>(text), bytes);
    // Another tool may have written text this program cannot hold; which
    // characters became '?' is kept for those who must tell the user.
    if (!Utf8ToCp1252(utf8, block)) lost.push_back({rows, column, CharactersWithoutCp1252(utf8)});
    cells.push_back({at, static_cast<uint32_t>(block.size() - at)});
  };
  if (into && columns > 0) {
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(stmt, c);
      put(reinterpret_cast<const unsigned char*>(name ? name : ""), name ? static_cast<int>(strlen(name)) : 0, c);
    }
  }
  // A streamed row is converted into buffers that keep their memory from row
  // to row; the views into them are made once the whole row is in. Each cell
  // is taken as the engine's value and read from there: the column calls lock
  // the connection once each, the value calls not at all, which the
  // connection allows as long as one thread at a time uses it (as every
  // connection of the program is used).
  std::string rowText;
  std::vector<size_t> rowEnds;
  std::vector<std::string_view> rowCells;
  if (sink) {
    rowEnds.resize(static_cast<size_t>(columns));
    rowCells.resize(static_cast<size_t>(columns));
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (sink) {
      rowText.clear();
      bool lostHere = false;
      for (int c = 0; c < columns; ++c) {
        sqlite3_value* const value = sqlite3_column_value(stmt, c);
        if (const auto* t = sqlite3_value_text(value)) {
          const std::string_view utf8(reinterpret_cast<const char*>(t), sqlite3_value_bytes(value));
          if (!Utf8ToCp1252(utf8, rowText)) lostHere = true;
        }
        rowEnds[c] = rowText.size();
      }
      size_t start = 0;
      for (int c = 0; c < columns; ++c) {
        rowCells[c] = std::string_view(rowText).substr(start, rowEnds[c] - start);
        start = rowEnds[c];
      }
      ++*streamed;
      sink->Row(rowCells, lostHere);
      continue;
    }
    if (!into) continue;
    ++rows;
    for (int c = 0; c < columns; ++c) {
      const unsigned char* t = sqlite3_column_text(stmt, c);
      put(t, sqlite3_column_bytes(stmt, c), c);
    }
  }
  if (rc != SQLITE_DONE) {
    SetMessage(EngineText(sqlite3_errmsg(db)));
    remember();
    return rc;
  }
  if (into) {
    into->Clear();
    if (rows > 0) {
      into->rows_ = rows;
      into->columns_ = columns;
      into->block_ = std::move(block);
      into->cells_ = std::move(cells);
      into->lost_ = std::move(lost);
    }
  }
  return SQLITE_OK;
}

EngineBinding::ConnectionSlot* EngineBinding::StatementConnection(int32_t key, std::string_view sql,
                                                                  const SqlParams& params) {
  ConnectionSlot* slot = FindConnection(key);
  if (!slot) {
    lastStatement_ = ExpandStatement(sql, params);
    SetMessage("PBLibrary: Handle not found");
    return nullptr;
  }
  pending_.clear();
  return slot;
}

int EngineBinding::Exec(int32_t key, std::string_view sql, const SqlParams& params) {
  ConnectionSlot* slot = StatementConnection(key, sql, params);
  if (!slot) return SQLITE_MISUSE;
  return Run(slot->db, sql, params, nullptr);
}

int EngineBinding::GetTable(int32_t connectionKey, int32_t tableKey, std::string_view sql,
                            const SqlParams& params) {
  ConnectionSlot* slot = StatementConnection(connectionKey, sql, params);
  if (!slot) return SQLITE_MISUSE;
  ResultTable result;
  int rc = Run(slot->db, sql, params, &result);
  if (rc != SQLITE_OK) {
    // A failed query leaves the current table empty.
    if (currentTable_ >= 0) tables_[currentTable_].table.Clear();
    return rc;
  }
  int index = -1;
  for (size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i].db && tables_[i].key == tableKey) { index = static_cast<int>(i); break; }
  if (index < 0) {
    for (size_t i = 0; i < tables_.size(); ++i)
      if (!tables_[i].db) { index = static_cast<int>(i); break; }
  }
  if (index < 0) {
    tables_.reserve(tables_.empty() ? 4 : tables_.size() * 2);
    tables_.push_back({});
    index = static_cast<int>(tables_.size()) - 1;
  }
  TableSlot& t = tables_[index];
  t.key = tableKey;
  t.db = slot->db;
  t.table = std::move(result);
  currentTable_ = index;
  current_ = slot->db;
  currentKey_ = connectionKey;
  return SQLITE_OK;
}

int EngineBinding::StreamRows(int32_t connectionKey, std::string_view sql, const SqlParams& params, RowSink& sink,
                              int& rows) {
  rows = 0;
  ConnectionSlot* slot = StatementConnection(connectionKey, sql, params);
  if (!slot) return SQLITE_MISUSE;
  return Run(slot->db, sql, params, nullptr, &sink, &rows);
}

int EngineBinding::RowCount() {
  int r = CurrentTable().Rows();
  if (r == 0 && pending_.empty()) SetMessage("PBLibrary: The table has no rows");
  return r;
}

int EngineBinding::ColumnCount() {
  int c = CurrentTable().Columns();
  if (c == 0 && pending_.empty()) SetMessage("PBLibrary: The table has no columns");
  return c;
}

std::string EngineBinding::Cell(int row, int column) {
  const ResultTable& t = CurrentTable();
  if (static_cast<unsigned>(row) > static_cast<unsigned>(t.Rows())) {
    SetMessage("PBLibrary: row number too high");
    return {};
  }
  if (t.Columns() == 0) return {};
  if (static_cast<unsigned>(column) >= static_cast<unsigned>(t.Columns())) {
    SetMessage("PBLibrary: column number too high");
    return {};
  }
  if (t.Empty()) {
    SetMessage("PBLibrary: there's no current table pointer");
    return {};
  }
  if (t.IsNull(row, column)) {
    SetMessage("PBLibrary: the cell is empty");
    return {};
  }
  return std::string(t.Cell(row, column));
}

int EngineBinding::Changes() {
  if (!current_) {
    SetMessage("PBLibrary: there's no current database handle");
    return 0;
  }
  return sqlite3_changes(current_);
}

std::string EngineBinding::Message() const {
  if (!pending_.empty()) return pending_;
  return sqlite3_errstr(SQLITE_OK);
}

bool EngineBinding::Begin(int32_t key) {
  sqlite3* db = Handle(key);
  if (!db || !sqlite3_get_autocommit(db)) return false;
  return sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool EngineBinding::Commit(int32_t key) {
  sqlite3* db = Handle(key);
  if (!db || sqlite3_get_autocommit(db)) return false;
  return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool EngineBinding::Rollback(int32_t key) {
  sqlite3* db = Handle(key);
  if (!db || sqlite3_get_autocommit(db)) return false;
  return sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool EngineBinding::InTransaction(int32_t key) const {
  sqlite3* db = Handle(key);
  return db && !sqlite3_get_autocommit(db);
}

void EngineBinding::Unload() {
  if (!loaded_) return;
  for (auto& s : connections_)
    if (s.db) Close(s.key);
  connections_.clear();
  tables_.clear();
  currentTable_ = -1;
  current_ = nullptr;
  currentKey_ = 0;
  pending_.clear();
  loaded_ = false;
}

}  // namespace lorvik
