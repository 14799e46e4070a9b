#pragma once
// The program's view of the operating system: clipboard, shell, files, the
// settings stores, the single-instance lock and processes.
// The Linux implementation is ui/LinuxPlatform (plus the Qt clipboard); the tests
// use a fake that records every call.
#include <cstdint>
#include <string>
#include <vector>

namespace lorvik {

class SettingsStore;

// ForeignFolder: the fallback lock folder belongs to another user or is open to
// others, so a lock there would prove nothing.
enum class LockResult { Acquired, AlreadyRunning, Unavailable, ForeignFolder };

struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual bool SetClipboardText(const std::string& text) = 0;
  virtual std::string ClipboardText() = 0;
  // Opens a file or address with the desktop's default handler, without waiting.
  // The target is text as stored (Windows-1252); a file-system path that may
  // hold other bytes goes as a percent-encoded file URL.
  virtual bool ShellOpen(const std::string& target, const std::string& workingDir) = 0;
  virtual std::string TempDir() = 0;  // with a trailing separator
  // -1: missing, -2: a directory.
  virtual int64_t FileSize(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;

  // "Software\Lorvik", "Software\Kavro", ...
  virtual SettingsStore& Settings() = 0;

  virtual LockResult AcquireInstanceLock(const std::string& name) = 0;

  // Starts a program with each argument passed as it is (no shell, no
  // splitting); when wait is set, returns its exit code (-1 when it could not be
  // started), else 0 once started, in a session of its own, collected when it ends.
  virtual int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDir, bool wait) = 0;
};

}  // namespace lorvik
