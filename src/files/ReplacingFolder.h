#pragma once
// A whole folder written the way ReplacingFile writes a file: the files go
// into a temporary folder beside the target and the folder is renamed into
// place only once complete and on the disk. A folder of the target's name is
// never merged into: it is replaced whole, and only when the caller says so.
// Whatever fails, the old folder stays as it was and the temporary one goes;
// one a killed process left behind goes at the next export beside it.
#include <string>
#include <string_view>

namespace lorvik {

class ReplacingFolder {
 public:
  ReplacingFolder() = default;
  ~ReplacingFolder();  // an uncommitted folder is discarded
  ReplacingFolder(const ReplacingFolder&) = delete;
  ReplacingFolder& operator=(const ReplacingFolder&) = delete;

  bool Open(const std::string& target);
  bool IsOpen() const { return !temp_.empty(); }
  // One file of the folder; `name` is a plain file name, no path.
  bool Write(const std::string& name, std::string_view bytes);
  // Renames the folder into place. An existing target is replaced (swapped,
  // then removed) only with `replaceExisting`; otherwise it stays and the
  // commit fails with EEXIST.
  bool Commit(bool replaceExisting);
  void Discard();
  int ErrorNumber() const { return errno_; }
  std::string Error() const;  // UTF-8, German where known; empty while nothing failed

 private:
  bool Fail(int err);
  void Unlock();
  int errno_ = 0;
  int lockFd_ = -1;  // held on the temporary folder while it is written
  std::string target_, temp_;
};

}  // namespace lorvik
