// The LIKE test alone, on texts held in memory: the program's like() against
// the engine's built-in over 10,000 texts of 2 KB, for the shape every search
// uses ("%word%", a rare word and a frequent one) and for a general pattern.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>

#include "storage/LikeFunction.h"

namespace {

constexpr int kTexts = 10000;
constexpr int kTextBytes = 2048;

// Fills an in-memory table with kTexts rows inside one transaction. The generator's fixed seed
// gives the own and the built-in runs the same texts. With ownLike, the program's like() is
// registered before any statement is prepared. Each text is filled word by word until it reaches
// kTextBytes, so it can run one word past it.
sqlite3* TextsInMemory(bool ownLike) {
  static const char* const kWords[] = {"Haus", "Baum", "Stadt", "Fluss", "Berg", "Zeit", "Jahr", "Buch", "Bild",
                                       "Weg", "Licht", "Nacht", "Tag", "Wort", "Welt", "Kraft", "Form", "Teil",
                                       "K\xC3\xA4se", "\xC3\x84rger", "Wasser"};
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  if (ownLike) lorvik::RegisterLikeFunction(db);
  sqlite3_exec(db, "CREATE TABLE T (X TEXT); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?)", -1, &st, nullptr);
  std::mt19937 rng(3);
  for (int i = 0; i < kTexts; ++i) {
    std::string text;
    if (rng() % 100 < 3) text += "Wein ";
    while (text.size() < kTextBytes) text += std::string(kWords[rng() % std::size(kWords)]) + " ";
    sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

// Each call prepares and finalizes its own statement, so every round also pays the prepare.
// SQLITE_STATIC holds because the pattern outlives the step.
int Count(sqlite3* db, const char* pattern) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM T WHERE X LIKE ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, pattern, -1, SQLITE_STATIC);
  sqlite3_step(st);
  const int n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

// The lower-case patterns meet words stored with a capital, so the rows counter also shows how
// each like() treats case. The "_" in the last pattern stands for exactly one character, such as
// the space between two words.
const char* const kPatterns[] = {"%wein%", "%stadt%", "%k\xC3\xA4se%", "%Haus_Baum%"};

void BM_Like_10000Texts(benchmark::State& state) {
  const bool own = state.range(1) != 0;
  sqlite3* db = TextsInMemory(own);
  const char* pattern = kPatterns[state.range(0)];
  int rows = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rows = Count(db, pattern));
  sqlite3_close(db);
  // This counts kTextBytes per text, a floor, since a text may run a little longer.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTexts) * kTextBytes);
  state.counters["rows"] = rows;
  state.SetLabel(std::string(pattern) + (own ? " own" : " built-in"));
}
// These are eight runs: each pattern index with the own like() (1) and the built-in one (0).
BENCHMARK(BM_Like_10000Texts)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
