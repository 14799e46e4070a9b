#pragma once
// A recording platform: clipboard and shell calls are kept for the test to read,
// settings live in memory, files are the real ones (tests use temporary folders).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "context/Settings.h"
#include "ui/Platform.h"

namespace lorvik::test {

class MemorySettingsStore : public SettingsStore {
 public:
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::vector<std::string> writes;  // "name=value", in order
  std::vector<std::string> reads;   // names, in order
  std::string ReadText(const std::string& key, const std::string& name) override;
  void WriteText(const std::string& key, const std::string& name, const std::string& text) override;
  std::string Value(const std::string& name) { return keys[kLorvikKey][name]; }
};

class FakeClock : public Clock {
 public:
  LocalTime now{2003, 6, 20, 14, 30, 5};
  LocalTime Now() override { return now; }
};

class FakePlatform : public Platform {
 public:
  std::string clipboard;
  std::vector<std::string> opened;  // "target|workdir"
  bool shellOpenResult = true;      // false: the desktop's handler refuses
  std::vector<std::string> processes;
  MemorySettingsStore settings;
  LockResult lockResult = LockResult::Acquired;
  std::vector<std::string> locks;
  int processResult = 0;
  std::string tempDir = "/tmp/";

  bool SetClipboardText(const std::string& text) override {
    clipboard = text;
    return true;
  }
  std::string ClipboardText() override { return clipboard; }
  bool ShellOpen(const std::string& target, const std::string& workingDir) override {
    opened.push_back(target + "|" + workingDir);
    return shellOpenResult;
  }
  std::string TempDir() override { return tempDir; }
  int64_t FileSize(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  SettingsStore& Settings() override { return settings; }
  LockResult AcquireInstanceLock(const std::string& name) override {
    locks.push_back(name);
    return lockResult;
  }
  // Records "program|arg1|arg2|...|workdir[|wait]"; `onRun` may act as the program.
  std::function<int(const std::string& program, const std::vector<std::string>& arguments)> onRun;
  int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingDir, bool wait) override {
    std::string call = program;
    for (const std::string& a : arguments) call += "|" + a;
    processes.push_back(call + "|" + workingDir + (wait ? "|wait" : ""));
    return onRun ? onRun(program, arguments) : processResult;
  }
};

}  // namespace lorvik::test
