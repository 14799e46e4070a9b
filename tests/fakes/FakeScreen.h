#pragma once
// A scripted screen: it keeps every gadget's text and state, records what was
// shown, and answers message boxes, requesters and dialogs from queues that a
// test fills in advance (unanswered message boxes answer OK).
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/Screen.h"

namespace lorvik::test {

struct ShownMessage {
  std::string caption;
  std::string text;
  int flags = 0;
};

struct FakeRow {
  std::vector<std::string> cells;
  ListImage image = BlankImage;
};

struct FakeGadget {
  std::string text;
  int state = 0;
  bool enabled = true;
  bool visible = true;
  bool flat = false;
  FontChoice font;
  int selFrom = 0, selTo = 0;
  std::vector<std::pair<int, int>> links;  // (from, length)
  int markCalls = 0;                       // SetLinkedText calls
  std::vector<std::string> entries;        // drop-down list
  std::u32string unstorable;               // what the "user typed" that cp1252 lacks
  // Report list.
  std::vector<std::pair<std::string, int>> columns;
  std::vector<FakeRow> rows;
  int currentRow = -1;
  int highlightedRow = -1;
  int topRow = 0;
  Rgb background = -1, foreground = -1;
  int updateDepth = 0;
  int repaints = 0;
};

struct ProgressLog {
  std::string title;
  int steps = 0;
  std::vector<std::string> texts;
  std::vector<int> bars;
  bool open = false;
  bool closedWithWait = false;
  bool cancelled = false;  // "Abbrechen" was pressed while it was open
};

class FakeScreen : public Screen {
 public:
  // What the test sees.
  std::map<int, FakeGadget> gadgets;
  std::map<int, bool> menuEnabled;
  std::map<int, bool> menuChecked;
  std::vector<ShownMessage> messages;
  std::vector<int> popups;
  std::vector<ProgressLog> progress;
  std::map<int, bool> windowEnabled;
  int focus = -1;
  bool built = false, shown = false;
  std::string caption;
  std::vector<std::string> fontDialogsOpenedWith;
  std::vector<std::string> requesterPrompts;
  std::vector<std::string> fileRequests;  // "open|title|proposed name|pattern", "save|..."

  // What the test answers.
  std::deque<int> messageAnswers;  // 1 OK, 2 Cancel, 6 Yes, 7 No
  std::deque<bool> replaceAnswers;  // ConfirmReplace; none left: no
  // Nothing (std::nullopt) stands for a dismissed question.
  std::deque<std::optional<std::string>> inputAnswers;
  std::deque<std::optional<FontChoice>> fontAnswers;
  std::deque<std::string> fileAnswers;
  std::deque<int> fileTypeAnswers;  // the file type picked in a save requester; none left: the first
  std::deque<IdFormatChoice> idFormatAnswers;
  std::vector<std::string> idFormatSamples;  // samples the dialog showed

  FakeGadget& G(int gadget) { return gadgets[gadget]; }
  const ShownMessage* LastMessage() const { return messages.empty() ? nullptr : &messages.back(); }
  std::vector<std::string> Column(int gadget, int column);
  // A user click on a row: makes it current (and highlighted).
  void ClickRow(int gadget, int row);

