#include "browse/RecordList.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <numeric>

#include "browse/Search.h"
#include "context/Window.h"
#include "records/IdNumbering.h"

namespace lorvik {
namespace {
bool CaseInsensitiveEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

std::string BuildListQuery(const std::string& condition) {
  const std::string base = kTableBase;
  return "SELECT ID, TITLE, AUTHOR, LINK_ID FROM " + base + "," + base + "_AUTHOR " +
         "WHERE DEL = 0 AND AUTHOR_ID = AID" + condition + " ORDER BY ID";
}

void AddListRow(App& app, int row, int number) {
  Database& db = app.db;
  std::vector<std::string> cells;
  cells.reserve(4);
  cells.emplace_back(db.CellView(row, 0));
  cells.push_back(SanitizeText(std::string(db.CellView(row, 1)), true));
  cells.push_back(SanitizeText(std::string(db.CellView(row, 2)), true));
  cells.push_back(std::to_string(number));
  const long link = std::strtol(std::string(db.CellView(row, 3)).c_str(), nullptr, 10);
  app.screen.ListAddRow(RecordList, std::move(cells), link > 0 ? LinkImage : BlankImage);
}

void SetListColours(App& app, Rgb background, Rgb text) { app.screen.ListSetColours(RecordList, background, text); }

void SetBrowseTitle(App& app, const std::string& modeWord) {
  app.screen.SetText(DatabaseFrame, "Datenbank  [ " + modeWord + " ]");
}

bool FindAndSelectRow(App& app, const std::string& text, int column) {
  Screen& s = app.screen;
  const int n = s.ListCount(RecordList);
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (CaseInsensitiveEqual(s.ListCell(RecordList, i, 0), text)) found = i;
  for (int i = 0; i < n && found < 0; ++i)
    if (s.ListCell(RecordList, i, column) == text) found = i;
  if (found < 0) return false;
  s.ListScrollRowToTop(RecordList, found);
  s.ListHighlightRow(RecordList, found);
  return true;
}

bool MakeRecordCurrent(App& app, const std::string& id) {
  Screen& s = app.screen;
  const int n = s.ListCount(RecordList);
  for (int i = 0; i < n; ++i) {
    if (s.ListCell(RecordList, i, 0) != id) continue;
    s.ListSetCurrentRow(RecordList, i);
    return true;
  }
  return false;
}

void ListRecords(App& app, std::optional<RecordField> field, const std::string& text) {
  Screen& s = app.screen;
  s.Show(RecordTree, false);
  s.Show(RecordList, true);
  s.ListBeginUpdate(RecordList);
  s.ListClear(RecordList);

  const std::string normalised = NormaliseSearchText(text);
  SqlParams params;
  std::string condition;
  std::string mode = "Alle Datens\xE4tze";
  if (field && !normalised.empty()) condition = SearchCondition(app, *field, normalised, params);
  if (!condition.empty()) {
    // Show the search in its gadgets; a field the combo does not offer leaves it.
    if (const int entry = ComboIndexOf(*field); entry >= 0) s.SetState(CategoryCombo, entry);
    s.SetText(SearchTextField, normalised);
    app.state.nextIdProposal.clear();
    mode = "Such-Ergebnisse";
    SetListColours(app, kSearchBackground, kSearchText);
  } else {
    SetListColours(app, kAllBackground, kAllText);
  }

  const int n = app.db.Query(BuildListQuery(condition), params);
  if (n > 0 && app.db.LastResultCode() == 0) {
    for (int i = 1; i <= n; ++i) AddListRow(app, i, i);
    UpdateNextIdProposal(app, std::string(app.db.CellView(n, 0)));
  }
  SetBrowseTitle(app, mode);
  s.ListEndUpdate(RecordList);

  if (!normalised.empty()) {
    if (!field) {
      // The text is an ID here; "&" and "+" are ordinary characters of an ID.
      FindAndSelectRow(app, text, 0);
      s.Focus(IdField);
    } else if (condition.empty()) {
      s.Focus(SearchTextField);  // a search without a word lists everything
    } else {
      s.Focus(SearchTextField);
      s.SelectText(SearchTextField, 0, 255);
    }
  }
}

int CompareRowTexts(std::string_view a, std::string_view b, int direction) {
  const size_t la = std::min<size_t>(a.size(), 127), lb = std::min<size_t>(b.size(), 127);
  const size_t n = std::max(la, lb);
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = i < la ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char cb = i < lb ? static_cast<unsigned char>(b[i]) : 0;
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca > cb ? direction : -direction;
  }
  return 0;
}

void SortListByColumn(App& app, int column) {
  AppState& st = app.state;
  if (column != st.sortColumn) st.sortDirection = 1;
  Screen& s = app.screen;
  const int n = s.ListCount(RecordList);
  std::vector<std::string> texts(n);
  for (int i = 0; i < n; ++i) texts[i] = s.ListCell(RecordList, i, column);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  const int dir = st.sortDirection;
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return CompareRowTexts(texts[x], texts[y], dir) < 0; });
  s.ListReorder(RecordList, order);
  st.sortColumn = column;
  st.sortDirection = -st.sortDirection;
}

void ShowStructureView(App& app) {
  Screen& s = app.screen;
  s.Show(RecordList, false);
  s.Show(RecordTree, true);
  s.TreeClear(RecordTree);
}

RecordListAccess& ProgramRecordList() {
  struct Program : RecordListAccess {
    void Refill(App& app, const std::string& selectId) override { ListRecords(app, std::nullopt, selectId); }
    void MakeCurrent(App& app, const std::string& id) override { MakeRecordCurrent(app, id); }
  };
  static Program list;
  return list;
}

}  // namespace lorvik
