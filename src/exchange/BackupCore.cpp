#include "exchange/BackupCore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "exchange/HandOverQueue.h"
#include "exchange/SafeFile.h"
#include "files/FileError.h"
#include "exchange/pack/Pack.h"
#include "records/Store.h"
#include "storage/Cp1252.h"
#include "storage/Database.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// Rows are read a page at a time, so a large file never sits in memory twice.
constexpr int kPageRows = 2000;

// Every main row, lookup rows joined where they exist (a missing lookup row
// exports as an empty text), in the table's own order.
std::string ExportPageQuery() {
  const std::string b = kTableBase;
  return "SELECT " + b + ".rowid, ID, KEY, TITLE, AUTHOR, SOURCE, SYNOPSIS, DEL, DT FROM " + b +
         " LEFT JOIN " + b + "_KEY ON KEY_ID = KID LEFT JOIN " + b + "_AUTHOR ON AUTHOR_ID = AID LEFT JOIN " + b +
         "_SOURCE ON SOURCE_ID = SID WHERE " + b + ".rowid > CAST(? AS INTEGER) ORDER BY " + b +
         ".rowid LIMIT " + std::to_string(kPageRows);
}

std::string SystemError(const std::string& utf8) { return Utf8ToCp1252(utf8); }

// "1.234.567" for 1234567, as the messages write byte counts.
std::string GroupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ".");
  return digits;
}

std::string TooLargeText(std::uint64_t bytes, std::uint64_t limit) {
  return "Die Daten sind f\xFCr einen LVX-Eintrag zu gro\xDF: " + GroupedNumber(bytes) + " Bytes, h\xF6" "chstens " +
         GroupedNumber(limit) + " Bytes. Es wurde nichts geschrieben";
}

// Where the bytes of an export go: a CSV text straight to its file, the LVX
// stream into its packed entry a megabyte at a time, never whole in memory. A
// stream that outgrows one LVX entry is given up (the target stays as it was)
// and only measured from then on, so the user learns its size.
class ExportSink {
 public:
  ExportSink(BackupFormat format, const std::string& path, std::uint32_t maxEntryBytes, EntryForm form)
      : format_(format), path_(path), pack_(maxEntryBytes), form_(form) {}

  bool Start() {
    if (format_ == BackupFormat::Csv && !file_.Open(path_)) return Fail(file_.Error());
    if (format_ == BackupFormat::Lvx && !(pack_.Create(path_) && pack_.BeginEntry(kPackLevel, form_)))
      return GiveUpPack();
    return true;
  }
  bool Add(const BackupRecord& r, std::vector<std::string>& cleaned) {
    if (format_ == BackupFormat::Lvx) {
      if (streamBytes_ > pack_.MaxEntryBytes()) {
        streamBytes_ += StreamRecordSize(r);
        return true;
      }
      bool changed = false;
      const std::size_t before = buffer_.size();
      AppendStreamRecord(buffer_, r, changed);
      if (changed) cleaned.push_back(r.id);
      streamBytes_ += buffer_.size() - before;
      if (streamBytes_ > pack_.MaxEntryBytes()) {
        std::string().swap(buffer_);
        pack_.Discard();
        return true;
      }
      if (buffer_.size() < kSliceBytes) return true;
      return FlushToPack();
    }
    AppendCsvLine(buffer_, r);
    if (buffer_.size() < kSliceBytes) return true;
    return Flush();
  }
  bool Finish() {
    if (format_ == BackupFormat::Csv) {
      if (!Flush()) return false;
      return file_.Commit() || Fail(file_.Error());
    }
    if (streamBytes_ > pack_.MaxEntryBytes()) {
      error_ = TooLargeText(streamBytes_, pack_.MaxEntryBytes());
      return false;
    }
    if (!FlushToPack()) return false;
    switch (pack_.FinishEntry()) {
      case EntryEnd::kWritten:
        if (pack_.Close()) return true;
        return FailWith(pack_.WriteErrorNumber());
      case EntryEnd::kNotShorter:
        againRaw_ = true;
        pack_.Discard();
        return false;
      case EntryEnd::kEmpty:
      case EntryEnd::kFailed:
        break;
    }
    return GiveUpPack();
  }
  const std::string& Error() const { return error_; }
  // The packed stream came out no shorter than the records: the export must
  // run again and store them raw.
  bool AgainRaw() const { return againRaw_; }

 private:
  static constexpr std::size_t kSliceBytes = std::size_t{1} << 20;

