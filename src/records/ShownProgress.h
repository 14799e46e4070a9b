#pragma once
// The progress window as long work drives it: the bar follows the steps, and
// whenever it would show another percentage the window gets to redraw and to
// take a click on "Abbrechen", which the work hears as Stop.
#include <cstdint>

#include "context/App.h"
#include "records/Progress.h"

namespace lorvik {

// The progress bar counts at most this many steps; larger counts are scaled.
inline constexpr std::int64_t kBarSteps = 65535;
// The bar's range for a count of steps.
int BarSteps(std::int64_t steps);

class ShownProgress {
 public:
  explicit ShownProgress(Screen& screen, std::int64_t steps = 1) : screen_(screen) { SetSteps(steps); }
  // The count the window's bar was opened with (BarSteps of it).
  void SetSteps(std::int64_t steps);
  // Work that shares another's window leaves its bar alone; "Abbrechen" still stops it.
  void LeaveBar() { moveBar_ = false; }
  Proceed Step(std::int64_t done);
  // The same as a callback for the cores; it refers to this object.
  ProgressStep AsStep() {
    return [this](std::int64_t done) { return Step(done); };
  }

 private:
  Screen& screen_;
  std::int64_t steps_ = 1;
  std::int64_t shown_ = -1;
  bool moveBar_ = true;
};

}  // namespace lorvik
