#include "records/Delete.h"

#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

const char kDeleteQuestion[] =
    "Hinweis, der Datensatz wird nur zum\r\nl\xF6schen markiert und kann \xFC" "ber 'Undelete'\r\nwiederhergestellt "
    "werden.\r\n\r\nErst nach der Funktion: 'Komprimieren' werden\r\nalle markierten Datens\xE4tze entg\xFCltig "
    "ge-\r\nl\xF6scht.\r\n\r\nSoll der komplette Datensatz mit der\r\nID: [%s] jetzt zum l\xF6schen markiert\r\nwerden?\r\n";

// The purge walks the lookup tables in this order, each with its progress label and step.
struct PurgeStep {
  LookupFamily family;
  const char* label;
  int step;
};
constexpr std::array<PurgeStep, 5> kPurgeSteps{{
    {LookupFamily::Author, "Authoren", 2},
    {LookupFamily::Source, "Quellen", 3},
    {LookupFamily::Struct, "Strukturen", 4},
    {LookupFamily::Link, "Verkn\xFCpfungen", 5},
    {LookupFamily::Key, "Schlagworte", 6},
}};

// The engine's count of changed rows, or 0 when the statement failed (the
// engine would otherwise still hold the count of an earlier statement).
int ChangedRows(Database& db, const std::string& sql) {
  const int n = db.Exec(sql);
  return db.LastResultCode() == 0 ? n : 0;
}

}  // namespace

void MarkDeleted(App& app, const std::string& id) {
  if (app.Warnings()) {
    if (app.Message(ReplaceAll(kDeleteQuestion, "%s", id), MbIconQuestion | MbOkCancel) == ResultCancel) return;
  }
  app.db.Exec("UPDATE " + std::string(kTableBase) + " SET DEL = 1 WHERE ID =?", {id});
  Screen& s = app.screen;
  const int index = s.ListSelectedRow(RecordList);
  ListRecords(app, "", "");
  // The row that now stands at the old place (normally the record after the
  // deleted one) goes to the top of the visible rows; nothing stays selected.
  if (index >= 0 && index < s.ListCount(RecordList)) s.ListScrollRowToTop(RecordList, index);
  s.ListHighlightRow(RecordList, -1);
}

void UndeleteAll(App& app) {
  int n;
  {
    Database::Batch batch(app.db);
    n = ChangedRows(app.db, "UPDATE " + std::string(kTableBase) + " SET DEL = 0 WHERE DEL <> 0");
    if (!batch.Commit()) n = 0;  // the count says what the file holds
  }
  ListRecords(app, "", "");
  app.Message(std::string(" ") + std::to_string(n) + " Datens\xE4tze wiederhergestellt.", MbIconInformation | MbOk);
}

void MarkAllDeleted(App& app) {
  int n;
  {
    Database::Batch batch(app.db);
    n = ChangedRows(app.db, "UPDATE " + std::string(kTableBase) + " SET DEL = 1 ");
    if (!batch.Commit()) n = 0;
  }
  ListRecords(app, "", "");
  app.Message(std::string(" ") + std::to_string(n) + " Datens\xE4tze gel\xF6scht.", MbIconInformation | MbOk);
}

void CompressDatabase(App& app) {
  Screen& s = app.screen;
  const std::string table = kTableBase;
  s.OpenProgressWindow("Datenbank komprimieren / aufr\xE4umen", 6);
  s.SetProgressText("L\xF6sch-Marker");
  int total;
  {
    Database::Batch batch(app.db);
    total = ChangedRows(app.db, "DELETE FROM " + table + " WHERE DEL = 1");
    s.SetProgressBar(1);
    for (const PurgeStep& p : kPurgeSteps) total += PurgeOrphans(app, p.family, p.label, p.step);
    if (!batch.Commit()) total = 0;
  }  // committed before the final wait, so nothing hangs on the user's click
  s.SetProgressText(std::string(" ") + std::to_string(total) + " Datens\xE4tze entfernt.");
  s.CloseProgressWindow(ProgressWindowId, true);
  ListRecords(app, "", "");
}

int PurgeOrphans(App& app, LookupFamily family, const std::string& label, int step) {
  Screen& s = app.screen;
  Database& db = app.db;
  s.SetProgressText(label);
  int count = 0;
  const LookupTable& t = Lookup(family);
  const std::string mainTable = kTableBase, column = t.mainColumn, lookup = t.table, idColumn = t.idColumn;
  {
    std::vector<std::string> ids;
    const int n = db.Query("SELECT DISTINCT " + idColumn + " FROM " + lookup + " ORDER BY " + idColumn);
    if (n > 0 && db.LastResultCode() == 0) {
      ids.reserve(n);
      for (int r = 1; r <= n; ++r) ids.emplace_back(db.CellView(r, 0));
      const int m = db.Query("SELECT DISTINCT " + column + " FROM " + mainTable + " ORDER BY " + column);
      // An empty main table (or a failed query) removes no lookup row.
      if (m > 0 && db.LastResultCode() == 0) {
        // The same exact text comparison as id against every referenced value,
        // through a set instead of a loop over all of them.
        std::unordered_set<std::string_view> referenced;
        referenced.reserve(static_cast<size_t>(m) * 2);
        for (int r = 1; r <= m; ++r) referenced.insert(db.CellView(r, 0));
        std::vector<std::string> orphans;
        for (auto& id : ids)
          if (!referenced.count(id)) orphans.push_back(std::move(id));
        const std::string del = "DELETE FROM " + lookup + " WHERE " + idColumn + " = ?";
        for (const auto& id : orphans) {
          db.Exec(del, {id});
          if (db.BatchLost()) break;  // the engine took the purge back; nothing more is kept
          ++count;
        }
      }
    }
  }
  s.SetProgressBar(step);
  return count;
}

}  // namespace lorvik
