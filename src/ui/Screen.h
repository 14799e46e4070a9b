#pragma once
// The one door from the program's logic to whatever draws the windows.
// Every control is addressed by its window and gadget number, every menu item by
// its number. Texts are Windows-1252 bytes with CR LF line breaks; the adapter
// converts at its edge. The Qt implementation lives in ui/qt, the scripted fake
// for the tests in tests/fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lorvik {

// Window numbers of the program's windows.
enum WindowId : int {
  MainWindowId = 0,
  ViewerWindowId = 2,
  ValueListWindowId = 3,
  ProgressWindowId = 4,
  IdFormatWindowId = 5,
  VersionWindowId = 6,
};

// Message box flags, as the program's callers pass them.
enum MessageFlags : int {
  MbOk = 0,
  MbOkCancel = 1,
  MbYesNo = 4,
  MbIconQuestion = 32,
  MbIconWarning = 48,
  MbIconInformation = 64,
  MbDefaultSecond = 256,  // the second button is the default (No of Yes/No)
};
enum MessageResult : int { ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

// A piece of an editor's text, in the control's own character positions.
struct TextSpan {
  int from = 0, length = 0;
  bool operator==(const TextSpan&) const = default;
};

struct FontChoice {
  std::string face;
  int points = 0;  // 0: the platform's default height
  bool operator==(const FontChoice&) const = default;
};

// 0xRRGGBB; negative leaves a colour as it is.
using Rgb = int32_t;
constexpr Rgb MakeRgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

enum ListImage : int { BlankImage = 0, LinkImage = 1 };

// ---- References, value lists and the editor popup ----------------------
// Screen coordinates of the desktop (pixels).
struct ScreenPoint {
  int x = 0, y = 0;
};
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What the user did in the value-list window (window 3).
struct ValueListAnswer {
  bool accepted = false;  // false: Escape or the close box
  std::string entry;      // the text of the entry field, as typed
  int currentRow = -1;    // the list's current row, -1: none
};

// One entry of a popup menu the program builds at run time.
enum class PopupEntryKind { Item, Separator, SubmenuBegin, SubmenuEnd };
struct PopupEntry {
  PopupEntryKind kind = PopupEntryKind::Item;
  int item = 0;       // menu item number, for Item
  std::string text;   // Windows-1252; the caption of an Item or a submenu
  bool enabled = true;
};

struct IdFormatChoice {
  bool started = false;  // false: cancelled by Escape or the close box
  int width = 3;
  bool newNumbers = false;
};

// One earlier version of a record in the version window (window 6).
struct VersionEntry {
  std::vector<std::string> cells;  // one per column of the list
  std::string sheet;               // the version as the text sheet shows a record
  std::vector<int> changedLines;   // lines of the sheet (0-based) that the current record does not have
};

class Screen {
 public:
  virtual ~Screen() = default;

  // The main window, built hidden from the gadget and menu tables.
  virtual void BuildMainWindow(const std::string& caption) = 0;
  virtual void ShowMainWindow() = 0;
  virtual void EnableWindow(int window, bool enabled) = 0;

  // Text of a field, editor, label, group box or button. For a list: the first
  // column of its current row; for a drop-down list: the chosen entry.
  virtual std::string GetText(int gadget) = 0;
  virtual void SetText(int gadget, const std::string& text) = 0;
  // Characters the user typed into a gadget that Windows-1252 cannot hold
  // (GetText shows them as '?'); empty when the text is storable as it is.
  virtual std::u32string UnstorableCharacters(int gadget) = 0;
  // Option and check box: 0/1; drop-down list: chosen index; tree: selected item
  // or -1; slider and progress bar: value.
  virtual int GetState(int gadget) = 0;
  virtual void SetState(int gadget, int state) = 0;
  virtual void Enable(int gadget, bool enabled) = 0;
  virtual bool IsEnabled(int gadget) = 0;
  virtual void Show(int gadget, bool visible) = 0;
  virtual bool IsVisible(int gadget) = 0;
  virtual void Focus(int gadget) = 0;
  virtual int FocusedGadget() = 0;  // -1 when no gadget of the main window has it
  virtual void SetFont(int gadget, const FontChoice& font) = 0;
  virtual void SetFlatLook(int gadget) = 0;

  // Text selection in editors and fields, in the control's own character
  // positions (a line break counts as one character).
  virtual void SelectText(int gadget, int from, int to) = 0;  // to = -1: the end
  virtual int SelectionStart(int gadget) = 0;
  // Sets an editor's text with the given characters marked as links (shown
  // like a hyperlink), text and marks as one change: a text with thousands of
  // marks is laid out once, as a text without them is.
  virtual void SetLinkedText(int gadget, const std::string& text, const std::vector<TextSpan>& links) = 0;

  // Drop-down lists.
  virtual void ComboClear(int gadget) = 0;
  virtual void ComboAdd(int gadget, const std::string& text) = 0;

