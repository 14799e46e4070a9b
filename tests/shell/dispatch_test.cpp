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

// Turns each SheetTarget into its enumerator name so that a recorded call is a plain string that
// the tables can compare. "?" is returned only for a value outside the four listed cases.
const char* TargetName(SheetTarget target) {
  switch (target) {
    case SheetTarget::Viewer: return "Viewer";
    case SheetTarget::TextFile: return "TextFile";
    case SheetTarget::HtmlFile: return "HtmlFile";
    case SheetTarget::Clipboard: return "Clipboard";
  }
  return "?";
}

// Takes the place of the real commands. Each override only appends one string, naming the command
// and its arguments, to calls in the order the commands arrive. Nothing reaches the database or
// the screen, so a case checks routing and arguments alone.
class RecordingCommands : public Commands {
 public:
  // Holds the recorded calls in arrival order. The table test clears it before every event so that
  // each case sees only its own call.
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
  void ListRecords(App&, std::optional<RecordField> field, const std::string& text) override {
    // With no field given, the column part is left empty, so "ListRecords(,2003-001)" means no
    // search field; otherwise the field's column name is taken from FieldRow.
    Add("ListRecords(" + std::string(field ? FieldRow(*field).column : "") + "," + text + ")");
  }
  void SortListByColumn(App&, int column) override { Add("SortListByColumn(" + std::to_string(column) + ")"); }
  void ShowStructureView(App&) override { Add("ShowStructureView()"); }
  void ScanReferences(App&, int gadget) override { Add("ScanReferences(" + std::to_string(gadget) + ")"); }
  void ListReferencesTo(App&, const std::string& id) override { Add("ListReferencesTo(" + id + ")"); }
  // The target is a gadget number, which is why the expected strings are built with N(...).
  void PickFromValueList(App&, RecordField field, int target) override {
    Add("PickFromValueList(" + std::string(FieldRow(field).column) + "," + std::to_string(target) + ")");
  }
  void OpenEditorPopup(App&) override { Add("OpenEditorPopup()"); }
  void OpenEditorLink(App&, const std::string& link) override { Add("OpenEditorLink(" + link + ")"); }
  void OpenDocumentLink(App&, const std::string& id) override { Add("OpenDocumentLink(" + id + ")"); }
  void ShowRecordSheet(App&, const std::string& id, SheetTarget target) override {
    Add("ShowRecordSheet(" + id + "," + TargetName(target) + ")");
  }
  void ShowRecordVersions(App&, const std::string& id) override { Add("ShowRecordVersions(" + id + ")"); }
  void ExportRecords(App&) override { Add("ExportRecords()"); }
  void ImportRecords(App&) override { Add("ImportRecords()"); }
  void ExportForOtherPrograms(App&) override { Add("ExportForOtherPrograms()"); }
  void ImportTable(App&) override { Add("ImportTable()"); }
  void RunSnippet(App&, const std::string& text) override { Add("RunSnippet(" + text + ")"); }

 private:
  // This is the single place where a call is recorded, so every override adds exactly one entry.
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

// Splices gadget numbers into expected strings, e.g. "ScanReferences(" + N(ContentEditor) + ")".
std::string N(int number) { return std::to_string(number); }

// Describes one event fed to Turn and the single command it should reach, or none.
struct DispatchCase {
  EventKind kind;
  // Depending on kind, this is a gadget, menu item or key number, or the header column for a
  // HeaderClick.
  int number;
  GadgetEventType type;
  int focus;          // the gadget with the keyboard focus
  std::string call;   // "" : no command
};

}  // namespace

