#pragma once
// What the benchmarks in the real Qt window share: an event sink that takes
// nothing, the program's main window on a database file (offscreen platform),
// and a main that runs the benchmarks inside the application object.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>

#include "browse/RecordList.h"
#include "bench_support.h"
#include "context/App.h"
#include "context/Window.h"
#include "ui/qt/QtScreen.h"

namespace lorvik::bench {

using WallClock = std::chrono::steady_clock;
inline double Ms(WallClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// This thread's processor time in ms: on a shared, loaded machine the wall
// clock also counts the time other programs had the processor.
inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class NullSink : public EventSink {
 public:
  void Deliver(const Event&) override {}
  bool ExitRequested() const override { return false; }
};

// The main window, built and shown; `beforeShow` adds what start-up would.
struct QtProgram {
  NullSink sink;
  QtScreen screen{&sink};
  NullPlatform platform;
  FixedClock clock;
  Database db{nullptr};
  App app{screen, platform, db, clock, {}, nullptr, &ProgramRecordList()};
  explicit QtProgram(const std::filesystem::path& file, const std::function<void(QtScreen&)>& beforeShow = {}) {
    db.Open(file.string());
    screen.BuildMainWindow(kWindowTitle);
    if (beforeShow) beforeShow(screen);
    screen.ShowMainWindow();
    QCoreApplication::processEvents();
  }
  ~QtProgram() { db.Close(); }
};

inline int RunQtBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(WorkDir(), ec);
  return 0;
}

}  // namespace lorvik::bench
