#pragma once
// The record history as rules on the database alone: before a stored record's
// fields change, the record as it stood is kept as a version, in the same
// transaction as the change; the newest versions of each record are kept, the
// older ones go. Versions follow a renumbered record to its new ID and go with
// a purged one. The window that shows them is exchange/RecordVersions.h.
#include <array>
#include <string>
#include <vector>

#include "base/Expected.h"
#include "context/Settings.h"

namespace lorvik {

class Database;

// Why a version was kept; its text is what the version window shows.
enum class VersionReason { Save, Import, Renumbering, Restore };

struct VersionReasonText {
  VersionReason reason;
  const char* text;
};
inline constexpr std::array<VersionReasonText, 4> kVersionReasons{{
    {VersionReason::Save, "Speichern"},
    {VersionReason::Import, "Import"},
    {VersionReason::Renumbering, "ID-Formatierung"},
    {VersionReason::Restore, "Wiederherstellen"},
}};
constexpr const char* ReasonText(VersionReason reason) {
  for (const VersionReasonText& r : kVersionReasons)
    if (r.reason == reason) return r.text;
  return kVersionReasons[0].text;
}

// How a change keeps the version it replaces.
struct HistoryRule {
  VersionReason reason = VersionReason::Save;
  int depth = kDefaultHistoryDepth;  // versions kept of each record; 0: none (the history is off)
  bool On() const { return depth > 0; }
};

// The texts a change is about to store, as the main table will hold them
// (sanitized); a stored record with exactly these texts keeps no version.
struct IncomingTexts {
  const std::string &keywords, &title, &authors, &sources, &synopsis;
};

// Keeps the stored record `id` as a version, unless there is no such record or
// its texts equal `incoming`. Returns the query layer's result code (0 = kept
// or nothing to keep) and sets `kept` when a version was written.
int KeepVersionIfChanged(Database& db, const std::string& id, const IncomingTexts& incoming, VersionReason reason,
                         const std::string& replacedAt, bool& kept);
// Keeps the stored record `id` as it stands. Returns the result code.
int KeepVersion(Database& db, const std::string& id, VersionReason reason, const std::string& replacedAt);
// Takes back the newest version of `id`: the change it was kept for failed.
void DropNewestVersion(Database& db, const std::string& id);
// Removes all but the newest `depth` versions of `id`; returns the result code.
int PruneVersions(Database& db, const std::string& id, int depth);
// For many records at once (an import's group of rows, each ID once): the
// number the newest version has now (0 for none), after which the group's own
// versions are numbered; its failure is the query layer's result code.
Expected<std::string, int> NewestVersionNumber(Database& db);
// Keeps each stored record of `ids` as it stands, whatever comes next; returns
// the result code.
int KeepVersionsOf(Database& db, const std::vector<std::string>& ids, VersionReason reason,
                   const std::string& replacedAt);
// The versions numbered above `after` whose record holds the same texts as
// they do go: their change was refused or changed no text. Returns the result code.
int DropVersionsOfUnchanged(Database& db, const std::string& after);
// Removes all but the newest `depth` versions of each record that has a
// version numbered above `after`; returns the result code.
int PruneVersionsAbove(Database& db, const std::string& after, int depth);
// The versions of `oldId` now belong to `newId`; returns the result code.
int MoveVersions(Database& db, const std::string& oldId, const std::string& newId);
// The versions of the records marked for deletion go; returns the result code.
int DropVersionsOfMarkedRecords(Database& db);

// One kept version, as read back (Windows-1252 texts).
struct StoredVersion {
  std::string histId, id, keywords, title, authors, sources, synopsis, deleted, timestamp, replacedAt, reason;
};
// The versions of `id`, newest first; empty after a reported failure.
std::vector<StoredVersion> LoadVersions(Database& db, const std::string& id);
// True when `id` has at least one version.
bool HasVersions(Database& db, const std::string& id);

}  // namespace lorvik
