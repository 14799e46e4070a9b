#pragma once
// The main window described as data: every gadget with its number, kind,
// position, caption and picture, the menu bar and the record popup menu. The Qt
// adapter builds the window from these tables; nothing else hard-codes a place.
#include <span>
#include <string>

namespace lorvik {

enum Gadget : int {
  IdField = 0,
  TitleField = 1,
  AuthorsField = 2,
  SourcesEditor = 3,
  ContentEditor = 4,
  EditorFrame = 5,
  SaveButton = 6,
  NewButton = 7,
  OpenButton = 8,
  DeleteButton = 9,
  KeywordsEditor = 10,
  IdLabel = 11,
  TitleLabel = 12,
  AuthorsLabel = 13,
  KeywordsLabel = 14,
  SourcesLabel = 15,
  ContentLabel = 16,
  RecordList = 17,
  RunSnippetButton = 18,
  SearchButton = 19,
  KeywordListButton = 21,
  LastChangeLabel = 22,
  DatabaseFrame = 23,
  SearchFrame = 24,
  CategoryCombo = 25,
  SearchTextField = 26,
  CategoryLabel = 27,
  SearchTextLabel = 28,
  SheetButton = 29,
  StructureButton = 30,
  LastChangeFrame = 31,
  AndOption = 32,
  OrOption = 33,
  LinkFrame = 34,
  RecordTree = 35,
  AuthorListButton = 36,
  TitleListButton = 37,
  IdScanButton = 38,
  SourceListButton = 39,
  ValueListButton = 40,
  ShowButton = 41,
  IdListButton = 42,
};

// Gadgets of the value-list window (window 3), the progress window (window 4)
// and the ID format dialog (window 5).
enum AuxGadget : int {
  ValueListView = 70,
  AcceptButton = 71,
  ValueEntryField = 72,
  ProgressBarGadget = 20,
  ProgressTextGadget = 80,
  ProgressCloseButton = 81,
  ProgressFrame = 82,
  ProgressCancelButton = 83,
  DigitsSlider = 90,
  FormatSample = 91,
  StartFormattingButton = 92,
  NewNumbersBox = 93,
  // The record sheet viewer (window 2).
  ViewerText = 60,
  ViewerPrintButton = 61,
  // The earlier versions of a record (window 6).
  VersionList = 100,
  VersionSheet = 101,
  LoadVersionButton = 102,
  CloseVersionsButton = 103,
};

enum class GadgetKind { GroupBox, Label, Tree, List, PictureButton, PushButton, ComboBox, TextField, Option, RichEditor };

// Pictures drawn on buttons: a small icon followed by a word.
enum Picture : int {
  NoPicture = 0,
  PicturePrint = 1,
  PictureSave = 2,
  PictureDelete = 3,
  PictureNew = 4,
  PictureSearch = 5,
  PictureEdit = 6,
  PictureTree = 7,
  PictureCopy = 8,
  PictureDownArrow = 9,
  PictureBlank = 12,
  PictureShow = 13,
  PictureLink = 14,
  PictureRun = 15,
  PictureIdLinks = 16,
};

struct GadgetRow {
  int number;
  GadgetKind kind;
  int x, y, width, height;
  const char* caption;  // Windows-1252
  Picture picture;
  const char* name;
};

struct PictureRow {
  Picture picture;
  int width, height;
  const char* word;  // Windows-1252; empty for a bare icon
};

enum MenuItem : int {
  MenuWarnings = 1,
  MenuEnd = 2,
  MenuAbout = 3,
  MenuImport = 5,
  MenuExport = 6,
  MenuWebPage = 7,
  MenuCompress = 8,
  MenuUndelete = 9,
  MenuDeleteAll = 10,
  MenuListView = 12,
  MenuTreeKeywords = 13,
  MenuTreeAuthors = 14,
  MenuTreeTitles = 15,
  MenuTreeSources = 16,
  MenuDefaults = 17,
  MenuStructure = 18,
  MenuFormat = 19,
  MenuViewer = 20,
  MenuNotePad = 21,
  MenuHtml = 22,
  MenuPbMode = 25,
  // The program's own items for data other programs read.
  MenuExportOther = 26,
  MenuImportTable = 27,
  MenuFontGeneral = 60,
  MenuFontSynopsis = 61,
  MenuFontDocument = 62,
  PopupShow = 51,
  PopupEdit = 50,
  PopupDelete = 52,
  PopupOpenLink = 53,
  PopupReferencesHere = 54,  // the records whose text refers to the selected one
  PopupVersions = 55,        // the earlier versions of the selected record
  // The content editor's popup.
  EditorHeading = 30,
  EditorShowSheet = 31,
  EditorSearchId = 32,
  EditorSearchAuthor = 33,
  EditorSearchTitle = 34,
  EditorSearchKeywords = 35,
  EditorSearchContent = 36,
  EditorOpenRecord = 38,
  EditorCopy = 39,
  EditorPaste = 40,
};

// The editor popup is built anew at each right click (shell/EditorAssist).
enum PopupMenuId : int { RecordPopupMenu = 1, EditorPopupMenu = 2 };

enum class MenuEntryKind { Item, Separator, SubmenuBegin, SubmenuEnd, MenuBegin };

struct MenuEntry {
  MenuEntryKind kind;
  int item;           // for Item
  const char* text;   // Windows-1252
};

inline constexpr int kMainClientWidth = 780;
inline constexpr int kMainClientHeight = 570;
inline constexpr int kContentBackground = 0xFFFFF0;  // red 255, green 255, blue 240

std::span<const GadgetRow> MainGadgets();
std::span<const PictureRow> Pictures();
const PictureRow* FindPicture(Picture p);
const GadgetRow* FindGadget(int number);
// The menu bar: MenuBegin opens a top-level menu, SubmenuBegin/End nest.
std::span<const MenuEntry> MenuBar();
std::span<const MenuEntry> RecordPopupEntries();

// List columns: "ID" comes with the list; start-up adds the rest.
struct ListColumnRow {
  const char* title;
  int width;
};
std::span<const ListColumnRow> RecordListColumns();

}  // namespace lorvik
