/*
 * Builds the content editor's popup menu from the selected text, tests and opens links that are
 * double-clicked in an editor, and appends the clipboard to the content. OpenEditorPopup takes the
 * selection through PickUpWord and hands the result to BuildEditorPopup. BuildEditorPopup writes
 * the word its items act on into the caller's `picked`, which is the app state's pickedWord. The
 * menu dispatch later reads that word when the user chooses an item.
 */
#include "shell/EditorAssist.h"

#include <algorithm>
#include <cctype>

#include "browse/References.h"
#include "context/Window.h"
#include "records/Record.h"

namespace lorvik {
namespace {
// Selections of this length or more yield an empty pick-up, so the popup offers neither copy nor
// search for them.
constexpr int kPickLimit = 512;  // the pick-up's buffer, its terminator included

// Codes below 48 cover blanks, line breaks and other control codes, and also punctuation up to '/'
// such as '.', '-' and ','. Digits start at 48 and stay.
bool Cleaned(char c) { return static_cast<unsigned char>(c) < 48; }

PopupEntry Item(int item, std::string text, bool enabled = true) {
  return {PopupEntryKind::Item, item, std::move(text), enabled};
}
PopupEntry Separator() { return {PopupEntryKind::Separator, 0, {}, true}; }
PopupEntry Submenu(std::string text) { return {PopupEntryKind::SubmenuBegin, 0, std::move(text), true}; }
PopupEntry SubmenuEnd() { return {PopupEntryKind::SubmenuEnd, 0, {}, true}; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return text.size() > i;
}
}  // namespace

// The length counts a CR LF pair once, matching the editor's count. For example, "ab\r\n" counts 3
// and cleans to "ab". A selection made only of cleaned codes gives an empty word but keeps its
// length.
PickUp PickUpWord(const std::string& selected) {
  int length = 0;
  for (size_t i = 0; i < selected.size(); ++i, ++length)
    if (selected[i] == '\r' && i + 1 < selected.size() && selected[i + 1] == '\n') ++i;
  if (length >= kPickLimit) return {};
  const auto first = std::find_if_not(selected.begin(), selected.end(), Cleaned);
  // The reverse search's base() points one past the last kept character. When nothing is kept,
  // `first` is end and `last` is begin, so `first < last` fails.
  const auto last = std::find_if_not(selected.rbegin(), selected.rend(), Cleaned).base();
  return {first < last ? std::string(first, last) : std::string(), length};
}

std::vector<PopupEntry> BuildEditorPopup(const PickUp& pick, bool clipboardHasText, std::string& picked) {
  // The length is taken before the clean-up, so a selection of one letter plus a blank still
  // counts as usable.
  const bool usable = pick.selectionLength >= 2;
  picked = pick.word;
  std::vector<PopupEntry> m;
  // The disabled heading shows at most the first 10 characters of the word.
  m.push_back(Item(EditorHeading, "[" + pick.word.substr(0, 10) + "..]", false));
  m.push_back(Separator());
  m.push_back(Item(EditorCopy, "Kopieren", usable));
  m.push_back(Item(EditorPaste, "Einf\xFCgen", clipboardHasText));
  m.push_back(Separator());
  // Without a usable selection, a disabled plain item takes the place of the search submenu.
  if (!usable) {
    m.push_back(Item(EditorOpenRecord, "Suchen in", false));
  } else {
    m.push_back(Submenu("Suchen in"));
    m.push_back(Item(EditorSearchId, "ID"));
    m.push_back(Item(EditorSearchAuthor, "Autor"));
    m.push_back(Item(EditorSearchTitle, "Titel"));
    m.push_back(Item(EditorSearchKeywords, "Schlagworte"));
    m.push_back(Item(EditorSearchContent, "Inhalt"));
    m.push_back(SubmenuEnd());
  }
  // A word that starts with the reference mark narrows `picked` to at most 255 characters after
  // the mark, so "Anzeigen" and "Editieren" get the ID without its mark.
  if (pick.word.rfind(kReferenceMark, 0) == 0) {
    picked = pick.word.substr(kReferenceMark.size(), 255);
    m.push_back(Submenu("Verweis"));
    m.push_back(Item(EditorShowSheet, "Anzeigen"));
    m.push_back(Item(EditorOpenRecord, "Editieren"));
    m.push_back(SubmenuEnd());
  } else {
    m.push_back(Item(EditorShowSheet, "Verweis", false));
  }
  return m;
}

void OpenEditorPopup(App& app) {
  const PickUp pick = PickUpWord(app.screen.SelectedText(ContentEditor));
  const auto menu = BuildEditorPopup(pick, !app.platform.ClipboardText().empty(), app.state.pickedWord);
  app.screen.ShowBuiltPopupMenu(menu);
}

// The text is appended after the content's last character, not at the cursor.
void PasteIntoContent(App& app) {
  Screen& s = app.screen;
  // The new text is marked as a load marks it: its old marks and the pasted
  // references alike.
  SetMarkedText(app, ContentEditor, s.GetText(ContentEditor) + app.platform.ClipboardText());
}

// Any blank, control code, DEL, quote or angle bracket rules the text out before the prefixes are
// checked. Bytes of 0x80 and above are allowed.
bool IsWebAddress(const std::string& text) {
  static const char* const kStarts[] = {"http://", "https://", "ftp://", "mailto:", "www."};
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F || c == '"' || c == '<' || c == '>';
      }))
    return false;
  return std::any_of(std::begin(kStarts), std::end(kStarts), [&](const char* s) { return StartsWithNoCase(text, s); });
}

// The ID ends where ReferenceTokenEnd says. A bare mark gives an empty ID and opens nothing.
void OpenEditorLink(App& app, const std::string& link) {
  if (link.rfind(kReferenceMark, 0) == 0) {
    const size_t from = kReferenceMark.size();
    const std::string id = link.substr(from, ReferenceTokenEnd(link, from) - from);
    if (!id.empty()) ShowRecord(app, id);
    return;
  }
  // One argument, no working folder, no shell: the desktop decides the handler.
  if (IsWebAddress(link)) app.platform.ShellOpen(link, "");
}

}  // namespace lorvik
