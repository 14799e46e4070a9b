// What the commands of the references, value lists, editor popup and snippet
// runner do when the loop dispatches them: their effects on the window.
#include <gtest/gtest.h>

#include <functional>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"
#include "shell/Shell.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// One dispatch case: before prepares a fresh TestApp, Turn delivers one event of kind and number,
// and check inspects the window.
struct DispatchCase {
  const char* name;
  EventKind kind;
  int number;
  std::function<void(TestApp&)> before;
  std::function<void(TestApp&)> check;
};

// Queues an answer that accepts entry in the next value list the fake screen shows.
void Accept(TestApp& t, const std::string& entry) { t.screen.valueListAnswers.push_back({true, entry, -1}); }

// The database frame's text carries the heading of the current list in brackets.
std::string Title(TestApp& t) { return t.screen.G(DatabaseFrame).text; }
std::vector<std::string> Listed(TestApp& t) { return t.screen.Column(RecordList, 0); }

// Expects exactly one value list with this title and the accepted entry written into target.
void ValueListCase(TestApp& t, const char* title, int target, const std::string& expected) {
  ASSERT_EQ(t.screen.valueLists.size(), 1u);
  EXPECT_EQ(t.screen.valueLists[0].title, title);
  EXPECT_EQ(t.screen.G(target).text, expected);
}

// The welcome record "2003-001": title "Lorvik (Merkwerk-Datenbank) v0.9f",
// keyword "Datenbank", the program description as text.
void SearchCase(TestApp& t, int combo, std::vector<std::string> ids) {
  EXPECT_EQ(Title(t), "Datenbank  [ Such-Ergebnisse ]");
  EXPECT_EQ(t.screen.G(SearchTextField).text, "Datenbank");
  EXPECT_EQ(t.screen.G(CategoryCombo).state, combo);
  EXPECT_EQ(Listed(t), ids);
}