  // Report lists. Rows are 0-based here.
  virtual void ListAddColumn(int gadget, const std::string& title, int width) = 0;
  virtual void ListBeginUpdate(int gadget) = 0;  // redrawing suspended
  virtual void ListEndUpdate(int gadget) = 0;    // one repaint
  virtual void ListClear(int gadget) = 0;
  // The list copies the cells; the caller may reuse what they point into.
  virtual void ListAddRow(int gadget, std::span<const std::string_view> cells, ListImage image) = 0;
  // Replaces the cells and picture of one row, which keeps its place and marks;
  // the cells must not point into the list itself.
  virtual void ListSetRow(int gadget, int row, std::span<const std::string_view> cells, ListImage image) = 0;
  // No row is current or highlighted any more, as after ListClear.
  virtual void ListClearMarks(int gadget) = 0;
  virtual int ListCount(int gadget) = 0;
  virtual std::string ListCell(int gadget, int row, int column) = 0;
  // The same without a copy, for reading every row; valid until the list changes.
  virtual std::string_view ListCellView(int gadget, int row, int column) = 0;
  virtual int ListCurrentRow(int gadget) = 0;  // -1: no row carries the focus mark
  virtual int ListSelectedRow(int gadget) = 0;  // highlighted row, -1: none
  // Highlights a row without making it current; -1 removes every highlight.
  virtual void ListHighlightRow(int gadget, int row) = 0;
  // Makes a row current and highlighted, as a click on it does.
  virtual void ListSetCurrentRow(int gadget, int row) = 0;
  virtual void ListScrollRowToTop(int gadget, int row) = 0;
  virtual void ListSetColours(int gadget, Rgb background, Rgb text) = 0;
  // Rows in the new order: order[i] is the old index of the row now at i.
  virtual void ListReorder(int gadget, const std::vector<int>& order) = 0;
  virtual void TreeClear(int gadget) = 0;

  // Menus.
  virtual void EnableMenuItem(int item, bool enabled) = 0;
  virtual bool IsMenuItemEnabled(int item) = 0;
  virtual void SetMenuCheck(int item, bool checked) = 0;
  virtual bool IsMenuChecked(int item) = 0;
  // Shows a popup menu at the mouse; a chosen item arrives later as a menu event.
  virtual void ShowPopupMenu(int menu) = 0;

  // Modal pieces: each returns when the user has answered.
  virtual int DisplayMessage(const std::string& caption, const std::string& text, int flags) = 0;
  // The same box with a UTF-8 text: for naming characters that Windows-1252
  // cannot hold. The caption is Windows-1252 as everywhere.
  virtual int DisplayMessageUtf8(const std::string& caption, const std::string& utf8Text, int flags) = 0;
  // The entry's text on "Ok" or Enter; nothing when the user dismissed the
  // question ("Abbrechen", Escape, the close box), so a caller never mistakes a
  // cancel for an empty answer.
  virtual std::optional<std::string> InputRequester(const std::string& title, const std::string& prompt,
                                                    const std::string& defaultText) = 0;
  // Returns false when the user cancels; on true `font` holds the choice.
  virtual bool ChooseFont(FontChoice& font) = 0;
  // The chosen path as the file system spells it (UTF-8 bytes, not Windows-1252);
  // empty when the user cancels.
  virtual std::string OpenFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) = 0;
  virtual std::string SaveFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) = 0;
  // The save requester for a choice of file types: `chosenType` gets the
  // place (from 0) of the type the user had picked in `pattern`. A screen
  // that cannot tell gives the first.
  virtual std::string SaveFileRequesterWithType(const std::string& title, const std::string& defaultFile,
                                                const std::string& pattern, int& chosenType) {
    chosenType = 0;
    return SaveFileRequester(title, defaultFile, pattern);
  }
  // The save requester's own question whether an existing file (path as the
  // file system spells it) is to be replaced, in the toolkit's words, under the
  // requester's title; true for yes. For a name the program completes after
  // the requester has closed.
  virtual bool ConfirmReplace(const std::string& title, const std::string& path) = 0;
  // The ID format dialog; `sample` gives the sample text for a digit count.
  virtual IdFormatChoice RunIdFormatDialog(const std::function<std::string(int)>& sample) = 0;

  // Progress window.
  virtual void OpenProgressWindow(const std::string& title, int steps) = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void SetProgressBar(int value) = 0;
  virtual void CloseProgressWindow(int window, bool wait) = 0;
  virtual void PumpEvents() = 0;
  // True once the user has pressed the progress window's "Abbrechen" (offered
  // while the work runs, not at the final wait); events pending since the last
  // PumpEvents are not looked at.
  virtual bool ProgressCancelled() = 0;

  // ---- References, value lists and the editor popup ----------------------
  // The mouse pointer and the desktop's work area (without panels), in screen
  // pixels.
  virtual ScreenPoint CursorPosition() = 0;
  virtual ScreenRect DesktopWorkArea() = 0;
  // The value-list window: `values` listed in order, the entry field focused,
  // the window's outer top-left corner at (x, y). Returns when the user accepts
  // (Enter, a double click, the accept button) or cancels (Escape, close box).
  virtual ValueListAnswer RunValueListWindow(const std::string& title, const std::vector<std::string>& values,
                                             int x, int y) = 0;
  // The selected characters of an editor or field (line breaks as CR LF).
  virtual std::string SelectedText(int gadget) = 0;
  // Builds a popup menu from `entries` and shows it one pixel above and left of
  // the mouse; a chosen item arrives later as a menu event.
  virtual void ShowBuiltPopupMenu(const std::vector<PopupEntry>& entries) = 0;

  // --- Record sheet viewer (window 2) ---
  // Opens the viewer with the text read-only in `font` and runs its own loop;
  // returns once the user has closed it (close box or Escape). The caller
  // disables and re-enables the main window around it.
  virtual void RunSheetViewer(const std::string& caption, const std::string& text, const FontChoice& font) = 0;

  // --- Earlier versions of a record (window 6) ---
  // The versions listed under `columns`, newest first, beside the chosen one's
  // sheet in `sheetFont` with its changed lines marked. Returns the version to
  // load into the editor ("In den Editor laden"), or -1 when the user closed
  // the window (its close button, Escape, the close box). The caller disables and
  // re-enables the main window around it.
  virtual int RunVersionWindow(const std::string& caption, const std::vector<std::string>& columns,
                               const std::vector<VersionEntry>& versions, const FontChoice& sheetFont) = 0;
};

}  // namespace lorvik
