// The link marks beside an editor's document: how they follow the text as it
// is changed, and how undoing a change gives them back.
#include <gtest/gtest.h>

#include <vector>

#include "ui/qt/LinkMarks.h"

namespace lorvik::test {
namespace {

using Ranges = std::vector<qt::MarkRange>;

TEST(LinkMarksTest, ResetSortsJoinsAndCutsToTheText) {
  qt::LinkMarks m;
  m.Reset({{20, 24}, {2, 6}, {5, 8}, {8, 9}, {30, 30}, {-3, 1}, {38, 45}}, 40);
  EXPECT_EQ(m.All(), (Ranges{{0, 1}, {2, 9}, {20, 24}, {38, 40}}));
  EXPECT_TRUE(m.Covers(0));
  EXPECT_FALSE(m.Covers(1));
  EXPECT_TRUE(m.Covers(8));
  EXPECT_FALSE(m.Covers(9));
  EXPECT_FALSE(m.Covers(19));
  EXPECT_TRUE(m.Covers(23));
  EXPECT_FALSE(m.Covers(24));
  EXPECT_EQ(m.Within(3, 22), (Ranges{{3, 9}, {20, 22}}));
  EXPECT_EQ(m.Within(9, 20), Ranges{});
}

struct EditCase {
  const char* what;
  int at, removed, added;
  Ranges after;
};

TEST(LinkMarksTest, EditsMoveCutAndDropTheMarks) {
  // Marks on 10..14 and 20..24 of a text of 40 characters.
  const EditCase cases[] = {
      {"typing before both", 0, 0, 3, {{13, 17}, {23, 27}}},
      {"typing right before a mark", 10, 0, 1, {{11, 15}, {21, 25}}},
      {"typing right after a mark", 14, 0, 2, {{10, 14}, {22, 26}}},
      {"typing inside a mark splits it", 12, 0, 2, {{10, 12}, {14, 16}, {22, 26}}},
      {"deleting inside a mark", 11, 2, 0, {{10, 11}, {11, 12}, {18, 22}}},
      {"deleting a whole mark", 10, 4, 0, {{16, 20}}},
      {"deleting over both", 12, 10, 0, {{10, 12}, {12, 14}}},
      {"replacing a mark's end", 13, 3, 5, {{10, 13}, {22, 26}}},
      {"typing after both", 30, 0, 5, {{10, 14}, {20, 24}}},
      {"a change of nothing", 5, 0, 0, {{10, 14}, {20, 24}}},
  };
  for (const EditCase& c : cases) {
    qt::LinkMarks m;
    m.Reset({{10, 14}, {20, 24}}, 40);
    m.Edit(c.at, c.removed, c.added, 1);
    EXPECT_EQ(m.All(), c.after) << c.what;
  }
}

TEST(LinkMarksTest, UndoingGivesBackTheMarksAStepTookAndRedoingTakesThemAgain) {
  qt::LinkMarks m;
  m.Reset({{10, 14}, {20, 24}}, 40);
  m.Edit(0, 0, 1, 1);   // step 1: one character typed at the start
  m.Edit(11, 4, 0, 2);  // step 2: the first mark cut
  m.Edit(20, 1, 0, 3);  // step 3: backspace from the end of the second mark,
  m.Edit(19, 1, 0, 3);  // twice more in the same step
  m.Edit(18, 1, 0, 3);
  EXPECT_EQ(m.All(), (Ranges{{17, 18}}));
  m.Edit(18, 0, 3, 2);  // step 3 undone
  EXPECT_EQ(m.All(), (Ranges{{17, 21}}));
  m.Edit(11, 0, 4, 1);  // step 2 undone
  EXPECT_EQ(m.All(), (Ranges{{11, 15}, {21, 25}}));
  m.Edit(11, 4, 0, 2);  // step 2 redone
  EXPECT_EQ(m.All(), (Ranges{{17, 21}}));
  m.Edit(11, 0, 4, 1);  // and undone again
  EXPECT_EQ(m.All(), (Ranges{{11, 15}, {21, 25}}));
  m.Edit(0, 1, 0, 0);   // step 1 undone: it took no marks
  EXPECT_EQ(m.All(), (Ranges{{10, 14}, {20, 24}}));
}

TEST(LinkMarksTest, UndoingAStepOfSeveralChangesTakesEachBackInTurn) {
  // One step removes 2..4, types three characters at 2 and removes 12..15
  // (10..13 before the typing, 12..15 before the first removal): undone in
  // one change, the marks come back where they stood before the step.
  qt::LinkMarks m;
  m.Reset({{2, 4}, {12, 15}}, 30);
  m.Edit(2, 2, 0, 1);
  m.Edit(2, 0, 3, 1);
  m.Edit(13, 3, 0, 1);
  EXPECT_EQ(m.All(), Ranges{});
  m.Edit(2, 11, 13, 0);  // the whole step undone, as the document reports it: 2..13 becomes 2..15
  EXPECT_EQ(m.All(), (Ranges{{2, 4}, {12, 15}}));

  // The unmarked character after a mark goes first, then the mark's end: the
  // mark comes back without the character that followed it.
  m.Reset({{10, 14}}, 30);
  m.Edit(14, 1, 0, 1);
  m.Edit(12, 2, 0, 1);
  m.Edit(12, 0, 3, 0);
  EXPECT_EQ(m.All(), (Ranges{{10, 14}}));
}

TEST(LinkMarksTest, ANewTextForgetsWhatCouldBeUndone) {
  qt::LinkMarks m;
  m.Reset({{0, 4}}, 10);
  m.Edit(0, 4, 0, 1);
  m.Reset({}, 6);
  m.Edit(0, 0, 4, 0);
  EXPECT_EQ(m.All(), Ranges{});
}

}  // namespace
}  // namespace lorvik::test
