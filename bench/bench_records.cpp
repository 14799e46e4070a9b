// Figures for the record operations on large files: one save into 100,000
// records (against one bare REPLACE of the same row), the purge at two sizes,
// and renumbering 30,000 IDs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "browse/RecordList.h"
#include "bench_support.h"
#include "context/App.h"
#include "context/Window.h"
#include "records/Delete.h"
#include "records/IdNumbering.h"
#include "records/Save.h"
#include "records/Store.h"
#include "storage/Schema.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {

// A screen that keeps gadget texts and answers everything at once.
class QuietScreen : public Screen {
 public:
  // Gadget texts by gadget number; GetText on a gadget never set inserts and returns an empty
  // string, and Edit fills the fields a save reads before the timed loop.
  std::map<int, std::string> texts;
  // Returned unchanged by every RunIdFormatDialog call; the renumbering benchmark replaces it with
  // its own choice before the run.
  IdFormatChoice formatChoice{true, 3, false};
  // The answer to every InputRequester call, empty unless a benchmark sets it, as the renumbering
  // run does with "P".
  std::string prefix;

  void BuildMainWindow(const std::string&) override {}
  void ShowMainWindow() override {}
  void EnableWindow(int, bool) override {}
  std::string GetText(int g) override { return texts[g]; }
  void SetText(int g, const std::string& t) override { texts[g] = t; }
  std::u32string UnstorableCharacters(int) override { return {}; }
  bool ConfirmReplace(const std::string&, const std::string&) override { return true; }
  int GetState(int) override { return 0; }
  void SetState(int, int) override {}
  void Enable(int, bool) override {}
  bool IsEnabled(int) override { return true; }
  void Show(int, bool) override {}
  bool IsVisible(int) override { return true; }
  void Focus(int) override {}
  int FocusedGadget() override { return -1; }
  void SetFont(int, const FontChoice&) override {}
  void SetFlatLook(int) override {}
  void SelectText(int, int, int) override {}
  int SelectionStart(int) override { return 0; }
  void SetLinkedText(int, const std::string&, const std::vector<TextSpan>&) override {}
  void ComboClear(int) override {}
  void ComboAdd(int, const std::string&) override {}
  void ListAddColumn(int, const std::string&, int) override {}
  void ListBeginUpdate(int) override {}
  void ListEndUpdate(int) override {}
  void ListClear(int) override {
    rows = 0;
    ids.clear();
  }
  // Only the first cell, the ID, is kept, and it is copied into an owned string because the views
  // handed in do not own their text; rows and ids grow together.
  void ListAddRow(int, std::span<const std::string_view> cells, ListImage) override {
    benchmark::DoNotOptimize(cells.data());
    ids.emplace_back(cells.empty() ? std::string_view() : cells[0]);
    ++rows;
  }
  // Rows outside 0..rows-1 are ignored, and only the ID column is replaced.
  void ListSetRow(int, int row, std::span<const std::string_view> cells, ListImage) override {
    if (row >= 0 && row < rows) ids[row] = cells.empty() ? std::string_view() : cells[0];
  }
  void ListClearMarks(int) override {}
  int ListCount(int) override { return rows; }
  std::string ListCell(int g, int row, int column) override { return std::string(ListCellView(g, row, column)); }
  // Only column 0 has content; other columns and rows out of range give an empty view. The view
  // points into ids, so it is valid only until ids next changes.
  std::string_view ListCellView(int, int row, int column) override {
    return column == 0 && row >= 0 && row < rows ? std::string_view(ids[row]) : std::string_view();
  }
  int ListCurrentRow(int) override { return -1; }
  int ListSelectedRow(int) override { return -1; }
  void ListHighlightRow(int, int) override {}
  void ListSetCurrentRow(int, int) override {}
  void ListScrollRowToTop(int, int) override {}
  void ListSetColours(int, Rgb, Rgb) override {}
  void ListReorder(int, const std::vector<int>&) override {}
  void TreeClear(int) override {}
  void EnableMenuItem(int, bool) override {}
  bool IsMenuItemEnabled(int) override { return true; }
  void SetMenuCheck(int, bool) override {}
  bool IsMenuChecked(int) override { return false; }
  void ShowPopupMenu(int) override {}
  // Every message is answered with ResultOk, so any confirmation a record operation asks for goes
  // ahead without waiting.
  int DisplayMessage(const std::string&, const std::string&, int) override { return ResultOk; }
  int DisplayMessageUtf8(const std::string&, const std::string&, int) override { return ResultOk; }
  std::optional<std::string> InputRequester(const std::string&, const std::string&, const std::string&) override {
    return prefix;
  }
  bool ChooseFont(FontChoice&) override { return false; }
  std::string OpenFileRequester(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string SaveFileRequester(const std::string&, const std::string&, const std::string&) override { return {}; }
  IdFormatChoice RunIdFormatDialog(const std::function<std::string(int)>&) override { return formatChoice; }
  void OpenProgressWindow(const std::string&, int) override {}
  void SetProgressText(const std::string&) override {}
  void SetProgressBar(int) override {}
  void CloseProgressWindow(int, bool) override {}
  void PumpEvents() override {}
  bool ProgressCancelled() override { return false; }
  // References, value lists and the editor popup.
  ScreenPoint CursorPosition() override { return {}; }
  ScreenRect DesktopWorkArea() override { return {0, 0, 1024, 768}; }
  ValueListAnswer RunValueListWindow(const std::string&, const std::vector<std::string>&, int, int) override {
    return {};
  }
  std::string SelectedText(int) override { return {}; }
  void ShowBuiltPopupMenu(const std::vector<PopupEntry>&) override {}

  // --- Record sheet viewer (window 2) ---
  void RunSheetViewer(const std::string&, const std::string&, const FontChoice&) override {}
  int RunVersionWindow(const std::string&, const std::vector<std::string>&, const std::vector<VersionEntry>&,
                       const FontChoice&) override {
    return -1;
  }

  // rows always equals ids.size(): ListAddRow and ListClear change both, and ListCount answers
  // from rows.
  int rows = 0;
  std::vector<std::string> ids;
};

// A file of n records with `authors` distinct authors (0: one per record);
// keywords and sources are shared; every second record is marked when
// `markHalf` is set.
fs::path MakeFile(const std::string& name, int n, bool markHalf, int authors = 0) {
  // An existing file of this name is returned as it is, whatever n, markHalf and authors say, so
  // the save benchmarks that both ask for "save-50k.lvb" share one build, and files made once are
  // reused by every later call.
  const fs::path file = WorkDir() / name;
  if (fs::exists(file)) return file;
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  // A fixed time stamp, so the file contents do not depend on when it was built.
  WriteFirstRunRows(db, "20030620-143005");
  // One transaction around all inserts; a commit per record would make building 100,000 records
  // far slower.
  Database::Batch tx(db);
  AddRecords(db, n, 600, markHalf, authors);
  tx.Commit();
  return file;
}

struct Program {
  QuietScreen screen;
  NullPlatform platform;
  FixedClock clock;
  Database db{nullptr};
  // Declared after screen, platform, db and clock, so those exist before App is given them and are
  // destroyed only after it.
  App app{screen, platform, db, clock, {}, nullptr, &ProgramRecordList()};
  explicit Program(const fs::path& file) {
    db.Open(file.string());
    // Opening alone does not build these indexes; without them the lookups by text that saves make
    // would not match the program's figures.
    EnsureLookupIndexes(db);  // as the program does at start-up
  }
  ~Program() { db.Close(); }
};

// Overwrites the target, so each run starts from the untouched template and the template itself is
// never changed.
fs::path FreshCopy(const fs::path& from, const std::string& name) {
  const fs::path to = WorkDir() / name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

void Edit(QuietScreen& s) {
  s.texts[TitleField] = "Neuer Titel";
  s.texts[AuthorsField] = "Autor 77";
  s.texts[KeywordsEditor] = "Wort 3";
  s.texts[SourcesEditor] = "Quelle 5";
  s.texts[ContentEditor] = std::string(600, 'y');
}

void BM_SaveRecord_100k(benchmark::State& state) {
  // A save into the middle of 100,000 records, on a copy so repeated runs do not pile up changes
  // in the template.
  Program p(FreshCopy(MakeFile("save.lvb", 100000, false), "save-run.lvb"));
  Edit(p.screen);
  const std::string id = RecordId(50000);
  // Every round saves the same ID with the same texts, so after the first round each save replaces
  // an existing row.
  for (auto _ : state) SaveRecord(p.app, id);
  // The number of rows the list holds after the last save.
  state.counters["listed"] = p.screen.rows;
}
BENCHMARK(BM_SaveRecord_100k)->Unit(benchmark::kMillisecond);

// Every save looks up its author, keywords and sources by text.
void BM_StoreRecord_100k_50kAuthors(benchmark::State& state) {
  Program p(FreshCopy(MakeFile("save-50k.lvb", 100000, false, 50000), "save-run.lvb"));
  // The same arguments each round, so each save makes the same lookups among 50,000 authors and
  // replaces the same row.
  const std::string id = RecordId(50000), text(600, 'y');
  for (auto _ : state)
    StoreRecord(p.db, p.clock, id, "Neuer Titel", text, "Quelle 5", "Wort 3", "Autor 77", "", "");
}
BENCHMARK(BM_StoreRecord_100k_50kAuthors)->Unit(benchmark::kMillisecond);

void BM_BareReplace_100k(benchmark::State& state) {
  Program p(FreshCopy(MakeFile("save-50k.lvb", 100000, false, 50000), "save-run.lvb"));
  // Seven values for the seven placeholders, in order ID, TITLE, SYNOPSIS, DT, SOURCE_ID, KEY_ID,
  // AUTHOR_ID; DEL, STRUCT_ID and LINK_ID are fixed at 0. No lookups by text, so this is the floor
  // StoreRecord is measured against.
  const SqlParams values{RecordId(50000), "Neuer Titel", std::string(600, 'y'), "20030620-143005", "5", "3", "77"};
  for (auto _ : state)
    p.db.Exec("REPLACE INTO KXDATA ( ID, TITLE, SYNOPSIS, DEL, DT,  SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, "
              "LINK_ID ) VALUES (?,?,?, 0, ?, ?, ?, ?, 0, 0 )",
              values);
}
BENCHMARK(BM_BareReplace_100k)->Unit(benchmark::kMillisecond);

void BM_CompressDatabase(benchmark::State& state) {
  // 10,000 or 100,000 from the registered args; markHalf makes every second record marked for the
  // purge.
  const int n = static_cast<int>(state.range(0));
  const fs::path tmpl = MakeFile("compress-" + std::to_string(n) + ".lvb", n, true);
  for (auto _ : state) {
    // Copying the file and opening it are left out of the time; the inner block makes the
    // destructor close the database while timing is still paused, before the ResumeTiming after
    // it.
    state.PauseTiming();
    {
      Program p(FreshCopy(tmpl, "compress-run.lvb"));
      state.ResumeTiming();
      CompressDatabase(p.app);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
// A fixed three rounds, since each copies and opens a file of up to 100,000 records.
BENCHMARK(BM_CompressDatabase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunIdFormatting_30k(benchmark::State& state) {
  const fs::path tmpl = MakeFile("format.lvb", 30000, false);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Program p(FreshCopy(tmpl, "format-run.lvb"));
      // Set before timing starts; RunIdFormatting reads them through RunIdFormatDialog and
      // InputRequester.
      p.screen.formatChoice = {true, 5, true};
      p.screen.prefix = "P";
      state.ResumeTiming();
      RunIdFormatting(p.app);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunIdFormatting_30k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A plain main: QuietScreen draws nothing, so no Qt application object is needed.
BENCHMARK_MAIN();
