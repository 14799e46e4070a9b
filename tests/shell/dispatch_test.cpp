// Which command each gadget, menu item, key and click reaches through the loop
// turn, and with which arguments: the commands are replaced by a recorder.
#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "shell/Commands.h"
#include "shell/Shell.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

class RecordingCommands : public Commands {
 public:
  std::vector<std::string> calls;
  void SaveRecord(App&, const std::string& id) override { Add("SaveRecord(" + id + ")"); }
  void ShowRecord(App&, const std::string& id) override { Add("ShowRecord(" + id + ")"); }
  void MarkDeleted(App&, const std::string& id) override { Add("MarkDeleted(" + id + ")"); }
  void UndeleteAll(App&) override { Add("UndeleteAll()"); }
  void MarkAllDeleted(App&) override { Add("MarkAllDeleted()"); }
  void CompressDatabase(App&) override { Add("CompressDatabase()"); }
  void RunIdFormatting(App&) override { Add("RunIdFormatting()"); }
  void CheckIdField(App&) override { Add("CheckIdField()"); }
  void CompleteIdField(App&) override { Add("CompleteIdField()"); }
  void ListRecords(App&, const std::string& field, const std::string& text) override {
    Add("ListRecords(" + field + "," + text + ")");
  }
  void SortListByColumn(App&, int column) override { Add("SortListByColumn(" + std::to_string(column) + ")"); }
  void ShowStructureView(App&) override { Add("ShowStructureView()"); }
  void ScanReferences(App&, int gadget) override { Add("ScanReferences(" + std::to_string(gadget) + ")"); }
  void ListReferencesTo(App&, const std::string& id) override { Add("ListReferencesTo(" + id + ")"); }
  void PickFromValueList(App&, const std::string& title, const std::string& table, const std::string& field,
                         int target) override {
    Add("PickFromValueList(" + title + "," + table + "," + field + "," + std::to_string(target) + ")");
  }
  void OpenEditorPopup(App&) override { Add("OpenEditorPopup()"); }
  void OpenEditorLink(App&, const std::string& link) override { Add("OpenEditorLink(" + link + ")"); }
  void OpenDocumentLink(App&, const std::string& id) override { Add("OpenDocumentLink(" + id + ")"); }
  void ShowRecordSheet(App&, const std::string& id, int target) override {
    Add("ShowRecordSheet(" + id + "," + std::to_string(target) + ")");
  }
  void ShowRecordVersions(App&, const std::string& id) override { Add("ShowRecordVersions(" + id + ")"); }
  void ExportRecords(App&) override { Add("ExportRecords()"); }
  void ImportRecords(App&) override { Add("ImportRecords()"); }
  void RunSnippet(App&, const std::string& text) override { Add("RunSnippet(" + text + ")"); }

 private:
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

std::string N(int number) { return std::to_string(number); }

struct DispatchCase {
  EventKind kind;
  int number;
  int type;
  int focus;          // the gadget with the keyboard focus
  std::string call;   // "" : no command
};

}  // namespace

