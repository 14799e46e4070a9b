// The value lists: placement near the mouse, the values offered, and what the
// chosen value does to the target gadget.
#include <gtest/gtest.h>

#include "browse/ValueList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
using Values = std::vector<std::string>;

// RemoveWelcome drops the welcome record, yet lookup-table values such as Mustermann, Erika and
// Datenbank are still offered, as the author and keyword cases show.
struct ValueListTest : ::testing::Test {
  ValueListTest() { t.RemoveWelcome(); }
  // An accepted answer with the typed entry and the chosen row, where -1 means no row.
  ValueListAnswer Accept(std::string entry, int row = -1) { return {true, std::move(entry), row}; }

  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
};
}  // namespace

// From cursor (400,300): x = 400-200+7 = 207 and y = 300-12 = 288. Results are kept at least 10
// inside the area's left and top, at most 210 left of its right edge (1024-210 = 814) and 260
// above its bottom (768-260 = 508, 740-260 = 480).
TEST(ValueListPlacement, StaysInsideTheWorkAreaAtEveryEdge) {
  const ScreenRect full{0, 0, 1024, 768};
  const ScreenRect panels{0, 30, 1024, 740};  // a panel above and one below
  const struct {
    ScreenPoint cursor;
    ScreenRect area;
    ScreenPoint expected;
  } cases[] = {
      {{400, 300}, full, {207, 288}},     // x = cx - 200 + 7, y = cy - 12
      {{50, 300}, full, {10, 288}},       // left edge: x would be -143
      {{1020, 300}, full, {814, 288}},    // right edge: cx + 7 > right
      {{400, 5}, full, {207, 10}},        // top edge: y would be -7
      {{400, 760}, full, {207, 508}},     // bottom edge: y + 250 > bottom
      {{1022, 735}, panels, {814, 480}},  // bottom right corner above a panel
      {{3, 20}, panels, {10, 40}},        // top left corner below a panel
  };
  for (const auto& c : cases) {
    const ScreenPoint got = ValueListPlacement(c.cursor, c.area);
    EXPECT_EQ(got.x, c.expected.x) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(got.y, c.expected.y) << c.cursor.x << "," << c.cursor.y;
  }
}

// The title list keeps duplicates and the deleted title, sorted, and leaves out the empty title. A
// multi-line title is offered up to its line break. Row 1 is the second Apfel, and the cursor
// (600,400) places the list at (407,388).
TEST_F(ValueListTest, TitlesOfAllRecordsWithDuplicatesAndDeletedOnesSorted) {
  t.Put("1", "Zebra");
  t.Put("2", "Apfel");
  t.Put("3", "Apfel");
  t.Put("4", "Mond (gel\xF6scht)", "", "", "", "", 1);
  t.Put("5", "");
  t.Put("6", "Zwei\r\nZeilen");
  s.cursor = {600, 400};
  s.valueListAnswers.push_back(Accept("", 1));
  s.SetText(TitleField, " Mein ");
  EXPECT_EQ(PickFromValueList(app, RecordField::Title, TitleField), "Apfel");
  ASSERT_EQ(s.valueLists.size(), 1u);
  EXPECT_EQ(s.valueLists[0].title, "Titel-Liste");
  EXPECT_EQ(s.valueLists[0].values, (Values{"Apfel", "Apfel", "Mond (gel\xF6scht)", "Zebra", "Zwei"}));
  EXPECT_EQ(s.valueLists[0].x, 407);
  EXPECT_EQ(s.valueLists[0].y, 388);
  // The leading blank is trimmed, the trailing one kept, and one more added before the value.
  EXPECT_EQ(s.G(TitleField).text, "Mein  Apfel");  // its own blank stays, then one more
  // The main window is disabled while the list is open and enabled again afterwards.
  EXPECT_FALSE(s.mainEnabledDuringValueList);  // modal
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
}

TEST_F(ValueListTest, AValueWithALineBreakIsTakenUpToIt) {
  t.Put("1", "Zwei\r\nZeilen");
  s.valueListAnswers.push_back(Accept("", 0));
  PickFromValueList(app, RecordField::Title, TitleField);
  EXPECT_EQ(s.G(TitleField).text, "Zwei");
}