// Each list button opens its titled value list and writes the accepted entry into its gadget. The
// ID list instead inserts the entry into the content editor as an @ID: reference, and IdScanButton
// lists the records the content editor refers to.
const DispatchCase kCases[] = {
    {"KeywordListButton", EventKind::Gadget, KeywordListButton, [](TestApp& t) { Accept(t, "Wein"); },
     [](TestApp& t) { ValueListCase(t, "Schlagwort-Liste", KeywordsEditor, "Wein"); }},
    {"AuthorListButton", EventKind::Gadget, AuthorListButton, [](TestApp& t) { Accept(t, "Anna"); },
     [](TestApp& t) { ValueListCase(t, "Autoren-Liste", AuthorsField, "Anna"); }},
    {"TitleListButton", EventKind::Gadget, TitleListButton, [](TestApp& t) { Accept(t, "Titel"); },
     [](TestApp& t) { ValueListCase(t, "Titel-Liste", TitleField, "Titel"); }},
    {"SourceListButton", EventKind::Gadget, SourceListButton, [](TestApp& t) { Accept(t, "Buch"); },
     [](TestApp& t) { ValueListCase(t, "Quellen-Liste", SourcesEditor, "Buch"); }},
    {"IdListButton", EventKind::Gadget, IdListButton, [](TestApp& t) { Accept(t, "2003-001"); },
     [](TestApp& t) { ValueListCase(t, "ID-Liste", ContentEditor, "@ID:2003-001"); }},
    {"IdScanButton", EventKind::Gadget, IdScanButton,
     [](TestApp& t) { t.screen.SetText(ContentEditor, "@ID:2003-001"); },
     [](TestApp& t) {
       EXPECT_EQ(Title(t), "Datenbank  [ Dokument Referenzen ]");
       EXPECT_EQ(Listed(t), std::vector<std::string>{"2003-001"});
     }},
    {"RunSnippetButton in PB mode", EventKind::Gadget, RunSnippetButton,
     [](TestApp& t) { t.app.state.settings.pbMode = 1; },
     [](TestApp& t) { ExpectOnlyMessage(t.screen, "Kavro nicht gefunden.", MbIconWarning | MbOk); }},
    {"RunSnippetButton outside PB mode", EventKind::Gadget, RunSnippetButton, [](TestApp&) {},
     [](TestApp& t) { EXPECT_TRUE(t.screen.messages.empty()); }},
    {"right release in the content editor", EventKind::RightRelease, 0,
     [](TestApp& t) {
       // The editor popup is built only when the content editor has the focus. The selected
       // reference, without its "@ID:" prefix, becomes the picked word.
       t.screen.Focus(ContentEditor);
       t.screen.selections[ContentEditor] = "@ID:2003-001";
     },
     [](TestApp& t) {
       ASSERT_EQ(t.screen.builtPopups.size(), 1u);
       EXPECT_EQ(t.app.state.pickedWord, "2003-001");
       EXPECT_TRUE(t.screen.PopupItem(EditorOpenRecord, "Editieren"));
     }},
    {"right release elsewhere", EventKind::RightRelease, 0, [](TestApp& t) { t.screen.Focus(TitleField); },
     [](TestApp& t) { EXPECT_TRUE(t.screen.builtPopups.empty()); }},
    {"Suchen in > ID", EventKind::Menu, EditorSearchId, [](TestApp&) {}, [](TestApp& t) { SearchCase(t, 0, {}); }},
    {"Suchen in > Autor", EventKind::Menu, EditorSearchAuthor, [](TestApp&) {},
     [](TestApp& t) { SearchCase(t, 1, {}); }},
    {"Suchen in > Titel", EventKind::Menu, EditorSearchTitle, [](TestApp&) {},
     [](TestApp& t) { SearchCase(t, 2, {"2003-001"}); }},
    {"Suchen in > Schlagworte", EventKind::Menu, EditorSearchKeywords,
     [](TestApp& t) { t.Put("2004-001", "Datenbank im Titel", "Datenbank als Autor", "Wein"); },
     [](TestApp& t) { SearchCase(t, -1, {"2003-001"}); }},
    {"Suchen in > Inhalt", EventKind::Menu, EditorSearchContent, [](TestApp&) {},
     [](TestApp& t) { SearchCase(t, 3, {"2003-001"}); }},
    {"Verweis > Editieren", EventKind::Menu, EditorOpenRecord,
     [](TestApp& t) { t.app.state.pickedWord = "2003-001"; },
     [](TestApp& t) { EXPECT_EQ(t.screen.G(IdField).text, "2003-001"); }},
    {"Kopieren", EventKind::Menu, EditorCopy, [](TestApp&) {},
     [](TestApp& t) { EXPECT_EQ(t.platform.clipboard, "Datenbank"); }},
    {"Einfuegen", EventKind::Menu, EditorPaste,
     [](TestApp& t) {
       // The pasted text is appended to the end, whatever is selected.
       t.screen.SetText(ContentEditor, "Anfang ");
       t.screen.SelectText(ContentEditor, 0, 2);  // the caret does not matter
       t.platform.clipboard = "Ende";
     },
     [](TestApp& t) { EXPECT_EQ(t.screen.G(ContentEditor).text, "Anfang Ende"); }},
    {"Einfuegen marks the whole text as a load does", EventKind::Menu, EditorPaste,
     [](TestApp& t) {
       // The text starts with one mark. After the paste every "@ID:" is marked anew, and the
       // pasted one sits at 17, since the 18 bytes before it hold one CR LF.
       t.screen.SetLinkedText(ContentEditor, "@ID:2003-001 und\r\n", {{0, 4}});
       t.platform.clipboard = "@ID:2003-002";
     },
     [](TestApp& t) {
       EXPECT_EQ(t.screen.G(ContentEditor).text, "@ID:2003-001 und\r\n@ID:2003-002");
       EXPECT_EQ(t.screen.G(ContentEditor).links, (std::vector<std::pair<int, int>>{{0, 4}, {17, 4}}));
     }},
    {"Verweise hierher", EventKind::Menu, PopupReferencesHere,
     [](TestApp& t) {
       // A second record refers to 2003-001. Listing all records and clicking row 0 picks
       // 2003-001, whose referrers the command then lists.
       t.Put("2004-001", "", "", "", "", "siehe @ID:2003-001");
       ListRecords(t.app, std::nullopt, "");
       t.screen.ClickRow(RecordList, 0);
     },
     [](TestApp& t) {
       EXPECT_EQ(Title(t), "Datenbank  [ Verweise auf 2003-001 ]");
       EXPECT_EQ(Listed(t), std::vector<std::string>{"2004-001"});
     }},
};
}  // namespace

// Each case runs on its own TestApp with "Datenbank" as the picked word, AndOption on and no
// category chosen, and must leave the program running.
TEST(Dispatch, EachEventReachesItsCommand) {
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.app.state.pickedWord = "Datenbank";
    t.screen.SetState(AndOption, 1);
    t.screen.G(CategoryCombo).state = -1;
    c.before(t);
    // Turn handles the single event the case names, as the loop would.
    Turn(t.app, Event{c.kind, c.number, PlainClick, {}});
    c.check(t);
    EXPECT_EQ(t.app.state.exitMode, ExitMode::Running);
  }
}

// The link, referrers and versions items end the record popup in that order. The referrers and
// versions items each occur exactly once across the menu bar and the record popup, and neither
// takes a number from 30 to 40.
TEST(Dispatch, TheRecordPopupOffersTheWayBackAfterTheDocumentLink) {
  const auto entries = RecordPopupEntries();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[entries.size() - 3].item, PopupOpenLink);
  EXPECT_EQ(entries[entries.size() - 2].item, PopupReferencesHere);
  EXPECT_STREQ(entries[entries.size() - 2].text, "Verweise hierher");
  // The earlier versions come last.
  EXPECT_EQ(entries.back().item, PopupVersions);
  EXPECT_STREQ(entries.back().text, "Fr\xFChere Fassungen\x85");
  // Numbers no other menu uses.
  for (int item : {int{PopupReferencesHere}, int{PopupVersions}}) {
    int uses = 0;
    for (auto menu : {MenuBar(), RecordPopupEntries()})
      for (const MenuEntry& e : menu) uses += e.kind == MenuEntryKind::Item && e.item == item;
    EXPECT_EQ(uses, 1) << item;
    for (int editorItem = 30; editorItem <= 40; ++editorItem) EXPECT_NE(editorItem, item);
  }
}
