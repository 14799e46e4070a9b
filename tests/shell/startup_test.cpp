/*
 * Drives the shell through StartUp, Turn and ShutDown against a fake screen, platform and clock,
 * with a real database file in a temporary program folder. The Program fixture builds an App from
 * these parts. Reset closes the database and rebuilds the screen, the database and the App while
 * keeping the folder, the platform's settings store and the clock, so a second Start acts like a
 * restart on the same files. StartUp tests cover the lock, first-run setup, defaults, cleanup and
 * failures. Turn tests send one event at a time and check the window, the settings writes and the
 * exit mode, calling ShutDown where the program left Running.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"
#include "shell/Shell.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// A program folder the shell starts in, as the real program would.
struct Program {
  // The folder serves both as the program directory and as the platform's temporary folder.
  TempDir dir;
  FakeScreen screen;
  FakePlatform platform;
  FakeClock clock;
  ErrorBox errors{screen, platform};
  std::unique_ptr<Database> db;
  std::unique_ptr<App> app;

  Program() { Reset(); }
  void Reset() {
    if (db) db->Close();
    // The screen is cleared so each start's window and messages are checked on their own; platform
    // and clock carry over.
    screen = FakeScreen();
    db = std::make_unique<Database>(&errors);
    // The App gets an empty state; programDir and tempDir both point at the test folder so every
    // file the program writes lands there.
    app = std::make_unique<App>(App{screen, platform, *db, clock, {}});
    app->state.programDir = dir.Path();
    platform.tempDir = dir.Path();
  }
  bool Start() { return StartUp(*app); }
  // Send wraps one event in a Turn; number is a gadget, menu item or key code depending on kind.
  void Send(EventKind kind, int number = 0, GadgetEventType type = PlainClick) { Turn(*app, Event{kind, number, type, {}}); }
  MemorySettingsStore& Settings() { return platform.settings; }
  ~Program() { db->Close(); }
};
}  // namespace

// On a fresh folder, one StartUp takes the lock named after the window title, creates the welcome
// record 2003-001, writes the default settings and reads them back into the fonts.
TEST(StartUp, NewFileGetsTablesWelcomeRecordAndDefaultsInOneStart) {
  Program p;
  ASSERT_TRUE(p.Start());
  EXPECT_EQ(p.platform.locks, std::vector<std::string>{kWindowTitle});
  EXPECT_TRUE(p.screen.built);
  EXPECT_TRUE(p.screen.shown);
  EXPECT_EQ(p.screen.caption, kWindowTitle);
  EXPECT_EQ(p.Settings().Value("Hinweis"), "1");
  EXPECT_EQ(p.app->state.settings.generalFont, (FontChoice{"Tahoma", 8}));
  EXPECT_EQ(p.app->state.settings.synopsisFont, (FontChoice{"Courier New", 9}));
  // The general font Tahoma 8 goes to the input fields; the synopsis font Courier New 9 goes to
  // both the content editor and the last-change label.
  EXPECT_EQ(p.screen.G(IdField).font, (FontChoice{"Tahoma", 8}));
  EXPECT_EQ(p.screen.G(ContentEditor).font, (FontChoice{"Courier New", 9}));
  EXPECT_EQ(p.screen.G(LastChangeLabel).font, (FontChoice{"Courier New", 9}));
  // The window starts with the flat list of all records shown and the tree hidden.
  EXPECT_EQ(p.screen.Column(RecordList, 0), std::vector<std::string>{"2003-001"});
  EXPECT_TRUE(p.screen.G(RecordList).visible);
  EXPECT_FALSE(p.screen.G(RecordTree).visible);
  EXPECT_EQ(p.screen.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
}

TEST(StartUp, InitialWindowState) {
  Program p;
  ASSERT_TRUE(p.Start());
  FakeScreen& s = p.screen;
  // Hinweis=1 from the defaults checks the warnings item; PBMode is unset, so its item is left
  // unchecked.
  EXPECT_TRUE(s.menuChecked[MenuWarnings]);
  EXPECT_FALSE(s.menuChecked[MenuPbMode]);
  EXPECT_TRUE(s.menuChecked[MenuViewer]);
  EXPECT_EQ(s.G(AndOption).state, 1);
  // AUTHOR is preselected out of the four search columns.
  EXPECT_EQ(s.G(CategoryCombo).entries, (std::vector<std::string>{"ID", "AUTHOR", "TITLE", "SYNOPSIS"}));
  EXPECT_EQ(s.GetText(CategoryCombo), "AUTHOR");
  EXPECT_EQ(s.G(RecordList).columns,
            (std::vector<std::pair<std::string, int>>{{"Titel", 260}, {"Autoren", 170}, {"Lfn", 40}}));
  for (int item : {MenuTreeAuthors, MenuTreeTitles, MenuTreeKeywords, MenuTreeSources})
    EXPECT_FALSE(s.IsMenuItemEnabled(item)) << item;
  EXPECT_FALSE(s.G(ValueListButton).enabled);
  EXPECT_FALSE(s.G(RunSnippetButton).enabled);  // PBMode is not set
  EXPECT_FALSE(s.G(StructureButton).enabled);   // no KXDATA.STR
  EXPECT_FALSE(s.IsMenuItemEnabled(MenuStructure));
  for (int g : {AuthorListButton, TitleListButton, IdScanButton, SourceListButton, KeywordListButton, ValueListButton})
    EXPECT_TRUE(s.G(g).flat) << g;
  for (int g : {IdField, TitleField, AuthorsField, KeywordsEditor, SourcesEditor, ContentEditor, LastChangeLabel})
    EXPECT_EQ(s.G(g).text, "") << g;
  EXPECT_EQ(p.app->state.sortColumn, 0);
  EXPECT_EQ(p.app->state.sortDirection, 1);
}

TEST(StartUp, StructureFileAndPbModeEnableTheirControls) {
  Program p;
  // An empty KXDATA.STR is enough, since its content is not needed to enable the structure
  // controls.
  std::ofstream(p.dir.Path() + "KXDATA.STR") << "";
  // PBMode is set before Start, so the window is built with it already on.
  p.Settings().keys[kLorvikKey]["PBMode"] = "1";
  ASSERT_TRUE(p.Start());
  EXPECT_TRUE(p.screen.G(StructureButton).enabled);
  EXPECT_TRUE(p.screen.IsMenuItemEnabled(MenuStructure));
  EXPECT_TRUE(p.screen.G(RunSnippetButton).enabled);
  EXPECT_TRUE(p.screen.menuChecked[MenuPbMode]);
}

// A second instance, or a lock folder that belongs to someone else: one box
// says why, and the program ends before it builds the window or touches the file.
TEST(StartUp, ALockThatCannotBeHadIsRefusedWithAReason) {
  struct Case {
    const char* name;
    LockResult lock;
    const char* text;
  } cases[] = {
      {"second instance", LockResult::AlreadyRunning, "Das Programm wurde bereits gestartet!"},
      {"foreign lock folder", LockResult::ForeignFolder, kForeignLockFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    // The fake lock reports the refusal without any real second process.
    p.platform.lockResult = c.lock;
    EXPECT_FALSE(p.Start());
    // The single box is a warning with only OK, captioned with the window title.
    EXPECT_EQ(ExpectOnlyMessage(p.screen, c.text, MbIconWarning | MbOk).caption, kWindowTitle);
    EXPECT_FALSE(p.screen.built);
    // StartUp returns before the database is opened, so no file is created.
    EXPECT_FALSE(p.platform.FileExists(p.dir.Path() + kDatabaseFile));  // never touched
  }
}

TEST(StartUp, WithoutALockTheProgramStillRuns) {
  Program p;
  // Unavailable means no lock could be taken at all; StartUp goes on without one rather than
  // refusing.
  p.platform.lockResult = LockResult::Unavailable;
  EXPECT_TRUE(p.Start());
}

TEST(StartUp, AllRecordsDeletedBringsBackWelcomeAndDefaults) {
  Program p;
  ASSERT_TRUE(p.Start());
  // Marking every record deleted makes the next start see no live record.
  p.db->Exec("UPDATE KXDATA SET DEL = 1, TITLE = ? ", {"old"});
  // These changed values show which settings the restart puts back to defaults; PBMode is not
  // among them.
  p.Settings().keys[kLorvikKey]["Schrift_A"] = "Other";
  p.Settings().keys[kLorvikKey]["Hinweis"] = "0";
  p.Settings().keys[kLorvikKey]["PBMode"] = "1";
  // The clock is set so the revived record's timestamp can be checked.
  p.clock.now = {2004, 1, 2, 3, 4, 5};
  p.Reset();
  ASSERT_TRUE(p.Start());
  EXPECT_EQ(p.db->SelectValue("DEL", "ID", "2003-001"), "0");
  EXPECT_EQ(p.db->SelectValue("TITLE", "ID", "2003-001"), kWindowTitle);
  // DT is written as YYYYMMDD-HHMMSS, so {2004, 1, 2, 3, 4, 5} gives 20040102-030405.
  EXPECT_EQ(p.db->SelectValue("DT", "ID", "2003-001"), "20040102-030405");
  EXPECT_EQ(p.app->state.settings.generalFont.face, "Tahoma");
  EXPECT_EQ(p.app->state.settings.hinweis, 1);
  // PBMode keeps its stored 1 because the defaults do not include it.
  EXPECT_EQ(p.app->state.settings.pbMode, 1);
}

TEST(StartUp, LiveRecordsKeepTheStoredSettings) {
  Program p;
  ASSERT_TRUE(p.Start());
  // Clearing all keys makes every read return Openkey-Error.
  p.Settings().keys.clear();  // no store at all
  p.Reset();
  ASSERT_TRUE(p.Start());
  // With live records no defaults are written, so the empty store stays empty and hinweis parses
  // as 0.
  EXPECT_EQ(p.app->state.settings.hinweis, 0);
  EXPECT_EQ(p.app->state.settings.generalFont, (FontChoice{"Openkey-Error", 0}));
  p.Send(EventKind::Menu, MenuEnd);
  // ShutDown saves the fonts held in state, the error face and size 0 included.
  ShutDown(*p.app);
  EXPECT_EQ(p.Settings().Value("Schrift_A"), "Openkey-Error");
  EXPECT_EQ(p.Settings().Value("Size_A"), "0");
}

TEST(StartUp, UnusableDatabaseEndsBeforeTheWindow) {
  Program p;
  // A directory at the database file's path cannot be opened as a database.
  std::filesystem::create_directory(p.dir.Path() + kDatabaseFile);
  EXPECT_FALSE(p.Start());
  ASSERT_EQ(p.screen.messages.size(), 1u);
  EXPECT_EQ(p.screen.messages[0].caption, "Error");
  EXPECT_FALSE(p.screen.built);
}

// ---- the loop turn ----------------------------------------------------------

TEST(Turn, RecordButtonsFollowTheSelectionAndAreTouchedOnlyOnChange) {
  Program p;
  ASSERT_TRUE(p.Start());
  FakeScreen& s = p.screen;
  // Any event runs the end-of-turn update; with no row selected, the record buttons are off.
  p.Send(EventKind::Other);
  for (int g : {OpenButton, DeleteButton, ShowButton}) EXPECT_FALSE(s.G(g).enabled);
  // The turn touches these buttons only when the selection state changes; here it has not, so this
  // manual change survives.
  s.G(ShowButton).enabled = true;  // someone else touched it: no change of state, no touch
  p.Send(EventKind::Other);
  EXPECT_TRUE(s.G(ShowButton).enabled);
  s.ClickRow(RecordList, 0);
  p.Send(EventKind::Other);
  // After a row is clicked, the next turn takes its ID as currentKey and enables all three
  // buttons.
  EXPECT_EQ(p.app->state.currentKey, "2003-001");
  for (int g : {OpenButton, DeleteButton, ShowButton}) EXPECT_TRUE(s.G(g).enabled);
}

TEST(Turn, RightClickEnablesOpenLinkOnlyForLinkedRecords) {
  Program p;
  ASSERT_TRUE(p.Start());
  // A second record with a non-zero LINK_ID counts as linked; relisting puts it in row 1 with the
  // link image.
  p.db->Exec("INSERT INTO KXDATA (ID, DEL, AUTHOR_ID, LINK_ID) VALUES (?, 0, 0, 3)", {"2003-002"});
  ListRecords(*p.app, std::nullopt, "");
  p.screen.ClickRow(RecordList, 1);
  // A right click on the list shows the record popup, with Open Link enabled according to the
  // clicked row.
  p.Send(EventKind::Gadget, RecordList, RightClick);
  EXPECT_TRUE(p.screen.IsMenuItemEnabled(PopupOpenLink));
  EXPECT_EQ(p.screen.popups, std::vector<int>{RecordPopupMenu});
  EXPECT_EQ(p.screen.G(RecordList).rows[1].image, LinkImage);
  p.screen.ClickRow(RecordList, 0);
  p.Send(EventKind::Gadget, RecordList, RightClick);
  EXPECT_FALSE(p.screen.IsMenuItemEnabled(PopupOpenLink));
}

TEST(Turn, SheetTargetMovesTheCheckAndIsWrittenAtTheEndOfTheTurn) {
  Program p;
  ASSERT_TRUE(p.Start());
  // Startup writes are cleared so only the writes from this turn are seen.
  p.Settings().writes.clear();
  p.Send(EventKind::Menu, MenuHtml);
  EXPECT_FALSE(p.screen.menuChecked[MenuViewer]);
  EXPECT_TRUE(p.screen.menuChecked[MenuHtml]);
  EXPECT_EQ(p.Settings().writes, std::vector<std::string>{"Druck=2"});
  p.Send(EventKind::Menu, MenuHtml);
  EXPECT_EQ(p.Settings().writes.size(), 1u);  // unchanged: not written again
}

TEST(Turn, TogglesWriteAtOnce) {
  Program p;
  ASSERT_TRUE(p.Start());
  p.Settings().writes.clear();
  // Each toggle writes Hinweis within its own turn, so two toggles give two writes.
  p.Send(EventKind::Menu, MenuWarnings);
  p.Send(EventKind::Menu, MenuWarnings);
  EXPECT_EQ(p.Settings().writes, (std::vector<std::string>{"Hinweis=0", "Hinweis=1"}));
  EXPECT_TRUE(p.screen.menuChecked[MenuWarnings]);
  // PBMode also enables or disables the snippet button in the same turn.
  p.Send(EventKind::Menu, MenuPbMode);
  EXPECT_TRUE(p.screen.G(RunSnippetButton).enabled);
  EXPECT_TRUE(p.screen.menuChecked[MenuPbMode]);
  p.Send(EventKind::Menu, MenuPbMode);
  EXPECT_FALSE(p.screen.G(RunSnippetButton).enabled);
  EXPECT_EQ(p.Settings().Value("PBMode"), "0");
}

TEST(Turn, ExactlyOneDocumentViewCarriesTheMark) {
  Program p;
  ASSERT_TRUE(p.Start());
  const int views[] = {MenuViewer, MenuNotePad, MenuHtml};
  const struct {
    int chosen;
    const char* stored;
  } steps[] = {{MenuNotePad, "1"}, {MenuNotePad, "1"}, {MenuHtml, "2"}, {MenuViewer, "0"}, {MenuViewer, "0"}};
  for (const auto& [chosen, stored] : steps) {
    p.screen.menuChecked[chosen] = !p.screen.menuChecked[chosen];  // what the toolkit does on a click
    p.Send(EventKind::Menu, chosen);
    // Whatever the toolkit did, afterward exactly the chosen view is checked, even when the click
    // cleared an item that was already checked; Druck stores 0, 1 or 2 for viewer, notepad and
    // HTML.
    for (int v : views) EXPECT_EQ(p.screen.menuChecked[v], v == chosen) << chosen << " " << v;
    EXPECT_EQ(p.Settings().Value("Druck"), stored);
  }
}

TEST(Turn, EndAndCloseSaveFontsDefaultsDoNot) {
  // answer is queued for the question the end, close or defaults action asks; mode is the exit
  // mode expected after it; face is Schrift_S as stored at the end.
  struct Case {
    EventKind kind;
    int item;
    int answer;
    ExitMode mode;
    const char* face;
  } cases[] = {
      {EventKind::Menu, MenuEnd, ResultOk, ExitMode::End, "Liberation Mono"},
      {EventKind::Close, 0, ResultOk, ExitMode::End, "Liberation Mono"},
      {EventKind::Menu, MenuDefaults, ResultOk, ExitMode::Defaults, "Courier New"},
      {EventKind::Menu, MenuDefaults, ResultCancel, ExitMode::Running, "Courier New"},
  };
  for (const Case& c : cases) {
    Program p;
    ASSERT_TRUE(p.Start());
    // The queued dialog answer sets the synopsis font, and the content editor takes it at once.
    p.screen.fontAnswers.push_back(FontChoice{"Liberation Mono", 11});
    p.Send(EventKind::Menu, MenuFontSynopsis);
    EXPECT_EQ(p.screen.G(ContentEditor).font, (FontChoice{"Liberation Mono", 11}));
    // The dialog opens with the current synopsis font, written as face and size.
    EXPECT_EQ(p.screen.fontDialogsOpenedWith.back(), "Courier New 9");
    p.screen.messageAnswers.push_back(c.answer);
    p.Send(c.kind, c.item);
    EXPECT_EQ(p.app->state.exitMode, c.mode);
    // ShutDown runs only once the turn has left Running; End saves the chosen font and Defaults
    // does not, so Schrift_S stays Courier New.
    if (c.mode != ExitMode::Running) ShutDown(*p.app);
    EXPECT_EQ(p.Settings().Value("Schrift_S"), c.face) << c.item;
  }
}

TEST(Turn, GeneralFontAsksForARestart) {
  Program p;
  ASSERT_TRUE(p.Start());
  p.screen.fontAnswers.push_back(FontChoice{"DejaVu Sans", 10});
  p.screen.messageAnswers.push_back(ResultCancel);
  p.Send(EventKind::Menu, MenuFontGeneral);
  // Changing the general font asks for a restart; Cancel keeps the program running.
  ExpectOnlyMessage(p.screen, kRestartNotice, MbIconInformation | MbOkCancel);
  EXPECT_EQ(p.app->state.exitMode, ExitMode::Running);
  EXPECT_EQ(p.app->state.settings.generalFont, (FontChoice{"DejaVu Sans", 10}));  // kept for the next end
  p.screen.fontAnswers.push_back(std::nullopt);  // cancelled dialog changes nothing
  p.Send(EventKind::Menu, MenuFontGeneral);
  EXPECT_EQ(p.app->state.settings.generalFont, (FontChoice{"DejaVu Sans", 10}));
  p.screen.fontAnswers.push_back(FontChoice{"DejaVu Serif", 12});
  p.Send(EventKind::Menu, MenuFontGeneral);  // OK this time
  // Confirming the restart sets the exit mode to End, so ShutDown saves the new general font.
  EXPECT_EQ(p.app->state.exitMode, ExitMode::End);
  ShutDown(*p.app);
  EXPECT_EQ(p.Settings().Value("Schrift_A"), "DejaVu Serif");
  EXPECT_EQ(p.Settings().Value("Size_A"), "12");
}

TEST(Turn, AboutWebPageAndEditorPopupItems) {
  Program p;
  ASSERT_TRUE(p.Start());
  p.Send(EventKind::Menu, MenuAbout);
  ExpectOnlyMessage(p.screen, AboutText(), MbIconInformation | MbOk);
  p.Send(EventKind::Menu, MenuWebPage);
  // The fake records each opened target followed by '|'.
  EXPECT_EQ(p.platform.opened, std::vector<std::string>{std::string(kWebPage) + "|"});
  p.app->state.pickedWord = "2003-001";
  // Item 39 copies pickedWord to the clipboard.
  p.Send(EventKind::Menu, 39);
  EXPECT_EQ(p.platform.clipboard, "2003-001");
  p.screen.SetText(ContentEditor, "Text\r\n");
  p.screen.SelectText(ContentEditor, 0, 0);  // the caret at the start does not matter
  // Item 40 appends pickedWord at the end of the editor text, not at the caret.
  p.Send(EventKind::Menu, 40);
  EXPECT_EQ(p.screen.G(ContentEditor).text, "Text\r\n2003-001");
}

TEST(Turn, EnterKeysMoveTheFocus) {
  Program p;
  ASSERT_TRUE(p.Start());
  p.screen.Focus(TitleField);
  // Enter (key 13) moves the focus from the title to the authors field, then on to the keywords
  // editor.
  p.Send(EventKind::Key, 13);
  EXPECT_EQ(p.screen.focus, AuthorsField);
  p.Send(EventKind::Key, 13);
  EXPECT_EQ(p.screen.focus, KeywordsEditor);
  p.Send(EventKind::Key, 189);  // minus outside the ID field does nothing
  EXPECT_EQ(p.screen.focus, KeywordsEditor);
}

TEST(Turn, EnterInTheSearchFieldSearches) {
  Program p;
  ASSERT_TRUE(p.Start());
  // State 2 selects the TITLE entry of the category combo.
  p.screen.SetState(CategoryCombo, 2);  // TITLE
  p.screen.SetText(SearchTextField, "Merkwerk");
  p.screen.Focus(SearchTextField);
  // Enter in the search field runs the search; the frame caption changes to the search-results
  // form and the welcome record matches.
  p.Send(EventKind::Key, 13);
  EXPECT_EQ(p.screen.G(DatabaseFrame).text, "Datenbank  [ Such-Ergebnisse ]");
  EXPECT_EQ(p.screen.Column(RecordList, 0), std::vector<std::string>{"2003-001"});
}

TEST(Turn, ASearchForCharactersTheTextsCannotHoldIsNotRun) {
  for (EventKind how : {EventKind::Gadget, EventKind::Key}) {
    Program p;
    ASSERT_TRUE(p.Start());
    p.screen.SetState(CategoryCombo, 2);  // TITLE
    p.screen.SetText(SearchTextField, "?\xF3" "d?");  // what the field gives for "\u0141\u00F3d\u017A"
    // The fake field reports which typed characters its text could not hold, and the search checks
    // this before running.
    p.screen.G(SearchTextField).unstorable = U"\u0141\u017A";
    p.screen.Focus(SearchTextField);
    if (how == EventKind::Gadget)
      p.Send(EventKind::Gadget, SearchButton);
    else
      p.Send(EventKind::Key, 13);
    ASSERT_EQ(p.screen.messages.size(), 1u);
    // The message lists each unstorable character in UTF-8 with its U+ code point.
    EXPECT_NE(p.screen.messages[0].text.find("Suchtext: \xC5\x81 U+0141, \xC5\xBA U+017A\r\n"), std::string::npos)
        << p.screen.messages[0].text;
    EXPECT_EQ(p.screen.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");  // no search ran
    EXPECT_EQ(p.screen.G(SearchTextField).text, "?\xF3" "d?");                      // the text is kept
    EXPECT_EQ(p.screen.focus, SearchTextField);
  }
}

TEST(Turn, OnlyWebAddressesReachTheDesktopAndAReferenceOpensItsRecord) {
  Program p;
  ASSERT_TRUE(p.Start());
  for (const char* link : {"https://example.org/a/b", "www.example.org", "ftp://f.org/x", "mailto:me@x.org",
                           "file:///home/u/doc.txt", "C:\\docs\\x.txt", "/usr/bin/xterm", "http://a b",
                           "javascript:alert(1)"})
    Turn(*p.app, Event{EventKind::LinkActivated, 0, PlainClick, link});
  EXPECT_EQ(p.platform.opened, (std::vector<std::string>{"https://example.org/a/b|", "www.example.org|",
                                                          "ftp://f.org/x|", "mailto:me@x.org|"}));
  // An @ID: reference loads the named record into the editor and opens nothing.
  Turn(*p.app, Event{EventKind::LinkActivated, 0, PlainClick, "@ID:2003-001"});
  EXPECT_EQ(p.screen.G(IdField).text, "2003-001");
  EXPECT_EQ(p.platform.opened.size(), 4u);
}

// The folder name comes from the file system as UTF-8 bytes and must reach the
// engine unchanged (it used to be converted from Windows-1252 a second time).
TEST(StartUp, ProgramFoldersWithUmlautsAndBlanksOpen) {
  for (const char* name : {"J\xC3\xBCrgen", "mit Blank"}) {
    Program p;
    // The path ends in '/', the form programDir takes elsewhere in these tests.
    const std::string folder = p.dir.Path() + name + "/";
    std::filesystem::create_directory(folder);
    p.app->state.programDir = folder;
    ASSERT_TRUE(p.Start()) << name;
    // The database file is created inside the odd-named folder, and the welcome record is listed.
    EXPECT_TRUE(std::filesystem::exists(folder + kDatabaseFile)) << name;
    EXPECT_EQ(p.screen.Column(RecordList, 0), std::vector<std::string>{"2003-001"}) << name;
  }
}

TEST(StartUp, CancelInAnErrorBoxEndsThroughTheNormalShutdown) {
  Program p;
  ASSERT_TRUE(p.Start());
  p.screen.messageAnswers.push_back(ResultCancel);
  // The trigger makes every UPDATE fail, so delete-all raises an error box, which the queued
  // Cancel answers.
  p.db->Exec("CREATE TRIGGER refuse BEFORE UPDATE ON KXDATA BEGIN SELECT RAISE(ABORT, 'nein'); END");
  p.Send(EventKind::Menu, MenuDeleteAll);
  EXPECT_EQ(p.app->state.exitMode, ExitMode::Abort);
  // The failed statement is put on the clipboard.
  EXPECT_EQ(p.platform.clipboard, "UPDATE KXDATA SET DEL = 1 ");
  // Only the writes made by ShutDown are checked.
  p.Settings().writes.clear();
  ShutDown(*p.app);
  EXPECT_TRUE(p.Settings().writes.empty());  // fonts are saved only by a regular end
}

// The sheet files earlier runs left in the temporary folder go when the
// program starts; files written since it began, and every other file, stay.
TEST(StartUp, SheetFilesOfEarlierRunsGo) {
  Program p;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool earlier;  // written before this run began
    bool stays;
  };
  // Names starting with ~Lorvik_, ending in .html or .txt and older than the run go, including an
  // empty ID and a name with a blank. Another extension, a name without the tilde, an unrelated
  // file and a file dated after the start all stay.
  const Case cases[] = {
      {"~Lorvik_2003-001.html", true, false},
      {"~Lorvik_2003-001.txt", true, false},
      {"~Lorvik_.txt", true, false},
      {"~Lorvik_M\xC3\xBCller 1.html", true, false},
      {"~Lorvik_2003-001.pdf", true, true},
      {"Lorvik_2003-001.txt", true, true},
      {"notes.html", true, true},
      {"~Lorvik_just-now.txt", false, true},
  };
  for (const Case& c : cases) {
    std::ofstream(p.dir.Path() + c.name) << "sheet";
    // Earlier files are dated two hours back; the file meant to stay is dated a minute ahead, so
    // it counts as written since the start.
    if (c.earlier) fs::last_write_time(p.dir.Path() + c.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    else fs::last_write_time(p.dir.Path() + c.name, fs::file_time_type::clock::now() + std::chrono::minutes(1));
  }
  // A directory with a matching name must not be removed.
  fs::create_directory(p.dir.Path() + "~Lorvik_folder.txt");
  ASSERT_TRUE(p.Start());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(p.dir.Path() + c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::is_directory(p.dir.Path() + "~Lorvik_folder.txt"));
}
