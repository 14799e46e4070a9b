// The record buttons follow the list's current row in the same turn that
// refilled the list, not one click later.
#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "shell/Shell.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
struct Refill {
  const char* name;
  Event event;
};

// Each event refills the list and leaves no current row. The three record buttons must already be
// disabled when that same Turn returns.
TEST(RecordButtons, AnyRefillOfTheListDisablesThemAtOnce) {
  const Refill refills[] = {
      {"ID-Scan", {EventKind::Gadget, IdScanButton, PlainClick, {}}},
      {"Verweise hierher", {EventKind::Menu, PopupReferencesHere, PlainClick, {}}},
      {"Listen-Darstellung", {EventKind::Menu, MenuListView, PlainClick, {}}},
      {"Suchen", {EventKind::Gadget, SearchButton, PlainClick, {}}},
  };
  for (const Refill& r : refills) {
    SCOPED_TRACE(r.name);
    TestApp t;
    FakeScreen& s = t.screen;
    s.ListAddColumn(RecordList, "ID", 90);
    // The content refers to 2003-001, so the ID scan and the references search return rows too,
    // and ASSERT_GT holds for every refill.
    t.Put("2003-002", "Zweiter", "Bea", "", "", "siehe @ID:2003-001");
    s.SetText(ContentEditor, "@ID:2003-002");
    s.ComboAdd(CategoryCombo, "ID");
    s.SetText(SearchTextField, "2003");
    ListRecords(t.app, std::nullopt, "");
    s.ClickRow(RecordList, 0);  // 2003-001, to which 2003-002 refers
    // An empty turn lets the buttons follow the clicked row, which gives the enabled starting
    // state asserted next.
    Turn(t.app, Event{});
    for (int g : {OpenButton, DeleteButton, ShowButton}) ASSERT_TRUE(s.IsEnabled(g)) << g;

    Turn(t.app, r.event);
    EXPECT_EQ(s.ListCurrentRow(RecordList), -1);
    ASSERT_GT(s.ListCount(RecordList), 0);
    for (int g : {OpenButton, DeleteButton, ShowButton}) EXPECT_FALSE(s.IsEnabled(g)) << g;
  }
}

// After a save the saved record is the list's current row, whichever row was
// current before and whatever other record differs from it only in case.
TEST(RecordButtons, AfterASaveTheSavedRecordIsCurrentAndTheyActOnIt) {
  // Describes a list state before a save, the ID saved and the list row it is expected to occupy
  // afterwards.
  struct Case {
    const char* name;
    int clickedBefore;  // -1: no row
    const char* saved;
    int savedRow;
  };
  const Case cases[] = {
      {"new record, nothing picked", -1, "2003-005", 1},
      {"another record picked", 0, "2003-005", 1},
      {"an ID in other case is listed first", -1, "2003-abc", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    FakeScreen& s = t.screen;
    s.ListAddColumn(RecordList, "ID", 90);
    // This ID differs from "2003-abc" only in case, so the save must pick the row whose ID matches
    // exactly, not the first match that ignores case.
    t.Put("2003-ABC", "gross");
    ListRecords(t.app, std::nullopt, "");
    if (c.clickedBefore >= 0) s.ClickRow(RecordList, c.clickedBefore);
    Turn(t.app, Event{});
    s.SetText(IdField, c.saved);
    s.SetText(TitleField, "gespeichert");
    Turn(t.app, Event{EventKind::Gadget, SaveButton, PlainClick, {}});
    // Confirms that the save went through before the list and buttons are checked.
    ASSERT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {c.saved}), "gespeichert");
    EXPECT_EQ(s.ListCurrentRow(RecordList), c.savedRow);
    EXPECT_EQ(s.ListSelectedRow(RecordList), c.savedRow);
    EXPECT_EQ(s.GetText(RecordList), c.saved);
    // The saved ID also becomes currentKey, so the enabled buttons act on it.
    EXPECT_EQ(t.app.state.currentKey, c.saved);
    for (int g : {OpenButton, DeleteButton, ShowButton}) EXPECT_TRUE(s.IsEnabled(g)) << g;
  }
}

}  // namespace