// IDs are offered sorted, and the pick appends @ID: plus the ID to the content.
TEST_F(ValueListTest, IdListAppendsAReferenceToTheContent) {
  t.Put("2003-002");
  t.Put("2003-001");
  s.valueListAnswers.push_back(Accept("", 0));
  EXPECT_EQ(PickFromValueList(app, RecordField::Id, ContentEditor), "@ID:2003-001");
  EXPECT_EQ(s.valueLists[0].title, "ID-Liste");
  EXPECT_EQ(s.valueLists[0].values, (Values{"2003-001", "2003-002"}));
  EXPECT_EQ(s.G(ContentEditor).text, "@ID:2003-001");  // no blank before it when the content was empty
  s.valueListAnswers.push_back(Accept("  2003-002 "));  // the typed entry wins over the row
  PickFromValueList(app, RecordField::Id, ContentEditor);
  EXPECT_EQ(s.G(ContentEditor).text, "@ID:2003-001 @ID:2003-002");
  // The references stay marked as a load marked them.
  EXPECT_EQ(s.G(ContentEditor).links, (std::vector<std::pair<int, int>>{{0, 4}, {13, 4}}));
}

// A blank entry with no row appends a bare marker after a blank for IDs. For a title it returns
// nothing and only trims the target.
TEST_F(ValueListTest, AcceptingNothingAppendsTheBareMarkOnlyForIds) {
  t.Put("2003-001", "Titel");
  s.valueListAnswers.push_back(Accept("   "));
  s.SetText(ContentEditor, "Text");
  EXPECT_EQ(PickFromValueList(app, RecordField::Id, ContentEditor), "@ID:");
  EXPECT_EQ(s.G(ContentEditor).text, "Text @ID:");
  s.valueListAnswers.push_back(Accept(""));
  s.SetText(TitleField, "Titel ");
  EXPECT_EQ(PickFromValueList(app, RecordField::Title, TitleField), "");
  EXPECT_EQ(s.G(TitleField).text, "Titel");
}

// No queued answer means cancel. The list is still shown, the target is trimmed at both ends, and
// the main window is enabled again.
TEST_F(ValueListTest, CancelOnlyTrimsTheTarget) {
  t.Put("1", "", "Anna");
  s.SetText(AuthorsField, "  Bert  ");
  EXPECT_EQ(PickFromValueList(app, RecordField::Authors, AuthorsField), "");
  EXPECT_EQ(s.G(AuthorsField).text, "Bert");
  EXPECT_EQ(s.valueLists[0].title, "Autoren-Liste");
  EXPECT_EQ(s.valueLists[0].values, (Values{"Anna", "Mustermann, Erika"}));
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
}

// Rows index the sorted lookup values: row 1 of Datenbank and Wein is Wein.
TEST_F(ValueListTest, KeywordsAndSourcesComeFromTheirLookupTables) {
  t.Put("1", "", "", "Wein", "Buch");
  s.valueListAnswers.push_back(Accept("", 1));
  PickFromValueList(app, RecordField::Keywords, KeywordsEditor);
  EXPECT_EQ(s.valueLists.back().title, "Schlagwort-Liste");
  EXPECT_EQ(s.valueLists.back().values, (Values{"Datenbank", "Wein"}));
  EXPECT_EQ(s.G(KeywordsEditor).text, "Wein");
  s.valueListAnswers.push_back(Accept("", 0));
  PickFromValueList(app, RecordField::Sources, SourcesEditor);
  EXPECT_EQ(s.valueLists.back().title, "Quellen-Liste");
  EXPECT_EQ(s.valueLists.back().values[0], "Buch");
  EXPECT_EQ(s.G(SourcesEditor).text, "Buch");
}

// Content has no list, so nothing opens, no message is shown and the target stays untouched.
TEST_F(ValueListTest, TheContentHasNoValueList) {
  s.SetText(TitleField, "Titel");
  EXPECT_EQ(PickFromValueList(app, RecordField::Content, TitleField), "");
  EXPECT_EQ(s.G(TitleField).text, "Titel");
  EXPECT_TRUE(s.valueLists.empty());
  EXPECT_TRUE(s.messages.empty());
}
