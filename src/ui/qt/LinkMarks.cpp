#include "ui/qt/LinkMarks.h"

#include <algorithm>

namespace lorvik::qt {

void LinkMarks::Reset(std::vector<MarkRange> ranges, int length) {
  steps_.clear();
  undoSteps_ = 0;
  for (MarkRange& r : ranges) {
    r.from = std::max(r.from, 0);
    r.to = std::min(r.to, length);
  }
  SetJoined(std::move(ranges));
}

void LinkMarks::Edit(int at, int removed, int added, int undoSteps) {
  std::vector<MarkRange> gone = Apply(at, removed, added);
  if (undoSteps < undoSteps_) {
    // Undone, latest step first: the text is back as it was before them.
    for (int s = std::min(undoSteps_, static_cast<int>(steps_.size())); s > undoSteps; --s) Restore(steps_[s - 1]);
  } else if (undoSteps > 0) {
    // A new step (or one redone) starts afresh; a step that took no marks
    // away is never needed again.
    if (undoSteps > undoSteps_) {
      if (undoSteps_ > 0 && undoSteps_ <= static_cast<int>(steps_.size())) {
        auto& previous = steps_[undoSteps_ - 1];
        if (std::none_of(previous.begin(), previous.end(), [](const Change& c) { return !c.gone.empty(); }))
          previous.clear();
      }
      steps_.resize(undoSteps);
      steps_[undoSteps - 1].clear();
    }
    if (static_cast<int>(steps_.size()) >= undoSteps)
      steps_[undoSteps - 1].push_back({at, std::max(removed, 0), std::max(added, 0), std::move(gone)});
  } else {
    steps_.clear();
  }
  undoSteps_ = undoSteps;
}

void LinkMarks::Restore(const std::vector<Change>& step) {
  // Each change's runs are in the positions before it; take those of the
  // later changes back through the earlier ones to the text before the step.
  std::vector<MarkRange> back;
  for (auto c = step.rbegin(); c != step.rend(); ++c) {
    // A run that begins where the change was begins after what it took
    // away; one that ends there ends before it.
    const int after = c->at + c->added, shift = c->removed - c->added;
    for (MarkRange& r : back)
      r = {r.from >= after ? r.from + shift : std::min(r.from, c->at), r.to > after ? r.to + shift : std::min(r.to, c->at)};
    back.insert(back.end(), c->gone.begin(), c->gone.end());
  }
  Join(std::move(back));
}

void LinkMarks::Join(std::vector<MarkRange> more) {
  if (more.empty()) return;
  more.insert(more.end(), ranges_.begin(), ranges_.end());
  SetJoined(std::move(more));
}

void LinkMarks::SetJoined(std::vector<MarkRange> runs) {
  std::sort(runs.begin(), runs.end(), [](const MarkRange& a, const MarkRange& b) { return a.from < b.from; });
  ranges_.clear();
  for (const MarkRange& r : runs) {
    if (r.to <= r.from) continue;
    if (!ranges_.empty() && r.from <= ranges_.back().to)
      ranges_.back().to = std::max(ranges_.back().to, r.to);
    else
      ranges_.push_back(r);
  }
}

std::vector<MarkRange> LinkMarks::Apply(int at, int removed, int added) {
  std::vector<MarkRange> gone;
  if (removed <= 0 && added <= 0) return gone;
  const int end = at + std::max(removed, 0);
  const int shift = std::max(added, 0) - std::max(removed, 0);
  // Runs that end at or before the change stay as they are.
  auto first = std::lower_bound(ranges_.begin(), ranges_.end(), at,
                                [](const MarkRange& r, int pos) { return r.to <= pos; });
  std::vector<MarkRange> changed;
  for (auto it = first; it != ranges_.end(); ++it) {
    const MarkRange r = *it;
    // The part before the change keeps its place.
    if (r.from < at) changed.push_back({r.from, at});
    if (std::min(r.to, end) > std::max(r.from, at)) gone.push_back({std::max(r.from, at), std::min(r.to, end)});
    // The part after the removed characters moves by what the change added.
    const int from = std::max(r.from, end), to = r.to;
    if (to > from) changed.push_back({from + shift, to + shift});
  }
  ranges_.erase(first, ranges_.end());
  ranges_.insert(ranges_.end(), changed.begin(), changed.end());
  return gone;
}

bool LinkMarks::Covers(int position) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), position,
                             [](int pos, const MarkRange& r) { return pos < r.to; });
  return it != ranges_.end() && it->from <= position;
}

std::vector<MarkRange> LinkMarks::Within(int from, int to) const {
  std::vector<MarkRange> out;
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), from,
                             [](int pos, const MarkRange& r) { return pos < r.to; });
  for (; it != ranges_.end() && it->from < to; ++it) out.push_back({std::max(it->from, from), std::min(it->to, to)});
  return out;
}

}  // namespace lorvik::qt
