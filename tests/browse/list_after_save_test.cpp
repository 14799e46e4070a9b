// A save changes the record list by the one row it stored where that leaves
// the list exactly as listing all records again would. Checked against a
// program that always lists again, step by step, over random saves, deletions
// and undeletions mixed with what else fills, sorts or marks the list.
#include <gtest/gtest.h>

#include <random>

#include "browse/RecordList.h"
#include "browse/References.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Delete.h"
#include "records/Save.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// The list as it was before saves took their row: every save lists again.
struct AlwaysListAgain : RecordListAccess {
  void Refill(App& app, const std::string& selectId) override { ProgramRecordList().Refill(app, selectId); }
  void MakeCurrent(App& app, const std::string& id) override { ProgramRecordList().MakeCurrent(app, id); }
  void RecordStored(App& app, const std::string& id, bool) override { Refill(app, id); }
};

std::string Id(int n) { return "2003-" + std::to_string(1000 + n).substr(1); }

// The same starting file in each program: records 10, 20, ... 400 (gaps for
// new IDs between them), some referring to 2003-020, a few marked deleted, one ID in lower case, links on
// some, and records naming author ids that have no row yet: the next new
// authors get exactly those ids.
void Seed(TestApp& t) {
  for (int n = 10; n <= 400; n += 10)
    t.Put(Id(n), "Titel " + std::to_string(n % 70), "Autor " + std::to_string(n % 7), "", "",
          n % 50 == 0 ? "Siehe @ID:2003-020" : "Text", n % 90 == 0, n % 30 == 0 ? 2 : 0);
  t.Put("2003-abc", "klein", "Autor 1");
  const int nextAuthor = t.Count("SELECT max(AID) FROM KXDATA_AUTHOR") + 1;
  for (int k = 0; k < 3; ++k)
    t.db.Exec("INSERT INTO KXDATA (ID, TITLE, DEL, AUTHOR_ID, LINK_ID) VALUES (?, 'ohne Autor', 0, ?, 0)",
              {Id(405 + k), std::to_string(nextAuthor + k)});
}

void ExpectSameList(TestApp& rows, TestApp& full, const std::string& step) {
  const FakeGadget& a = rows.screen.G(RecordList);
  const FakeGadget& b = full.screen.G(RecordList);
  ASSERT_EQ(a.rows.size(), b.rows.size()) << step;
  for (size_t i = 0; i < a.rows.size(); ++i) {
    ASSERT_EQ(a.rows[i].cells, b.rows[i].cells) << step << ", row " << i;
    ASSERT_EQ(a.rows[i].image, b.rows[i].image) << step << ", row " << i;
  }
  ASSERT_EQ(a.currentRow, b.currentRow) << step;
  ASSERT_EQ(a.highlightedRow, b.highlightedRow) << step;
  ASSERT_EQ(a.topRow, b.topRow) << step;
  ASSERT_EQ(a.visible, b.visible) << step;
  ASSERT_EQ(a.background, b.background) << step;
  ASSERT_EQ(a.foreground, b.foreground) << step;
  ASSERT_EQ(rows.screen.G(RecordTree).visible, full.screen.G(RecordTree).visible) << step;
  ASSERT_EQ(rows.screen.G(DatabaseFrame).text, full.screen.G(DatabaseFrame).text) << step;
  ASSERT_EQ(rows.screen.focus, full.screen.focus) << step;
  ASSERT_EQ(rows.app.state.nextIdProposal, full.app.state.nextIdProposal) << step;
}

}  // namespace