TEST(Dispatch, EveryGadgetMenuItemKeyAndClickReachesItsCommand) {
  // The state the arguments come from: the selected row "2003-001", the ID
  // field, the editor text, the search field (TITLE), the picked word, the
  // chosen sheet target 2.
  const DispatchCase cases[] = {
      {EventKind::Gadget, SaveButton, 0, -1, "SaveRecord(2003-005)"},
      {EventKind::Gadget, OpenButton, 0, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordList, DoubleClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordList, RightClick, -1, ""},
      {EventKind::Gadget, RecordTree, DoubleClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordTree, RightClick, -1, ""},
      {EventKind::Gadget, NewButton, 0, -1, "ShowRecord(-1)"},
      {EventKind::Gadget, DeleteButton, 0, -1, "MarkDeleted(2003-001)"},
      {EventKind::Gadget, RunSnippetButton, 0, -1, "RunSnippet(Text)"},
      {EventKind::Gadget, SheetButton, 0, -1, "ShowRecordSheet(2003-001,-1)"},
      {EventKind::Gadget, SearchButton, 0, -1, "ListRecords(TITLE,Wort)"},
      {EventKind::Gadget, StructureButton, 0, -1, "ShowStructureView()"},
      {EventKind::Gadget, KeywordListButton, 0, -1, "PickFromValueList(Schlagwort-Liste,KXDATA_KEY,KEY," + N(KeywordsEditor) + ")"},
      {EventKind::Gadget, AuthorListButton, 0, -1, "PickFromValueList(Autoren-Liste,,AUTHOR," + N(AuthorsField) + ")"},
      {EventKind::Gadget, TitleListButton, 0, -1, "PickFromValueList(Titel-Liste,KXDATA,TITLE," + N(TitleField) + ")"},
      {EventKind::Gadget, SourceListButton, 0, -1, "PickFromValueList(Quellen-Liste,,SOURCE," + N(SourcesEditor) + ")"},
      {EventKind::Gadget, IdScanButton, 0, -1, "ScanReferences(" + N(ContentEditor) + ")"},
      {EventKind::Gadget, IdListButton, 0, -1, "PickFromValueList(ID-Liste,KXDATA,ID," + N(ContentEditor) + ")"},
      {EventKind::Gadget, ShowButton, 0, -1, "ShowRecordSheet(2003-001,2)"},
      {EventKind::Menu, MenuImport, 0, -1, "ImportRecords()"},
      {EventKind::Menu, MenuExport, 0, -1, "ExportRecords()"},
      {EventKind::Menu, MenuCompress, 0, -1, "CompressDatabase()"},
      {EventKind::Menu, MenuUndelete, 0, -1, "UndeleteAll()"},
      {EventKind::Menu, MenuDeleteAll, 0, -1, "MarkAllDeleted()"},
      {EventKind::Menu, MenuListView, 0, -1, "ListRecords(,2003-001)"},
      {EventKind::Menu, MenuStructure, 0, -1, "ShowStructureView()"},
      {EventKind::Menu, MenuFormat, 0, -1, "RunIdFormatting()"},
      {EventKind::Menu, EditorShowSheet, 0, -1, "ShowRecordSheet(Wort9,2)"},
      {EventKind::Menu, EditorSearchId, 0, -1, "ListRecords(ID,Wort9)"},
      {EventKind::Menu, EditorSearchAuthor, 0, -1, "ListRecords(AUTHOR,Wort9)"},
      {EventKind::Menu, EditorSearchTitle, 0, -1, "ListRecords(TITLE,Wort9)"},
      {EventKind::Menu, EditorSearchKeywords, 0, -1, "ListRecords(KEY,Wort9)"},
      {EventKind::Menu, EditorSearchContent, 0, -1, "ListRecords(SYNOPSIS,Wort9)"},
      {EventKind::Menu, EditorOpenRecord, 0, -1, "ShowRecord(Wort9)"},
      {EventKind::Menu, PopupEdit, 0, -1, "ShowRecord(2003-001)"},
      {EventKind::Menu, PopupShow, 0, -1, "ShowRecordSheet(2003-001,2)"},
      {EventKind::Menu, PopupDelete, 0, -1, "MarkDeleted(2003-001)"},
      {EventKind::Menu, PopupReferencesHere, 0, -1, "ListReferencesTo(2003-001)"},
      {EventKind::Menu, PopupOpenLink, 0, -1, "OpenDocumentLink(2003-001)"},
      {EventKind::Menu, PopupVersions, 0, -1, "ShowRecordVersions(2003-001)"},
      {EventKind::Key, KeyEnter, 0, SearchTextField, "ListRecords(TITLE,Wort)"},
      {EventKind::Key, KeyEnter, 0, IdField, "CheckIdField()"},
      {EventKind::Key, KeyEnter, 0, ContentEditor, ""},
      {EventKind::Key, KeyMinus, 0, IdField, "CompleteIdField()"},
      {EventKind::Key, KeyMinus, 0, TitleField, ""},
      {EventKind::HeaderClick, 2, 0, -1, "SortListByColumn(2)"},
      {EventKind::RightRelease, 0, 0, ContentEditor, "OpenEditorPopup()"},
      {EventKind::RightRelease, 0, 0, SourcesEditor, ""},
  };
  // LinkActivated carries its text; checked apart below.
  TestApp t;
  RecordingCommands recorder;
  t.app.commands = &recorder;
  FakeScreen& s = t.screen;
  s.ComboClear(CategoryCombo);
  for (const char* f : {"ID", "AUTHOR", "TITLE", "SYNOPSIS"}) s.ComboAdd(CategoryCombo, f);
  ListRecords(t.app, "", "");
  for (const DispatchCase& c : cases) {
    recorder.calls.clear();
    s.SetState(CategoryCombo, 2);
    s.ClickRow(RecordList, 0);
    s.SetText(IdField, "2003-005");
    s.SetText(ContentEditor, "Text");
    s.SetText(SearchTextField, "Wort");
    t.app.state.pickedWord = "Wort9";
    t.app.state.settings.sheetTarget = 2;
    t.app.state.shownTarget = 2;
    t.app.state.settings.pbMode = 1;
    s.focus = c.focus;
    Turn(t.app, Event{c.kind, c.number, c.type, {}});
    const std::vector<std::string> want = c.call.empty() ? std::vector<std::string>{} : std::vector{c.call};
    EXPECT_EQ(recorder.calls, want) << "event " << static_cast<int>(c.kind) << " number " << c.number << " type "
                                    << c.type;
  }
}

