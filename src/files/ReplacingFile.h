#pragma once
// The one way this program writes a whole file for the user (backups, sheets,
// settings, safety copies): the bytes go to a temporary file beside the real
// target (a symlink is followed first, so the link stays a link), are flushed to
// the disk, and only then replace the target, which keeps its mode. Whatever
// fails on the way, the old file stays as it was and the temporary file goes.
// Depends on nothing but the system, so the packed-file container can use it.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Expected.h"

namespace lorvik {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted file is discarded; the target stays as it was
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Open(const std::string& target);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view bytes);
  // Bytes written so far: where the next Write lands.
  std::uint64_t Size() const { return size_; }
  // Overwrites bytes already written, for length fields known only at the end.
  bool WriteAt(std::uint64_t offset, std::string_view bytes);
  // Drops everything from `size` on; the next Write lands there.
  bool TruncateTo(std::uint64_t size);
  // Flushes and renames into place; false (target untouched) if anything failed.
  bool Commit();
  // Gives up: the temporary file goes, the target stays as it was.
  void Discard();
  // The cause of the first failure (an errno value), 0 while nothing failed.
  int ErrorNumber() const { return errno_; }
  // The same in words (UTF-8, German where known); empty while nothing failed.
  std::string Error() const;

 private:
  bool Fail(int err);
  int fd_ = -1;
  int errno_ = 0;
  std::uint64_t size_ = 0;
  std::string target_, temp_;
};

// Why a file could not be read or written, in words (UTF-8, German where known).
using FileResult = Expected<void, std::string>;

// A whole file in one call.
FileResult WriteWholeFile(const std::string& target, std::string_view bytes);

}  // namespace lorvik
