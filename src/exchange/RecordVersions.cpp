#include "exchange/RecordVersions.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "context/Window.h"
#include "exchange/Sheet.h"
#include "records/EditorChanges.h"
#include "records/History.h"
#include "records/Record.h"

namespace lorvik {
namespace {

// Beyond this many line pairs the comparison falls back to line by line
// position: a sheet of tens of thousands of lines would otherwise take a table
// of billions of cells.
constexpr std::size_t kMaxComparedPairs = 4'000'000;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string SizeText(const StoredVersion& v) {
  const std::size_t bytes =
      v.id.size() + v.keywords.size() + v.title.size() + v.authors.size() + v.sources.size() + v.synopsis.size();
  return std::to_string(bytes) + " Bytes";
}

}  // namespace

std::vector<int> ChangedLines(const std::string& version, const std::string& current) {
  const std::vector<std::string_view> a = SplitLines(version), b = SplitLines(current);
  const std::size_t n = a.size(), m = b.size();
  std::vector<int> changed;
  if (n * m > kMaxComparedPairs) {
    for (std::size_t i = 0; i < n; ++i)
      if (i >= m || a[i] != b[i]) changed.push_back(static_cast<int>(i));
    return changed;
  }
  // The longest common run of lines, from the end: common[i][j] is the length
  // for a[i..] and b[j..].
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::size_t i = 0, j = 0;
  while (i < n) {
    if (j < m && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (j < m && common[i][j + 1] >= common[i + 1][j]) {
      ++j;
    } else {
      changed.push_back(static_cast<int>(i++));
    }
  }
  return changed;
}

void ShowRecordVersions(App& app, const std::string& id) {
  Screen& s = app.screen;
  const std::vector<StoredVersion> versions = LoadVersions(app.db, id);
  if (versions.empty()) return;
  const std::string current = BuildRecordSheet(app, id, SheetTarget::Viewer);
  std::vector<VersionEntry> entries;
  entries.reserve(versions.size());
  for (const StoredVersion& v : versions) {
    VersionEntry e;
    e.cells = {FormatTimestamp(v.replacedAt), v.reason, v.title, SizeText(v)};
    e.sheet = TextSheetOf({v.id, v.keywords, v.title, v.authors, v.sources, v.synopsis});
    e.changedLines = ChangedLines(e.sheet, current);
    entries.push_back(std::move(e));
  }
  const std::vector<std::string> columns(std::begin(kVersionColumns), std::end(kVersionColumns));
  s.EnableWindow(MainWindowId, false);
  const int chosen = s.RunVersionWindow("Fr\xFChere Fassungen: [" + id + "]", columns, entries,
                                        app.state.settings.documentFont);
  s.EnableWindow(MainWindowId, true);
  if (chosen < 0 || chosen >= static_cast<int>(versions.size())) return;
  // The editor may hold work of the user's own: asked as before any load.
  if (!MayReplaceEditorRecord(app, id)) return;
  const StoredVersion& v = versions[static_cast<std::size_t>(chosen)];
  s.SetText(IdField, v.id);
  s.SetText(KeywordsEditor, v.keywords);
  s.SetText(TitleField, v.title);
  s.SetText(AuthorsField, v.authors);
  s.SetText(SourcesEditor, v.sources);
  SetMarkedText(app, ContentEditor, v.synopsis);  // every "@ID:" marked, as a load marks it
  s.SetText(LastChangeLabel, FormatTimestamp(v.timestamp));
  // Not remembered as the editor's record: until it is saved, the loaded
  // version is the user's unsaved change, and its save is a restore.
  app.state.restoredVersionOf = id;
}

}  // namespace lorvik