TEST(ListAfterSave, ReplaysSavesDeletionsAndUndeletionsAsAFullListingWould) {
  TestApp rows, full;
  AlwaysListAgain again;
  full.app.list = &again;
  for (TestApp* t : {&rows, &full}) {
    t->db.Exec("PRAGMA synchronous = OFF");  // a thousand commits, none of which must survive a crash
    Seed(*t);
    ListRecords(t->app, std::nullopt, "");
  }
  std::mt19937 rng(22);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 1000; ++step) {
    const int listed = rows.screen.ListCount(RecordList);
    const int kind = pick(100);
    std::string what;
    if (kind < 50) {
      // A save: a listed record, a new ID at the end or between two, one
      // marked deleted, a case variant of a listed ID, one without an author.
      std::string id;
      const int which = pick(7);
      if (which <= 1 && listed > 0) id = rows.screen.ListCell(RecordList, pick(listed), 0);
      else if (which == 2) id = Id(400 + pick(600));
      else if (which == 3) id = Id(1 + pick(400));
      else if (which == 4) id = Id(90 * (1 + pick(4)));
      else if (which == 5) id = pick(2) ? "2003-ABC" : "2003-abc";
      else id = Id(405 + pick(3));
      const std::string authors = pick(10) == 0 ? "Neu " + std::to_string(step) : "Autor " + std::to_string(pick(9));
      const std::string title = pick(8) == 0 ? "O'Neil\r\nzwei Zeilen" : "Titel " + std::to_string(pick(80));
      what = "save " + id + " by " + authors;
      for (TestApp* t : {&rows, &full}) {
        t->screen.SetText(TitleField, title);
        t->screen.SetText(AuthorsField, authors);
        t->screen.SetText(KeywordsEditor, "Wort " + std::to_string(pick(3)));
        t->screen.SetText(SourcesEditor, "");
        t->screen.SetText(ContentEditor, step % 3 ? "Text" : "Siehe @ID:2003-020");
      }
      SaveRecord(rows.app, id);
      SaveRecord(full.app, id);
    } else if (kind < 65 && listed > 0) {
      const int row = pick(listed);
      const std::string id = rows.screen.ListCell(RecordList, row, 0);
      what = "delete " + id;
      for (TestApp* t : {&rows, &full}) {
        t->screen.ClickRow(RecordList, row);
        MarkDeleted(t->app, id);
      }
    } else if (kind < 70) {
      what = "undelete all";
      UndeleteAll(rows.app);
      UndeleteAll(full.app);
    } else if (kind < 82 && listed > 0) {
      const int row = pick(listed), top = pick(listed);
      what = "click row " + std::to_string(row);
      for (TestApp* t : {&rows, &full}) {
        t->screen.ClickRow(RecordList, row);
        t->screen.ListScrollRowToTop(RecordList, top);
      }
    } else if (kind < 88) {
      const int column = pick(4);
      what = "sort by " + std::to_string(column);
      SortListByColumn(rows.app, column);
      SortListByColumn(full.app, column);
    } else if (kind < 92) {
      what = "search";
      ListRecords(rows.app, RecordField::Title, "Titel 1");
      ListRecords(full.app, RecordField::Title, "Titel 1");
    } else if (kind < 94) {
      what = "structure view";
      ShowStructureView(rows.app);
      ShowStructureView(full.app);
    } else if (kind < 96) {
      what = "references";
      ListReferencesTo(rows.app, Id(20));
      ListReferencesTo(full.app, Id(20));
    } else {
      what = "all records";
      ListRecords(rows.app, std::nullopt, "");
      ListRecords(full.app, std::nullopt, "");
    }
    ExpectSameList(rows, full, "step " + std::to_string(step) + ": " + what);
  }
}

TEST(ListAfterSave, ASavedListedRecordChangesItsRowWithoutAFill) {
  TestApp t;
  t.Put("2003-002", "Alt", "Meier");
  t.Put("2003-003", "Drei", "Huber", "", "", "", 0, 5);
  ListRecords(t.app, std::nullopt, "");
  t.screen.ClickRow(RecordList, 2);
  const int fills = t.screen.G(RecordList).repaints;
  t.screen.SetText(TitleField, "Neu");
  t.screen.SetText(AuthorsField, "Huber");
  SaveRecord(t.app, "2003-002");
  const FakeGadget& g = t.screen.G(RecordList);
  EXPECT_EQ(g.repaints, fills);
  ASSERT_EQ(g.rows.size(), 3u);
  EXPECT_EQ(g.rows[1].cells, (std::vector<std::string>{"2003-002", "Neu", "Huber", "2"}));
  EXPECT_EQ(g.rows[2].image, LinkImage);
  EXPECT_EQ(g.currentRow, 1);  // the saved record, as after a full listing
  EXPECT_EQ(g.highlightedRow, 1);
  EXPECT_EQ(g.topRow, 1);
  // A new ID after the last one is added at the end, numbered on.
  SaveRecord(t.app, "2003-009");
  EXPECT_EQ(g.repaints, fills);
  ASSERT_EQ(g.rows.size(), 4u);
  EXPECT_EQ(g.rows[3].cells, (std::vector<std::string>{"2003-009", "Neu", "Huber", "4"}));
  EXPECT_EQ(g.highlightedRow, 3);
  EXPECT_EQ(t.app.state.nextIdProposal, "2003-010");
  // One between two listed IDs would renumber the rows after it: listed again.
  SaveRecord(t.app, "2003-004");
  EXPECT_EQ(g.repaints, fills + 1);
  EXPECT_EQ(t.screen.Column(RecordList, 3), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}
