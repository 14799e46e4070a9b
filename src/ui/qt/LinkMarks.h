#pragma once
// The characters of an editor that carry the link mark, kept beside its
// document rather than as character formats in it: a format per mark would
// cut a long paragraph into as many pieces as it has marks, and laying that
// out costs many times the text itself. The ranges follow the text as it is
// edited, so a mark stays a property of the characters it was put on.
#include <vector>

namespace lorvik::qt {

// A run of marked characters, document positions [from, to).
struct MarkRange {
  int from = 0, to = 0;
  bool operator==(const MarkRange&) const = default;
};

class LinkMarks {
 public:
  // The marks of a new text of `length` characters: sorted, touching and
  // overlapping runs joined, cut to the text.
  void Reset(std::vector<MarkRange> ranges, int length);
  // The text changed at `at`: `removed` characters went, `added` came in
  // their place. Marked characters that went lose their mark, those after the
  // change move with it; what came in is never marked, even inside a mark.
  void Edit(int at, int removed, int added);

  bool Covers(int position) const;
  // The runs, or the parts of them, inside [from, to).
  std::vector<MarkRange> Within(int from, int to) const;
  const std::vector<MarkRange>& All() const { return ranges_; }
  bool Empty() const { return ranges_.empty(); }

 private:
  std::vector<MarkRange> ranges_;  // sorted, disjoint, none empty
};

}  // namespace lorvik::qt
