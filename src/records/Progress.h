#pragma once
// Long work on all records (import, export, purge, renumbering) tells whoever
// watches how far it has come and learns there whether to go on: the progress
// window's "Abbrechen" answers Stop. The backup tool and the benchmarks watch
// with nothing that stops.
#include <cstdint>
#include <functional>

namespace lorvik {

enum class Proceed { GoOn, Stop };

// Called with the steps done so far, in the unit the work announced.
using ProgressStep = std::function<Proceed(std::int64_t done)>;

// The answer of a step that nobody may be watching.
inline Proceed StepTo(const ProgressStep& step, std::int64_t done) {
  return step ? step(done) : Proceed::GoOn;
}

}  // namespace lorvik
