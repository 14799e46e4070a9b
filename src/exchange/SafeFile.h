#pragma once
// Whole files written so that a failure never destroys what was there: the
// bytes go to a temporary name beside the target, are flushed to the disk, and
// only then replace the target. Reading takes a file whole or says why not.
#include <string>
#include <string_view>

namespace lorvik {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted file is discarded; the target stays as it was
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Open(const std::string& target);
  bool Write(std::string_view bytes);
  // Flushes and renames into place; false (target untouched) if anything failed.
  bool Commit();
  // Why the last step failed, in the system's words (UTF-8).
  const std::string& Error() const { return error_; }

 private:
  void Fail(int err);
  void Discard();
  int fd_ = -1;
  std::string target_, temp_, error_;
};

// The whole file; false with `error` (UTF-8) when it cannot be read completely.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error);

}  // namespace lorvik
