#pragma once
// The engine binding: open connections and copied query results kept under keys
// the caller chooses, and one pending message that explains the last failure.
// SQLite 3 is linked in, so loading the engine only sets a flag. Every value a
// statement uses is a bound parameter; texts cross into the engine as UTF-8 and
// come back as Windows-1252.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lorvik {

using SqlParams = std::vector<std::string>;

// One copied query result: row 0 holds the column names, rows 1..R the data.
// All texts sit in one block; an absent cell (SQL NULL) has no text.
class ResultTable {
 public:
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  bool Empty() const { return cells_.empty(); }
  // Both are read in loops over every cell of a large result, so they are inline.
  bool IsNull(int row, int column) const {
    if (row < 0 || column < 0 || row > rows_ || column >= columns_ || cells_.empty()) return true;
    return cells_[static_cast<size_t>(row) * columns_ + column].length == kNull;
  }
  std::string_view Cell(int row, int column) const {  // NULL reads as ""
    if (IsNull(row, column)) return {};
    const CellRef& c = cells_[static_cast<size_t>(row) * columns_ + column];
    return std::string_view(block_.data() + c.offset, c.length);
  }
  void Clear();

  // A data cell whose text held characters without a Windows-1252 byte; the
  // cell shows '?' for each.
  struct LostCharacters {
    int row, column;
    std::u32string characters;  // each once
  };
  const std::vector<LostCharacters>& Lost() const { return lost_; }

 private:
  friend class EngineBinding;
  static constexpr uint32_t kNull = UINT32_MAX;
  struct CellRef {
    uint32_t offset;
    uint32_t length;  // UINT32_MAX: NULL
  };
  int rows_ = 0, columns_ = 0;
  std::string block_;
  std::vector<CellRef> cells_;  // (R + 1) x C
  std::vector<LostCharacters> lost_;
};

// A query's rows handed over one by one as the engine steps to them, in
// Windows-1252, without a result table: for a caller that copies every row
// into a place of its own anyway. The views hold until the next row; a NULL
// cell reads as "".
class RowSink {
 public:
  virtual ~RowSink() = default;
  // `lost`: a cell of the row held characters without a Windows-1252 byte; it
  // shows '?' for each.
  virtual void Row(std::span<const std::string_view> cells, bool lost) = 0;
};

class EngineBinding {
 public:
  EngineBinding() = default;
  ~EngineBinding();
  EngineBinding(const EngineBinding&) = delete;
  EngineBinding& operator=(const EngineBinding&) = delete;

  bool Load();
  bool Loaded() const { return loaded_; }
  // Opens (creating when missing) the file; the new connection becomes current.
  sqlite3* Open(int32_t key, const std::string& file);
  int Close(int32_t key);
  int CloseCurrent();
  int Exec(int32_t key, std::string_view sql, const SqlParams& params);
  int GetTable(int32_t connectionKey, int32_t tableKey, std::string_view sql, const SqlParams& params);
  // The rows go to `sink` as they come; the current table is not touched.
  // `rows` counts the rows handed over, also when the statement fails on the
  // way (the caller throws them away then).
  int StreamRows(int32_t connectionKey, std::string_view sql, const SqlParams& params, RowSink& sink, int& rows);
  int RowCount();
  int ColumnCount();
  std::string Cell(int row, int column);
  int Changes();
  std::string Message() const;
  // The statement as it ran, with its values filled in.
  const std::string& LastStatement() const { return lastStatement_; }
  void Unload();

  int32_t CurrentKey() const { return currentKey_; }
  const ResultTable& CurrentTable() const {
    return currentTable_ >= 0 ? tables_[currentTable_].table : emptyTable_;
  }
  sqlite3* Handle(int32_t key) const;

  // Rewrites one text column of a table row by row in the engine's own encoding
  // (UTF-8): for byte rules that read ASCII only, which mean the same there, and
  // must not pass a text through Windows-1252, which would lose a character
  // written by another tool. Rows whose text does not contain `mustContain` are
  // skipped; `rewrite` changes the text in place and says whether it did.
  // Table and column come from the program's own names. Returns the result code;
  // `changed` counts the rows written.
  int RewriteTexts(int32_t key, std::string_view table, std::string_view column, std::string_view mustContain,
                   const std::function<bool(std::string&)>& rewrite, int& changed);

  // Bulk work runs inside one transaction; the query layer decides how it ends.
  bool Begin(int32_t key);
  bool Commit(int32_t key);
  bool Rollback(int32_t key);
  bool InTransaction(int32_t key) const;

 private:
  struct ConnectionSlot {
    int32_t key = 0;
    sqlite3* db = nullptr;
  };
  struct TableSlot {
    int32_t key = 0;
    sqlite3* db = nullptr;
    ResultTable table;
  };
  ConnectionSlot* FindConnection(int32_t key);
  // The connection a statement runs on; null, with the statement and the
  // message kept for the error report, when the key names none.
  ConnectionSlot* StatementConnection(int32_t key, std::string_view sql, const SqlParams& params);
  void SetMessage(std::string text) { pending_ = std::move(text); }
  int Run(sqlite3* db, std::string_view sql, const SqlParams& params, ResultTable* into, RowSink* sink = nullptr,
          int* streamed = nullptr);
  // A compiled statement for the text, from the cache or new; null for a text
  // without a statement.
  sqlite3_stmt* Prepare(sqlite3* db, const std::string& sqlUtf8, int& rc);
  void ForgetStatements(sqlite3* db);  // null: all

  struct CachedStatement {
    sqlite3* db;
    std::string sql;
    sqlite3_stmt* stmt;
  };
  static constexpr size_t kCachedStatements = 24;
  std::vector<CachedStatement> cache_;

  bool loaded_ = false;
  std::vector<ConnectionSlot> connections_;
  std::vector<TableSlot> tables_;
  int32_t currentKey_ = 0;
  sqlite3* current_ = nullptr;
  int currentTable_ = -1;  // index into tables_
  ResultTable emptyTable_;
  std::string pending_;
  std::string lastStatement_;
};

// Fills the values into the statement text the way SQLite would show them.
std::string ExpandStatement(std::string_view sql, const SqlParams& params);

}  // namespace lorvik