  bool Flush() {
    const bool ok = file_.Write(buffer_);
    buffer_.clear();
    return ok || Fail(file_.Error());
  }
  bool FlushToPack() {
    const bool ok = buffer_.empty() || pack_.AddToEntry(buffer_);
    buffer_.clear();
    return ok || GiveUpPack();
  }
  bool GiveUpPack() {
    const int err = pack_.WriteErrorNumber();
    pack_.Discard();
    return FailWith(err);
  }
  // The cause as the writer kept it, not whatever errno says by now.
  bool FailWith(int err) { return Fail(err ? SystemErrorText(err) : std::string()); }
  bool Fail(const std::string& why) {
    error_ = SystemError(why.empty() ? "Schreibfehler" : why);
    return false;
  }

  BackupFormat format_;
  std::string path_;
  ReplacingFile file_;
  PackFile pack_;
  EntryForm form_;
  bool againRaw_ = false;
  std::string buffer_;
  std::uint64_t streamBytes_ = 0;
  std::string error_;
};

// The cells of the current page that lost characters, gathered per record
// (the record's ID is column 1 of its row).
void NoteLostCharacters(Database& db, std::vector<LostInRecord>& out) {
  int lastRow = 0;
  for (const ResultTable::LostCharacters& l : db.Engine().CurrentTable().Lost()) {
    if (l.row < 1) continue;
    if (l.row != lastRow) out.push_back({std::string(db.CellView(l.row, 1)), {}});
    lastRow = l.row;
    for (char32_t c : l.characters)
      if (out.back().characters.find(c) == std::u32string::npos) out.back().characters += c;
  }
}

ExportResult ExportInForm(Database& db, const std::string& path, BackupFormat format, BackupObserver& observer,
                          const std::string& progressTitle, std::uint32_t maxEntryBytes, EntryForm form) {
  ExportResult result;
  ExportSink sink(format, path, maxEntryBytes, form);
  // The file is opened only once there are records to write: an empty table
  // leaves the old backup as it is.
  const auto start = [&] {
    if (sink.Start()) return true;
    result.error = sink.Error();
    return false;
  };
  const auto add = [&](const BackupRecord& r) {
    if (sink.Add(r, result.cleaned)) return true;
    result.error = sink.Error();
    return false;
  };
  // A cancel leaves the sink unfinished: nothing is replaced.
  if (!ReadEveryRecord(db, observer, progressTitle, add, result, start)) return result;
  if (!sink.Finish()) {
    if (sink.AgainRaw() && form == EntryForm::kPacked)
      return ExportInForm(db, path, format, observer, progressTitle, maxEntryBytes, EntryForm::kRaw);
    result.error = sink.Error();
    return result;
  }
  result.status = ExportStatus::Written;
  return result;
}

}  // namespace

ExportResult ExportAllRecords(Database& db, const std::string& path, BackupFormat format,
                              BackupObserver& observer, const std::string& progressTitle,
                              std::uint32_t maxEntryBytes) {
  return ExportInForm(db, path, format, observer, progressTitle, maxEntryBytes, EntryForm::kPacked);
}

bool ReadEveryRecord(Database& db, BackupObserver& observer, const std::string& progressTitle,
                     const std::function<bool(const BackupRecord&)>& add, ExportResult& result,
                     const std::function<bool()>& start) {
  const std::string base = kTableBase;
  const int total = db.Query("SELECT count(*) FROM " + base);
  if (total < 1 || db.LastResultCode() != 0) {
    result.error = "Die Datenbank kann nicht gelesen werden.";
    return false;
  }
  const std::int64_t count = std::atoll(db.Cell(1, 0).c_str());
  if (count == 0) {
    result.status = ExportStatus::NoRecords;
    return false;
  }
  observer.Begin(progressTitle, count);
  if (start && !start()) return false;
  const std::string query = ExportPageQuery();
  std::string after = "-9223372036854775808";
  std::int64_t written = 0;
  BackupRecord r;
  for (;;) {
    const int n = db.Query(query, {after});
    if (db.LastResultCode() != 0) {
      result.error = "Die Datens\xE4tze k\xF6nnen nicht gelesen werden.";
      return false;
    }
    if (n <= 0) break;
    NoteLostCharacters(db, result.lost);
    for (int row = 1; row <= n; ++row) {
      r.id = db.CellView(row, 1);
      r.keywords = db.CellView(row, 2);
      r.title = db.CellView(row, 3);
      r.authors = db.CellView(row, 4);
      r.sources = db.CellView(row, 5);
      r.synopsis = db.CellView(row, 6);
      r.deleted = db.CellView(row, 7);
      r.timestamp = db.CellView(row, 8);
      if (!add(r)) return false;
      if (observer.Step(++written) == Proceed::Stop) {
        result.status = ExportStatus::Cancelled;
        return false;
      }
    }
    after = std::string(db.CellView(n, 0));
    if (n < kPageRows) break;
  }
  result.count = written;
  return true;
}

