#pragma once
// Safety copies: before a command that can overwrite or purge records, all
// records go to an LVX file in the folder "Sicherungen" of the program folder,
// named by command and time. Once the command is done, the newest five copies
// of each command are kept.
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
  bool cancelled = false;  // the observer said Stop; no copy was written
};

// "Importieren-20030620-143005.LVX" for the first copy of the second the clock
// gives; a later copy of the same second carries its number,
// "Importieren-20030620-143005_002.LVX", so the names sort as the copies were made.
std::string SafetyCopyName(SafetyKind kind, Clock& clock, int sequence = 1);
// Writes the copy (programDir ends with '/'). A folder that cannot be made,
// entered or listed is a failure with its reason, never an exception.
SafetyCopyResult WriteSafetyCopy(Database& db, Clock& clock, const std::string& programDir, SafetyKind kind,
                                 BackupObserver& observer);
// Removes all but the newest kSafetyCopiesKept copies of a kind; never `spare`
// (the file the command read, which may be one of them) and never a file whose
// name is not a copy's. Run after the command's work.
void PruneSafetyCopies(const std::string& programDir, SafetyKind kind, const std::string& spare = {});

}  // namespace lorvik
