// "Abbrechen" in the progress window of a purge or a renumbering: the database
// stays exactly as it was, and the window's last text says the work was
// cancelled.
#include <gtest/gtest.h>

#include "fakes/TestApp.h"
#include "records/Delete.h"
#include "records/Deletion.h"
#include "records/IdNumbering.h"
#include "records/Renumbering.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

struct CancelTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  // Twelve records, every third one marked, each with an author of its own,
  // and references between them.
  CancelTest() {
    for (int i = 2; i <= 13; ++i) {
      const std::string n = std::to_string(i);
      t.Put("2003-" + n, "Titel " + n, "Autor " + n, "Wort " + n, "Quelle " + n,
            "siehe @ID:2003-" + std::to_string(i - 1), i % 3 == 0 ? 1 : 0);
    }
  }
};

TEST_F(CancelTest, ACancelledPurgeKeepsEveryRecordAndLookupRow) {
  struct Case {
    const char* name;
    int cancelAfterBars;  // the stages done when the user presses "Abbrechen"
  };
  for (const Case& c : {Case{"after the marked records", 1}, Case{"after the authors", 2},
                        Case{"after the last stage", 6}}) {
    SCOPED_TRACE(c.name);
    const std::string before = t.Dump();
    s = FakeScreen();
    s.cancelAfterBars = c.cancelAfterBars;
    CompressDatabase(app);
    EXPECT_EQ(t.Dump(), before);
    ASSERT_EQ(s.progress.size(), 1u);
    EXPECT_EQ(static_cast<int>(s.progress[0].bars.size()), c.cancelAfterBars);
    EXPECT_EQ(s.progress[0].texts.back(), "Komprimieren abgebrochen - nichts ge\xE4ndert.");
    EXPECT_TRUE(s.progress[0].closedWithWait);
    EXPECT_TRUE(s.windowEnabled[MainWindowId]);
  }
  // Not cancelled, the same purge removes the four marked records.
  s = FakeScreen();
  CompressDatabase(app);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DEL = 1"), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 9);
}

TEST_F(CancelTest, ACancelledRenumberingChangesNoIdAndNoReference) {
  const std::string before = t.Dump();
  const int live = t.Count("SELECT count(*) FROM KXDATA WHERE DEL = 0");
  ASSERT_EQ(live, 9);
  s.idFormatAnswers = {{true, 3, true}};
  s.inputAnswers = {std::string("2004")};
  s.messageAnswers = {ResultOk};  // the question with the counts
  // The bar first fills once as the IDs are read, then follows the renaming:
  // three records are renamed when the user presses "Abbrechen".
  s.cancelAfterBars = live + 3;
  RunIdFormatting(app);
  EXPECT_EQ(t.Dump(), before);
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].texts.back(), "Formatierung abgebrochen - keine ID ge\xE4ndert.");
  EXPECT_TRUE(s.progress[0].closedWithWait);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
}

// The core stops where its step says Stop, and keeps nothing; without a step
// it runs to the end.
TEST_F(CancelTest, TheRenumberingCoreStopsWhereItsStepSaysSo) {
  const RenumberPlan plan = PlanRenumbering(t.db, RenumberRule{3, true, "2005"});
  ASSERT_EQ(plan.Records(), 9);
  const std::string before = t.Dump();
  std::vector<std::int64_t> asked;
  const RenumberOutcome stopped = ApplyRenumbering(t.db, plan, [&](std::int64_t done) {
    asked.push_back(done);
    return done == 4 ? Proceed::Stop : Proceed::GoOn;
  });
  EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.kept);
  EXPECT_EQ(stopped.renamed, 0);
  EXPECT_EQ(t.Dump(), before);
  const RenumberOutcome done = ApplyRenumbering(t.db, plan);
  EXPECT_FALSE(done.cancelled);
  EXPECT_TRUE(done.kept);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID LIKE '2005-%'"), 9);
}

}  // namespace
