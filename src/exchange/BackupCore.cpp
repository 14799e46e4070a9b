#include "exchange/BackupCore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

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
// stream into memory until it is packed whole. A stream that outgrows one LVX
// entry is only measured from then on, so the user learns its size before
// anything is written.
class ExportSink {
 public:
  ExportSink(BackupFormat format, const std::string& path, std::uint32_t maxEntryBytes)
      : format_(format), path_(path), pack_(maxEntryBytes) {}

  bool Start() {
    if (format_ == BackupFormat::Csv && !file_.Open(path_)) return Fail(file_.Error());
    return true;
  }
  bool Add(const BackupRecord& r, std::vector<std::string>& cleaned) {
    if (format_ == BackupFormat::Lvx) {
      if (streamBytes_ > pack_.MaxEntryBytes()) {
        streamBytes_ += StreamRecordSize(r);
        return true;
      }
      bool changed = false;
      AppendStreamRecord(buffer_, r, changed);
      if (changed) cleaned.push_back(r.id);
      streamBytes_ = buffer_.size();
      if (streamBytes_ > pack_.MaxEntryBytes()) std::string().swap(buffer_);
      return true;
    }
    AppendCsvLine(buffer_, r);
    if (buffer_.size() < (1u << 20)) return true;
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
    if (!pack_.Create(path_)) return FailWith(pack_.WriteErrorNumber());
    const bool added = pack_.AddData(buffer_, kPackLevel);
    std::string().swap(buffer_);
    if (!added) pack_.Discard();
    else if (pack_.Close()) return true;
    return FailWith(pack_.WriteErrorNumber());
  }
  const std::string& Error() const { return error_; }

 private:
  bool Flush() {
    const bool ok = file_.Write(buffer_);
    buffer_.clear();
    return ok || Fail(file_.Error());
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

}  // namespace

ExportResult ExportAllRecords(Database& db, const std::string& path, BackupFormat format,
                              BackupObserver& observer, const std::string& progressTitle,
                              std::uint32_t maxEntryBytes) {
  ExportResult result;
  const std::string base = kTableBase;
  const int total = db.Query("SELECT count(*) FROM " + base);
  if (total < 1 || db.LastResultCode() != 0) {
    result.error = "Die Datenbank kann nicht gelesen werden.";
    return result;
  }
  const std::int64_t count = std::atoll(db.Cell(1, 0).c_str());
  if (count == 0) {
    result.status = ExportStatus::NoRecords;
    return result;
  }
  observer.Begin(progressTitle, count);
  ExportSink sink(format, path, maxEntryBytes);
  if (!sink.Start()) {
    result.error = sink.Error();
    return result;
  }
  const std::string query = ExportPageQuery();
  std::string after = "-9223372036854775808";
  std::int64_t written = 0;
  BackupRecord r;
  for (;;) {
    const int n = db.Query(query, {after});
    if (db.LastResultCode() != 0) {
      result.error = "Die Datens\xE4tze k\xF6nnen nicht gelesen werden.";
      return result;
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
      if (!sink.Add(r, result.cleaned)) {
        result.error = sink.Error();
        return result;
      }
      observer.Step(++written);
    }
    after = std::string(db.CellView(n, 0));
    if (n < kPageRows) break;
  }
  if (!sink.Finish()) {
    result.error = sink.Error();
    return result;
  }
  result.status = ExportStatus::Written;
  result.count = written;
  return result;
}

RowOutcome RecordImporter::ImportRow(std::string_view text, char separator) {
  std::string clean(text);
  for (char& c : clean)
    if (c == '\'') c = '\xB4';
  const auto f = SplitFields<6>(clean, separator);
  const std::string id = TrimBlanks(std::string(f[0]));
  if (id.size() < kMinIdLength || id.size() > kMaxIdLength) {
    ++refused_;
    return observer_.RowRefused(InvalidIdText(id)) ? RowOutcome::Skipped : RowOutcome::Stop;
  }
  const int rc = StoreRecord(db_, clock_, id, std::string(f[2]), std::string(f[5]), std::string(f[4]),
                             std::string(f[1]), std::string(f[3]), "", "", {VersionReason::Import, historyDepth_});
  if (rc != 0) {
    ++refused_;
    // The engine took the whole import back: no later row could be kept, and
    // the failure has been told once already.
    if (db_.BatchLost()) return RowOutcome::Stop;
    return observer_.RowRefused(db_.Message()) ? RowOutcome::Skipped : RowOutcome::Stop;
  }
  ++stored_;
  return RowOutcome::Stored;
}

bool RecordImporter::ImportStream(std::string_view stream) {
  std::size_t start = 0;
  for (std::size_t at = stream.find(kRecordTerminator); at != std::string_view::npos;
       at = stream.find(kRecordTerminator, start)) {
    observer_.Step(static_cast<std::int64_t>(at));
    if (ImportRow(stream.substr(start, at - start), kFieldSeparator) == RowOutcome::Stop) return false;
    start = at + 1;
  }
  observer_.Step(static_cast<std::int64_t>(stream.size()));  // a finished import shows a full bar
  return true;
}

bool RecordImporter::ImportCsv(std::string_view text, char separator) {
  std::size_t pos = 0;
  do {
    observer_.Step(static_cast<std::int64_t>(pos));
    const std::string_view line = NextCsvLine(text, pos);
    if (ImportRow(line, separator) == RowOutcome::Stop) return false;
  } while (pos < text.size());
  observer_.Step(static_cast<std::int64_t>(text.size()));
  return true;
}

ReadStatus OpenLvxStream(PackFile& reader, const std::string& path, std::string_view& stream, std::string& error) {
  errno = 0;
  if (!reader.Open(path)) {
    error = SystemError(SystemErrorText(errno ? errno : ENOENT));
    return ReadStatus::Unreadable;
  }
  const std::optional<std::string_view> entry = reader.NextEntry();
  if (!entry) {
    reader.Close();
    error = "Die Datei ist besch\xE4" "digt oder unvollst\xE4ndig.";
    return ReadStatus::Damaged;
  }
  stream = *entry;
  return ReadStatus::Read;
}

}  // namespace lorvik
