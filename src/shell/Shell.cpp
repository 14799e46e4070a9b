#include "shell/Shell.h"

#include <cstdlib>

#include "browse/RecordList.h"
#include "browse/References.h"
#include "exchange/Backup.h"
#include "exchange/Sheet.h"
#include "records/Delete.h"
#include "records/IdNumbering.h"
#include "records/Record.h"
#include "records/Save.h"
#include "shell/EditorAssist.h"
#include "shell/Window.h"
#include "snippet/Snippet.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {
void ApplyFonts(App& app) {
  Screen& s = app.screen;
  for (const GadgetSpec& g : MainGadgets()) s.SetFont(g.number, app.state.settings.generalFont);
  s.SetFont(ContentEditor, app.state.settings.synopsisFont);
  s.SetFont(LastChangeLabel, app.state.settings.synopsisFont);
}

void ToggleSetting(App& app, int& value, int item, const char* name) {
  value = value == 0 ? 1 : 0;
  app.screen.SetMenuCheck(item, value != 0);
  app.platform.Settings().WriteText(kLorvikKey, name, std::to_string(value));
}

void DispatchGadget(App& app, const Event& e) {
  AppState& st = app.state;
  Screen& s = app.screen;
  switch (e.number) {
    case SaveButton: SaveRecord(app, s.GetText(IdField)); break;
    case OpenButton: ShowRecord(app, st.currentKey); break;
    case RecordList:
      if (e.type == 2) {
        ShowRecord(app, st.currentKey);
      } else if (e.type == 1) {
        s.EnableMenuItem(PopupOpenLink, st.currentLinkId != 0);
        s.ShowPopupMenu(RecordPopupMenu);
      }
      break;
    case RecordTree:
      if (e.type == 2) ShowRecord(app, st.currentKey);
      else if (e.type == 1) s.ShowPopupMenu(RecordPopupMenu);
      break;
    case NewButton: ShowRecord(app, "-1"); break;
    case DeleteButton: MarkDeleted(app, st.currentKey); break;
    case RunSnippetButton:
      if (st.settings.pbMode != 0) RunSnippet(app, s.GetText(ContentEditor));
      break;
    case SheetButton: ShowRecordSheet(app, st.currentKey, -1); break;
    case SearchButton: ListRecords(app, s.GetText(CategoryCombo), s.GetText(SearchTextField)); break;
    case StructureButton: ShowStructureView(app); break;
    case KeywordListButton: PickFromValueList(app, "Schlagwort-Liste", "KXDATA_KEY", "KEY", KeywordsEditor); break;
    case AuthorListButton: PickFromValueList(app, "Autoren-Liste", "", "AUTHOR", AuthorsField); break;
    case TitleListButton: PickFromValueList(app, "Titel-Liste", "KXDATA", "TITLE", TitleField); break;
    case SourceListButton: PickFromValueList(app, "Quellen-Liste", "", "SOURCE", SourcesEditor); break;
    case IdScanButton: ScanReferences(app, ContentEditor); break;
    case IdListButton: PickFromValueList(app, "ID-Liste", "KXDATA", "ID", ContentEditor); break;
    default: break;  // ShowButton and the rest have no command
  }
}

void ChooseFontFor(App& app, FontSpec& font, int item) {
  FontSpec chosen = font;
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
    case MenuWarnings: ToggleSetting(app, set.hinweis, MenuWarnings, "Hinweis"); break;
    case MenuEnd: st.exitMode = ExitMode::End; break;
    case MenuAbout: app.Message(AboutText(), MbIconInformation | MbOk); break;
    case MenuImport: ImportRecords(app); break;
    case MenuExport: ExportRecords(app); break;
    case MenuWebPage: app.platform.ShellOpen(kWebPage, ""); break;
    case MenuCompress:
      if (MakeSafetyCopy(app, SafetyKind::Compress, true)) CompressDatabase(app);
      break;
    case MenuUndelete: UndeleteAll(app); break;
    case MenuDeleteAll: MarkAllDeleted(app); break;
    case MenuListView: ListRecords(app, "", st.currentKey); break;
    case MenuDefaults:
      if (app.Message(kRestartNotice, MbIconInformation | MbOkCancel) == ResultOk) {
        WriteDefaultSettings(app.platform.Settings());
        st.exitMode = ExitMode::Defaults;
      }
      break;
    case MenuStructure: ShowStructureView(app); break;
    case MenuFormat: RunIdFormatting(app); break;
    case MenuViewer:
    case MenuNotePad:
    case MenuHtml: set.sheetTarget = item - MenuViewer; break;
    case MenuPbMode:
      ToggleSetting(app, set.pbMode, MenuPbMode, "PBMode");
      s.Enable(RunSnippetButton, set.pbMode == 1);
      break;
    case EditorShowSheet: ShowRecordSheet(app, st.pickedWord, set.sheetTarget); break;
    case EditorSearchId: ListRecords(app, "ID", st.pickedWord); break;
    case EditorSearchAuthor: ListRecords(app, "AUTHOR", st.pickedWord); break;
    case EditorSearchTitle: ListRecords(app, "TITLE", st.pickedWord); break;
    case EditorSearchKeywords: ListRecords(app, "KEY", st.pickedWord); break;
    case EditorSearchContent: ListRecords(app, "SYNOPSIS", st.pickedWord); break;
    case EditorOpenRecord: ShowRecord(app, st.pickedWord); break;
    case EditorCopy: app.platform.SetClipboardText(st.pickedWord); break;
    case EditorPaste: s.SetText(ContentEditor, s.GetText(ContentEditor) + app.platform.ClipboardText()); break;
    case PopupEdit: ShowRecord(app, st.currentKey); break;
    case PopupShow: ShowRecordSheet(app, st.currentKey, set.sheetTarget); break;
    case PopupDelete: MarkDeleted(app, st.currentKey); break;
    case MenuFontGeneral: ChooseFontFor(app, set.generalFont, item); break;
    case MenuFontSynopsis: ChooseFontFor(app, set.synopsisFont, item); break;
    case MenuFontDocument: ChooseFontFor(app, set.documentFont, item); break;
    default: break;  // item 53 and the disabled tree items have no command
  }
}

