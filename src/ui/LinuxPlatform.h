#pragma once
// The POSIX half of the platform: files, the settings files, the single-instance
// lock and processes. Clipboard and shell open need the
// toolkit and come from its subclass in ui/qt.
#include <memory>
#include <string>
#include <vector>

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
  int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingDir, bool wait) override;

 private:
  FileSettingsStore settings_;
  int lockFd_ = -1;
  std::string tempDir_;
};

// Where the database lives: LORVIK_HOME; else the executable's folder when it is
// writable and not a system folder; else $XDG_DATA_HOME/Lorvik
// (~/.local/share/Lorvik). With a trailing '/'.
std::string FindProgramDir();
// The folders that installed programs live in (with a trailing '/'): never the
// program folder, even for a user who may write there.
bool IsSystemProgramFolder(const std::string& dir);
// The folder for lock files: $XDG_RUNTIME_DIR, else /run/user/UID when it is
// ours, else $TMPDIR/lorvik-UID (/tmp without TMPDIR), made 0700; empty when
// that folder is not ours alone.
std::string LockDir();
// The lock file for a name in LockDir(); empty when there is no safe folder.
std::string LockFilePath(const std::string& name);

class SystemClock : public Clock {
 public:
  LocalTime Now() override;
};

}  // namespace lorvik