RecordFields RecordImporter::RowFields(std::string_view text, char separator) {
  std::string clean(text);
  for (char& c : clean)
    if (c == '\'') c = '\xB4';
  const auto f = SplitFields<6>(clean, separator);
  RecordFields fields;
  fields.id = TrimBlanks(std::string(f[0]));
  fields.keywords = f[1];
  fields.title = f[2];
  fields.authors = f[3];
  fields.sources = f[4];
  fields.synopsis = f[5];
  return fields;
}

RowOutcome RecordImporter::ImportRow(std::string_view text, char separator) { return Take(text, separator, false); }

RowOutcome RecordImporter::Take(std::string_view text, char separator, bool queue) {
  RecordFields fields = RowFields(text, separator);
  return queue ? QueueFields(std::move(fields)) : ImportFields(fields);
}

bool RecordImporter::Refuse(const std::string& why) {
  if (!Finish()) return false;  // the rows before it are told first
  ++refused_;
  return observer_.RowRefused(why);
}

RowOutcome RecordImporter::ImportFields(const RecordFields& f, const std::string& place, const RecordMarks& marks) {
  if (!Finish()) return RowOutcome::Stop;  // rows waiting in a group come first
  if (f.id.size() < kMinIdLength || f.id.size() > kMaxIdLength) {
    ++refused_;
    return observer_.RowRefused(place + InvalidIdText(f.id)) ? RowOutcome::Skipped : RowOutcome::Stop;
  }
  return Told(StoreRecord(db_, clock_, f.id, f.title, f.synopsis, f.sources, f.keywords, f.authors, "", "",
                          {VersionReason::Import, historyDepth_}, marks),
              place);
}

RowOutcome RecordImporter::QueueFields(RecordFields f, const std::string& place, const RecordMarks& marks) {
  // Without versions to keep there is nothing to share: each row as it comes.
  // A refused ID goes the same way, after the rows before it.
  if (historyDepth_ <= 0 || f.id.size() < kMinIdLength || f.id.size() > kMaxIdLength)
    return ImportFields(f, place, marks);
  if (!group_.Takes(f.id) && !Finish()) return RowOutcome::Stop;
  group_.Add({std::move(f), marks, place});
  return RowOutcome::Stored;
}

bool RecordImporter::Finish() {
  if (group_.Empty()) return true;
  const StoreGroup::Flushed flushed =
      group_.Flush([&](const GroupedRecord& r, int code) { return Told(code, r.place) != RowOutcome::Stop; });
  // The records are stored but their versions could not be put in order: the
  // failed statement has been reported and the import ends here, as after any
  // stop; a go-on question would have no answer that changes that.
  if (flushed.versionCode != 0 && !db_.BatchLost()) ++refused_;
  return flushed.goOn;
}

RowOutcome RecordImporter::Told(int code, const std::string& place) {
  if (code != 0) {
    ++refused_;
    // The engine took the whole import back: no later row could be kept, and
    // the failure has been told once already.
    if (db_.BatchLost()) return RowOutcome::Stop;
    return observer_.RowRefused(place + db_.Message()) ? RowOutcome::Skipped : RowOutcome::Stop;
  }
  ++stored_;
  return RowOutcome::Stored;
}

bool RecordImporter::ImportStream(std::string_view stream) {
  records_.Clear();
  if (!ImportStreamSlice(stream, 0)) return false;
  return FinishStream(static_cast<std::int64_t>(stream.size()));
}

bool RecordImporter::GoOn(std::int64_t done) {
  if (observer_.Step(done) == Proceed::Stop && !cancelled_) {
    cancelled_ = true;
    Finish();  // the rows before the stop are stored, as without a group; the caller keeps none
  }
  return !cancelled_;
}

bool RecordImporter::ImportStreamSlice(std::string_view slice, std::int64_t at) {
  return records_.Add(slice, at, [&](std::string_view record, std::int64_t end) {
    return GoOn(end) && Take(record, kFieldSeparator, true) != RowOutcome::Stop;
  });
}

bool RecordImporter::FinishStream(std::int64_t size) {
  records_.Clear();
  return Finish() && GoOn(size);  // a finished import shows a full bar
}

bool RecordImporter::ImportCsv(std::string_view text, char separator) {
  std::size_t pos = 0;
  do {
    if (!GoOn(static_cast<std::int64_t>(pos))) return false;
    const std::string_view line = NextCsvLine(text, pos);
    if (Take(line, separator, true) == RowOutcome::Stop) return false;
  } while (pos < text.size());
  return Finish() && GoOn(static_cast<std::int64_t>(text.size()));
}