TEST(Dispatch, EveryGadgetMenuItemKeyAndClickReachesItsCommand) {
  // The state the arguments come from: the selected row "2003-001", the ID
  // field, the editor text, the search field (TITLE), the picked word, the
  // chosen sheet target (the HTML file).
  const DispatchCase cases[] = {
      {EventKind::Gadget, SaveButton, PlainClick, -1, "SaveRecord(2003-005)"},
      {EventKind::Gadget, OpenButton, PlainClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordList, DoubleClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordList, RightClick, -1, ""},
      {EventKind::Gadget, RecordTree, DoubleClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Gadget, RecordTree, RightClick, -1, ""},
      {EventKind::Gadget, NewButton, PlainClick, -1, "ShowRecord(-1)"},
      {EventKind::Gadget, DeleteButton, PlainClick, -1, "MarkDeleted(2003-001)"},
      {EventKind::Gadget, RunSnippetButton, PlainClick, -1, "RunSnippet(Text)"},
      {EventKind::Gadget, SheetButton, PlainClick, -1, "ShowRecordSheet(2003-001,Clipboard)"},
      {EventKind::Gadget, SearchButton, PlainClick, -1, "ListRecords(TITLE,Wort)"},
      {EventKind::Gadget, StructureButton, PlainClick, -1, "ShowStructureView()"},
      {EventKind::Gadget, KeywordListButton, PlainClick, -1, "PickFromValueList(KEY," + N(KeywordsEditor) + ")"},
      {EventKind::Gadget, AuthorListButton, PlainClick, -1, "PickFromValueList(AUTHOR," + N(AuthorsField) + ")"},
      {EventKind::Gadget, TitleListButton, PlainClick, -1, "PickFromValueList(TITLE," + N(TitleField) + ")"},
      {EventKind::Gadget, SourceListButton, PlainClick, -1, "PickFromValueList(SOURCE," + N(SourcesEditor) + ")"},
      {EventKind::Gadget, IdScanButton, PlainClick, -1, "ScanReferences(" + N(ContentEditor) + ")"},
      {EventKind::Gadget, IdListButton, PlainClick, -1, "PickFromValueList(ID," + N(ContentEditor) + ")"},
      {EventKind::Gadget, ShowButton, PlainClick, -1, "ShowRecordSheet(2003-001,HtmlFile)"},
      {EventKind::Menu, MenuImport, PlainClick, -1, "ImportRecords()"},
      {EventKind::Menu, MenuExport, PlainClick, -1, "ExportRecords()"},
      {EventKind::Menu, MenuExportOther, PlainClick, -1, "ExportForOtherPrograms()"},
      {EventKind::Menu, MenuImportTable, PlainClick, -1, "ImportTable()"},
      {EventKind::Menu, MenuCompress, PlainClick, -1, "CompressDatabase()"},
      {EventKind::Menu, MenuUndelete, PlainClick, -1, "UndeleteAll()"},
      {EventKind::Menu, MenuDeleteAll, PlainClick, -1, "MarkAllDeleted()"},
      {EventKind::Menu, MenuListView, PlainClick, -1, "ListRecords(,2003-001)"},
      {EventKind::Menu, MenuStructure, PlainClick, -1, "ShowStructureView()"},
      {EventKind::Menu, MenuFormat, PlainClick, -1, "RunIdFormatting()"},
      {EventKind::Menu, EditorShowSheet, PlainClick, -1, "ShowRecordSheet(Wort9,HtmlFile)"},
      {EventKind::Menu, EditorSearchId, PlainClick, -1, "ListRecords(ID,Wort9)"},
      {EventKind::Menu, EditorSearchAuthor, PlainClick, -1, "ListRecords(AUTHOR,Wort9)"},
      {EventKind::Menu, EditorSearchTitle, PlainClick, -1, "ListRecords(TITLE,Wort9)"},
      {EventKind::Menu, EditorSearchKeywords, PlainClick, -1, "ListRecords(KEY,Wort9)"},
      {EventKind::Menu, EditorSearchContent, PlainClick, -1, "ListRecords(SYNOPSIS,Wort9)"},
      {EventKind::Menu, EditorOpenRecord, PlainClick, -1, "ShowRecord(Wort9)"},
      {EventKind::Menu, PopupEdit, PlainClick, -1, "ShowRecord(2003-001)"},
      {EventKind::Menu, PopupShow, PlainClick, -1, "ShowRecordSheet(2003-001,HtmlFile)"},
      {EventKind::Menu, PopupDelete, PlainClick, -1, "MarkDeleted(2003-001)"},
      {EventKind::Menu, PopupReferencesHere, PlainClick, -1, "ListReferencesTo(2003-001)"},
      {EventKind::Menu, PopupOpenLink, PlainClick, -1, "OpenDocumentLink(2003-001)"},
      {EventKind::Menu, PopupVersions, PlainClick, -1, "ShowRecordVersions(2003-001)"},
      {EventKind::Key, KeyEnter, PlainClick, SearchTextField, "ListRecords(TITLE,Wort)"},
      {EventKind::Key, KeyEnter, PlainClick, IdField, "CheckIdField()"},
      {EventKind::Key, KeyEnter, PlainClick, ContentEditor, ""},
      {EventKind::Key, KeyMinus, PlainClick, IdField, "CompleteIdField()"},
      {EventKind::Key, KeyMinus, PlainClick, TitleField, ""},
      {EventKind::HeaderClick, 2, PlainClick, -1, "SortListByColumn(2)"},
      {EventKind::RightRelease, 0, PlainClick, ContentEditor, "OpenEditorPopup()"},
      {EventKind::RightRelease, 0, PlainClick, SourcesEditor, ""},
  };
  // LinkActivated carries its text; checked apart below.
  TestApp t;
  RecordingCommands recorder;
  // Every command that Turn reaches must go through the recorder, so it is installed before any
  // event is processed.
  t.app.commands = &recorder;
  FakeScreen& s = t.screen;
  s.ComboClear(CategoryCombo);
  // The order matters: combo state 2 selects TITLE, which is why the search cases expect
  // ListRecords(TITLE,Wort).
  for (const char* f : {"ID", "AUTHOR", "TITLE", "SYNOPSIS"}) s.ComboAdd(CategoryCombo, f);
  // This calls the real list filler directly, not through the commands, so it records nothing; it
  // puts the record "2003-001" at row 0 for the clicks below.
  ListRecords(t.app, std::nullopt, "");
  for (const DispatchCase& c : cases) {
    recorder.calls.clear();
    // All inputs are reset before every event, so no case depends on what an earlier turn changed
    // in the selection, texts or settings.
    s.SetState(CategoryCombo, 2);
    s.ClickRow(RecordList, 0);
    s.SetText(IdField, "2003-005");
    s.SetText(ContentEditor, "Text");
    s.SetText(SearchTextField, "Wort");
    t.app.state.pickedWord = "Wort9";
    t.app.state.settings.sheetTarget = SheetTarget::HtmlFile;
    t.app.state.shownTarget = SheetTarget::HtmlFile;
    // pbMode 1 lets RunSnippetButton reach RunSnippet; the last test shows that with 0 it reaches
    // nothing.
    t.app.state.settings.pbMode = 1;
    // The Key and RightRelease cases depend on focus. For example, Enter in SearchTextField lists
    // records, Enter in IdField checks the ID, and Enter in ContentEditor does nothing.
    s.focus = c.focus;
    // The empty last member is the link text, which only LinkActivated uses.
    Turn(t.app, Event{c.kind, c.number, c.type, {}});
    // An empty call string stands for zero recorded calls, not for one empty entry.
    const std::vector<std::string> want = c.call.empty() ? std::vector<std::string>{} : std::vector{c.call};
    // The kind is printed as a number because the enum has no stream output.
    EXPECT_EQ(recorder.calls, want) << "event " << static_cast<int>(c.kind) << " number " << c.number << " type "
                                    << c.type;
  }
}

