/*
 * Runs the program from start-up through each event to shutdown. StartUp takes the instance lock,
 * opens or creates the database, reads the settings and builds the main window from them. Turn
 * refreshes the browse state from the record list, dispatches the event to a command, refreshes
 * the state again and writes any change of the sheet target. Commands go through CommandsOf, so
 * app.commands can replace them. They share AppState: currentKey, currentLinkId, pickedWord and
 * settings. An EndProgramRequested thrown anywhere inside becomes ExitMode::Abort. ShutDown saves
 * the fonts only after an ordinary end.
 */
#include "shell/Shell.h"

#include <cstdlib>

#include "browse/RecordList.h"
#include "browse/References.h"
#include "browse/ValueList.h"
#include "context/RecordField.h"
#include "context/Unstorable.h"
#include "context/Window.h"
#include "exchange/Backup.h"
#include "exchange/Sheet.h"
#include "records/Delete.h"
#include "records/History.h"
#include "records/IdNumbering.h"
#include "records/Record.h"
#include "records/Save.h"
#include "shell/Commands.h"
#include "shell/EditorAssist.h"
#include "snippet/Snippet.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// Every command call in this file goes through here. It uses app.commands when set, else the
// program's own commands.
Commands& CommandsOf(App& app) { return app.commands ? *app.commands : ProgramCommands(); }
// The synopsis font is set after the loop, so the content editor and the last-change label end
// with it even if the main gadget table lists them.
void ApplyFonts(App& app) {
  Screen& s = app.screen;
  for (const GadgetRow& g : MainGadgets()) s.SetFont(g.number, app.state.settings.generalFont);
  s.SetFont(ContentEditor, app.state.settings.synopsisFont);
  s.SetFont(LastChangeLabel, app.state.settings.synopsisFont);
}

// StartUpSteps uses this table to set the initial checks, and Toggle uses it to flip and store a
// setting.
constexpr ToggleSetting kToggles[] = {
    {MenuWarnings, Setting::Hinweis, &ProgramSettings::hinweis},
    {MenuPbMode, Setting::PBMode, &ProgramSettings::pbMode},
};

// Any nonzero value becomes 0 and 0 becomes 1, so a stored 5 toggles to 0 and is written as "0".
// An item not in the table changes nothing.
void Toggle(App& app, int item) {
  for (const ToggleSetting& t : kToggles) {
    if (t.menuItem != item) continue;
    int& value = app.state.settings.*t.value;
    value = value == 0 ? 1 : 0;
    app.screen.SetMenuCheck(t.menuItem, value != 0);
    WriteSetting(app.platform.Settings(), t.setting, std::to_string(value));
  }
}

// The view menu's items and the sheet target each chooses.
struct SheetTargetMenu {
  int menuItem;
  SheetTarget target;
};
constexpr SheetTargetMenu kSheetTargetMenus[] = {
    {MenuViewer, SheetTarget::Viewer}, {MenuNotePad, SheetTarget::TextFile}, {MenuHtml, SheetTarget::HtmlFile}};

// An item not in the table falls back to the viewer.
SheetTarget SheetTargetOfMenu(int item) {
  for (const SheetTargetMenu& m : kSheetTargetMenus)
    if (m.menuItem == item) return m.target;
  return SheetTarget::Viewer;
}

// The setting never holds the clipboard; the viewer's item stands for anything else.
int MenuItemOf(SheetTarget target) {
  for (const SheetTargetMenu& m : kSheetTargetMenus)
    if (m.target == target) return m.menuItem;
  return MenuViewer;
}

constexpr NamedGadget kSearchGadgets[] = {{SearchTextField, "Suchtext"}};

