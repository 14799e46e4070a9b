// Nothing replaces the editor's record while it holds unsaved changes: every
// way of opening another record asks first, with the question's default No.
#include <gtest/gtest.h>

#include <functional>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"
#include "records/Record.h"
#include "records/Save.h"
#include "shell/Shell.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// The question names the loaded record 2003-001 and the target 2003-002.
const char kQuestion[] = "Die \xC4nderungen an [2003-001] sind nicht gespeichert. Trotzdem [2003-002] \xF6" "ffnen?";
constexpr int kQuestionFlags = MbIconQuestion | MbYesNo | MbDefaultSecond;  // No is the default

struct OpenWay {
  const char* name;
  std::function<Event(TestApp&)> prepare;  // makes 2003-002 the target, gives the event
};

// 2003-002 as the list's current row.
void ChooseRow(TestApp& t) {
  // All records are relisted so the row is present; the ID column added in SetUp supplies the IDs
  // searched here.
  ListRecords(t.app, std::nullopt, "");
  const auto ids = t.screen.Column(RecordList, 0);
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == "2003-002") t.screen.ClickRow(RecordList, static_cast<int>(i));
}

// Five ways to open 2003-002: three act on the list's current row and two on a reference.
const OpenWay kWays[] = {
    {"Editieren button", [](TestApp& t) { ChooseRow(t); return Event{EventKind::Gadget, OpenButton, PlainClick, {}}; }},
    {"double click on a list row",
     [](TestApp& t) { ChooseRow(t); return Event{EventKind::Gadget, RecordList, DoubleClick, {}}; }},
    {"Editieren of the list popup",
     [](TestApp& t) { ChooseRow(t); return Event{EventKind::Menu, PopupEdit, PlainClick, {}}; }},
    {"double click on a marked @ID:",
     [](TestApp&) { return Event{EventKind::LinkActivated, 0, PlainClick, "@ID:2003-002"}; }},
    {"Verweis > Editieren",
     [](TestApp& t) {
       t.app.state.pickedWord = "2003-002";
       return Event{EventKind::Menu, EditorOpenRecord, PlainClick, {}};
     }},
};

struct UnsavedChangesTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;

  void SetUp() override {
    // The list needs an ID column so ChooseRow can find rows by ID.
    s.ListAddColumn(RecordList, "ID", 90);
    t.Put("2003-002", "Zweiter", "Bea", "Wort", "Quelle", "Text zwei");
    // Loading 2003-001 sets the field texts that later edits are compared against.
    ShowRecord(t.app, "2003-001");
    ASSERT_EQ(s.G(IdField).text, "2003-001");
  }
  void Open(const OpenWay& way) {
    // prepare runs first, since it sets the list row or pickedWord the event relies on.
    const Event e = way.prepare(t);
    Turn(t.app, e);
  }
};

TEST_F(UnsavedChangesTest, EveryWayAsksAndNoKeepsTheChangedRecord) {
  // Each of the six fields counts.
  for (int field : {IdField, TitleField, AuthorsField, KeywordsEditor, SourcesEditor, ContentEditor}) {
    for (const OpenWay& way : kWays) {
      SCOPED_TRACE(std::string(way.name) + ", field " + std::to_string(field));
      // Reloading 2003-001 on each pass undoes the previous edit and resets the comparison texts.
      ShowRecord(t.app, "2003-001");
      s.messages.clear();
      // The question names the loaded record even when its ID was typed over.
      s.G(field).text += " ge\xE4ndert";
      const std::string changed = s.G(field).text;
      // Queued answers are taken in order: No for this open, Yes for the next.
      s.messageAnswers.push_back(ResultNo);
      Open(way);
      ExpectOnlyMessage(s, kQuestion, kQuestionFlags);
      EXPECT_EQ(s.G(field).text, changed);
      // When IdField itself was edited it holds the changed ID, so the ID is checked only for the
      // other fields.
      if (field != IdField) EXPECT_EQ(s.G(IdField).text, "2003-001");
      s.messageAnswers.push_back(ResultYes);
      Open(way);
      EXPECT_EQ(s.G(IdField).text, "2003-002");
      EXPECT_EQ(s.G(TitleField).text, "Zweiter");
    }
  }
}

TEST_F(UnsavedChangesTest, WithoutChangesNothingIsAskedAndWarningsDoNotMatter) {
  for (const OpenWay& way : kWays) {
    SCOPED_TRACE(way.name);
    ShowRecord(t.app, "2003-001");
    s.messages.clear();
    Open(way);
    // With unchanged fields no question appears and 2003-002 opens directly.
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.G(IdField).text, "2003-002");
  }
  // Warnings off (the fixture's default) or on: the question guards data.
  t.app.state.settings.hinweis = 1;
  ShowRecord(t.app, "2003-001");
  s.G(TitleField).text = "anders";
  s.messages.clear();
  s.messageAnswers.push_back(ResultNo);
  Open(kWays[0]);
  ExpectOnlyMessage(s, kQuestion, kQuestionFlags);
  EXPECT_EQ(s.G(TitleField).text, "anders");
}

TEST_F(UnsavedChangesTest, ASaveOrANewRecordIsTheNewStateAndNeuKeepsItsOwnQuestion) {
  s.G(TitleField).text = "gespeichert";
  // After a save, the saved texts are the new comparison point, so opening asks nothing.
  SaveRecord(t.app, "2003-001");
  s.messages.clear();
  Open(kWays[0]);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(s.G(IdField).text, "2003-002");

  // "Neu" asks only its own question, and the empty record is the state after it.
  t.app.state.settings.hinweis = 1;
  s.G(TitleField).text = "ungespeichert";
  s.messages.clear();
  // With warnings on, Neu shows its own warning and then clears the fields.
  Turn(t.app, Event{EventKind::Gadget, NewButton, PlainClick, {}});
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text.rfind("Achtung, die Editor-Felder werden gel\xF6scht.", 0), 0u);
  EXPECT_EQ(s.G(TitleField).text, "");
  s.messages.clear();
  // The cleared record is now the comparison point, so an @ID: open asks nothing.
  Open(kWays[3]);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(s.G(IdField).text, "2003-002");
}

TEST_F(UnsavedChangesTest, AnIdThatLoadsNothingAsksNothing) {
  s.G(TitleField).text = "anders";
  s.messages.clear();
  // 2099-999 does not exist, so nothing is asked and the edited fields and the loaded ID stay.
  Turn(t.app, Event{EventKind::LinkActivated, 0, PlainClick, "@ID:2099-999"});
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(s.G(TitleField).text, "anders");
  EXPECT_EQ(s.G(IdField).text, "2003-001");
}

}  // namespace
