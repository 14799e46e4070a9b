#include "ui/LinuxPlatform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "files/Interrupted.h"

extern char** environ;

namespace lorvik {
LinuxPlatform::LinuxPlatform() = default;

LinuxPlatform::~LinuxPlatform() {
  if (lockFd_ >= 0) close(lockFd_);
}

namespace {
// A folder of this user's alone: owned by us, no link, nobody else may enter.
bool IsPrivateDir(const std::string& dir) {
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  return (st.st_mode & 077) == 0 || chmod(dir.c_str(), 0700) == 0;
}
}  // namespace

std::string LinuxPlatform::TempDir() {
  // Sheet files and other scratch files go to a folder only this user can
  // reach; a shared /tmp would let another user plant or read them.
  if (!tempDir_.empty() && IsPrivateDir(tempDir_)) return tempDir_ + "/";
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t == '/' ? t : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string dir = base + "/lorvik-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  if (!IsPrivateDir(dir)) {
    std::string tmpl = base + "/lorvik-XXXXXX";
    if (!mkdtemp(tmpl.data())) return base + "/";
    dir = tmpl;
  }
  tempDir_ = dir;
  return dir + "/";
}

int64_t LinuxPlatform::FileSize(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return -2;
  return static_cast<int64_t>(st.st_size);
}

bool LinuxPlatform::FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string LockDir() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (rt && *rt == '/') {
    MakePrivateDirs(rt);
    return rt;
  }
  // Without XDG_RUNTIME_DIR (cron, some remote shells) the session's usual
  // runtime folder still finds the lock of a program started on the desktop.
  const auto oursAlone = [](const std::string& dir) {
    struct stat st{};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
  };
  const std::string session = "/run/user/" + std::to_string(getuid());
  if (oursAlone(session)) return session;
  // The shared temporary folder: anybody could have made this folder first and
  // could then take or fake the lock, so it must be ours and closed to others.
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/lorvik-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  return oursAlone(dir) ? dir : std::string();
}

std::string LockFilePath(const std::string& name) {
  const std::string dir = LockDir();
  if (dir.empty()) return {};
  std::string safe;
  for (char c : name) safe.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_');
  return dir + "/" + safe + ".lock";
}

LockResult LinuxPlatform::AcquireInstanceLock(const std::string& name) {
  // An advisory lock dies with its process, so a crash never blocks the next start.
  const std::string path = LockFilePath(name);
  if (path.empty()) return LockResult::ForeignFolder;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LockResult::Unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? LockResult::AlreadyRunning : LockResult::Unavailable;
  }
  lockFd_ = fd;
  return LockResult::Acquired;
}

int LinuxPlatform::RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingDir, bool wait) {
  std::vector<std::string> args = arguments;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child changes its folder itself; the program's own stays as it is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A program that runs on by itself gets a session of its own.
  if (!wait) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (!wait) {
    // A program that runs on is collected the moment it ends, so it never
    // lingers as a zombie until the next start. A thread of its own waits for
    // this one process only: a handler for every child's end would also take
    // the children that others in this process wait for.
    try {
      std::thread([pid] { RetryOnInterrupt([pid] { return waitpid(pid, nullptr, 0); }); }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the program still runs; only its exit status stays
      // uncollected until this process ends.
    }
    return 0;
  }
  int status = 0;
  if (RetryOnInterrupt([&] { return waitpid(pid, &status, 0); }) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsSystemProgramFolder(const std::string& dir) {
  // Where packages put programs. Root can write there, but a database beside
  // the system's programs would be shared by nobody and removed by nothing.
  static constexpr const char* kSystemFolders[] = {"/usr/bin/",       "/usr/sbin/", "/bin/",
                                                   "/sbin/",          "/usr/games/", "/usr/local/bin/",
                                                   "/usr/local/games/"};
  for (const char* folder : kSystemFolders)
    if (dir == folder) return true;
  return false;
}

std::string FindProgramDir() {
  auto withSlash = [](std::string d) {
    if (d.empty() || d.back() != '/') d.push_back('/');
    return d;
  };
  if (const char* home = std::getenv("LORVIK_HOME"); home && *home) {
    MakePrivateDirs(home);
    return withSlash(home);
  }
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    if (!IsSystemProgramFolder(dir) && access(dir.c_str(), W_OK) == 0) return dir;
  }
  std::string data;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') data = x;
  else data = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.local/share";
  data += "/Lorvik";
  MakePrivateDirs(data);
  return withSlash(data);
}

LocalTime SystemClock::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace lorvik
