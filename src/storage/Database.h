#pragma once
// The query layer every other piece of the program uses: open the database file,
// run a statement, run a query into the one current result table, read cells.
// Every failed statement goes to the error report; when the user answers that the
// program must end, EndProgramRequested is raised. Statements carry '?' where a
// value stands; the values are bound, never spliced into the text.
#include <cstdint>
#include <string>

#include "storage/Engine.h"
#include "storage/ErrorReport.h"

namespace lorvik {

inline const char* const kTableBase = "KXDATA";
inline const char* const kDatabaseFile = "LorvikDB.LVB";

enum class OpenOutcome { Existing, New, Failed };

class Database {
 public:
  // report may be null (benchmarks, read-backs): failures are then not reported.
  explicit Database(ErrorReport* report) : report_(report) {}

  EngineBinding& Engine() { return engine_; }

  // Reports the failure and returns Failed when the file can't be used.
  OpenOutcome Open(const std::string& file);
  int Exec(const std::string& sql, const SqlParams& params = {});
  int Query(const std::string& sql, const SqlParams& params = {});
  // The query's rows handed to `sink` one by one, without a result table (the
  // current table is left empty); reported and counted like Query. Returns the
  // number of rows handed over; after a failure the caller drops what it was
  // given.
  int QueryRows(const std::string& sql, const SqlParams& params, RowSink& sink);
  std::string Cell(int row, int column);
  // No bounds texts; inline for loops over every cell of a large result.
  std::string_view CellView(int row, int column) const { return engine_.CurrentTable().Cell(row, column); }
  std::string SelectValue(const std::string& column, const std::string& keyColumn, const std::string& value);
  // Rewrites a text column in the file's own encoding (see EngineBinding::
  // RewriteTexts); a failure is reported like a failed statement. Returns the
  // number of rows changed.
  int RewriteTexts(std::string_view table, std::string_view column, std::string_view mustContain,
                   const std::function<bool(std::string&)>& rewrite);
  void ReportError(const std::string& statement);
  void Close();

  int LastResultCode() const { return lastResultCode_; }
  int LastCount() const { return lastCount_; }
  int LastColumns() const { return lastColumns_; }
  std::string Message() const { return engine_.Message(); }
  // True once the engine has taken the open batch's transaction back (or a
  // full disk or an I/O error made it unusable): from then on until the batch
  // ends no statement runs, so nothing lands in the file outside the
  // transaction, and callers stop their loops instead of failing row by row.
  bool BatchLost() const { return batchLost_; }

  // Bulk work in one transaction whose end is checked. Commit() reports a failed
  // COMMIT like any statement and says whether the work reached the file. A batch
  // left without Commit() takes its work back, whatever made it leave; only the
  // user's answer to end the program in an error box keeps what was done before.
  // Whatever happens, the connection never stays inside the transaction.
  class Batch {
   public:
    explicit Batch(Database& db);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    bool Commit();

   private:
    bool Finish(bool report);
    void Leave();  // the database is no longer inside this batch
    Database& db_;
    bool open_;
  };

 private:
  // After a failed statement inside a batch: is the transaction gone? One the
  // engine left half-done after a full disk or an I/O error is taken back here.
  void CheckBatch();
  // A statement asked for after the batch was lost: not run, not reported again.
  bool RefuseInLostBatch();

  ErrorReport* report_;
  EngineBinding engine_;
  bool batchOpen_ = false;
  bool batchLost_ = false;
  // Set just before EndProgramRequested is raised: the batch being left on the
  // way out keeps its work, as the user was promised in the error box.
  bool endRequested_ = false;
  int lastResultCode_ = 0;
  int lastCount_ = 0;
  int lastColumns_ = 0;
};

// Apostrophes become acute accents (0xB4); with singleLine, LF and CR become blanks.
std::string SanitizeText(std::string text, bool singleLine);
// The same into `out`, whose memory is reused: for loops over many rows.
void SanitizeTextInto(std::string_view text, bool singleLine, std::string& out);

}  // namespace lorvik
