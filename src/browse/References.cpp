#include "browse/References.h"

#include "browse/RecordList.h"
#include "context/Window.h"

namespace lorvik {
namespace {
const char kNoValidId[] = "Keine g\xFCltige ID gefunden";

// The references display mode: the list shown, its colours, no rows yet.
void BeginReferenceView(App& app) {
  Screen& s = app.screen;
  app.state.listShowsAllRecords = false;
  s.Show(RecordTree, false);
  s.Show(RecordList, true);
  s.ListBeginUpdate(RecordList);
  SetListColours(app, kReferenceBackground, kReferenceText);
  s.ListClear(RecordList);
}

void EndReferenceView(App& app, const std::string& modeWord) {
  SetBrowseTitle(app, modeWord);
  app.screen.ListEndUpdate(RecordList);
}

// "%", "_" and the escape character itself stand for themselves in the pattern.
std::string LikeLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}
}  // namespace

void ScanReferences(App& app, int gadget) {
  const std::string query = BuildListQuery(" And ID = ? ");
  int found = 0;
  for (const std::string& id : ReferencedIds(app.screen.GetText(gadget))) {
    if (id.empty()) continue;  // names no record; spares the statement
    if (app.db.Query(query, {id}) <= 0 || app.db.LastResultCode() != 0) continue;
    if (++found == 1) BeginReferenceView(app);
    AddListRow(app, 1, found);
  }
  if (found > 0) {
    EndReferenceView(app, "Dokument Referenzen");
  } else if (app.Warnings()) {
    app.Message(kNoValidId, MbIconWarning | MbOk);
  }
}

void ListReferencesTo(App& app, const std::string& id) {
  if (id.empty()) return;
  // LIKE narrows the file down inside the engine (ignoring ASCII case, as it
  // does); the token rule then decides exactly, so "@ID:2003-0012" and
  // "@ID:2003-001." are no references to 2003-001.
  const std::string base = kTableBase;
  const std::string query = "SELECT ID, TITLE, AUTHOR, LINK_ID, SYNOPSIS FROM " + base + "," + base +
                            "_AUTHOR WHERE DEL = 0 AND AUTHOR_ID = AID AND SYNOPSIS LIKE ? ESCAPE '\\' ORDER BY ID";
  Database& db = app.db;
  const int n = db.Query(query, {"%" + LikeLiteral(std::string(kReferenceMark) + id) + "%"});
  std::vector<int> rows;
  if (db.LastResultCode() == 0)
    for (int row = 1; row <= n; ++row)
      if (RefersTo(db.CellView(row, 4), id)) rows.push_back(row);
  if (rows.empty()) {
    if (app.Warnings()) app.Message("Keine Verweise auf [" + id + "] gefunden", MbIconWarning | MbOk);
    return;
  }
  BeginReferenceView(app);
  int number = 0;
  for (int row : rows) AddListRow(app, row, ++number);
  EndReferenceView(app, "Verweise auf " + id);
}

}  // namespace lorvik