// A search for a character the stored texts cannot hold would search for "?".
void SearchFromFields(App& app) {
  Screen& s = app.screen;
  // The lines are UTF-8, so the message goes through DisplayMessageUtf8, and its own text is
  // written in UTF-8 bytes too.
  const std::string unsearchable = UnstorableLines(s, kSearchGadgets);
  if (!unsearchable.empty()) {
    s.DisplayMessageUtf8(kWindowTitle,
                         "Achtung, folgende Zeichen k\xC3\xB6nnen nicht gesucht werden:\r\n\r\n" + unsearchable +
                             "\r\nDie Suche wurde nicht ausgef\xC3\xBChrt. Bitte diese Zeichen\r\nersetzen oder "
                             "entfernen.\r\n",
                         MbIconWarning | MbOk);
    s.Focus(SearchTextField);
    return;
  }
  // The category combo's caption chooses the field, and the search text is passed as typed.
  CommandsOf(app).ListRecords(app, FieldOfComboCaption(s.GetText(CategoryCombo)), s.GetText(SearchTextField));
}

void DispatchGadget(App& app, const Event& e) {
  AppState& st = app.state;
  Screen& s = app.screen;
  switch (e.number) {
    case SaveButton: CommandsOf(app).SaveRecord(app, s.GetText(IdField)); break;
    case OpenButton: CommandsOf(app).ShowRecord(app, st.currentKey); break;
    case RecordList:
    case RecordTree:
      // Both the list and the tree act on currentKey, which UpdateBrowseState has just read from
      // the list.
      if (e.type == DoubleClick) {
        CommandsOf(app).ShowRecord(app, st.currentKey);
      } else if (e.type == RightClick) {
        // The tree leaves the link item as the list last set it.
        if (e.number == RecordList) s.EnableMenuItem(PopupOpenLink, st.currentLinkId != 0);
        // The versions item is checked against the database on each right click.
        s.EnableMenuItem(PopupVersions, HasVersions(app.db, st.currentKey));
        s.ShowPopupMenu(RecordPopupMenu);
      }
      break;
    case NewButton: CommandsOf(app).ShowRecord(app, kNewRecordId); break;
    case DeleteButton: CommandsOf(app).MarkDeleted(app, st.currentKey); break;
    case RunSnippetButton:
      // The button is also disabled while pbMode is 0, both at start-up and when the mode is
      // toggled.
      if (st.settings.pbMode != 0) CommandsOf(app).RunSnippet(app, s.GetText(ContentEditor));
      break;
    // This button always sends the sheet to the clipboard, whatever view is chosen in the menu.
    case SheetButton: CommandsOf(app).ShowRecordSheet(app, st.currentKey, SheetTarget::Clipboard); break;
    case SearchButton: SearchFromFields(app); break;
    case StructureButton: CommandsOf(app).ShowStructureView(app); break;
    case KeywordListButton: CommandsOf(app).PickFromValueList(app, RecordField::Keywords, KeywordsEditor); break;
    case AuthorListButton: CommandsOf(app).PickFromValueList(app, RecordField::Authors, AuthorsField); break;
    case TitleListButton: CommandsOf(app).PickFromValueList(app, RecordField::Title, TitleField); break;
    case SourceListButton: CommandsOf(app).PickFromValueList(app, RecordField::Sources, SourcesEditor); break;
    case IdScanButton: CommandsOf(app).ScanReferences(app, ContentEditor); break;
    case IdListButton: CommandsOf(app).PickFromValueList(app, RecordField::Id, ContentEditor); break;
    // "Anzeigen" beside "Editieren" and "Löschen" does what the popup's
    // "Anzeigen" does: the selected record as a sheet in the chosen view.
    case ShowButton: CommandsOf(app).ShowRecordSheet(app, st.currentKey, st.settings.sheetTarget); break;
    default: break;  // the rest have no command
  }
}

// The dialog works on a copy, so cancelling it leaves the font unchanged. A new general font needs
// a restart: OK ends the loop in End mode so ShutDown saves it, while Cancel keeps it in memory
// until a later End. The synopsis font applies at once. The document font is only stored.
void ChooseFontFor(App& app, FontChoice& font, int item) {
  FontChoice chosen = font;
  if (!app.screen.ChooseFont(chosen)) return;
  font = chosen;
  if (item == MenuFontGeneral) {
    if (app.Message(kRestartNotice, MbIconInformation | MbOkCancel) == ResultOk) app.state.exitMode = ExitMode::End;
  } else if (item == MenuFontSynopsis) {
    app.screen.SetFont(ContentEditor, font);
    app.screen.SetFont(LastChangeLabel, font);
  }
}

