#pragma once
// What the benchmarks share: a platform that does nothing, a fixed clock and a
// scratch folder that lives as long as the benchmark program.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "context/Settings.h"
#include "exchange/BackupCore.h"
#include "storage/Database.h"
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

// Backups and imports without a window: every step goes on, a refused row
// is skipped.
class NullObserver : public BackupObserver {
 public:
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t) override { return Proceed::GoOn; }
  bool RowRefused(const std::string&) override { return true; }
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

// Five-digit record IDs of the year 2003, in the order of i.
inline std::string RecordId(int i) { return "2003-" + std::to_string(100000 + i).substr(1); }

// n records with a text of `textBytes` letters, 100 keywords and sources
// shared among them and an author each (or `authors` shared ones); every
// second record marked when `markHalf` is set. In the caller's transaction.
inline void AddRecords(Database& db, int n, std::size_t textBytes, bool markHalf = false, int authors = 0) {
  for (int k = 1; k <= 100; ++k) {
    db.Exec("INSERT INTO KXDATA_KEY VALUES (?, ?)", {std::to_string(k), "Wort " + std::to_string(k)});
    db.Exec("INSERT INTO KXDATA_SOURCE VALUES (?, ?)", {std::to_string(k), "Quelle " + std::to_string(k)});
  }
  const std::string text(textBytes, 'x');
  for (int i = 1; i <= n; ++i) {
    const std::string aid = std::to_string(authors ? (i - 1) % authors + 1 : i);
    if (!authors || i <= authors) db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (?, ?)", {aid, "Autor " + aid});
    db.Exec("INSERT INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
            "VALUES (?, ?, ?, ?, '20030620-143005', ?, ?, ?, 0, 0)",
            {RecordId(i), "Titel " + aid, text, markHalf && i % 2 == 0 ? "1" : "0", std::to_string(i % 100 + 1),
             std::to_string(i % 100 + 1), aid});
  }
}

}  // namespace lorvik::bench
