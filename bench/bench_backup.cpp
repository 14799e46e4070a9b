// Figures for backups of a large file: LVX export and import of 100,000
// records (or LORVIK_BENCH_RECORDS) with 2 KB texts (records per second each
// way, by the wall clock and by processor time, and the peak memory against the backup's unpacked size),
// the import of 100,000 CSV rows, and the memory an LVX import of 300,000 tiny
// records takes. Export and import use two cores, so on
// an idle machine the wall-clock rate is the higher one. Beside them, on the
// same records, the formats for other programs: the spreadsheet table both
// ways and the Markdown folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "exchange/BackupCore.h"
#include "exchange/MarkdownExport.h"
#include "exchange/TableCore.h"
#include "exchange/SafeFile.h"
#include "exchange/pack/Pack.h"
#include "storage/Database.h"
#include "storage/Schema.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {

// LORVIK_BENCH_RECORDS sets another count of source records: 750000 makes
// about 1.5 GB of record stream, to see that memory stays bounded at any size.
int SourceRecords() {
  static const int n = [] {
    const char* v = std::getenv("LORVIK_BENCH_RECORDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
  }();
  return n;
}
constexpr std::size_t kTextBytes = 2048;

// Peak resident memory since the last reset, in bytes (Linux: VmHWM, reset by
// writing 5 to clear_refs).
long long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
long long PeakBytes() { return StatusKb("VmHWM:") * 1024; }
long long ResidentBytes() { return StatusKb("VmRSS:") * 1024; }

// Text that reads like notes: words from a small vocabulary with umlauts,
// numbers and line breaks, different for every record.
std::string Text(std::uint32_t seed, std::size_t bytes) {
  static const char* const kWords[] = {"Ged\xE4" "chtnis", "Erinnerung", "und",  "der",     "Wissen",  "\xFC" "ber",
                                       "Notiz",          "Quelle",     "Buch", "Seite",   "Kapitel", "Br\xFC" "cke",
                                       "Fjord",          "Reise",      "12 \x80", "Zitat", "Thema",   "Stra\xDF" "e"};
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    seed = seed * 1664525u + 1013904223u;
    out += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
    out += (seed >> 8) % 13 == 0 ? "\r\n" : " ";
    if ((seed >> 4) % 29 == 0) out += std::to_string(seed % 10000);
  }
  out.resize(bytes);
  return out;
}

std::string EmptyDatabase() {
  static const std::string path = [] {
    const std::string p = (WorkDir() / "empty.LVB").string();
    Database db(nullptr);
    db.Open(p);
    CreateSchema(db);
    EnsureLookupIndexes(db);  // as the program makes them at start-up
    db.Close();
    return p;
  }();
  return path;
}

// The source file: 100,000 records with 2 KB texts, a tenth of them marked.
std::string SourceDatabase() {
  static const std::string path = [] {
    const std::string p = (WorkDir() / "source.LVB").string();
    fs::copy_file(EmptyDatabase(), p, fs::copy_options::overwrite_existing);
    Database db(nullptr);
    db.Open(p);
    {
      Database::Batch batch(db);
      for (int i = 0; i < 5000; ++i) {
        db.Exec("INSERT INTO KXDATA_AUTHOR (AID, AUTHOR) VALUES (?, ?)", {std::to_string(i), "M\xFCller, Hans " + std::to_string(i)});
        db.Exec("INSERT INTO KXDATA_KEY (KID, KEY) VALUES (?, ?)", {std::to_string(i), "Wort " + std::to_string(i % 2000)});
        db.Exec("INSERT INTO KXDATA_SOURCE (SID, SOURCE) VALUES (?, ?)", {std::to_string(i), "Quelle " + std::to_string(i)});
      }
      for (int i = 0; i < SourceRecords(); ++i) {
        const std::string n = std::to_string(i);
        db.Exec("INSERT INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
                "VALUES (?,?,?,?,?,?,?,?,0,0)",
                {"2003-" + n, "Titel \xFC" "ber Nummer " + n, Text(static_cast<std::uint32_t>(i), kTextBytes),
                 i % 10 == 0 ? "1" : "0", "20030620-143005", std::to_string(i % 1000), std::to_string(i % 2000),
                 std::to_string(i % 5000)});
      }
      batch.Commit();
    }
    db.Close();
    return p;
  }();
  return path;
}

std::string Exported(BackupFormat format) {
  const std::string file = (WorkDir() / (format == BackupFormat::Lvx ? "backup.LVX" : "backup.csv")).string();
  if (!fs::exists(file)) {
    Database db(nullptr);
    db.Open(SourceDatabase());
    NullObserver quiet;
    ExportAllRecords(db, file, format, quiet);
    db.Close();
  }
  return file;
}

// Processor time of the whole process, all threads: on a shared machine the
// wall clock also counts the time spent waiting for a core.
double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void ReportMemory(benchmark::State& state, long long baseline, std::size_t unpacked) {
  const double peak = static_cast<double>(PeakBytes() - baseline);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["unpacked_MB"] = static_cast<double>(unpacked) / 1e6;
  state.counters["peak_per_unpacked"] = peak / static_cast<double>(unpacked);
}

