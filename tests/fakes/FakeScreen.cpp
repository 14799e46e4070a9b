/*
 * Implements the scripted screen's gadget bookkeeping, list behaviour and dialogs. Every gadget
 * call goes through G, which uses the map's operator[], so a gadget number used for the first time
 * gets a default FakeGadget. Report-list rows are kept as strings, and the current and highlighted
 * row indices are kept in step with clears and reorders. Each dialog first logs what it was opened
 * with, then pops the next queued answer, or falls back to a fixed default when its queue is
 * empty. Progress calls act only on the last logged window, and only while it is open.
 */
#include "fakes/FakeScreen.h"

#include <algorithm>

namespace lorvik::test {

void FakeScreen::BuildMainWindow(const std::string& c) {
  built = true;
  caption = c;
}

// A cell missing from a short row counts as "", so the result always has one entry per row.
std::vector<std::string> FakeScreen::Column(int gadget, int column) {
  std::vector<std::string> out;
  for (const auto& r : G(gadget).rows) out.push_back(column < static_cast<int>(r.cells.size()) ? r.cells[column] : "");
  return out;
}

void FakeScreen::ClickRow(int gadget, int row) {
  G(gadget).currentRow = row;
  G(gadget).highlightedRow = row;
}

// A gadget with columns reads as a report list, giving the first cell of the current row, or ""
// when no row is current even if text was set. A gadget with drop-down entries gives the entry at
// index state. Only a plain gadget returns its text.
std::string FakeScreen::GetText(int gadget) {
  FakeGadget& g = G(gadget);
  if (!g.columns.empty()) {
    if (g.currentRow < 0 || g.currentRow >= static_cast<int>(g.rows.size())) return "";
    return g.rows[g.currentRow].cells.empty() ? "" : g.rows[g.currentRow].cells[0];
  }
  if (!g.entries.empty()) {
    return g.state >= 0 && g.state < static_cast<int>(g.entries.size()) ? g.entries[g.state] : "";
  }
  return g.text;
}

// Clearing the links and the selection here lets SetLinkedText call this first and then add only
// its own spans.
void FakeScreen::SetText(int gadget, const std::string& text) {
  FakeGadget& g = G(gadget);
  g.text = text;
  g.links.clear();
  g.selFrom = g.selTo = 0;
}

void FakeScreen::Enable(int gadget, bool enabled) { G(gadget).enabled = enabled; }

void FakeScreen::SelectText(int gadget, int from, int to) {
  FakeGadget& g = G(gadget);
  g.selFrom = from;
  // A negative end selects up to the end of the text: with text "abc", SelectText(g, 1, -1) gives
  // 1..3.
  g.selTo = to < 0 ? static_cast<int>(g.text.size()) : to;
}

void FakeScreen::ListAddColumn(int gadget, const std::string& title, int width) {
  G(gadget).columns.emplace_back(title, width);
}

void FakeScreen::ListEndUpdate(int gadget) {
  FakeGadget& g = G(gadget);
  // Only the end that closes the outermost begin counts a repaint, so Begin, Begin, End, End gives
  // one repaint. An end without a begin leaves the depth at 0.
  if (g.updateDepth > 0 && --g.updateDepth == 0) ++g.repaints;
}

void FakeScreen::ListClear(int gadget) {
  FakeGadget& g = G(gadget);
  g.rows.clear();
  // Clearing also drops both row marks and scrolls back to the top, so tests of topRow see only
  // scrolling done after the last clear.
  g.currentRow = g.highlightedRow = -1;
  g.topRow = 0;
}

void FakeScreen::ListAddRow(int gadget, std::span<const std::string_view> cells, ListImage image) {
  FakeGadget& g = G(gadget);
  // A row added to a list that has no columns gets a default "ID" column 90 wide, which also makes
  // GetText treat the gadget as a list from then on.
  if (g.columns.empty()) g.columns.emplace_back("ID", 90);
  g.rows.push_back({std::vector<std::string>(cells.begin(), cells.end()), image});
}

void FakeScreen::ListSetRow(int gadget, int row, std::span<const std::string_view> cells, ListImage image) {
  FakeGadget& g = G(gadget);
  // A row index outside the list is ignored without any record of the call.
  if (row < 0 || row >= static_cast<int>(g.rows.size())) return;
  g.rows[row] = {std::vector<std::string>(cells.begin(), cells.end()), image};
}

std::string FakeScreen::ListCell(int gadget, int row, int column) {
  return std::string(ListCellView(gadget, row, column));
}

// The view points into the stored cell, so it must not be kept past the next change to that list's
// rows.
std::string_view FakeScreen::ListCellView(int gadget, int row, int column) {
  FakeGadget& g = G(gadget);
  if (row < 0 || row >= static_cast<int>(g.rows.size())) return {};
  const auto& cells = g.rows[row].cells;
  return column >= 0 && column < static_cast<int>(cells.size()) ? std::string_view(cells[column]) : std::string_view();
}

void FakeScreen::ListSetColours(int gadget, Rgb background, Rgb text) {
  FakeGadget& g = G(gadget);
  // A negative colour leaves that colour as it was.
  if (background >= 0) g.background = background;
  if (text >= 0) g.foreground = text;
}

// order[i] is the old index of the row that moves to position i. The marks follow their rows: with
// order {2, 0, 1}, a current row 0 becomes 1, and a mark whose row is not listed in order becomes
// -1.
void FakeScreen::ListReorder(int gadget, const std::vector<int>& order) {
  FakeGadget& g = G(gadget);
  std::vector<FakeRow> rows;
  rows.reserve(order.size());
  for (int i : order) rows.push_back(g.rows[i]);
  auto remap = [&](int old) {
    auto it = std::find(order.begin(), order.end(), old);
    return old < 0 || it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  g.currentRow = remap(g.currentRow);
  g.highlightedRow = remap(g.highlightedRow);
  g.rows = std::move(rows);
}

// An item that was never set counts as enabled.
bool FakeScreen::IsMenuItemEnabled(int item) {
  auto it = menuEnabled.find(item);
  return it == menuEnabled.end() ? true : it->second;
}

int FakeScreen::DisplayMessage(const std::string& c, const std::string& text, int flags) {
  // The message is logged before it is answered, so a test can check it even when it queues no
  // answer.
  messages.push_back({c, text, flags});
  // Unanswered, the first button is taken: OK, or Yes of a Yes/No question.
  if (messageAnswers.empty()) return (flags & 0x0F) == MbYesNo ? ResultYes : ResultOk;
  // A queued answer is returned as it stands, whatever buttons the flags asked for.
  int a = messageAnswers.front();
  messageAnswers.pop_front();
  return a;
}

std::optional<std::string> FakeScreen::InputRequester(const std::string& title, const std::string& prompt,
                                                      const std::string& defaultText) {
  // The log keeps title, prompt and default joined by '|'. With an empty queue the default text
  // comes back as if accepted, and a queued std::nullopt comes back as a dismissal.
  requesterPrompts.push_back(title + "|" + prompt + "|" + defaultText);
  if (inputAnswers.empty()) return defaultText;
  std::optional<std::string> a = inputAnswers.front();
  inputAnswers.pop_front();
  return a;
}

bool FakeScreen::ChooseFont(FontChoice& font) {
  // The log holds the face and point size the dialog opened with. An empty queue or a std::nullopt
  // answer returns false and leaves font untouched.
  fontDialogsOpenedWith.push_back(font.face + " " + std::to_string(font.points));
  if (fontAnswers.empty()) return false;
  auto a = fontAnswers.front();
  fontAnswers.pop_front();
  if (!a) return false;
  font = *a;
  return true;
}

std::string FakeScreen::OpenFileRequester(const std::string& title, const std::string& d, const std::string& p) {
  fileRequests.push_back("open|" + title + "|" + d + "|" + p);
  // Open requests go into fileRequests and into requesterPrompts; an empty queue returns "", as a
  // cancelled requester would.
  requesterPrompts.push_back(title);
  if (fileAnswers.empty()) return "";
  std::string a = fileAnswers.front();
  fileAnswers.pop_front();
  return a;
}

std::string FakeScreen::SaveFileRequester(const std::string& title, const std::string& d, const std::string& p) {
  const std::string answer = OpenFileRequester(title, d, p);
  // Rewrites only the "open" prefix of the entry OpenFileRequester has just appended; that entry
  // is always the last one.
  fileRequests.back().replace(0, 4, "save");
  return answer;
}

IdFormatChoice FakeScreen::RunIdFormatDialog(const std::function<std::string(int)>& sample) {
  // The sample for width 3 is logged on opening. Only an answered dialog logs a second sample, at
  // the chosen width, and an empty queue returns a default-constructed choice.
  idFormatSamples.push_back(sample(3));
  if (idFormatAnswers.empty()) return {};
  IdFormatChoice c = idFormatAnswers.front();
  idFormatAnswers.pop_front();
  idFormatSamples.push_back(sample(c.width));
  return c;
}

void FakeScreen::OpenProgressWindow(const std::string& title, int steps) {
  progress.push_back({title, steps, {}, {}, true, false});
  // The main window stays disabled until CloseProgressWindow, which tests check through
  // windowEnabled.
  windowEnabled[MainWindowId] = false;
}

void FakeScreen::SetProgressText(const std::string& text) {
  if (!progress.empty() && progress.back().open) progress.back().texts.push_back(text);
}

void FakeScreen::SetProgressBar(int value) {
  if (!progress.empty() && progress.back().open) progress.back().bars.push_back(value);
}

// Only calls made while a window is open count toward cancelAtCheck, and the count runs on across
// windows. Once cancelled, a window stays cancelled: with cancelAfterBars 2, every check after the
// second bar returns true.
bool FakeScreen::ProgressCancelled() {
  if (progress.empty() || !progress.back().open) return false;
  ProgressLog& open = progress.back();
  if (++cancelChecks == cancelAtCheck) open.cancelled = true;
  if (cancelAfterBars > 0 && static_cast<int>(open.bars.size()) >= cancelAfterBars) open.cancelled = true;
  return open.cancelled;
}

void FakeScreen::CloseProgressWindow(int window, bool wait) {
  // Only the progress window's number closes the log entry, but every call re-enables the main
  // window.
  if (window == ProgressWindowId && !progress.empty() && progress.back().open) {
    progress.back().open = false;
    progress.back().closedWithWait = wait;
  }
  windowEnabled[MainWindowId] = true;
}

ValueListAnswer FakeScreen::RunValueListWindow(const std::string& title, const std::vector<std::string>& values,
                                               int x, int y) {
  valueLists.push_back({title, values, x, y});
  auto it = windowEnabled.find(MainWindowId);
  // A main window whose state was never set counts as enabled.
  mainEnabledDuringValueList = it == windowEnabled.end() || it->second;
  if (valueListAnswers.empty()) return {};
  ValueListAnswer a = valueListAnswers.front();
  valueListAnswers.pop_front();
  return a;
}

// Only the most recently built popup is searched, and the first matching item entry is returned.
const PopupEntry* FakeScreen::PopupItem(int item, const std::string& text) const {
  if (builtPopups.empty()) return nullptr;
  for (const PopupEntry& e : builtPopups.back())
    if (e.kind == PopupEntryKind::Item && e.item == item && (text.empty() || e.text == text)) return &e;
  return nullptr;
}

}  // namespace lorvik::test