void DispatchKey(App& app, int key) {
  Screen& s = app.screen;
  const int focus = s.FocusedGadget();
  if (key == 13) {
    switch (focus) {
      case SearchTextField: ListRecords(app, s.GetText(CategoryCombo), s.GetText(SearchTextField)); break;
      case IdField: CheckIdField(app); break;
      case TitleField: s.Focus(AuthorsField); break;
      case AuthorsField: s.Focus(KeywordsEditor); break;
      default: break;
    }
  } else if (key == 189 && focus == IdField) {
    CompleteIdField(app);
  }
}

void OpenLink(App& app, const std::string& link) {
  const size_t cut = link.find_last_of("\\/");
  const bool isAddress = link.find("://") != std::string::npos || link.rfind("www.", 0) == 0 ||
                         link.rfind("mailto:", 0) == 0;
  app.platform.ShellOpen(link, cut == std::string::npos || isAddress ? std::string() : link.substr(0, cut));
}

bool StartUpSteps(App& app) {
  Screen& s = app.screen;
  AppState& st = app.state;
  if (app.platform.AcquireInstanceLock(kWindowTitle) == LockResult::AlreadyRunning) {
    s.DisplayMessage(kWindowTitle, kAlreadyRunning, MbIconWarning | MbOk);
    return false;
  }
  const OpenOutcome opened = app.db.Open(app.PathOf(kDatabaseFile));
  if (opened == OpenOutcome::Failed) return false;
  if (opened == OpenOutcome::New) CreateSchema(app.db);
  EnsureLookupIndexes(app.db);
  if (app.db.Query("SELECT ID FROM KXDATA WHERE DEL = 0") == 0) {
    WriteFirstRunRows(app.db, RecordTimestamp(app.clock));
    WriteDefaultSettings(app.platform.Settings());
  }
  st.settings = ReadProgramSettings(app.platform.Settings());

  s.BuildMainWindow(kWindowTitle);
  ApplyFonts(app);
  s.Show(RecordList, false);
  s.SetMenuCheck(MenuWarnings, st.settings.hinweis != 0);
  s.SetMenuCheck(MenuPbMode, st.settings.pbMode != 0);
  s.SetMenuCheck(MenuViewer + st.settings.sheetTarget, true);
  st.shownTarget = st.settings.sheetTarget;
  s.SetState(AndOption, 1);
  if (!app.platform.FileExists(app.PathOf(kStructureFile))) {
    s.Enable(StructureButton, false);
    s.EnableMenuItem(MenuStructure, false);
  }
  const auto columns = RecordListColumns();
  for (size_t c = 1; c < columns.size(); ++c) s.ListAddColumn(RecordList, columns[c].title, columns[c].width);
  for (int item : {MenuTreeAuthors, MenuTreeTitles, MenuTreeKeywords, MenuTreeSources}) s.EnableMenuItem(item, false);
  s.Enable(ValueListButton, false);
  s.ComboClear(CategoryCombo);
  for (const char* f : {"ID", "AUTHOR", "TITLE", "SYNOPSIS"}) s.ComboAdd(CategoryCombo, f);
  s.SetState(CategoryCombo, 1);
  if (st.settings.pbMode == 0) s.Enable(RunSnippetButton, false);
  ListRecords(app, "", "");
  st.sortColumn = 0;
  st.sortDirection = 1;
  s.ShowMainWindow();
  for (int g : {AuthorListButton, TitleListButton, IdScanButton, SourceListButton, KeywordListButton, ValueListButton})
    s.SetFlatLook(g);
  return true;
}

void TurnSteps(App& app, const Event& e) {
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
  if (e.kind == EventKind::RightRelease && s.FocusedGadget() == ContentEditor) OpenEditorPopup(app);

  switch (e.kind) {
    case EventKind::Gadget: DispatchGadget(app, e); break;
    case EventKind::Menu: DispatchMenu(app, e.number); break;
    case EventKind::Close: st.exitMode = ExitMode::End; break;
    case EventKind::Key: DispatchKey(app, e.number); break;
    case EventKind::HeaderClick: SortListByColumn(app, e.number); break;
    case EventKind::LinkActivated: OpenLink(app, e.text); break;
    default: break;
  }

  if (st.settings.sheetTarget != st.shownTarget) {
    s.SetMenuCheck(MenuViewer + st.shownTarget, false);
    st.shownTarget = st.settings.sheetTarget;
    s.SetMenuCheck(MenuViewer + st.shownTarget, true);
    app.platform.Settings().WriteText(kLorvikKey, "Druck", std::to_string(st.settings.sheetTarget));
  }
}

}  // namespace

bool StartUp(App& app) {
  try {
    return StartUpSteps(app);
  } catch (const EndProgramRequested&) {
    app.state.exitMode = ExitMode::Abort;
    return false;
  }
}

void Turn(App& app, const Event& e) {
  try {
    TurnSteps(app, e);
  } catch (const EndProgramRequested&) {
    app.state.exitMode = ExitMode::Abort;
  }
}

void ShutDown(App& app) {
  if (app.state.exitMode == ExitMode::End) SaveFontSettings(app.platform.Settings(), app.state.settings);
  app.db.Close();
}

}  // namespace lorvik
