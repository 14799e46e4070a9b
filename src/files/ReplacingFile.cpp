#include "files/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/FileError.h"
#include "files/Interrupted.h"
#include "files/PathParts.h"
#include "files/StaleTemps.h"

namespace lorvik {
namespace {

// The file a path finally names, following symlinks one by one (a dangling
// link names the file it would create). Sets errno and returns false when the
// chain cannot be read or loops.
bool FollowLinks(const std::string& path, std::string& real) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      real = p;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      real = p;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) == sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(buf, static_cast<std::size_t>(n));
    p = link.front() == '/' ? link : DirectoryOf(p) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail(int err) {
  if (errno_ == 0) errno_ = err ? err : EIO;
  Discard();
  return false;
}

std::string ReplacingFile::Error() const { return errno_ ? SystemErrorText(errno_) : std::string(); }

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacingFile::Open(const std::string& target) {
  Discard();
  errno_ = 0;
  if (!FollowLinks(target, target_)) return Fail(errno);
  const std::string folder = DirectoryOf(target_);
  RemoveStaleTempFiles(folder);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Fail(EISDIR);
  // The target's name makes a leftover recognisable; a long one is cut.
  std::string tmpl = folder + "/" + std::string(kTempFilePrefix) + BaseNameOf(target_).substr(0, 64) + "-XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  fd_ = fd;
  temp_ = tmpl;
  size_ = 0;
  // The lock tells a later clean-up that this file is still being written.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  // A private backup stays private; a new file gets the usual mode.
  if (::fchmod(fd_, exists ? (old.st_mode & 07777) : NewFileMode()) != 0) return Fail(errno);
  return true;
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool ReplacingFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) return false;
  if (offset > size_ || bytes.size() > size_ - offset) return Fail(EINVAL);
  while (!bytes.empty()) {
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool ReplacingFile::TruncateTo(std::uint64_t size) {
  if (fd_ < 0) return false;
  if (size > size_) return Fail(EINVAL);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(errno);
  if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) return Fail(errno);
  size_ = size;
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  if (::fsync(fd_) != 0) return Fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
  temp_.clear();
  // The rename itself must reach the disk; once it is done a failure here no
  // longer endangers either file, so it is not reported.
  const int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

FileResult WriteWholeFile(const std::string& target, std::string_view bytes) {
  ReplacingFile file;
  if (file.Open(target) && file.Write(bytes) && file.Commit()) return {};
  return Unexpected{file.Error()};
}

}  // namespace lorvik