  void BuildMainWindow(const std::string& caption) override;
  void ShowMainWindow() override { shown = true; }
  void EnableWindow(int window, bool enabled) override { windowEnabled[window] = enabled; }
  std::string GetText(int gadget) override;
  void SetText(int gadget, const std::string& text) override;
  std::u32string UnstorableCharacters(int gadget) override { return G(gadget).unstorable; }
  int GetState(int gadget) override { return G(gadget).state; }
  void SetState(int gadget, int state) override { G(gadget).state = state; }
  void Enable(int gadget, bool enabled) override;
  bool IsEnabled(int gadget) override { return G(gadget).enabled; }
  void Show(int gadget, bool visible) override { G(gadget).visible = visible; }
  bool IsVisible(int gadget) override { return G(gadget).visible; }
  void Focus(int gadget) override { focus = gadget; }
  int FocusedGadget() override { return focus; }
  void SetFont(int gadget, const FontChoice& font) override { G(gadget).font = font; }
  void SetFlatLook(int gadget) override { G(gadget).flat = true; }
  void SelectText(int gadget, int from, int to) override;
  int SelectionStart(int gadget) override { return G(gadget).selFrom; }
  void SetLinkedText(int gadget, const std::string& text, const std::vector<TextSpan>& links) override {
    SetText(gadget, text);
    ++G(gadget).markCalls;
    for (const TextSpan& sp : links) G(gadget).links.emplace_back(sp.from, sp.length);
  }
  void ComboClear(int gadget) override { G(gadget).entries.clear(); }
  void ComboAdd(int gadget, const std::string& text) override { G(gadget).entries.push_back(text); }
  void ListAddColumn(int gadget, const std::string& title, int width) override;
  void ListBeginUpdate(int gadget) override { ++G(gadget).updateDepth; }
  void ListEndUpdate(int gadget) override;
  void ListClear(int gadget) override;
  void ListAddRow(int gadget, std::span<const std::string_view> cells, ListImage image) override;
  void ListSetRow(int gadget, int row, std::span<const std::string_view> cells, ListImage image) override;
  void ListClearMarks(int gadget) override { G(gadget).currentRow = G(gadget).highlightedRow = -1; }
  int ListCount(int gadget) override { return static_cast<int>(G(gadget).rows.size()); }
  std::string ListCell(int gadget, int row, int column) override;
  std::string_view ListCellView(int gadget, int row, int column) override;
  int ListCurrentRow(int gadget) override { return G(gadget).currentRow; }
  int ListSelectedRow(int gadget) override { return G(gadget).highlightedRow; }
  void ListHighlightRow(int gadget, int row) override { G(gadget).highlightedRow = row; }
  void ListSetCurrentRow(int gadget, int row) override { ClickRow(gadget, row); }
  void ListScrollRowToTop(int gadget, int row) override { G(gadget).topRow = row; }
  void ListSetColours(int gadget, Rgb background, Rgb text) override;
  void ListReorder(int gadget, const std::vector<int>& order) override;
  void TreeClear(int gadget) override { G(gadget).entries.clear(); }
  void EnableMenuItem(int item, bool enabled) override { menuEnabled[item] = enabled; }
  bool IsMenuItemEnabled(int item) override;
  void SetMenuCheck(int item, bool checked) override { menuChecked[item] = checked; }
  bool IsMenuChecked(int item) override { return menuChecked[item]; }
  void ShowPopupMenu(int menu) override { popups.push_back(menu); }
  int DisplayMessage(const std::string& caption, const std::string& text, int flags) override;
  // Recorded like the others; the text stays UTF-8.
  int DisplayMessageUtf8(const std::string& caption, const std::string& utf8Text, int flags) override {
    return DisplayMessage(caption, utf8Text, flags);
  }
  std::optional<std::string> InputRequester(const std::string& title, const std::string& prompt,
                             const std::string& defaultText) override;
  bool ChooseFont(FontChoice& font) override;
  std::string OpenFileRequester(const std::string& title, const std::string& defaultFile,
                                const std::string& pattern) override;
  std::vector<std::string> replaceQuestions;  // "title|path"
  bool ConfirmReplace(const std::string& title, const std::string& path) override {
    replaceQuestions.push_back(title + "|" + path);
    if (replaceAnswers.empty()) return false;
    const bool yes = replaceAnswers.front();
    replaceAnswers.pop_front();
    return yes;
  }
  std::string SaveFileRequesterWithType(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern, int& chosenType) override {
    chosenType = fileTypeAnswers.empty() ? 0 : fileTypeAnswers.front();
    if (!fileTypeAnswers.empty()) fileTypeAnswers.pop_front();
    return SaveFileRequester(title, defaultFile, pattern);
  }
  std::string SaveFileRequester(const std::string& title, const std::string& defaultFile,
                                const std::string& pattern) override;
  IdFormatChoice RunIdFormatDialog(const std::function<std::string(int)>& sample) override;
  void OpenProgressWindow(const std::string& title, int steps) override;
  void SetProgressText(const std::string& text) override;
  void SetProgressBar(int value) override;
  void CloseProgressWindow(int window, bool wait) override;
  void PumpEvents() override {}
  // The user presses "Abbrechen" when the work asks for the n-th time (1-based,
  // counted over all progress windows), or once the open window's bar has
  // been set n times; 0: never.
  int cancelAtCheck = 0;
  int cancelAfterBars = 0;
  int cancelChecks = 0;
  bool ProgressCancelled() override;

  // ---- References, value lists and the editor popup ----------------------
  struct ValueListShown {
    std::string title;
    std::vector<std::string> values;
    int x = 0, y = 0;
  };
  ScreenPoint cursor{400, 300};
  ScreenRect workArea{0, 0, 1024, 768};
  std::vector<ValueListShown> valueLists;
  std::deque<ValueListAnswer> valueListAnswers;  // none left: cancelled
  bool mainEnabledDuringValueList = true;
  std::vector<std::vector<PopupEntry>> builtPopups;
  // The selection of a gadget, as the editor would give it.
  std::map<int, std::string> selections;

  ScreenPoint CursorPosition() override { return cursor; }
  ScreenRect DesktopWorkArea() override { return workArea; }
  ValueListAnswer RunValueListWindow(const std::string& title, const std::vector<std::string>& values, int x,
                                     int y) override;
  std::string SelectedText(int gadget) override { return selections[gadget]; }
  void ShowBuiltPopupMenu(const std::vector<PopupEntry>& entries) override { builtPopups.push_back(entries); }
  // The entry of the last built popup with this item number and text ("" any).
  const PopupEntry* PopupItem(int item, const std::string& text = "") const;

  // --- Record sheet viewer (window 2) ---
  struct ViewerLog {
    std::string caption, text;
    FontChoice font;
    bool mainEnabled = true;  // the main window's state while the viewer ran
  };
  std::vector<ViewerLog> viewers;
  void RunSheetViewer(const std::string& caption, const std::string& text, const FontChoice& font) override {
    auto it = windowEnabled.find(MainWindowId);
    viewers.push_back({caption, text, font, it == windowEnabled.end() || it->second});
  }

  // --- Earlier versions of a record (window 6) ---
  struct VersionWindowLog {
    std::string caption;
    std::vector<std::string> columns;
    std::vector<VersionEntry> versions;
    FontChoice font;
    bool mainEnabled = true;  // the main window's state while the window ran
  };
  std::vector<VersionWindowLog> versionWindows;
  std::deque<int> versionAnswers;  // the version to load; -1 or none: closed
  int RunVersionWindow(const std::string& caption, const std::vector<std::string>& columns,
                       const std::vector<VersionEntry>& versions, const FontChoice& font) override {
    auto it = windowEnabled.find(MainWindowId);
    versionWindows.push_back({caption, columns, versions, font, it == windowEnabled.end() || it->second});
    if (versionAnswers.empty()) return -1;
    const int answer = versionAnswers.front();
    versionAnswers.pop_front();
    return answer;
  }
};

}  // namespace lorvik::test
