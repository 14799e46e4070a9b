#pragma once
// The content editor's help for the user: the word taken from the selection
// with its popup menu (copy, paste, search in a field, open or show an "@ID:"
// reference), and what a double click on a link in an editor does.
#include <string>
#include <vector>

#include "context/App.h"

namespace lorvik {

// The word taken from a selection, and the selection's length in the editor's
// characters (a line break counts once) before the clean-up.
struct PickUp {
  std::string word;
  int selectionLength = 0;
};
// At most 511 characters are taken; codes below 48 are cleaned off both ends.
PickUp PickUpWord(const std::string& selected);

// The popup for a pick-up; `picked` becomes the word its items act on (the ID
// alone when the word is a reference).
std::vector<PopupEntry> BuildEditorPopup(const PickUp& pick, bool clipboardHasText, std::string& picked);

// Takes the word for PickedWord and shows the editor popup menu.
void OpenEditorPopup(App& app);

// "Einfügen": the clipboard text after the content's last character.
void PasteIntoContent(App& app);

// Web addresses the desktop may open: http://, https://, ftp://, mailto:, www.
bool IsWebAddress(const std::string& text);
// A double click on a link in an editor: an "@ID:" reference opens the record
// in the editor, a web address goes to the desktop's handler, nothing else is
// ever opened.
void OpenEditorLink(App& app, const std::string& link);

}  // namespace lorvik
