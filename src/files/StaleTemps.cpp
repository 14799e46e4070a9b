#include "files/StaleTemps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik {
namespace {

timespec Now() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

// Taken before main(): no temporary file of this process can be older.
const timespec kProcessStart = Now();

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

void RemoveStaleTempFiles(const std::string& folder) { RemoveStaleTempFiles(folder, kProcessStart); }

bool WrittenBeforeThisProcess(const timespec& when) { return Before(when, kProcessStart); }

void RemoveStaleTempFiles(const std::string& folder, const timespec& olderThan) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.substr(0, kTempFilePrefix.size()) != kTempFilePrefix) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || !Before(st.st_mtim, olderThan)) continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A live writer holds its lock; the lock of a killed one went with it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void RemoveEarlierFiles(const std::string& folder, std::string_view prefix,
                        std::initializer_list<std::string_view> suffixes) {
  if (folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    bool named = false;
    for (const std::string_view suffix : suffixes)
      named = named || (name.size() >= prefix.size() + suffix.size() &&
                        name.substr(name.size() - suffix.size()) == suffix);
    if (!named) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || !Before(st.st_mtim, kProcessStart)) continue;
    ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace lorvik
