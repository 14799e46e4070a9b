// Packed files (LVX backups): a plain sequence of byte blocks, each stored raw or
// as a JCALG1 stream, with no file header, count or names. The backup export
// writes its record stream as one entry; the import reads the first entry back.
//
// A reader never trusts the file: lengths are checked against what is left of it
// and, for an entry read whole, against a fixed bound before any memory is taken;
// an entry read in slices takes memory that does not grow with it. A writer goes
// to a temporary file that only PackClose renames into place, so a failed backup
// never leaves half a file behind or destroys the previous one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/pack/Jcalg.h"
#include "files/ReplacingFile.h"

namespace lorvik {

// No entry read whole into memory may decode to more than this; larger headers
// are refused unread.
inline constexpr std::uint32_t kPackMaxEntryBytes = 1u << 30;
// The format's own bound, from its 32-bit length fields: entries written or
// read a slice at a time may go up to it.
inline constexpr std::uint32_t kPackFormatMaxBytes = 0xFFFFFFFFu;

// How an entry written piece by piece is stored.
enum class EntryForm { kPacked, kRaw };

enum class EntryEnd {
  kWritten,
  kEmpty,       // no bytes came: nothing was written
  kNotShorter,  // the stream would not be shorter than the data: nothing of the
                // entry is left, and it must be written again as kRaw
  kFailed,      // refused or not written; the file is spoilt
};

enum class EntryRead { kRead, kStopped, kDamaged };

// History window of the encoder for a compression level (0..8; anything else is 8).
std::uint32_t PackWindowForLevel(int level);

// One packed file, open for writing or for reading.
class PackFile {
 public:
  // Tests and fuzzers lower the entry bound to keep decoding bombs small.
  explicit PackFile(std::uint32_t maxEntryBytes = kPackMaxEntryBytes) : maxEntryBytes_(maxEntryBytes) {}
  ~PackFile();
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;

  bool Create(const std::string& path);
  // False for no data (nothing written). An entry over the bound or a failed
  // write spoils the file: Close then leaves the target as it was.
  bool AddData(std::string_view bytes, int level);
  bool AddFile(const std::string& path, int level);

  // An entry whose bytes arrive in pieces and are never held whole: the
  // length fields are filled in by FinishEntry, when they are known. Bytes
  // beyond the entry bound spoil the file (EFBIG).
  bool BeginEntry(int level, EntryForm form = EntryForm::kPacked);
  bool AddToEntry(std::string_view bytes);
  EntryEnd FinishEntry();
  bool Open(const std::string& path);
  std::optional<std::string_view> NextEntry();
  std::int64_t EntrySize() const { return entrySize_; }
  // The next entry a slice at a time, in memory that does not grow with it:
  // `take` gets its bytes in order and stops the reading by returning false.
  // EntrySize gives the entry's length while the slices come. On kDamaged
  // some slices may have been handed out already; on kStopped the file's
  // position is past the entry all the same.
  EntryRead ReadEntry(const std::function<bool(std::string_view)>& take);
  // Back to the first entry of the file being read.
  bool Rewind();
  // For a written file: flushes it and renames it into place; false if any entry
  // was refused or any write failed, in which case the target is left as it
  // was. Harmless when closed.
  bool Close();
  // Why the last write failed (an errno value; EFBIG for an entry over the
  // bound), 0 when nothing failed.
  int WriteErrorNumber() const { return writeErrno_; }
  std::uint32_t MaxEntryBytes() const { return maxEntryBytes_; }

  // Gives up a written file (the target stays as it was) or closes a read one.
  void Discard();

 private:
  enum class Mode { kClosed, kWriting, kReading };

  bool Refuse(int err);
  bool ReadAll(void* data, std::size_t n);
  bool Skip(std::uint64_t n);

  std::uint32_t maxEntryBytes_;
  Mode mode_ = Mode::kClosed;
  int fd_ = -1;
  ReplacingFile out_;
  bool writeFailed_ = false;
  int writeErrno_ = 0;
  std::uint64_t fileSize_ = 0;
  std::uint64_t offset_ = 0;
  std::string entry_;
  std::int64_t entrySize_ = -1;

  // The entry being written piece by piece.
  bool inEntry_ = false;
  std::uint64_t entryStart_ = 0;
  std::uint64_t entryBytes_ = 0;
  std::unique_ptr<JcalgStreamEncoder> encoder_;
};

// The program's single container: opening one closes (and, for a written file,
// commits) the one before.
bool PackCreate(const std::string& path);
bool PackAddData(std::string_view bytes, int level);
bool PackAddData(const void* bytes, std::size_t length, int level);
bool PackAddFile(const std::string& path, int level);
bool PackOpen(const std::string& path);
// The next entry's bytes; they stay valid until the next PackNextEntry or PackClose.
std::optional<std::string_view> PackNextEntry();
std::int64_t PackEntrySize();
bool PackClose();
// Why the last write of the program's container failed (see WriteErrorNumber).
int PackWriteErrorNumber();

}  // namespace lorvik
