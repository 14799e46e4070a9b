#include "files/ReplacingFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/FileError.h"
#include "files/Interrupted.h"
#include "files/PathParts.h"
#include "files/StaleTemps.h"

namespace lorvik {
namespace {

bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace

ReplacingFolder::~ReplacingFolder() { Discard(); }

std::string ReplacingFolder::Error() const { return errno_ ? SystemErrorText(errno_) : std::string(); }

bool ReplacingFolder::Fail(int err) {
  if (errno_ == 0) errno_ = err ? err : EIO;
  Discard();
  return false;
}

void ReplacingFolder::Discard() {
  if (!temp_.empty()) RemoveTree(temp_);
  temp_.clear();
  Unlock();
}

void ReplacingFolder::Unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

bool ReplacingFolder::Open(const std::string& target) {
  Discard();
  errno_ = 0;
  std::string trimmed = target;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  target_ = trimmed;
  const std::string parent = DirectoryOf(target_);
  RemoveStaleTempFolders(parent);
  // Named like the temporary files, so a leftover is recognisable and hidden.
  std::string tmpl = parent + "/" + std::string(kTempFilePrefix) + BaseNameOf(target_).substr(0, 64) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return Fail(errno);
  // The lock tells a later clean-up that this folder is still being written.
  lockFd_ = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ >= 0) ::flock(lockFd_, LOCK_EX | LOCK_NB);
  // mkdtemp makes a private folder; the result gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(tmpl.c_str(), 0777 & ~mask);
  temp_ = tmpl;
  return true;
}

bool ReplacingFolder::Write(const std::string& name, std::string_view bytes) {
  if (temp_.empty()) return Fail(EBADF);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return Fail(EINVAL);
  const std::string path = temp_ + "/" + name;
  const int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (fd < 0) return Fail(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return Fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Fail(errno);
  return true;
}

bool ReplacingFolder::Commit(bool replaceExisting) {
  if (temp_.empty()) return Fail(EBADF);
  // Every file on the disk before the name points at them: one flush of the
  // file system instead of one per file.
  const int dir = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail(errno);
  const bool synced = ::syncfs(dir) == 0 && ::fsync(dir) == 0;
  const int syncError = errno;
  ::close(dir);
  if (!synced) return Fail(syncError);
  struct stat old {};
  const bool exists = ::lstat(target_.c_str(), &old) == 0;
  if (exists && !replaceExisting) return Fail(EEXIST);
  if (exists && !S_ISDIR(old.st_mode)) return Fail(ENOTDIR);  // a file or link is not ours to replace by a folder
  if (exists) {
    // Swapped in one step, so the name never stands empty; the old folder
    // then sits under the temporary name and goes with it.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) return Fail(errno);
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    return Fail(errno);  // also when the name was taken meanwhile: nothing is merged
  }
  SyncPath(DirectoryOf(target_), O_RDONLY | O_DIRECTORY);
  if (exists) RemoveTree(temp_);
  temp_.clear();
  Unlock();
  return true;
}

}  // namespace lorvik
