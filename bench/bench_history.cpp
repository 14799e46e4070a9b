// Figures for the record history: one save over a record of a 100,000-record
// file whose records have 20 versions each, against the same save with the
// history off (also both interleaved, with the pages each save writes); an
// import of 100,000 records that replace existing ones, with and without the
// history, into a file without and with 20 versions of each record; and how
// much the file grows over 1,000 saves of one 2 KB record (and of smaller
// ones, beside it), with where its pages went.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "exchange/BackupCore.h"
#include "records/History.h"
#include "records/Store.h"
#include "storage/Database.h"
#include "storage/Schema.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {

constexpr int kRecords = 100000;
constexpr int kVersionsEach = 20;

// n records with a 100-byte text, shared keywords and sources, one author each;
// with `versions`, that many versions of every record.
fs::path MakeFile(const std::string& name, int n, int versions) {
  const fs::path file = WorkDir() / name;
  if (fs::exists(file)) return file;
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  Database::Batch tx(db);
  AddRecords(db, n, 100);
  // Each lookup text by its row key, one pass over the records per version.
  for (int v = 1; v <= versions; ++v)
    db.Exec("INSERT INTO KXHISTORY (ID, KEYWORDS, TITLE, AUTHORS, SOURCES, SYNOPSIS, DEL, DT, REPLACED_AT, REASON) "
            "SELECT ID, (SELECT KEY FROM KXDATA_KEY WHERE KID = KEY_ID), TITLE || ' ' || ?, "
            "(SELECT AUTHOR FROM KXDATA_AUTHOR WHERE AID = AUTHOR_ID), "
            "(SELECT SOURCE FROM KXDATA_SOURCE WHERE SID = SOURCE_ID), SYNOPSIS, DEL, DT, '20040101-000000', "
            "'Speichern' FROM KXDATA",
            {std::to_string(v)});
  tx.Commit();
  db.Close();
  return file;
}

