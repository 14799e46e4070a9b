// Figures for the record history: one save over a record of a 100,000-record
// file whose records have 20 versions each, against the same save with the
// history off; an import of 100,000 records that replace existing ones, with
// and without the history; and how much the file grows over 1,000 saves of
// one 2 KB record.
#include <benchmark/benchmark.h>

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

std::string RecordId(int i) { return "2003-" + std::to_string(100000 + i).substr(1); }

// n records with a 100-byte text, shared keywords and sources, one author each;
// with `versions`, that many versions of every record.
fs::path MakeFile(const std::string& name, int n, int versions) {
  const fs::path file = WorkDir() / name;
  if (fs::exists(file)) return file;
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  Database::Batch tx(db);
  for (int k = 1; k <= 100; ++k) {
    db.Exec("INSERT INTO KXDATA_KEY VALUES (?, ?)", {std::to_string(k), "Wort " + std::to_string(k)});
    db.Exec("INSERT INTO KXDATA_SOURCE VALUES (?, ?)", {std::to_string(k), "Quelle " + std::to_string(k)});
  }
  const std::string text(100, 'x');
  for (int i = 1; i <= n; ++i) {
    const std::string aid = std::to_string(i);
    db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (?, ?)", {aid, "Autor " + aid});
    db.Exec("INSERT INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
            "VALUES (?, ?, ?, 0, '20030620-143005', ?, ?, ?, 0, 0)",
            {RecordId(i), "Titel " + aid, text, std::to_string(i % 100 + 1), std::to_string(i % 100 + 1), aid});
  }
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

class NullObserver : public BackupObserver {
 public:
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t) override { return Proceed::GoOn; }
  bool RowRefused(const std::string&) override { return true; }
};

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

void BM_ImportReplacing_100k(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const fs::path tmpl = MakeFile("history-import.lvb", kRecords, 0);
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
BENCHMARK(BM_ImportReplacing_100k)->Arg(0)->Arg(kVersionsEach)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseRealTime();

// The file's growth over 1,000 saves of one record with a 2 KB text, each
// save changing it, against the text of the 20 versions the history keeps.
void BM_FileGrowth_1000Saves(benchmark::State& state) {
  const fs::path file = WorkDir() / "history-growth.lvb";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    Database db(nullptr);
    db.Open(file.string());
    CreateSchema(db);
    WriteFirstRunRows(db, "20030620-143005");
    FixedClock clock;
    auto text = [](int n) {
      std::string t(2048, 'a');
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
        kVersionsEach * (2048.0 + std::string("2003-500TitelAutorWortQuelle").size());
    state.counters["growth_KB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["versions_text_KB"] = versionsText / 1024.0;
    state.counters["growth_per_versions_text"] = static_cast<double>(after - before) / versionsText;
    db.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileGrowth_1000Saves)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