// Runs `write` (it returns the records it wrote) on the source file, opened
// afresh in each round, and reports records per second and per CPU-second; the
// peak memory is taken from the round's start, given back in `baseline`.
template <typename Export>
void TimeExports(benchmark::State& state, long long& baseline, Export&& write) {
  SourceDatabase();
  std::int64_t written = 0;
  double cpu = 0;
  for (auto _ : state) {
    Database db(nullptr);
    db.Open(SourceDatabase());
    NullObserver quiet;
    baseline = ResidentBytes();
    ResetPeak();
    const double started = ProcessSeconds();
    written += write(db, quiet);
    cpu += ProcessSeconds() - started;
    db.Close();
  }
  state.counters["records_per_cpu_s"] = static_cast<double>(written) / cpu;
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}

void BM_LvxExport(benchmark::State& state) {
  const std::string target = (WorkDir() / "export.LVX").string();
  long long baseline = 0;
  TimeExports(state, baseline, [&](Database& db, BackupObserver& quiet) {
    return ExportAllRecords(db, target, BackupFormat::Lvx, quiet).count;
  });
  LvxStream stream;
  std::string why;
  stream.Open(target, why);
  const std::size_t unpacked = static_cast<std::size_t>(std::max<std::int64_t>(stream.Size(), 1));
  state.counters["packed_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
  stream.Close();
  ReportMemory(state, baseline, unpacked);
}

// Runs `import` (it returns the bytes it read) into a fresh empty database in
// each round, in one transaction as the program does, and reports records per
// second, per CPU-second and the memory it took.
template <typename Import>
void TimeImports(benchmark::State& state, Import&& import) {
  const std::string target = (WorkDir() / "import.LVB").string();
  FixedClock clock;
  NullObserver quiet;
  std::int64_t stored = 0;
  std::size_t bytes = 1;
  long long baseline = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(EmptyDatabase(), target, fs::copy_options::overwrite_existing);
    Database db(nullptr);
    db.Open(target);
    baseline = ResidentBytes();
    ResetPeak();
    state.ResumeTiming();
    const double started = ProcessSeconds();
    RecordImporter importer(db, clock, quiet);
    {
      Database::Batch batch(db);
      bytes = std::max<std::size_t>(import(importer), 1);
      batch.Commit();
    }
    cpu += ProcessSeconds() - started;
    stored += importer.Stored();
    db.Close();
  }
  state.counters["records_per_cpu_s"] = static_cast<double>(stored) / cpu;
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
  ReportMemory(state, baseline, bytes);
}

template <BackupFormat kFormat>
void BM_Import(benchmark::State& state) {
  const std::string backup = Exported(kFormat);
  TimeImports(state, [&](RecordImporter& importer) -> std::size_t {
    if (kFormat == BackupFormat::Lvx) {
      LvxStream stream;
      std::string why;
      stream.Open(backup, why);
      stream.ImportInto(importer);
      return static_cast<std::size_t>(stream.Size());
    }
    const std::string text = ReadWholeFile(backup).value_or("");
    importer.ImportCsv(text, ';');
    return text.size();
  });
}

void BM_LvxImport(benchmark::State& state) { BM_Import<BackupFormat::Lvx>(state); }

// Many tiny records (an ID and the marks, about 30 bytes each): what the
// import holds between its threads must not grow with the number of records
// in a piece of the stream. The stream is packed here from its bytes, as an
// export would write it.
void BM_LvxImportTinyRecords(benchmark::State& state) {
  constexpr int kTiny = 300000;
  const std::string backup = (WorkDir() / "tiny.LVX").string();
  std::size_t bytes = 0;
  {
    std::string stream;
    for (int i = 0; i < kTiny; ++i)
      stream += "T-" + std::to_string(i) + "\x04\x04\x04\x04\x04\x04" "0\x04" "20030620-143005\x05";
    bytes = stream.size();
    PackFile file;
    file.Create(backup);
    file.AddData(stream, kPackLevel);
    file.Close();
  }
  TimeImports(state, [&](RecordImporter& importer) -> std::size_t {
    LvxStream stream;
    std::string why;
    stream.Open(backup, why);
    stream.ImportInto(importer);
    return bytes;
  });
}
void BM_CsvImport(benchmark::State& state) { BM_Import<BackupFormat::Csv>(state); }

const std::string& TableFile() {
  static const std::string file = (WorkDir() / "table.csv").string();
  return file;
}

void BM_TableExport(benchmark::State& state) {
  long long baseline = 0;
  TimeExports(state, baseline,
              [](Database& db, BackupObserver& quiet) { return ExportTable(db, TableFile(), ';', quiet).count; });
  ReportMemory(state, baseline, fs::file_size(TableFile()));
}

// The whole import as the menu runs it: the check that reads every row once,
// then the rows stored in one transaction.
void BM_TableImport(benchmark::State& state) {
  if (!fs::exists(TableFile())) {
    Database db(nullptr);
    db.Open(SourceDatabase());
    NullObserver quiet;
    ExportTable(db, TableFile(), ';', quiet);
    db.Close();
  }
  TimeImports(state, [](RecordImporter& importer) -> std::size_t {
    const std::string text = ReadWholeFile(TableFile()).value_or("");
    ImportTableRows(importer, text, CheckTable(text));
    return text.size();
  });
}

void BM_MarkdownExport(benchmark::State& state) {
  SourceDatabase();
  const fs::path folder = WorkDir() / "markdown";
  std::int64_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(folder, ec);
    Database db(nullptr);
    db.Open(SourceDatabase());
    NullObserver quiet;
    state.ResumeTiming();
    written += ExportMarkdown(db, folder.string(), false, quiet).count;
    db.Close();
  }
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_LvxExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LvxImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LvxImportTinyRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TableExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TableImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MarkdownExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
