#include "storage/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>


namespace lorvik {
namespace {
constexpr char kOldEngineHeader[] = "** This file contains an SQLite 2.1 database **";

bool IsOldEngineFile(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char head[sizeof(kOldEngineHeader) - 1] = {};
  size_t got = std::fread(head, 1, sizeof(head), f);
  std::fclose(f);
  return got == sizeof(head) && std::memcmp(head, kOldEngineHeader, sizeof(head)) == 0;
}
// -1: missing, -2: a directory.
int64_t FileSize(const std::string& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return -2;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}
}  // namespace

OpenOutcome Database::Open(const std::string& file) {
  engine_.Load();
  int64_t size = FileSize(file);
  bool usable = size != -2;
  std::string extra;
  if (usable && size > 0 && IsOldEngineFile(file)) {
    // The old engine's files cannot be read by this one; never touch them.
    usable = false;
    extra = "\r\nThe file was written by the old SQLite 2 engine and cannot be read.\r\n"
            "Export the data to an LVX backup with the old program and import it here.";
  }
  if (usable && engine_.Open(0, file) == nullptr) usable = false;
  if (usable) {
    // The engine opens lazily; ask it for the schema to find out whether the file
    // is a database it can read at all.
    if (engine_.Exec(0, "SELECT count(*) FROM sqlite_master", {}) != 0) {
      usable = false;
      engine_.Close(0);
    }
  }
  if (usable) size = FileSize(file);
  if (!usable || size < 0) {
    if (report_) report_->OpenFailed(extra);
    engine_.Unload();
    return OpenOutcome::Failed;
  }
  return size == 0 ? OpenOutcome::New : OpenOutcome::Existing;
}

bool Database::RefuseInLostBatch() {
  if (!batchLost_) return false;
  lastResultCode_ = SQLITE_ABORT;
  lastCount_ = 0;
  lastColumns_ = 0;
  return true;
}

void Database::CheckBatch() {
  if (!batchOpen_ || lastResultCode_ == 0 || batchLost_) return;
  if (!engine_.InTransaction(0)) {
    batchLost_ = true;
    return;
  }
  // The engine may keep the transaction open after these, but what it holds is
  // no longer what the command meant to write; it is taken back as a whole.
  switch (lastResultCode_ & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      engine_.Rollback(0);
      batchLost_ = true;
      break;
    default:
      break;
  }
}

int Database::Exec(const std::string& sql, const SqlParams& params) {
  if (RefuseInLostBatch()) return 0;
  lastResultCode_ = engine_.Exec(0, sql, params);
  lastCount_ = engine_.Changes();
  CheckBatch();
  ReportError(engine_.LastStatement());
  return lastCount_;
}

int Database::Query(const std::string& sql, const SqlParams& params) {
  if (RefuseInLostBatch()) {
    engine_.GetTable(engine_.CurrentKey(), 0, "", {});  // no table is left from before
    return 0;
  }
  lastResultCode_ = engine_.GetTable(engine_.CurrentKey(), 0, sql, params);
  lastCount_ = engine_.RowCount();
  lastColumns_ = engine_.ColumnCount();
  CheckBatch();
  ReportError(engine_.LastStatement());
  return lastCount_;
}

int Database::QueryRows(const std::string& sql, const SqlParams& params, RowSink& sink) {
  // No table is left from before, to be read as if it were this query's.
  engine_.GetTable(engine_.CurrentKey(), 0, "", {});
  if (RefuseInLostBatch()) return 0;
  int rows = 0;
  lastResultCode_ = engine_.StreamRows(engine_.CurrentKey(), sql, params, sink, rows);
  lastCount_ = rows;
  lastColumns_ = 0;
  CheckBatch();
  ReportError(engine_.LastStatement());
  return lastCount_;
}

std::string Database::Cell(int row, int column) {
  if (row > lastCount_ || column > lastColumns_) return "!";
  return engine_.Cell(row, column);
}

std::string Database::SelectValue(const std::string& column, const std::string& keyColumn,
                                  const std::string& value) {
  // Column names come only from the program's own fixed set.
  Query("SELECT " + column + " FROM " + kTableBase + " WHERE " + keyColumn + " = ?", {value});
  return LastCount() != 0 ? Cell(1, 0) : std::string();
}

int Database::RewriteTexts(std::string_view table, std::string_view column, std::string_view mustContain,
                           const std::function<bool(std::string&)>& rewrite) {
  int changed = 0;
  lastResultCode_ = engine_.RewriteTexts(0, table, column, mustContain, rewrite, changed);
  lastCount_ = changed;
  ReportError(engine_.LastStatement());
  return changed;
}

void Database::ReportError(const std::string& statement) {
  if (lastResultCode_ == 0 || !report_) return;
  const std::string caption = engine_.Message() + " [" + std::to_string(lastResultCode_) + "]";
  if (!report_->StatementFailed(caption, statement)) return;
  endRequested_ = true;
  throw EndProgramRequested{};
}

void Database::Close() {
  engine_.CloseCurrent();
  engine_.Unload();
}

Database::Batch::Batch(Database& db) : db_(db), open_(db.engine_.Begin(0)) {
  if (!open_) db_.Exec("BEGIN");  // reports why the transaction could not start
  if (!open_) return;
  db_.batchOpen_ = true;
  db_.batchLost_ = false;
  db_.endRequested_ = false;  // an earlier request that was caught says nothing about this batch
}

Database::Batch::~Batch() {
  if (!open_) return;
  if (db_.endRequested_) {
    Finish(false);
    return;
  }
  // Nothing of a command that did not commit may reach the file. No box: the
  // command chose to leave, or whatever made it leave is on its way to a handler.
  Leave();
  db_.engine_.Rollback(0);
}

void Database::Batch::Leave() {
  open_ = false;
  db_.batchOpen_ = false;
  db_.batchLost_ = false;
}

bool Database::Batch::Commit() { return open_ && Finish(true); }

bool Database::Batch::Finish(bool report) {
  Leave();
  EngineBinding& e = db_.engine_;
  if (!e.InTransaction(0)) {
    // The engine already took the whole transaction back after a failed statement.
    if (db_.report_) db_.report_->ChangesNotKept();
    return false;
  }
  bool kept;
  if (report) {
    try {
      db_.Exec("COMMIT");
    } catch (const EndProgramRequested&) {
      e.Rollback(0);
      throw;
    }
    kept = db_.LastResultCode() == 0;
  } else {
    // Leaving during an end request: no second box may stop the way out.
    kept = e.Commit(0);
  }
  if (!kept) {
    e.Rollback(0);
    if (db_.report_) db_.report_->ChangesNotKept();
  }
  return kept;
}

namespace {
void Sanitize(char* c, char* end, bool singleLine) {
  for (; c != end; ++c) {
    if (*c == '\'')
      *c = '\xB4';
    else if (singleLine && (*c == '\n' || *c == '\r'))
      *c = ' ';
  }
}
}  // namespace

std::string SanitizeText(std::string text, bool singleLine) {
  Sanitize(text.data(), text.data() + text.size(), singleLine);
  return text;
}

void SanitizeTextInto(std::string_view text, bool singleLine, std::string& out) {
  out.assign(text);
  Sanitize(out.data(), out.data() + out.size(), singleLine);
}

}  // namespace lorvik