fs::path FreshCopy(const fs::path& from, const std::string& name) {
  const fs::path to = WorkDir() / name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

// One save of changed texts over a record in the middle of the file: the
// store, its version and the pruning, in its own transaction.
void BM_SaveOverRecord_100k(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const fs::path file = FreshCopy(MakeFile("history-100k.lvb", kRecords, kVersionsEach), "history-save.lvb");
  Database db(nullptr);
  db.Open(file.string());
  FixedClock clock;
  RecordFields fields{RecordId(50000), "", "Autor 50000", "Wort 1", "Quelle 1", std::string(100, 'y')};
  long n = 0;
  for (auto _ : state) {
    fields.title = "Neuer Titel " + std::to_string(++n % 2);  // every save changes the record
    benchmark::DoNotOptimize(SaveRecordFields(db, clock, fields, {VersionReason::Save, depth}).code);
  }
  state.counters["versions"] = std::stod(db.Query("SELECT count(*) FROM KXHISTORY WHERE ID = ?", {fields.id}) > 0
                                             ? db.Cell(1, 0)
                                             : "0");
  db.Close();
}
BENCHMARK(BM_SaveOverRecord_100k)->Arg(0)->Arg(kVersionsEach)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Pages the connection has written to the file so far (each also went to the
// rollback journal first when it held data).
long PagesWritten(Database& db) {
  int now = 0, high = 0;
  sqlite3_db_status(db.Engine().Handle(db.Engine().CurrentKey()), SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 0);
  return now;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The same saves with the history off and on, one after the other on two
// copies of the file, so that both meet the same load of a shared machine:
// the ratio is the figure, with the pages each save writes.
void BM_SaveOverRecord_Interleaved_100k(benchmark::State& state) {
  const fs::path made = MakeFile("history-100k.lvb", kRecords, kVersionsEach);
  const int depths[2] = {0, kVersionsEach};
  Database dbs[2] = {Database(nullptr), Database(nullptr)};
  dbs[0].Open(FreshCopy(made, "history-save-off.lvb").string());
  dbs[1].Open(FreshCopy(made, "history-save-on.lvb").string());
  FixedClock clock;
  RecordFields fields{RecordId(50000), "", "Autor 50000", "Wort 1", "Quelle 1", std::string(100, 'y')};
  double wall[2] = {0, 0}, cpu[2] = {0, 0};
  long pages[2] = {0, 0}, saves = 0;
  for (auto _ : state) {
    fields.title = "Neuer Titel " + std::to_string(++saves % 2);  // every save changes the record
    for (int k = 0; k < 2; ++k) {
      const int which = (saves + k) % 2;  // each goes first every other time
      const long p0 = PagesWritten(dbs[which]);
      const double c0 = ThreadCpuSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(SaveRecordFields(dbs[which], clock, fields, {VersionReason::Save, depths[which]}).code);
      wall[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      cpu[which] += ThreadCpuSeconds() - c0;
      pages[which] += PagesWritten(dbs[which]) - p0;
    }
  }
  const double n = static_cast<double>(saves);
  state.counters["off_us"] = wall[0] / n * 1e6;
  state.counters["on_us"] = wall[1] / n * 1e6;
  state.counters["wall_ratio"] = wall[1] / wall[0];
  state.counters["cpu_ratio"] = cpu[1] / cpu[0];
  state.counters["pages_off"] = static_cast<double>(pages[0]) / n;
  state.counters["pages_on"] = static_cast<double>(pages[1]) / n;
  for (Database& db : dbs) db.Close();
}
BENCHMARK(BM_SaveOverRecord_Interleaved_100k)->Unit(benchmark::kMicrosecond)->MinTime(6.0);


// 100,000 rows that each replace a record with other texts.
const std::string& ReplacingCsv() {
  static const std::string csv = [] {
    std::string text;
    const std::string synopsis(100, 'z');
    for (int i = 1; i <= kRecords; ++i)
      text += RecordId(i) + ";Wort 2;Neuer Titel " + std::to_string(i) + ";Autor " + std::to_string(i) +
              ";Quelle 3;" + synopsis + "\r\n";
    return text;
  }();
  return csv;
}

// state.range(0): the depth (0: the history off); state.range(1): the
// versions each record has before (20: every replaced record loses its oldest).
void BM_ImportReplacing_100k(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool withVersions = state.range(1) > 0;
  const fs::path tmpl = withVersions ? MakeFile("history-100k.lvb", kRecords, kVersionsEach)
                                     : MakeFile("history-import.lvb", kRecords, 0);
  const std::string& csv = ReplacingCsv();
  FixedClock clock;
  NullObserver quiet;
  std::int64_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = FreshCopy(tmpl, "history-import-run.lvb");
    Database db(nullptr);
    db.Open(file.string());
    EnsureLookupIndexes(db);
    state.ResumeTiming();
    RecordImporter importer(db, clock, quiet, depth);
    {
      Database::Batch batch(db);
      importer.ImportCsv(csv, ';');
      batch.Commit();
    }
    stored += importer.Stored();
    state.PauseTiming();
    db.Close();
    state.ResumeTiming();
  }
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportReplacing_100k)
    ->Args({0, 0})
    ->Args({kVersionsEach, 0})
    ->Args({0, kVersionsEach})
    ->Args({kVersionsEach, kVersionsEach})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The file's growth over 1,000 saves of one record with a text of
// state.range(0) bytes (the figure: 2 KB), each save changing it, against the
// text of the 20 versions the history keeps; and where the pages went: the
// history's table and index, the free pages, and what a version row holds.
void BM_FileGrowth_1000Saves(benchmark::State& state) {
  const std::size_t textBytes = static_cast<std::size_t>(state.range(0));
  const fs::path file = WorkDir() / "history-growth.lvb";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    Database db(nullptr);
    db.Open(file.string());
    CreateSchema(db);
    WriteFirstRunRows(db, "20030620-143005");
    FixedClock clock;
    auto text = [&](int n) {
      std::string t(textBytes, 'a');
      for (std::size_t k = 0; k < t.size(); ++k) t[k] = static_cast<char>('a' + (k * 7 + n) % 26);
      return t;
    };
    SaveRecordFields(db, clock, {"2003-500", "Titel", "Autor", "Wort", "Quelle", text(0)});
    const auto before = fs::file_size(file);
    state.ResumeTiming();
    for (int n = 1; n <= 1000; ++n) SaveRecordFields(db, clock, {"2003-500", "Titel", "Autor", "Wort", "Quelle", text(n)});
    state.PauseTiming();
    const auto after = fs::file_size(file);
    const double versionsText =
        kVersionsEach * (static_cast<double>(textBytes) + std::string("2003-500TitelAutorWortQuelle").size());
    state.counters["growth_KB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["versions_text_KB"] = versionsText / 1024.0;
    state.counters["growth_per_versions_text"] = static_cast<double>(after - before) / versionsText;
    auto number = [&](const std::string& sql) {
      return db.Query(sql) > 0 && db.LastResultCode() == 0 ? std::stod("0" + db.Cell(1, 0)) : -1.0;
    };
    state.counters["history_pages"] = number("SELECT count(*) FROM dbstat WHERE name = 'KXHISTORY'");
    state.counters["history_leaf_pages"] =
        number("SELECT count(*) FROM dbstat WHERE name = 'KXHISTORY' AND pagetype = 'leaf'");
    state.counters["history_index_pages"] = number("SELECT count(*) FROM dbstat WHERE name = 'KXHISTORY_RECORD'");
    state.counters["free_pages"] = number("PRAGMA freelist_count");
    // A version row as stored: its payload and the cell's own bytes beside it.
    state.counters["version_row_bytes"] =
        number("SELECT sum(payload) / count(*) FROM dbstat WHERE name = 'KXHISTORY' AND pagetype = 'leaf'") /
        std::max(1.0, number("SELECT count(*) FROM KXHISTORY") /
                          std::max(1.0, number("SELECT count(*) FROM dbstat WHERE name = 'KXHISTORY' AND "
                                               "pagetype = 'leaf'")));
    db.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileGrowth_1000Saves)->Arg(2048)->Arg(1900)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
