#pragma once
// The characters of an editor that carry the link mark, kept beside its
// document rather than as character formats in it: a format per mark would
// cut a long paragraph into as many pieces as it has marks, and laying that
// out costs many times the text itself. The ranges follow the text as it is
// edited, so a mark stays a property of the characters it was put on, and
// undoing a change gives the characters that come back their marks again.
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
  // overlapping runs joined, cut to the text. No undo step leads back.
  void Reset(std::vector<MarkRange> ranges, int length);
  // The text changed at `at`: `removed` characters went, `added` came in
  // their place. Marked characters that went lose their mark, those after the
  // change move with it; what came in is never marked, even inside a mark.
  // `undoSteps` is the number of steps the document can undo after the
  // change: fewer than before means steps were undone, and the characters
  // they had taken away come back marked as they were.
  void Edit(int at, int removed, int added, int undoSteps);

  bool Covers(int position) const;
  // The runs, or the parts of them, inside [from, to).
  std::vector<MarkRange> Within(int from, int to) const;
  const std::vector<MarkRange>& All() const { return ranges_; }
  bool Empty() const { return ranges_.empty(); }

 private:
  // One change of the text, with the marked runs it took away (positions
  // before the change).
  struct Change {
    int at = 0, removed = 0, added = 0;
    std::vector<MarkRange> gone;
  };
  std::vector<MarkRange> Apply(int at, int removed, int added);
  void Restore(const std::vector<Change>& step);
  void Join(std::vector<MarkRange> more);
  // The runs, sorted, with empty ones dropped and touching or overlapping ones
  // joined, become the marks.
  void SetJoined(std::vector<MarkRange> runs);

  std::vector<MarkRange> ranges_;  // sorted, disjoint, none empty
  // The changes of each undo step that can be undone or redone; a step that
  // took no marks away keeps nothing once the next one begins.
  std::vector<std::vector<Change>> steps_;
  int undoSteps_ = 0;
};

}  // namespace lorvik::qt
