// Figures for browsing a large file: a two-word search (all words and any
// word) against the bare statement with the same LIKE tests, the ID scan of a
// text with 1,000 references, and the way back to a record referenced 50 times
// against one bare LIKE scan of the texts; and the floors under the search,
// what reading the rows costs without any LIKE. 100,000 records with 2 KB texts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "bench_support.h"
#include "browse/RecordList.h"
#include "browse/References.h"
#include "context/App.h"
#include "context/Window.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeScreen.h"
#include "storage/LikeFunction.h"
#include "storage/Schema.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {
constexpr int kRecords = 100000;
constexpr int kTextBytes = 2048;
const char* const kTarget = "2003-050000";  // referenced 50 times

// Six-digit IDs, as the target above is written.
std::string SixDigitId(int i) { return "2003-" + std::to_string(1000000 + i).substr(1); }

// Texts of ordinary words; 3% carry "Wein", 3% "Kaese"; every text refers to
// three other records; 50 records refer to the target, and 50 more to IDs that
// only begin like it.
fs::path MakeFile() {
  const fs::path file = WorkDir() / "browse.lvb";
  if (fs::exists(file)) return file;
  static const char* const kWords[] = {"Haus", "Baum", "Stadt", "Fluss", "Berg", "Zeit", "Jahr", "Buch", "Bild",
                                       "Weg", "Licht", "Nacht", "Tag", "Wort", "Welt", "Kraft", "Form", "Teil"};
  std::mt19937 rng(7);
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  WriteFirstRunRows(db, "20030620-143005");
  Database::Batch tx(db);
  db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (1, 'Autor')");
  for (int i = 1; i <= kRecords; ++i) {
    std::string text;
    text.reserve(kTextBytes + 64);
    for (int r = 0; r < 3; ++r) {
      const int other = 1 + rng() % kRecords;
      if (SixDigitId(other) != kTarget) text += "@ID:" + SixDigitId(other) + " ";
    }
    if (i % 2000 == 7) text += std::string("@ID:") + kTarget + ", ";
    if (i % 2000 == 9) text += std::string("@ID:") + kTarget + "1 ";
    if (rng() % 100 < 3) text += "Wein ";
    if (rng() % 100 < 3) text += "Kaese ";
    while (text.size() < kTextBytes) {
      text += kWords[rng() % std::size(kWords)];
      text += ' ';
    }
    db.Exec("INSERT INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
            "VALUES (?, ?, ?, 0, '20030620-143005', 0, 0, 1, 0, 0)",
            {SixDigitId(i), "Titel " + std::to_string(i), text});
  }
  tx.Commit();
  db.Close();
  return file;
}

struct Program {
  test::FakeScreen screen;
  test::FakePlatform platform;
  FixedClock clock;
  Database db{nullptr};
  App app{screen, platform, db, clock, {}, nullptr, &ProgramRecordList()};
  Program() { db.Open(MakeFile().string()); }
  ~Program() { db.Close(); }
};