TEST(Dispatch, ADoubleClickedLinkReachesTheLinkCommandWithItsText) {
  TestApp t;
  RecordingCommands recorder;
  t.app.commands = &recorder;
  // The link text travels in the event's last member and reaches OpenEditorLink unchanged.
  Turn(t.app, Event{EventKind::LinkActivated, 0, PlainClick, "https://example.org/x"});
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"OpenEditorLink(https://example.org/x)"});
}

TEST(Dispatch, RightClicksOnTheListsShowTheRecordPopup) {
  for (int gadget : {RecordList, RecordTree}) {
    TestApp t;
    RecordingCommands recorder;
    t.app.commands = &recorder;
    // A right click on either list reaches no command (see the table) but shows RecordPopupMenu
    // exactly once.
    Turn(t.app, Event{EventKind::Gadget, gadget, RightClick, {}});
    EXPECT_EQ(t.screen.popups, std::vector<int>{RecordPopupMenu}) << gadget;
  }
}

// "Frühere Fassungen…" is offered only for a record with versions.
TEST(Dispatch, TheVersionsItemFollowsTheSelectedRecordsHistory) {
  // This runs all four combinations of list gadget and history. For both gadgets the selection
  // comes from RecordList row 0, which holds "2003-001".
  for (int gadget : {RecordList, RecordTree}) {
    for (bool withVersion : {false, true}) {
      TestApp t;
      RecordingCommands recorder;
      t.app.commands = &recorder;
      ListRecords(t.app, std::nullopt, "");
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
  // With pbMode 0 the same click that records RunSnippet in the table must record nothing.
  t.app.state.settings.pbMode = 0;
  Turn(t.app, Event{EventKind::Gadget, RunSnippetButton, PlainClick, {}});
  EXPECT_TRUE(recorder.calls.empty());
}
