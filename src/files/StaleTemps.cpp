#include "files/StaleTemps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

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

// Hands `take` each entry of `folder` named as this program's temporaries, of
// the kind asked for, belonging to this user and older than `olderThan`, whose
// lock no writer holds any more; the lock is held while `take` runs. A live
// writer holds its lock; the lock of a killed one went with it.
template <typename Take>
void ForEachStaleTemp(const std::string& folder, const timespec& olderThan, bool folders, Take&& take) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.substr(0, kTempFilePrefix.size()) != kTempFilePrefix) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if ((folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != me || !Before(st.st_mtim, olderThan))
      continue;
    const int fd = ::openat(dfd, e->d_name,
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folders ? O_DIRECTORY : O_NONBLOCK));
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) take(dfd, e->d_name);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

void RemoveStaleTempFiles(const std::string& folder) { RemoveStaleTempFiles(folder, kProcessStart); }

void RemoveStaleTempFiles(const std::string& folder, const timespec& olderThan) {
  ForEachStaleTemp(folder, olderThan, false, [](int dfd, const char* name) { ::unlinkat(dfd, name, 0); });
}

void RemoveStaleTempFolders(const std::string& folder) {
  std::vector<std::string> stale;
  ForEachStaleTemp(folder, kProcessStart, true,
                   [&](int, const char* name) { stale.push_back((folder.empty() ? "." : folder) + "/" + name); });
  // Only once the listing is closed: each goes with all that is in it.
  for (const std::string& path : stale) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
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