// The statement straight through the engine: prepare, bind, step, read cells;
// with the engine's built-in LIKE unless ownLike.
int64_t BareQuery(const std::string& sql, const std::vector<std::string>& values, int columns, bool ownLike = false) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(MakeFile().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (ownLike) RegisterLikeFunction(db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  for (size_t i = 0; i < values.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
  int64_t bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c) bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return bytes;
}

// Runs `ours` and `bare` in turn in every iteration, so that both meet the same
// load on a shared machine; the benchmark's time is ours, the counters give the
// bare statement's time and the ratio.
template <typename Ours, typename Bare>
void Interleaved(benchmark::State& state, Ours ours, Bare bare) {
  using Clock = std::chrono::steady_clock;
  double oursTotal = 0, bareTotal = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    bare();
    const auto t2 = Clock::now();
    const double o = std::chrono::duration<double>(t1 - t0).count();
    oursTotal += o;
    bareTotal += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(o);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bareTotal / n * 1000;
  state.counters["ratio"] = oursTotal / bareTotal;
}

void BM_Search_TwoWords(benchmark::State& state) {
  Program p;
  const bool all = state.range(0) != 0;
  p.screen.SetState(AndOption, all ? 1 : 0);
  const std::string sql = BuildListQuery(std::string(" AND (SYNOPSIS LIKE ?") + (all ? " AND " : " OR ") +
                                         "SYNOPSIS LIKE ?)");
  Interleaved(
      state, [&] { ListRecords(p.app, RecordField::Content, "Wein Kaese"); },
      [&] { benchmark::DoNotOptimize(BareQuery(sql, {"%Wein%", "%Kaese%"}, 4)); });
  state.counters["rows"] = static_cast<double>(p.screen.ListCount(RecordList));
  state.SetLabel(all ? "UND" : "ODER");
}
BENCHMARK(BM_Search_TwoWords)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same bare statement with the program's like() against the built-in: what
// the function alone gains, without the list fill around it.
void BM_Search_TwoWords_BareOwnLike(benchmark::State& state) {
  MakeFile();  // made before the first round, not in it
  const bool all = state.range(0) != 0;
  const std::string sql = BuildListQuery(std::string(" AND (SYNOPSIS LIKE ?") + (all ? " AND " : " OR ") +
                                         "SYNOPSIS LIKE ?)");
  Interleaved(
      state, [&] { benchmark::DoNotOptimize(BareQuery(sql, {"%Wein%", "%Kaese%"}, 4, true)); },
      [&] { benchmark::DoNotOptimize(BareQuery(sql, {"%Wein%", "%Kaese%"}, 4)); });
  state.SetLabel(all ? "UND" : "ODER");
}
BENCHMARK(BM_Search_TwoWords_BareOwnLike)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// What no like() can go below, against the bare UND statement with the
// built-in LIKE: (0) the engine reading every text and counting its
// characters, (1) reading every row without looking into its text, (2) the
// UND statement itself with a like() that fetches both values and answers no
// at once, which leaves the rows, the calls and the values' fetch; (3) the UND
// statement with the program's like() on a connection that reads the file
// through a memory map instead of copying each page out of the system's
// cache (the connection is new in each round, so its page faults count).
void NoLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  benchmark::DoNotOptimize(sqlite3_value_text(argv[0]));
  benchmark::DoNotOptimize(sqlite3_value_text(argv[1]));
  sqlite3_result_int(ctx, 0);
}

int64_t FloorQuery(int kind, const std::string& listSql) {
  if (kind == 0) return BareQuery("SELECT count(*) FROM KXDATA WHERE length(SYNOPSIS) >= 0", {}, 1);
  if (kind == 1) return BareQuery("SELECT count(*) FROM KXDATA WHERE SYNOPSIS IS NULL", {}, 1);
  sqlite3* db = nullptr;
  sqlite3_open_v2(MakeFile().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (kind == 2) {
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NoLike, nullptr, nullptr,
                               nullptr);
  } else {
    RegisterLikeFunction(db);
    sqlite3_exec(db, "PRAGMA mmap_size = 2147483647", nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, listSql.c_str(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, "%Wein%", -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, "%Kaese%", -1, SQLITE_STATIC);
  int64_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) ++rows;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

void BM_Search_Floor(benchmark::State& state) {
  MakeFile();  // made before the first round, not in it
  const int kind = static_cast<int>(state.range(0));
  const std::string sql = BuildListQuery(" AND (SYNOPSIS LIKE ? AND SYNOPSIS LIKE ?)");
  Interleaved(
      state, [&] { benchmark::DoNotOptimize(FloorQuery(kind, sql)); },
      [&] { benchmark::DoNotOptimize(BareQuery(sql, {"%Wein%", "%Kaese%"}, 4)); });
  static const char* const kLabels[] = {"count(*) of length(SYNOPSIS)", "count(*) of SYNOPSIS IS NULL",
                                        "UND statement, like() answers no", "UND statement, own like(), memory map"};
  state.SetLabel(kLabels[kind]);
}
BENCHMARK(BM_Search_Floor)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScanReferences_1000(benchmark::State& state) {
  Program p;
  std::mt19937 rng(11);
  std::string text;
  for (int r = 0; r < 1000; ++r) text += "Siehe @ID:" + SixDigitId(1 + rng() % kRecords) + ", dazu.\r\n";
  p.screen.SetText(ContentEditor, text);
  for (auto _ : state) ScanReferences(p.app, ContentEditor);
  state.counters["rows"] = static_cast<double>(p.screen.ListCount(RecordList));
}
BENCHMARK(BM_ScanReferences_1000)->Unit(benchmark::kMillisecond);

// Against one bare LIKE scan of the texts for the mark and the ID.
void BM_ReferencesHere_50(benchmark::State& state) {
  Program p;
  const std::string pattern = std::string("%@ID:") + kTarget + "%";
  Interleaved(
      state, [&] { ListReferencesTo(p.app, kTarget); },
      [&] { benchmark::DoNotOptimize(BareQuery("SELECT ID FROM KXDATA WHERE SYNOPSIS LIKE ?", {pattern}, 1)); });
  state.counters["rows"] = static_cast<double>(p.screen.ListCount(RecordList));
}
BENCHMARK(BM_ReferencesHere_50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
