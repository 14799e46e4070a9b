#pragma once
// What the benchmarks share: a platform that does nothing, a fixed clock and a
// scratch folder that lives as long as the benchmark program.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "context/Settings.h"
#include "ui/Platform.h"

namespace lorvik::bench {

class NullSettings : public SettingsStore {
 public:
  std::string ReadText(const std::string&, const std::string&) override { return {}; }
  void WriteText(const std::string&, const std::string&, const std::string&) override {}
};

class NullPlatform : public Platform {
 public:
  NullSettings settings;
  bool SetClipboardText(const std::string&) override { return true; }
  std::string ClipboardText() override { return {}; }
  bool ShellOpen(const std::string&, const std::string&) override { return true; }
  std::string TempDir() override { return "/tmp/"; }
  int64_t FileSize(const std::string& p) override {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return -2;
    auto s = std::filesystem::file_size(p, ec);
    return ec ? -1 : static_cast<int64_t>(s);
  }
  bool FileExists(const std::string& p) override { return std::filesystem::exists(p); }
  SettingsStore& Settings() override { return settings; }
  LockResult AcquireInstanceLock(const std::string&) override { return LockResult::Acquired; }
  int RunProcess(const std::string&, const std::vector<std::string>&, const std::string&, bool) override {
    return 0;
  }
};

class FixedClock : public Clock {
 public:
  LocalTime Now() override { return {2003, 6, 20, 14, 30, 5}; }
};

// A folder of this run's own, removed with everything in it when the run
// ends: the generated databases are hundreds of megabytes each.
inline std::filesystem::path WorkDir() {
  struct OwnFolder {
    std::filesystem::path dir;
    bool made = false;
    OwnFolder() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "lorvik-bench-XXXXXX").string();
      made = mkdtemp(tmpl.data()) != nullptr;
      dir = made ? std::filesystem::path(tmpl) : std::filesystem::temp_directory_path();
    }
    ~OwnFolder() {
      std::error_code ec;
      if (made) std::filesystem::remove_all(dir, ec);  // never the shared temporary folder itself
    }
  };
  static const OwnFolder folder;
  return folder.dir;
}

}  // namespace lorvik::bench