TEST(Dispatch, ADoubleClickedLinkReachesTheLinkCommandWithItsText) {
  TestApp t;
  RecordingCommands recorder;
  t.app.commands = &recorder;
  Turn(t.app, Event{EventKind::LinkActivated, 0, 0, "https://example.org/x"});
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"OpenEditorLink(https://example.org/x)"});
}

TEST(Dispatch, RightClicksOnTheListsShowTheRecordPopup) {
  for (int gadget : {RecordList, RecordTree}) {
    TestApp t;
    RecordingCommands recorder;
    t.app.commands = &recorder;
    Turn(t.app, Event{EventKind::Gadget, gadget, RightClick, {}});
    EXPECT_EQ(t.screen.popups, std::vector<int>{RecordPopupMenu}) << gadget;
  }
}

// "Frühere Fassungen…" is offered only for a record with versions.
TEST(Dispatch, TheVersionsItemFollowsTheSelectedRecordsHistory) {
  for (int gadget : {RecordList, RecordTree}) {
    for (bool withVersion : {false, true}) {
      TestApp t;
      RecordingCommands recorder;
      t.app.commands = &recorder;
      ListRecords(t.app, "", "");
      t.screen.ClickRow(RecordList, 0);
      if (withVersion)
        t.db.Exec("INSERT INTO KXHISTORY (ID, REPLACED_AT, REASON) VALUES ('2003-001', '20040101-000000', 'Import')");
      Turn(t.app, Event{EventKind::Gadget, gadget, RightClick, {}});
      EXPECT_EQ(t.screen.menuEnabled[PopupVersions], withVersion) << gadget;
    }
  }
}

TEST(Dispatch, TheSnippetButtonDoesNothingOutsidePbMode) {
  TestApp t;
  RecordingCommands recorder;
  t.app.commands = &recorder;
  t.app.state.settings.pbMode = 0;
  Turn(t.app, Event{EventKind::Gadget, RunSnippetButton, 0, {}});
  EXPECT_TRUE(recorder.calls.empty());
}
