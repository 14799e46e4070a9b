#pragma once
// All records as a Markdown folder for other programs: one file per record
// opening with a YAML front matter block, "@ID:" references to existing
// records as relative links, and an index.md listing every record by ID.
// The folder is written beside the target and renamed into place whole.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "exchange/BackupCore.h"

namespace lorvik {

class Database;

// The file of each ID: "<ID>.md" in UTF-8, characters no file name may hold
// as "_", clashes (also of upper and lower case, and with "index.md")
// numbered "_2", "_3", ... in the order the IDs are given.
class MarkdownNames {
 public:
  const std::string& Add(const std::string& id);  // Windows-1252 ID
  const std::string* Find(std::string_view id) const;

 private:
  std::unordered_map<std::string, std::string> byId_;
  std::unordered_set<std::string> taken_;  // lower-case names
};

// One record's file (UTF-8, LF line ends).
std::string MarkdownRecord(const BackupRecord& r, const MarkdownNames& names);
// A text as a YAML double-quoted scalar.
std::string YamlQuoted(std::string_view cp1252);

// An existing folder of that name is replaced only with `replaceExisting`;
// otherwise the export fails and the folder stays untouched.
ExportResult ExportMarkdown(Database& db, const std::string& folder, bool replaceExisting, BackupObserver& observer);

}  // namespace lorvik
