#pragma once
// The query layer every other piece of the program uses: open the database file,
// run a statement, run a query into the one current result table, read cells.
// Every failed statement is put on the clipboard and reported in a box whose
// Cancel ends the program. Statements carry '?' where a value stands; the values
// are bound, never spliced into the text.
#include <cstdint>
#include <string>

#include "storage/Engine.h"

namespace lorvik {

class Screen;
class Platform;

inline const char* const kTableBase = "KXDATA";
inline const char* const kDatabaseFile = "LorvikDB.LVB";

enum class OpenOutcome { Existing, New, Failed };

class Database {
 public:
  // Either pointer may be null (benchmarks): failures are then not reported.
  Database(Screen* screen, Platform* platform) : screen_(screen), platform_(platform) {}

  EngineBinding& Engine() { return engine_; }

  // Shows "Cannot open database" and returns Failed when the file can't be used.
  OpenOutcome Open(const std::string& file);
  int Exec(const std::string& sql, const SqlParams& params = {});
  int Query(const std::string& sql, const SqlParams& params = {});
  std::string Cell(int row, int column);
  std::string_view CellView(int row, int column) const;  // no bounds texts, for hot loops
  std::string SelectValue(const std::string& column, const std::string& keyColumn, const std::string& value);
  void ReportError(const std::string& statement);
  void Close();

  int LastResultCode() const { return lastResultCode_; }
  int LastCount() const { return lastCount_; }
  int LastColumns() const { return lastColumns_; }
  std::string Message() const { return engine_.Message(); }

  // Groups bulk work into one transaction. Closing commits: what was done
  // before a cancel or an error stays stored.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Database& db_;
    bool began_;
  };

 private:
  int64_t FileSize(const std::string& file) const;

  Screen* screen_;
  Platform* platform_;
  EngineBinding engine_;
  int lastResultCode_ = 0;
  int lastCount_ = 0;
  int lastColumns_ = 0;
};

// Apostrophes become acute accents (0xB4); with singleLine, LF and CR become blanks.
std::string SanitizeText(std::string text, bool singleLine);

}  // namespace lorvik
