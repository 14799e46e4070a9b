#pragma once
// The POSIX half of the platform: files, the settings files, the single-instance
// lock and processes. Clipboard and shell open need the
// toolkit and come from its subclass in ui/qt.
#include <memory>
#include <string>

#include "ui/FileSettingsStore.h"
#include "ui/Platform.h"

namespace lorvik {

class LinuxPlatform : public Platform {
 public:
  LinuxPlatform();
  ~LinuxPlatform() override;

  // The program's private temporary folder ($TMPDIR/lorvik-UID, mode 0700).
  std::string TempDir() override;
  int64_t FileSize(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  SettingsStore& Settings() override { return settings_; }
  LockResult AcquireInstanceLock(const std::string& name) override;
  int RunProcess(const std::string& program, const std::string& arguments, const std::string& workingDir,
                 bool wait) override;

 private:
  FileSettingsStore settings_;
  int lockFd_ = -1;
  std::string tempDir_;
};

// Where the database lives: LORVIK_HOME; else the executable's folder when it is
// writable; else $XDG_DATA_HOME/Lorvik (~/.local/share/Lorvik). With a trailing '/'.
std::string FindProgramDir();
// The lock file for a name, in the user's runtime folder.
std::string LockFilePath(const std::string& name);

class SystemClock : public Clock {
 public:
  LocalTime Now() override;
};

}  // namespace lorvik