void DispatchMenu(App& app, int item) {
  AppState& st = app.state;
  ProgramSettings& set = st.settings;
  Screen& s = app.screen;
  switch (item) {
    case MenuWarnings: Toggle(app, item); break;
    case MenuEnd: st.exitMode = ExitMode::End; break;
    case MenuAbout: app.Message(AboutText(), MbIconInformation | MbOk); break;
    case MenuImport: CommandsOf(app).ImportRecords(app); break;
    case MenuExport: CommandsOf(app).ExportRecords(app); break;
    case MenuExportOther: CommandsOf(app).ExportForOtherPrograms(app); break;
    case MenuImportTable: CommandsOf(app).ImportTable(app); break;
    case MenuWebPage: app.platform.ShellOpen(kWebPage, ""); break;
    case MenuCompress: CommandsOf(app).CompressDatabase(app); break;
    case MenuUndelete: CommandsOf(app).UndeleteAll(app); break;
    case MenuDeleteAll: CommandsOf(app).MarkAllDeleted(app); break;
    case MenuListView: CommandsOf(app).ListRecords(app, std::nullopt, st.currentKey); break;
    // ExitMode::Defaults keeps ShutDown from saving the fonts in memory over the defaults just
    // written.
    case MenuDefaults:
      if (app.Message(kRestartNotice, MbIconInformation | MbOkCancel) == ResultOk) {
        WriteDefaultSettings(app.platform.Settings());
        st.exitMode = ExitMode::Defaults;
      }
      break;
    case MenuStructure: CommandsOf(app).ShowStructureView(app); break;
    case MenuFormat: CommandsOf(app).RunIdFormatting(app); break;
    case MenuViewer:
    case MenuNotePad:
    case MenuHtml:
      // Only the setting changes here. TurnSteps then moves the check off the old view and writes
      // "Druck".
      set.sheetTarget = SheetTargetOfMenu(item);
      // The toolkit unticks a checked item that is chosen again; the chosen
      // view always carries the mark.
      s.SetMenuCheck(item, true);
      break;
    case MenuPbMode:
      Toggle(app, item);
      // Toggle leaves only 0 or 1, so comparing with 1 follows the new state.
      s.Enable(RunSnippetButton, set.pbMode == 1);
      break;
    // These items act on pickedWord, which BuildEditorPopup set when the editor popup opened.
    case EditorShowSheet: CommandsOf(app).ShowRecordSheet(app, st.pickedWord, set.sheetTarget); break;
    case EditorSearchId: CommandsOf(app).ListRecords(app, RecordField::Id, st.pickedWord); break;
    case EditorSearchAuthor: CommandsOf(app).ListRecords(app, RecordField::Authors, st.pickedWord); break;
    case EditorSearchTitle: CommandsOf(app).ListRecords(app, RecordField::Title, st.pickedWord); break;
    case EditorSearchKeywords: CommandsOf(app).ListRecords(app, RecordField::Keywords, st.pickedWord); break;
    case EditorSearchContent: CommandsOf(app).ListRecords(app, RecordField::Content, st.pickedWord); break;
    case EditorOpenRecord: CommandsOf(app).ShowRecord(app, st.pickedWord); break;
    case EditorCopy: app.platform.SetClipboardText(st.pickedWord); break;
    case EditorPaste: PasteIntoContent(app); break;
    case PopupEdit: CommandsOf(app).ShowRecord(app, st.currentKey); break;
    case PopupShow: CommandsOf(app).ShowRecordSheet(app, st.currentKey, set.sheetTarget); break;
    case PopupDelete: CommandsOf(app).MarkDeleted(app, st.currentKey); break;
    case PopupReferencesHere: CommandsOf(app).ListReferencesTo(app, st.currentKey); break;
    case PopupOpenLink: CommandsOf(app).OpenDocumentLink(app, st.currentKey); break;
    case PopupVersions: CommandsOf(app).ShowRecordVersions(app, st.currentKey); break;
    case MenuFontGeneral: ChooseFontFor(app, set.generalFont, item); break;
    case MenuFontSynopsis: ChooseFontFor(app, set.synopsisFont, item); break;
    case MenuFontDocument: ChooseFontFor(app, set.documentFont, item); break;
    default: break;  // the disabled tree items have no command
  }
}

