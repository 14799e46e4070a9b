// Figures for the record list in the real Qt list (offscreen platform):
// ListRecords of 30,000 and 100,000 records against the bare list query, the
// repaints per fill, and one column sort of 100,000 rows against
// std::stable_sort of the same texts with the same comparison.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_qt_support.h"
#include "browse/RecordList.h"
#include "context/App.h"
#include "context/Settings.h"
#include "context/Window.h"
#include "storage/Schema.h"
#include "ui/qt/QtScreen.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {

// n live records: IDs in order, titles in a scrambled order, 1,000 authors,
// every seventh record with a document link.
fs::path MakeFile(int n) {
  const fs::path file = WorkDir() / ("list-" + std::to_string(n) + ".lvb");
  if (fs::exists(file)) return file;
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  {
    Database::Batch tx(db);
    db.Exec("REPLACE INTO KXDATA_KEY VALUES (0, '')");
    db.Exec("REPLACE INTO KXDATA_SOURCE VALUES (0, '')");
    for (int a = 0; a < 1000; ++a)
      db.Exec("REPLACE INTO KXDATA_AUTHOR VALUES (?, ?)", {std::to_string(a), "Autor " + std::to_string(a) + ", Vorname"});
    for (int i = 1; i <= n; ++i) {
      const std::string id = "2003-" + std::to_string(1000000 + i).substr(1);
      const std::string title = "Titel " + std::to_string((static_cast<long long>(i) * 7919) % n) + " \xFC" "ber Dinge";
      db.Exec("REPLACE INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
              "VALUES (?, ?, ?, 0, '20030620-143005', 0, 0, ?, 0, ?)",
              {id, title, "Text", std::to_string(i % 1000), i % 7 == 0 ? "3" : "0"});
    }
    tx.Commit();
  }
  db.Close();
  return file;
}

// The main window with the list's columns, as start-up adds them.
struct Program : QtProgram {
  explicit Program(const fs::path& file)
      : QtProgram(file, [](QtScreen& screen) {
          const auto columns = RecordListColumns();
          for (size_t i = 1; i < columns.size(); ++i)
            screen.ListAddColumn(RecordList, columns[i].title, columns[i].width);
        }) {}
};

void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ListRecords into the Qt list, including the repaint it causes. Each round
// runs the bare list query right before the fill, so that both meet the same
// load on a shared machine.
void BM_ListRecordsQt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Program p(MakeFile(n));
  ListRecords(p.app, std::nullopt, "");
  Settle();
  const int paintsBefore = p.screen.ListPaintCount(RecordList);
  double fillMs = 0, queryMs = 0, fillCpu = 0, queryCpu = 0;
  int fills = 0;
  for (auto _ : state) {
    const auto q0 = WallClock::now();
    const double c0 = ThreadCpuMs();
    benchmark::DoNotOptimize(p.db.Query(BuildListQuery("")));
    const auto t0 = WallClock::now();
    const double c1 = ThreadCpuMs();
    ListRecords(p.app, std::nullopt, "");
    Settle();
    const auto t1 = WallClock::now();
    const double c2 = ThreadCpuMs();
    queryMs += Ms(t0 - q0);
    fillMs += Ms(t1 - t0);
    queryCpu += c1 - c0;
    fillCpu += c2 - c1;
    ++fills;
  }
  state.counters["cpu_ratio_to_query"] = fillCpu / queryCpu;
  queryMs /= fills;
  state.counters["rows"] = p.screen.ListCount(RecordList);
  state.counters["query_ms"] = queryMs;
  state.counters["fill_ms"] = fillMs / fills;
  state.counters["ratio_to_query"] = fillMs / fills / queryMs;
  state.counters["repaints_per_fill"] =
      static_cast<double>(p.screen.ListPaintCount(RecordList) - paintsBefore) / fills;
}
BENCHMARK(BM_ListRecordsQt)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The list query alone, as the baseline.
void BM_BareListQuery(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Database db(nullptr);
  db.Open(MakeFile(n).string());
  for (auto _ : state) benchmark::DoNotOptimize(db.Query(BuildListQuery("")));
  state.counters["rows"] = db.LastCount();
  db.Close();
}
BENCHMARK(BM_BareListQuery)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One header click on "Titel" of 100,000 rows: read the texts, sort, reorder
// the Qt list, repaint. Each round first sorts a copy of the texts as the list
// holds them with std::stable_sort in the same direction, so that both meet
// the same load on a shared machine.
void BM_SortByColumnQt(benchmark::State& state) {
  Program p(MakeFile(100000));
  ListRecords(p.app, std::nullopt, "");
  Settle();
  double baselineMs = 0, sortMs = 0, baselineCpu = 0, sortCpu = 0;
  int sorts = 0;
  for (auto _ : state) {
    std::vector<std::string> texts(p.screen.ListCount(RecordList));
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = p.screen.ListCell(RecordList, static_cast<int>(i), 1);
    const int direction = p.app.state.sortColumn == 1 ? p.app.state.sortDirection : 1;
    const auto b0 = WallClock::now();
    const double c0 = ThreadCpuMs();
    std::stable_sort(texts.begin(), texts.end(), [direction](const std::string& a, const std::string& b) {
      return CompareRowTexts(a, b, direction) < 0;
    });
    const auto t0 = WallClock::now();
    const double c1 = ThreadCpuMs();
    SortListByColumn(p.app, 1);
    Settle();
    const auto t1 = WallClock::now();
    const double c2 = ThreadCpuMs();
    benchmark::DoNotOptimize(texts.data());
    baselineCpu += c1 - c0;
    sortCpu += c2 - c1;
    baselineMs += Ms(t0 - b0);
    sortMs += Ms(t1 - t0);
    ++sorts;
  }
  baselineMs /= sorts;
  state.counters["rows"] = p.screen.ListCount(RecordList);
  state.counters["stable_sort_ms"] = baselineMs;
  state.counters["sort_ms"] = sortMs / sorts;
  state.counters["ratio_to_stable_sort"] = sortMs / sorts / baselineMs;
  state.counters["cpu_ratio_to_stable_sort"] = sortCpu / baselineCpu;
}
BENCHMARK(BM_SortByColumnQt)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
