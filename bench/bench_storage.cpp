// The query layer against a bare SQLite loop, and lookups with saves.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "browse/RecordList.h"
#include "storage/Database.h"
#include "storage/Schema.h"

using namespace lorvik;

namespace {
// Builds a text of `words` words picked from the table by a fixed formula, so the same i and words
// always give the same text; for i = 1 and w = 2 the index is (7 + 26) % 16 = 1.
std::string RecordText(int i, int words) {
  static const char* kWords[] = {"Wissen", "Datenbank", "Notiz", "Quelle", "Autor", "M\xFCller", "Stra\xDF" "e",
                                 "knowledge", "record", "the", "and", "of", "\xC4nderung", "Lorvik", "Suche", "Zettel"};
  std::string s;
  for (int w = 0; w < words; ++w) {
    if (w) s += ' ';
    s += kWords[(i * 7 + w * 13) % 16];
  }
  return s;
}

// One database per size, made once and reused by every benchmark.
const std::string& DatabaseWith(int records) {
  // Paths of the databases already built in this process, keyed by record count; the map keeps the
  // returned references valid.
  static std::map<int, std::string> made;
  auto it = made.find(records);
  if (it != made.end()) return it->second;
  // The process ID and the size in the folder name keep runs and sizes apart.
  std::string dir = std::filesystem::temp_directory_path() / ("lorvik-bench-" + std::to_string(getpid()) + "-" +
                                                              std::to_string(records));
  std::filesystem::create_directories(dir);
  std::string file = dir + "/" + kDatabaseFile;
  // A leftover file is removed so the schema is created on an empty database.
  std::filesystem::remove(file);
  Database db(nullptr);
  db.Open(file);
  CreateSchema(db);
  WriteFirstRunRows(db, "20030620-143005");
  {
    Database::Batch tx(db);
    // Records take AUTHOR_ID 1 + i % 500, so each of them joins to one of these 500 authors in the
    // list query.
    for (int a = 1; a <= 500; ++a) db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (?, ?)", {std::to_string(a), "Autor " + RecordText(a, 2)});
    for (int i = 0; i < records; ++i) {
      char id[32];
      // For example, i = 25 gives "2005-000025".
      snprintf(id, sizeof id, "%04d-%06d", 2000 + i % 20, i);
      // Every tenth record gets LINK_ID 1.
      db.Exec("REPLACE INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
              "VALUES (?, ?, ?, 0, '20030620-143005', 0, 0, ?, 0, ?)",
              {id, RecordText(i, 6), RecordText(i, 60), std::to_string(1 + i % 500), i % 10 == 0 ? "1" : "0"});
    }
    tx.Commit();
  }
  db.Close();
  return made[records] = file;
}

void BM_DbQueryListQuery(benchmark::State& state) {
  Database db(nullptr);
  // The database is built outside the timed loop, on first use of its size.
  db.Open(DatabaseWith(static_cast<int>(state.range(0))));
  const std::string sql = BuildListQuery("");
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.Query(sql));
  }
  // Rows of the last query, reported beside the timing.
  state.counters["rows"] = db.LastCount();
  db.Close();
}

// The same statement through SQLite directly, as the baseline for the query layer.
void BM_BareSqliteListQuery(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(DatabaseWith(static_cast<int>(state.range(0))).c_str(), &db);
  const std::string sql = BuildListQuery("");
  size_t bytes = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared and finalised in each iteration, so its compile time is in every
    // timing.
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The four columns of the list query: ID, TITLE, AUTHOR and LINK_ID.
      for (int c = 0; c < 4; ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        bytes += sqlite3_column_bytes(stmt, c);
      }
    }
    sqlite3_finalize(stmt);
  }
  // The byte sum is consumed so the column reads are not optimised away.
  benchmark::DoNotOptimize(bytes);
  sqlite3_close(db);
}

void BM_LookupsAndReplaceInOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    // Creating the folder and schema is left out of the timing.
    state.PauseTiming();
    std::string dir = std::filesystem::temp_directory_path() / ("lorvik-bench-lookup-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Database db(nullptr);
    db.Open(dir + "/" + kDatabaseFile);
    CreateSchema(db);
    state.ResumeTiming();
    {
      Database::Batch tx(db);
      for (int i = 0; i < 10000; ++i) {
        // Names repeat after 3000 records; value() throws std::bad_variant_access when the lookup
        // fails.
        const std::string aid =
            GetOrCreateLookupId(db, LookupFamily::Author, "Autor " + std::to_string(i % 3000)).value();
        db.Exec("REPLACE INTO KXDATA ( ID, TITLE, SYNOPSIS, DEL, DT,  SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID ) "
                "VALUES (?, ?, ?, 0, ?, 0, 0, ?, 0, 0 )",
                {"2003-" + std::to_string(i), RecordText(i, 6), RecordText(i, 40), "20030620-143005", aid});
      }
      // All 10000 lookups and writes are committed at once.
      tx.Commit();
    }
    state.PauseTiming();
    db.Close();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  // Throughput counts 10000 records per iteration.
  state.SetItemsProcessed(state.iterations() * 10000);
}
}  // namespace

BENCHMARK(BM_DbQueryListQuery)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSqliteListQuery)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupsAndReplaceInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
