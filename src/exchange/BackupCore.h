#pragma once
// Backups without a window: writing all records to an LVX or CSV file and
// reading such a file back into the database. The menu commands and the
// command-line tool both drive this code; each answers the few questions it
// asks (go on after a refused row?) and shows its progress in its own way.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/Settings.h"
#include "exchange/BackupFormat.h"
#include "exchange/pack/Pack.h"
#include "records/Progress.h"
#include "records/Store.h"
#include "records/StoreGroup.h"

namespace lorvik {

class Clock;
class Database;

class BackupObserver {
 public:
  virtual ~BackupObserver() = default;
  // The work is about to start: a title and the number of steps it will count.
  virtual void Begin(const std::string& title, std::int64_t steps) = 0;
  // Stop: the user cancelled; the work ends without keeping anything.
  virtual Proceed Step(std::int64_t value) = 0;
  // A row was refused (bad ID, failed store); the text names why. True: skip
  // the row and go on; false: stop the import.
  virtual bool RowRefused(const std::string& error) = 0;
};

// Cancelled: the observer said Stop; no file was written or replaced.
enum class ExportStatus { Written, NoRecords, Failed, Cancelled };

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
// The target is replaced only once the new file is complete; the LVX stream
// is packed as it is read, never held whole. A stream larger than one entry
// may hold (`maxEntryBytes`, at most the format's 32-bit bound) fails the
// export with its size in the error, and the target stays as it was.
ExportResult ExportAllRecords(Database& db, const std::string& path, BackupFormat format,
                              BackupObserver& observer, const std::string& progressTitle = "Daten-Export",
                              std::uint32_t maxEntryBytes = kPackFormatMaxBytes);

// Every row of the main table as ExportAllRecords reads it, handed to `add`
// one by one with the progress counted; `add` returns false with its reason
// in `result.error` to stop. False when the records could not be read, `add`
// stopped or the observer said Stop (Cancelled in `result.status`); NoRecords
// in `result.status` for an empty table. `start`, when given, runs once the
// table is known to hold records and before the first is read; false (with its
// reason in `result.error`) stops before anything is read.
bool ReadEveryRecord(Database& db, BackupObserver& observer, const std::string& progressTitle,
                     const std::function<bool(const BackupRecord&)>& add, ExportResult& result,
                     const std::function<bool()>& start = {});

enum class RowOutcome { Stored, Skipped, Stop };

// One import: rows are checked and stored through the record store, in their
// order; the caller owns the transaction around them. A record that a row
// replaces keeps its former texts as a version ("Import"), at most
// `historyDepth` of them (0: none). With the history on, the loops over many
// rows (ImportCsv, ImportStreamSlice, QueueFields) store them a group at a
// time (records/StoreGroup.h) and their ends store the last group; a caller
// that queues rows itself calls Finish before it commits.
class RecordImporter {
 public:
  RecordImporter(Database& db, Clock& clock, BackupObserver& observer, int historyDepth = kDefaultHistoryDepth)
      : db_(db), clock_(clock), observer_(observer), historyDepth_(historyDepth),
        group_(db, clock, {VersionReason::Import, historyDepth}) {}
  // A record text (LVX: fields split at 0x04; CSV: at the user's separator).
  RowOutcome ImportRow(std::string_view text, char separator);
  // The fields ImportRow reads from a record text. It needs no database, so
  // another thread may split rows while this one stores them.
  static RecordFields RowFields(std::string_view text, char separator);
  // A record whose fields are split already, checked and stored as a row is;
  // `place` goes before the reason of a refusal (where the row stands).
  RowOutcome ImportFields(const RecordFields& fields, const std::string& place = {}, const RecordMarks& marks = {});
  // The same for a loop over many rows: the row may wait in the group (it
  // then counts as Stored for now) until a later row, Refuse or Finish
  // stores the group.
  // The fields are taken over, so that a caller done with them can move them in.
  RowOutcome QueueFields(RecordFields fields, const std::string& place = {}, const RecordMarks& marks = {});
  // Stores the rows still waiting; false: the user stopped the import (or the
  // history could not be kept, which was reported as a refusal).
  bool Finish();
  // A row the caller refused for a reason of its own, counted and told as
  // any refusal; false: the user stopped the import.
  bool Refuse(const std::string& why);
  // Tells the observer how far the import is; false once it said Stop
  // (Cancelled() then).
  bool GoOn(std::int64_t done);
  std::int64_t Stored() const { return stored_; }
  std::int64_t Refused() const { return refused_; }
  // The observer said Stop: the caller keeps none of the rows stored.
  bool Cancelled() const { return cancelled_; }

  // The whole record stream: records end at 0x05; text after the last one is
  // not read. Returns false when the user stopped (after a refused row, or
  // cancelled).
  bool ImportStream(std::string_view stream);
  // The same a slice at a time; `at` is where the slice starts in the stream.
  // A record cut by the end of a slice waits for the rest. FinishStream drops
  // what follows the last record and shows a full bar; false when the user
  // cancelled there.
  bool ImportStreamSlice(std::string_view slice, std::int64_t at);
  bool FinishStream(std::int64_t size);
  // The whole CSV text, line by line (an empty text is one empty line).
  bool ImportCsv(std::string_view text, char separator);

 private:
  Database& db_;
  Clock& clock_;
  BackupObserver& observer_;
  int historyDepth_;
  StoreGroup group_;
  std::int64_t stored_ = 0;
  std::int64_t refused_ = 0;
  RecordCutter records_;
  bool cancelled_ = false;

  RowOutcome Take(std::string_view text, char separator, bool queue);
  RowOutcome Told(int code, const std::string& place);
};

enum class ReadStatus { Read, Unreadable, Damaged };

// The record stream of an LVX file, its first entry, read a slice at a time
// and never held whole. The reader is its own, not the program's single
// container, so a safety copy written meanwhile cannot disturb it.
class LvxStream {
 public:
  // Opens the file and reads the entry through once, keeping nothing, so
  // that a damaged file is known before anything is imported.
  ReadStatus Open(const std::string& path, std::string& error);
  // The stream's length in bytes.
  std::int64_t Size() const { return size_; }
  // Reads the entry again and hands its records to `importer`. False when
  // the user stopped, or when the file went bad since Open (Damaged), in
  // which case the rows read from it must not be kept.
  bool ImportInto(RecordImporter& importer);
  bool Damaged() const { return damaged_; }
  void Close() { reader_.Close(); }

 private:
  PackFile reader_;
  std::int64_t size_ = -1;
  bool damaged_ = false;
};

}  // namespace lorvik
