#pragma once
// The two backup formats as bytes: the LVX record stream (eight fields joined by
// 0x04, each record ended by 0x05) and the CSV line (six fields joined by ";").
// Also the rules by which a file name picks its format and the messages both
// backup commands show. No file and no database is touched here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lorvik {

inline constexpr char kFieldSeparator = '\x04';
inline constexpr char kRecordTerminator = '\x05';
inline constexpr int kPackLevel = 5;  // window 32768 bytes
inline constexpr std::size_t kMinIdLength = 2, kMaxIdLength = 14;

enum class BackupFormat { Lvx, Csv, Unknown };

// One record as both formats carry it, in their order.
struct BackupRecord {
  std::string id, keywords, title, authors, sources, synopsis, deleted, timestamp;
};

// A record whose texts held characters without a Windows-1252 byte; a backup
// carries '?' for each.
struct LostInRecord {
  std::string id;               // Windows-1252
  std::u32string characters;    // each once
};
// "[ID]: \u4E2D U+4E2D, ..." in UTF-8, the way a user finds the characters again.
std::string LostCharactersLine(const LostInRecord& r);

// Export: ".CSV" (any case) at the end means CSV, ".LVX" LVX; any other name is
// LVX and gets ".LVX" appended.
BackupFormat ExportFormatOf(std::string& name);
// Import: the last three characters after trimming blanks, any case.
BackupFormat ImportFormatOf(const std::string& name);

// The stream bytes of one record (terminator included). A field byte 0x04 or
// 0x05 would split the record on import; it is written as a blank instead and
// `changed` is set.
void AppendStreamRecord(std::string& out, const BackupRecord& r, bool& changed);
// The number of bytes AppendStreamRecord adds for a record.
std::size_t StreamRecordSize(const BackupRecord& r);
// One CSV line with its CR LF: ";" becomes "/"; CR LF, a lone CR and a lone LF
// each become one blank, so every record reads back as one line.
void AppendCsvLine(std::string& out, const BackupRecord& r);

// Cuts a record stream that arrives in slices into its records: a record cut
// by the end of a slice waits for the rest, and text after the last
// terminator is never a record.
class RecordCutter {
 public:
  // Hands `take` each record that `slice` completes (its text without the
  // terminator, valid during the call) and where its terminator stands in the
  // stream; `at` is where the slice starts. False once `take` returned false.
  template <typename Take>
  bool Add(std::string_view slice, std::int64_t at, Take&& take) {
    std::size_t start = 0;
    for (std::size_t end = slice.find(kRecordTerminator); end != std::string_view::npos;
         end = slice.find(kRecordTerminator, start)) {
      std::string_view record = slice.substr(start, end - start);
      if (!pending_.empty()) {
        pending_.append(record);
        record = pending_;
      }
      const bool go = take(record, at + static_cast<std::int64_t>(end));
      pending_.clear();
      if (!go) return false;
      start = end + 1;
    }
    pending_.append(slice.substr(start));
    return true;
  }
  // Drops the start of a record that is still waiting, and its memory.
  void Clear() { std::string().swap(pending_); }

 private:
  std::string pending_;  // the start of a record cut by the end of a slice
};

// Fields 1 to N of a split at `separator` in one pass: field k is the text
// between the (k-1)-th and the k-th separator; a missing field is "".
template <std::size_t N>
std::array<std::string_view, N> SplitFields(std::string_view text, char separator) {
  std::array<std::string_view, N> out{};
  std::size_t start = 0;
  for (std::size_t k = 0; k < N && start <= text.size(); ++k) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      out[k] = text.substr(start);
      break;
    }
    out[k] = text.substr(start, end - start);
    start = end + 1;
  }
  return out;
}

// Reads one line from `pos`: bytes up to CR, LF or 0x00; after a CR the next
// byte is skipped unread. `pos` moves past the line end.
std::string_view NextCsvLine(std::string_view data, std::size_t& pos);

// The file name without its folder, as the user sees it (Windows-1252).
std::string ShownFileName(const std::string& path);

// Messages, Windows-1252.
extern const char* const kCsvExportWarning;
extern const char* const kImportWarning;
extern const char* const kUnknownImportFormat;
// An LVX file that changed or went bad while its records were imported.
extern const char* const kFileChangedWhileRead;
// An import ended before its rows were kept.
extern const char* const kImportCancelled;
// ImportErrorPrompt with the error text filled in.
std::string ImportErrorPrompt(const std::string& error);
// "Unzulässige ID: [...]" with at most the first 80 characters of the ID.
std::string InvalidIdText(const std::string& id);

}  // namespace lorvik