ReadStatus LvxStream::Open(const std::string& path, std::string& error) {
  size_ = -1;
  damaged_ = false;
  errno = 0;
  if (!reader_.Open(path)) {
    error = SystemError(SystemErrorText(errno ? errno : ENOENT));
    return ReadStatus::Unreadable;
  }
  if (reader_.ReadEntry([](std::string_view) { return true; }) != EntryRead::kRead) {
    reader_.Close();
    error = "Die Datei ist besch\xE4" "digt oder unvollst\xE4ndig.";
    return ReadStatus::Damaged;
  }
  size_ = reader_.EntrySize();
  return ReadStatus::Read;
}

namespace {

// The rows of one decoded slice, split into their fields, and where each
// row's terminator stands in the stream (the progress counts there).
struct RowBatch {
  std::vector<RecordFields> rows;
  std::vector<std::int64_t> ends;
};

// Cuts the record stream into rows as its slices come, as ImportStreamSlice
// does. The rows go on in batches of about a megabyte, counting what each row
// takes beside its text, so that a stream of many tiny records takes no more
// memory than one of large ones.
class RowSplitter {
 public:
  // Hands the rows that `slice` (starting at `at` in the stream) completes to
  // `hand`; false once `hand` refused a batch.
  template <typename Hand>
  bool Add(std::string_view slice, std::int64_t at, Hand&& hand) {
    const bool go = records_.Add(slice, at, [&](std::string_view record, std::int64_t end) {
      batch_.rows.push_back(RecordImporter::RowFields(record, kFieldSeparator));
      batch_.ends.push_back(end);
      bytes_ += record.size() + sizeof(RecordFields) + sizeof(std::int64_t);
      return bytes_ < kBatchBytes || HandOn(hand);
    });
    return go && (batch_.rows.empty() || HandOn(hand));
  }

 private:
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

  template <typename Hand>
  bool HandOn(Hand& hand) {
    RowBatch full;
    std::swap(full, batch_);
    bytes_ = 0;
    return hand(std::move(full));
  }

  RowBatch batch_;
  std::size_t bytes_ = 0;
  RecordCutter records_;
};

}  // namespace

bool LvxStream::ImportInto(RecordImporter& importer) {
  // One core decodes the stream and splits it into rows while the other
  // stores them; the rows, their questions and the progress stay on this
  // thread.
  EntryRead read = EntryRead::kDamaged;
  std::int64_t at = 0;
  auto importSlice = [&](std::string_view slice) {
    const bool go = importer.ImportStreamSlice(slice, at);
    at += static_cast<std::int64_t>(slice.size());
    return go;
  };
  if (reader_.Rewind()) {
    // One batch of rows waits while the next is decoded and split.
    HandOverQueue<RowBatch> queue(1);
    EntryRead decoded = EntryRead::kDamaged;  // both read after the decoder has ended
    bool outOfMemory = false;
    std::thread decoder;
    try {
      decoder = std::thread([&] {
        RowSplitter splitter;
        std::int64_t sliceAt = 0;
        try {
          decoded = reader_.ReadEntry([&](std::string_view slice) {
            bool go = true;
            try {
              go = splitter.Add(slice, sliceAt, [&](RowBatch&& batch) { return queue.Push(std::move(batch)); });
            } catch (const std::exception&) {
              outOfMemory = true;  // the entry then counts as damaged
              return false;
            }
            sliceAt += static_cast<std::int64_t>(slice.size());
            return go;
          });
        } catch (const std::exception&) {
          decoded = EntryRead::kDamaged;
        }
        queue.Close();
      });
    } catch (const std::system_error&) {
      decoded = reader_.ReadEntry(importSlice);  // no thread to be had: one core, then
      queue.Close();
    }
    bool go = true;
    RowBatch batch;
    while (go && queue.Pop(batch)) {
      for (std::size_t r = 0; go && r < batch.rows.size(); ++r)
        go = importer.GoOn(batch.ends[r]) && importer.QueueFields(std::move(batch.rows[r])) != RowOutcome::Stop;
    }
    queue.Stop();
    if (decoder.joinable()) decoder.join();
    read = !go ? EntryRead::kStopped : outOfMemory ? EntryRead::kDamaged : decoded;
  }
  // A file that changed since Open: what it gave cannot be trusted.
  damaged_ = read == EntryRead::kDamaged || (read == EntryRead::kRead && reader_.EntrySize() != size_);
  if (read != EntryRead::kRead || damaged_) return false;
  return importer.FinishStream(size_);
}

}  // namespace lorvik