// Enter searches, checks the ID, or moves the focus on, depending on the focused field. Minus in
// the ID field completes the ID.
void DispatchKey(App& app, int key) {
  Screen& s = app.screen;
  const int focus = s.FocusedGadget();
  if (key == KeyEnter) {
    switch (focus) {
      case SearchTextField: SearchFromFields(app); break;
      case IdField: CommandsOf(app).CheckIdField(app); break;
      case TitleField: s.Focus(AuthorsField); break;
      case AuthorsField: s.Focus(KeywordsEditor); break;
      default: break;
    }
  } else if (key == KeyMinus && focus == IdField) {
    CommandsOf(app).CompleteIdField(app);
  }
}

// The lock comes first, so a second instance never touches the sheet files or the database.
bool StartUpSteps(App& app) {
  Screen& s = app.screen;
  AppState& st = app.state;
  switch (app.platform.AcquireInstanceLock(kWindowTitle)) {
    case LockResult::AlreadyRunning: s.DisplayMessage(kWindowTitle, kAlreadyRunning, MbIconWarning | MbOk); return false;
    case LockResult::ForeignFolder: s.DisplayMessage(kWindowTitle, kForeignLockFolder, MbIconWarning | MbOk); return false;
    case LockResult::Acquired:
    case LockResult::Unavailable: break;  // without a lock file the program still works
  }
  RemoveEarlierSheetFiles(app);
  const OpenOutcome opened = app.db.Open(app.PathOf(kDatabaseFile));
  if (opened == OpenOutcome::Failed) return false;
  if (opened == OpenOutcome::New) {
    CreateSchema(app.db);
  } else {
    EnsureLookupIndexes(app.db);
    EnsureHistoryTable(app.db);
  }
  // No undeleted record: the first-run rows and the default settings are written before the read
  // below, so the read finds them.
  if (app.db.Query("SELECT ID FROM " + std::string(kTableBase) + " WHERE DEL = 0") == 0) {
    WriteFirstRunRows(app.db, RecordTimestamp(app.clock));
    WriteDefaultSettings(app.platform.Settings());
  }
  // The settings must be read before the window is built, because the fonts, checks and button
  // states below come from them.
  st.settings = ReadProgramSettings(app.platform.Settings());

  s.BuildMainWindow(kWindowTitle);
  ApplyFonts(app);
  s.Show(RecordList, false);
  for (const ToggleSetting& t : kToggles) s.SetMenuCheck(t.menuItem, st.settings.*t.value != 0);
  s.SetMenuCheck(MenuItemOf(st.settings.sheetTarget), true);
  st.shownTarget = st.settings.sheetTarget;
  s.SetState(AndOption, 1);
  if (!app.platform.FileExists(app.PathOf(kStructureFile))) {
    s.Enable(StructureButton, false);
    s.EnableMenuItem(MenuStructure, false);
  }
  const auto columns = RecordListColumns();
  // Columns are added from index 1, so the table's first column is not added here.
  for (size_t c = 1; c < columns.size(); ++c) s.ListAddColumn(RecordList, columns[c].title, columns[c].width);
  for (int item : {MenuTreeAuthors, MenuTreeTitles, MenuTreeKeywords, MenuTreeSources}) s.EnableMenuItem(item, false);
  s.Enable(ValueListButton, false);
  s.ComboClear(CategoryCombo);
  for (const RecordFieldRow& f : kRecordFieldTable)
    if (f.comboCaption) s.ComboAdd(CategoryCombo, f.comboCaption);
  s.SetState(CategoryCombo, 1);
  if (st.settings.pbMode == 0) s.Enable(RunSnippetButton, false);
  // The list is filled first, with no field and an empty search text; the sort state is then reset
  // to column 0, ascending.
  ListRecords(app, std::nullopt, "");
  st.sortColumn = 0;
  st.sortDirection = 1;
  s.ShowMainWindow();
  for (int g : {AuthorListButton, TitleListButton, IdScanButton, SourceListButton, KeywordListButton, ValueListButton})
    s.SetFlatLook(g);
  return true;
}

