#include "records/ShownProgress.h"

#include <algorithm>

namespace lorvik {

int BarSteps(std::int64_t steps) { return static_cast<int>(std::clamp<std::int64_t>(steps, 0, kBarSteps)); }

void ShownProgress::SetSteps(std::int64_t steps) {
  steps_ = std::max<std::int64_t>(steps, 1);
  shown_ = -1;
}

Proceed ShownProgress::Step(std::int64_t done) {
  // Redrawing and asking at every row would cost more than the row; once per
  // percent keeps the window alive and the answer to "Abbrechen" quick.
  const std::int64_t percent = done * 100 / steps_;
  if (percent == shown_) return Proceed::GoOn;
  shown_ = percent;
  if (moveBar_) screen_.SetProgressBar(static_cast<int>(steps_ > kBarSteps ? done * kBarSteps / steps_ : done));
  screen_.PumpEvents();
  return screen_.ProgressCancelled() ? Proceed::Stop : Proceed::GoOn;
}

}  // namespace lorvik
