// The word pick-up and the editor popup built from it.
#include <gtest/gtest.h>

#include "context/Window.h"
#include "fakes/TestApp.h"
#include "shell/EditorAssist.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// One line per entry: "-" separator, "> text" submenu, "<" its end, "item text" (+ " off").
std::vector<std::string> Shape(const std::vector<PopupEntry>& menu) {
  // Flattens a popup into one line per entry so that a whole menu can be compared in a single
  // EXPECT_EQ. Item lines start with the item number, so both the number and the text are checked.
  std::vector<std::string> out;
  for (const PopupEntry& e : menu) {
    switch (e.kind) {
      case PopupEntryKind::Separator: out.push_back("-"); break;
      case PopupEntryKind::SubmenuBegin: out.push_back("> " + e.text); break;
      case PopupEntryKind::SubmenuEnd: out.push_back("<"); break;
      case PopupEntryKind::Item:
        // Only disabled items get a suffix, so an enabled item reads just "number text".
        out.push_back(std::to_string(e.item) + " " + e.text + (e.enabled ? "" : " off"));
        break;
    }
  }
  return out;
}
using Lines = std::vector<std::string>;
}  // namespace

// The cases show the rules. Only characters with a code below 48 are cut, and only from the two
// ends. The length counts the raw selection, with CR LF counted once: 255 + 2 + 255 characters
// give 511. From 512 characters on, the word is empty and the length is 0, e.g. "(Datenbank)."
// gives "Datenbank" and 12.
TEST(PickUp, CleansCodesBelow48OffBothEndsAndCountsTheSelectionBefore) {
  const struct {
    std::string selected;
    std::string word;
    int length;
  } cases[] = {
      {"", "", 0},
      {"(Datenbank).", "Datenbank", 12},
      {"@ID:2003-001,", "@ID:2003-001", 13},
      {" .", "", 2},
      {"\r\n\"Wort \"(x)\"!\r\n", "Wort \"(x", 14},  // inside the word nothing is touched
      {"\xC4rger!", "\xC4rger", 6},                 // an umlaut counts as 48 or more
      {"0/", "0", 2},                                // "0" is code 48: it stays
      {std::string(511, 'a'), std::string(511, 'a'), 511},
      {std::string(512, 'a'), "", 0},
      {std::string(2000, 'a'), "", 0},
      {std::string(255, 'a') + "\r\n" + std::string(255, 'b'), std::string(255, 'a') + "\r\n" + std::string(255, 'b'),
       511},  // a line break counts once in the editor
  };
  for (const auto& c : cases) {
    const PickUp got = PickUpWord(c.selected);
    // The selection is cut to 20 characters in the message so that the long cases stay readable.
    EXPECT_EQ(got.word, c.word) << c.selected.substr(0, 20);
    EXPECT_EQ(got.selectionLength, c.length) << c.selected.substr(0, 20);
  }
}

TEST(EditorPopup, NoSelection) {
  std::string picked = "alt";
  // The second argument decides the paste item: true leaves it enabled, false adds " off" at index
  // 3.
  EXPECT_EQ(Shape(BuildEditorPopup(PickUpWord(""), true, picked)),
            (Lines{"30 [..] off", "-", "39 Kopieren off", "40 Einf\xFCgen", "-", "38 Suchen in off", "31 Verweis off"}));
  // picked is overwritten even by an empty pick; the earlier "alt" does not survive.
  EXPECT_EQ(picked, "");
  EXPECT_EQ(Shape(BuildEditorPopup(PickUpWord(""), false, picked))[3], "40 Einf\xFCgen off");
}

TEST(EditorPopup, AWordOffersTheSearchAndNoReference) {
  std::string picked;
  // A plain word enables copy and turns the search entry into a submenu with five fields. The
  // disabled heading shows the word followed by "..".
  EXPECT_EQ(Shape(BuildEditorPopup(PickUpWord("(Datenbank)."), true, picked)),
            (Lines{"30 [Datenbank..] off", "-", "39 Kopieren", "40 Einf\xFCgen", "-", "> Suchen in", "32 ID",
                   "33 Autor", "34 Titel", "35 Schlagworte", "36 Inhalt", "<", "31 Verweis off"}));
  EXPECT_EQ(picked, "Datenbank");
}

