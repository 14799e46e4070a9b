#include "exchange/SafetyCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "records/Record.h"
#include "storage/Cp1252.h"

namespace lorvik {
namespace {

constexpr int kMaxSequence = 999;  // copies of one command within one second
constexpr std::size_t kStampLength = 15;  // YYYYMMDD-hhmmss

const char* KindWord(SafetyKind kind) { return kind == SafetyKind::Import ? "Importieren" : "Komprimieren"; }

struct CopyFile {
  std::string name;
  std::string stamp;
  long sequence;  // 1 for the first copy of its second
};

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of a copy of this kind: "Importieren-" stamp, then ".LVX", "_NNN.LVX",
// or the earlier form "-N.LVX" (which counted from 2 in the same way).
std::optional<CopyFile> ParseCopyName(const std::string& name, SafetyKind kind) {
  const std::string prefix = std::string(KindWord(kind)) + "-";
  const std::string_view ext = ".LVX";
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + kStampLength + ext.size()) return std::nullopt;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return std::nullopt;
  const std::string stamp = name.substr(prefix.size(), kStampLength);
  if (!AllDigits(std::string_view(stamp).substr(0, 8)) || stamp[8] != '-' ||
      !AllDigits(std::string_view(stamp).substr(9)))
    return std::nullopt;
  const std::string_view rest =
      std::string_view(name).substr(prefix.size() + kStampLength, name.size() - prefix.size() - kStampLength - ext.size());
  long sequence = 1;
  if (!rest.empty()) {
    if ((rest[0] != '_' && rest[0] != '-') || !AllDigits(rest.substr(1)) || rest.size() > 7) return std::nullopt;
    sequence = std::stol(std::string(rest.substr(1)));
  }
  return CopyFile{name, stamp, sequence};
}

// The copies of a kind in the folder; false (ec set) when it cannot be listed.
bool ListCopies(const std::string& folder, SafetyKind kind, std::vector<CopyFile>& out, std::error_code& ec) {
  namespace fs = std::filesystem;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (auto copy = ParseCopyName(it->path().filename().string(), kind)) out.push_back(std::move(*copy));
  return !ec;
}

std::string SystemText(int err) { return Utf8ToCp1252(std::strerror(err)); }

// The folder exists, is a folder, and this user may write into it.
bool UsableFolder(const std::string& folder, std::string& error) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = SystemText(errno);
    return false;
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) {
    error = SystemText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = SystemText(ENOTDIR);
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = SystemText(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string SafetyCopyName(SafetyKind kind, Clock& clock, int sequence) {
  std::string name = std::string(KindWord(kind)) + "-" + RecordTimestamp(clock);
  if (sequence > 1) {
    char number[16];
    std::snprintf(number, sizeof number, "_%03d", sequence);
    name += number;
  }
  return name + ".LVX";
}

SafetyCopyResult WriteSafetyCopy(Database& db, Clock& clock, const std::string& programDir, SafetyKind kind,
                                 BackupObserver& observer) {
  SafetyCopyResult result;
  const std::string folder = programDir + kSafetyFolder;
  if (!UsableFolder(folder, result.error)) return result;
  std::vector<CopyFile> copies;
  std::error_code ec;
  if (!ListCopies(folder, kind, copies, ec)) {
    result.error = Utf8ToCp1252(ec.message());
    return result;
  }
  // Two commands within one second must not replace the first copy, and the
  // later copy must sort after it.
  const std::string stamp = RecordTimestamp(clock);
  long last = 0;
  for (const CopyFile& c : copies)
    if (c.stamp == stamp) last = std::max(last, c.sequence);
  if (last >= kMaxSequence) {
    result.error = "Zu viele Sicherungskopien in einer Sekunde.";
    return result;
  }
  const std::string file = folder + "/" + SafetyCopyName(kind, clock, static_cast<int>(last + 1));
  const ExportResult written = ExportAllRecords(db, file, BackupFormat::Lvx, observer, "Sicherungskopie");
  if (written.status == ExportStatus::Cancelled) {
    result.cancelled = true;
    return result;
  }
  if (written.status == ExportStatus::Failed) {
    result.error = written.error;
    return result;
  }
  result.ok = true;
  if (written.status == ExportStatus::Written) result.file = file;
  return result;
}

void PruneSafetyCopies(const std::string& programDir, SafetyKind kind, const std::string& spare) {
  namespace fs = std::filesystem;
  const std::string folder = programDir + kSafetyFolder;
  std::vector<CopyFile> copies;
  std::error_code ec;
  if (!ListCopies(folder, kind, copies, ec)) return;
  // Newest first: by the time in the name, then by the number within its second.
  std::sort(copies.begin(), copies.end(), [](const CopyFile& a, const CopyFile& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
  });
  for (std::size_t i = kSafetyCopiesKept; i < copies.size(); ++i) {
    const std::string path = folder + "/" + copies[i].name;
    if (!spare.empty() && fs::equivalent(path, spare, ec)) continue;
    fs::remove(path, ec);
  }
}

}  // namespace lorvik
