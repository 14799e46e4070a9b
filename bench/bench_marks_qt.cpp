// Opening a record with 10,000 "@ID:" references into the real Qt editor
// (offscreen platform), on one line and one per line, against opening the same
// text with "xID:" in place of every "@ID:" (nothing to mark). The time runs
// from the load until the editor has painted, so the layout and the address
// highlighter are counted. The editor lays out a long text of many lines step
// by step after it has answered; the "full" figures run on until the whole
// text is laid out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench_qt_support.h"
#include "context/App.h"
#include "context/Window.h"
#include "records/Record.h"
#include "storage/Schema.h"
#include "ui/qt/QtScreen.h"

namespace fs = std::filesystem;
using namespace lorvik;
using namespace lorvik::bench;

namespace {
constexpr int kReferences = 10000;

std::string ReferenceText(const char* mark, const char* separator) {
  std::string text;
  for (int i = 1; i <= kReferences; ++i) {
    text += mark;
    text += "2003-" + std::to_string(100000 + i).substr(1);
    text += separator;
  }
  return text;
}

// Four records: M1/P1 on one line, ML/PL one per line; M marked, P plain.
fs::path MakeFile() {
  const fs::path file = WorkDir() / "marks.lvb";
  if (fs::exists(file)) return file;
  Database db(nullptr);
  db.Open(file.string());
  CreateSchema(db);
  {
    Database::Batch tx(db);
    for (const char* t : {"KXDATA_KEY", "KXDATA_SOURCE", "KXDATA_AUTHOR"}) db.Exec(std::string("REPLACE INTO ") + t + " VALUES (0, '')");
    const struct {
      const char* id;
      std::string text;
    } records[] = {{"M1", ReferenceText("@ID:", " ")},
                   {"P1", ReferenceText("xID:", " ")},
                   {"ML", ReferenceText("@ID:", "\r\n")},
                   {"PL", ReferenceText("xID:", "\r\n")}};
    for (const auto& r : records)
      db.Exec("REPLACE INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
              "VALUES (?, 'T', ?, 0, '20030620-143005', 0, 0, 0, 0, 0)",
              {r.id, r.text});
    tx.Commit();
  }
  db.Close();
  return file;
}

struct Program : QtProgram {
  explicit Program(const fs::path& file) : QtProgram(file) {}

  // Load, then let the window answer: queued events and one paint of the
  // editor. Wall time, and the process's CPU time (the machine may be shared).
  struct Times {
    double wall = 0, cpu = 0, fullWall = 0, fullCpu = 0;
  };
  Times Open(const std::string& id) {
    ShowRecord(app, kNewRecordId);  // a different text first: every open starts afresh
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor));
    const auto t0 = WallClock::now();
    const std::clock_t c0 = std::clock();
    ShowRecord(app, id);
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    Times t{Ms(WallClock::now() - t0), 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC};
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    benchmark::DoNotOptimize(editor->cursorRect(end));  // the place of the last line: all lines laid out
    t.fullWall = Ms(WallClock::now() - t0);
    t.fullCpu = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    return t;
  }
};

// Arg 0: all references on one line; 1: one per line.
void BM_OpenRecordWithMarks(benchmark::State& state) {
  const bool perLine = state.range(0) == 1;
  Program p(MakeFile());
  const std::string marked = perLine ? "ML" : "M1", plain = perLine ? "PL" : "P1";
  Program::Times markedSum, plainSum;
  int rounds = 0;
  for (auto _ : state) {
    const Program::Times p0 = p.Open(plain), m0 = p.Open(marked);
    plainSum.wall += p0.wall;
    plainSum.cpu += p0.cpu;
    markedSum.wall += m0.wall;
    markedSum.cpu += m0.cpu;
    plainSum.fullCpu += p0.fullCpu;
    markedSum.fullCpu += m0.fullCpu;
    ++rounds;
  }
  state.counters["references"] = kReferences;
  state.counters["marked_ms"] = markedSum.wall / rounds;
  state.counters["plain_ms"] = plainSum.wall / rounds;
  state.counters["ratio_to_plain"] = markedSum.wall / plainSum.wall;
  state.counters["marked_cpu_ms"] = markedSum.cpu / rounds;
  state.counters["plain_cpu_ms"] = plainSum.cpu / rounds;
  state.counters["cpu_ratio_to_plain"] = markedSum.cpu / plainSum.cpu;
  state.counters["marked_full_cpu_ms"] = markedSum.fullCpu / rounds;
  state.counters["plain_full_cpu_ms"] = plainSum.fullCpu / rounds;
  state.counters["full_cpu_ratio_to_plain"] = markedSum.fullCpu / plainSum.fullCpu;
}
BENCHMARK(BM_OpenRecordWithMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