TEST(EditorPopup, AReferenceOffersItsRecordAndTheHeadingKeepsTheMark) {
  std::string picked;
  const Lines shape = Shape(BuildEditorPopup(PickUpWord("@ID:2003-001,"), false, picked));
  // The heading keeps the "@ID:" mark and, here, only the first ten characters: "@ID:2003-0".
  EXPECT_EQ(shape[0], "30 [@ID:2003-0..] off");
  EXPECT_EQ(Lines(shape.end() - 4, shape.end()), (Lines{"> Verweis", "31 Anzeigen", "38 Editieren", "<"}));
  // picked gets the ID without its mark, so the reference entries act on "2003-001".
  EXPECT_EQ(picked, "2003-001");
  const std::string longId = "@ID:" + std::string(300, '1');
  BuildEditorPopup(PickUpWord(longId), false, picked);
  EXPECT_EQ(picked, std::string(255, '1'));  // at most 255 characters of the ID
}

TEST(EditorPopup, LowerCaseMarkOneCharacterAndCleanedAwaySelections) {
  std::string picked;
  // A lower-case mark is not a reference: search is offered, the reference item stays off and
  // picked keeps the whole text.
  Lines shape = Shape(BuildEditorPopup(PickUpWord("@id:2003-001"), false, picked));
  EXPECT_EQ(shape[5], "> Suchen in");
  EXPECT_EQ(shape.back(), "31 Verweis off");
  EXPECT_EQ(picked, "@id:2003-001");

  // Copy and search follow the selection length, not the cleaned word. One character leaves both
  // off, while two characters that are cleaned away still enable both.
  shape = Shape(BuildEditorPopup(PickUpWord("a"), false, picked));
  EXPECT_EQ(shape[2], "39 Kopieren off");
  EXPECT_EQ(shape[5], "38 Suchen in off");

  shape = Shape(BuildEditorPopup(PickUpWord(" ."), false, picked));  // two characters, both cleaned
  EXPECT_EQ(shape[0], "30 [..] off");
  EXPECT_EQ(shape[2], "39 Kopieren");
  EXPECT_EQ(shape[5], "> Suchen in");
  EXPECT_EQ(picked, "");

  // A 512-character selection counts as no selection, so the heading is empty and search is off.
  shape = Shape(BuildEditorPopup(PickUpWord(std::string(512, 'x')), false, picked));
  EXPECT_EQ(shape[0], "30 [..] off");
  EXPECT_EQ(shape[5], "38 Suchen in off");
}

TEST(EditorPopup, OpeningTakesTheEditorsSelectionAndTheClipboard) {
  TestApp t;
  t.screen.selections[ContentEditor] = "  Merkwerk, ";
  t.platform.clipboard = "";
  // OpenEditorPopup reads ContentEditor's selection and the platform clipboard. The empty
  // clipboard is why paste is disabled, and the popup is built once.
  OpenEditorPopup(t.app);
  EXPECT_EQ(t.app.state.pickedWord, "Merkwerk");
  ASSERT_EQ(t.screen.builtPopups.size(), 1u);
  EXPECT_FALSE(t.screen.PopupItem(EditorPaste)->enabled);
  EXPECT_EQ(t.screen.PopupItem(EditorHeading)->text, "[Merkwerk..]");
}

TEST(WebAddress, OnlyTheFiveKindsWithoutBlanksOrControls) {
  for (const char* yes : {"http://x.org", "HTTPS://x.org/a?b=c", "ftp://f.org", "mailto:a@b.c", "www.x.de", "WWW.x"})
    EXPECT_TRUE(IsWebAddress(yes)) << yes;
  // Blanks, CR LF and double quotes are rejected even after a valid prefix, as is any other
  // scheme.
  for (const char* no : {"", "http://", "www.", "file:///etc/passwd", "/usr/bin/xterm", "C:\\x.exe", "http://a b",
                         "http://a\r\nb", "javascript:x", "xhttp://a", "http://a\"b", "@ID:2003-001"})
    EXPECT_FALSE(IsWebAddress(no)) << no;
}
