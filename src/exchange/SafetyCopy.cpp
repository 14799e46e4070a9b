#include "exchange/SafetyCopy.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "records/Record.h"
#include "storage/Cp1252.h"

namespace lorvik {
namespace {
const char* KindWord(SafetyKind kind) { return kind == SafetyKind::Import ? "Importieren" : "Komprimieren"; }
}  // namespace

std::string SafetyCopyName(SafetyKind kind, Clock& clock) {
  return std::string(KindWord(kind)) + "-" + RecordTimestamp(clock) + ".LVX";
}

SafetyCopyResult WriteSafetyCopy(Database& db, Clock& clock, const std::string& programDir, SafetyKind kind,
                                 BackupObserver& observer) {
  SafetyCopyResult result;
  const std::string folder = programDir + kSafetyFolder;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    result.error = Utf8ToCp1252(std::strerror(errno));
    return result;
  }
  std::string file = folder + "/" + SafetyCopyName(kind, clock);
  // Two commands within one second must not replace the first copy.
  for (int n = 2; std::filesystem::exists(file); ++n)
    file = folder + "/" + SafetyCopyName(kind, clock).insert(std::strlen(KindWord(kind)) + 16, "-" + std::to_string(n));
  const ExportResult written = ExportAllRecords(db, file, BackupFormat::Lvx, observer, "Sicherungskopie");
  if (written.status == ExportStatus::Failed) {
    result.error = written.error;
    return result;
  }
  result.ok = true;
  if (written.status == ExportStatus::Written) result.file = file;
  PruneSafetyCopies(folder, kind, kSafetyCopiesKept);
  return result;
}

void PruneSafetyCopies(const std::string& folder, SafetyKind kind, int keep) {
  const std::string prefix = std::string(KindWord(kind)) + "-";
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".LVX") == 0)
      names.push_back(name);
  }
  // The time in the name sorts like the time itself.
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + keep < names.size(); ++i) std::filesystem::remove(folder + "/" + names[i], ec);
}

}  // namespace lorvik
