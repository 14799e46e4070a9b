#include "ui/qt/LinkMarks.h"

#include <algorithm>

namespace lorvik::qt {

void LinkMarks::Reset(std::vector<MarkRange> ranges, int length) {
  std::sort(ranges.begin(), ranges.end(), [](const MarkRange& a, const MarkRange& b) { return a.from < b.from; });
  ranges_.clear();
  ranges_.reserve(ranges.size());
  for (MarkRange r : ranges) {
    r.from = std::max(r.from, 0);
    r.to = std::min(r.to, length);
    if (r.to <= r.from) continue;
    if (!ranges_.empty() && r.from <= ranges_.back().to)
      ranges_.back().to = std::max(ranges_.back().to, r.to);
    else
      ranges_.push_back(r);
  }
}

void LinkMarks::Edit(int at, int removed, int added) {
  if (removed <= 0 && added <= 0) return;
  const int gone = at + std::max(removed, 0);
  const int shift = std::max(added, 0) - std::max(removed, 0);
  // Runs that end at or before the change stay as they are.
  auto first = std::lower_bound(ranges_.begin(), ranges_.end(), at,
                                [](const MarkRange& r, int pos) { return r.to <= pos; });
  std::vector<MarkRange> changed;
  for (auto it = first; it != ranges_.end(); ++it) {
    const MarkRange r = *it;
    // The part before the change keeps its place.
    if (r.from < at) changed.push_back({r.from, at});
    // The part after the removed characters moves by what the change added.
    const int from = std::max(r.from, gone), to = r.to;
    if (to > from) changed.push_back({from + shift, to + shift});
  }
  ranges_.erase(first, ranges_.end());
  ranges_.insert(ranges_.end(), changed.begin(), changed.end());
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
