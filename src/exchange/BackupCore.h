#pragma once
// Backups without a window: writing all records to an LVX or CSV file and
// reading such a file back into the database. The menu commands and the
// command-line tool both drive this code; each answers the few questions it
// asks (go on after a refused row?) and shows its progress in its own way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/Settings.h"
#include "exchange/BackupFormat.h"
#include "exchange/pack/Pack.h"

namespace lorvik {

class Clock;
class Database;

class BackupObserver {
 public:
  virtual ~BackupObserver() = default;
  // The work is about to start: a title and the number of steps it will count.
  virtual void Begin(const std::string& title, std::int64_t steps) = 0;
  virtual void Step(std::int64_t value) = 0;
  // A row was refused (bad ID, failed store); the text names why. True: skip
  // the row and go on; false: stop the import.
  virtual bool RowRefused(const std::string& error) = 0;
};

enum class ExportStatus { Written, NoRecords, Failed };

struct ExportResult {
  ExportStatus status = ExportStatus::Failed;
  std::int64_t count = 0;
  std::string error;  // why the file could not be written (Windows-1252)
  // IDs of records whose texts held a stream control byte (LVX only); those
  // bytes were written as blanks.
  std::vector<std::string> cleaned;
  // Records whose texts held characters without a Windows-1252 byte; those
  // were written as '?'.
  std::vector<LostInRecord> lost;
};

// Every row of the main table, marked rows too, with its lookup texts.
// The target is replaced only once the new file is complete. An LVX stream
// larger than one entry may hold (`maxEntryBytes`) is refused before anything
// is written, with its size in the error.
ExportResult ExportAllRecords(Database& db, const std::string& path, BackupFormat format,
                              BackupObserver& observer, const std::string& progressTitle = "Daten-Export",
                              std::uint32_t maxEntryBytes = kPackMaxEntryBytes);

enum class RowOutcome { Stored, Skipped, Stop };

// One import: rows are checked and stored one by one through the record
// store; the caller owns the transaction around them. A record that a row
// replaces keeps its former texts as a version ("Import"), at most
// `historyDepth` of them (0: none).
class RecordImporter {
 public:
  RecordImporter(Database& db, Clock& clock, BackupObserver& observer, int historyDepth = kDefaultHistoryDepth)
      : db_(db), clock_(clock), observer_(observer), historyDepth_(historyDepth) {}
  // A record text (LVX: fields split at 0x04; CSV: at the user's separator).
  RowOutcome ImportRow(std::string_view text, char separator);
  std::int64_t Stored() const { return stored_; }
  std::int64_t Refused() const { return refused_; }

  // The whole record stream: records end at 0x05; text after the last one is
  // not read. Returns false when the user stopped.
  bool ImportStream(std::string_view stream);
  // The whole CSV text, line by line (an empty text is one empty line).
  bool ImportCsv(std::string_view text, char separator);

 private:
  Database& db_;
  Clock& clock_;
  BackupObserver& observer_;
  int historyDepth_;
  std::int64_t stored_ = 0;
  std::int64_t refused_ = 0;
};

enum class ReadStatus { Read, Unreadable, Damaged };

// The record stream of an LVX file: its first entry, read whole and checked.
// The bytes belong to `reader` and stay valid while it is open. The reader is
// the caller's own, not the program's single container, so a safety copy
// written meanwhile cannot take the bytes away.
ReadStatus OpenLvxStream(PackFile& reader, const std::string& path, std::string_view& stream, std::string& error);

}  // namespace lorvik
