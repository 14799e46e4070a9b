#pragma once
// Safety copies: before a command that can overwrite or purge records, all
// records go to an LVX file in the folder "Sicherungen" of the program folder,
// named by command and time. The newest five copies of each command are kept.
#include <string>

#include "exchange/BackupCore.h"

namespace lorvik {

class Clock;
class Database;

enum class SafetyKind { Import, Compress };

inline const char* const kSafetyFolder = "Sicherungen";
inline constexpr int kSafetyCopiesKept = 5;

struct SafetyCopyResult {
  bool ok = false;
  std::string file;   // the copy's path; empty when there was nothing to copy
  std::string error;  // Windows-1252
};

// "Importieren-20030620-143005.LVX" for the time the clock gives.
std::string SafetyCopyName(SafetyKind kind, Clock& clock);
SafetyCopyResult WriteSafetyCopy(Database& db, Clock& clock, const std::string& programDir, SafetyKind kind,
                                 BackupObserver& observer);
// Removes all but the newest `keep` copies of a kind.
void PruneSafetyCopies(const std::string& folder, SafetyKind kind, int keep);

}  // namespace lorvik