// The list's current row decides the record buttons and the document link.
void UpdateBrowseState(App& app) {
  AppState& st = app.state;
  Screen& s = app.screen;
  st.currentKey = TrimBlanks(s.GetText(RecordList));
  st.noSelection = st.currentKey.empty();
  if (st.noSelection != st.appliedNoSelection) {
    for (int g : {OpenButton, DeleteButton, ShowButton}) s.Enable(g, !st.noSelection);
    st.appliedNoSelection = st.noSelection;
  }
  if (st.currentKey != st.lastKey) {
    st.lastKey = st.currentKey;
    st.currentLinkId = std::atoi(app.db.SelectValue("LINK_ID", "ID", st.currentKey).c_str());
  }
}

void TurnSteps(App& app, const Event& e) {
  AppState& st = app.state;
  Screen& s = app.screen;

  // The refresh before dispatch makes every command see the row that is selected now.
  UpdateBrowseState(app);
  // A right release in the content editor opens the editor popup before the switch, whatever else
  // the event does.
  if (e.kind == EventKind::RightRelease && s.FocusedGadget() == ContentEditor) CommandsOf(app).OpenEditorPopup(app);

  switch (e.kind) {
    case EventKind::Gadget: DispatchGadget(app, e); break;
    case EventKind::Menu: DispatchMenu(app, e.number); break;
    case EventKind::Close: st.exitMode = ExitMode::End; break;
    case EventKind::Key: DispatchKey(app, e.number); break;
    case EventKind::HeaderClick: CommandsOf(app).SortListByColumn(app, e.number); break;
    case EventKind::LinkActivated: CommandsOf(app).OpenEditorLink(app, e.text); break;
    default: break;
  }
  // A command may have refilled the list: the buttons follow it now, not
  // only at the next event.
  UpdateBrowseState(app);

  // Each change of sheetTarget, from the view menu or from any command, is shown and stored here
  // once per turn. shownTarget remembers which item carries the check.
  if (st.settings.sheetTarget != st.shownTarget) {
    s.SetMenuCheck(MenuItemOf(st.shownTarget), false);
    st.shownTarget = st.settings.sheetTarget;
    s.SetMenuCheck(MenuItemOf(st.shownTarget), true);
    WriteSetting(app.platform.Settings(), Setting::Druck, SheetTargetSettingText(st.settings.sheetTarget));
  }
}

}  // namespace

// Without a record list set on the app, the program's own list is used.
Shell::Shell(App& app) : app_(app) {
  if (!app_.list) app_.list = &ProgramRecordList();
}

// An end requested during start-up stops it and sets Abort mode, so ShutDown will not save the
// fonts.
bool StartUp(App& app) {
  try {
    return StartUpSteps(app);
  } catch (const EndProgramRequested&) {
    app.state.exitMode = ExitMode::Abort;
    return false;
  }
}

// After an end request the exit mode is Abort; ExitRequested then reports true and the loop stops.
void Turn(App& app, const Event& e) {
  try {
    TurnSteps(app, e);
  } catch (const EndProgramRequested&) {
    app.state.exitMode = ExitMode::Abort;
  }
}

// The fonts are saved only in End mode. Defaults mode keeps the defaults just written, and Abort
// mode keeps the stored values.
void ShutDown(App& app) {
  RemoveWrittenSheetFiles(app);
  if (app.state.exitMode == ExitMode::End) SaveFontSettings(app.platform.Settings(), app.state.settings);
  app.db.Close();
}

}  // namespace lorvik
