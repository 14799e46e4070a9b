// The record popup's document link item: the right click on a linked record
// enables it, choosing it hands the record's stored link text to the
// desktop's handler, and the user is told when there is nothing to open or the
// handler refused it. Nothing in the program writes link rows; database files
// made elsewhere carry them, so the tests insert them directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"
#include "shell/DocumentLink.h"
#include "shell/Shell.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

void PutLinkRow(TestApp& t, int lid, const std::string& text) {
  t.db.Exec("INSERT INTO KXDATA_LINK (LID, LINK) VALUES (?, ?)", {std::to_string(lid), text});
}

// The user's way: select the record's row, right click, choose the item.
void RightClickAndChoose(TestApp& t, const std::string& id) {
  ListRecords(t.app, std::nullopt, "");
  const auto ids = t.screen.Column(RecordList, 0);
  const auto row = std::find(ids.begin(), ids.end(), id) - ids.begin();
  ASSERT_LT(row, static_cast<long>(ids.size())) << id;
  t.screen.ClickRow(RecordList, static_cast<int>(row));
  Turn(t.app, Event{EventKind::Gadget, RecordList, RightClick, {}});
  EXPECT_TRUE(t.screen.IsMenuItemEnabled(PopupOpenLink));
  Turn(t.app, Event{EventKind::Menu, PopupOpenLink, PlainClick, {}});
}

struct OpenCase {
  const char* name;
  std::string link;  // Windows-1252, as stored
};

}  // namespace

TEST(DocumentLink, TheStoredTextReachesTheHandlerUnchanged) {
  const OpenCase cases[] = {
      {"Windows path", "C:\\Dokumente\\Vertrag 2003.pdf"},
      {"file URL", "file:///home/anna/Dokumente/Bericht%202003.pdf"},
      {"absolute path", "/home/anna/Dokumente/Vertrag.pdf"},
      {"web address", "https://example.org/archiv/bericht.html"},
      // Umlaut and apostrophe stay as stored: the link is not a free text
      // that goes through the acute-accent rule.
      {"umlaut and apostrophe", "/home/anna/B\xFC" "cher/O'Neill.pdf"},
      // Shell syntax is no command: the whole text is the one target.
      {"shell syntax", "/tmp/a.pdf; rm -rf ~ $(id) `id`"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.Put("2004-001", "Vertrag", "", "", "", "", 0, 7);
    PutLinkRow(t, 3, "/falsche/zeile.pdf");
    PutLinkRow(t, 7, c.link);
    RightClickAndChoose(t, "2004-001");
    EXPECT_EQ(t.platform.opened, std::vector<std::string>{c.link + "|" + t.dir.Path()});
    EXPECT_TRUE(t.platform.processes.empty());
    EXPECT_TRUE(t.screen.messages.empty());
  }
}

TEST(DocumentLink, ARecordWithoutAUsableLinkIsToldInsteadOfOpened) {
  struct Case {
    const char* name;
    int linkId;
    int rowLid;  // -1: no row
    std::string rowText;
  } cases[] = {
      {"LINK_ID names no row", 7, -1, ""},
      {"empty link text", 7, 7, ""},
      {"blanks only", 7, 7, "   "},
      {"LINK_ID 0 with a row 0 in the file", 0, 0, "/home/anna/null.pdf"},
  };
  const std::string told =
      "Achtung, f\xFCr den Datensatz [2004-001] ist kein\r\nDokument-Link gespeichert.\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.Put("2004-001", "Vertrag", "", "", "", "", 0, c.linkId);
    if (c.rowLid >= 0) PutLinkRow(t, c.rowLid, c.rowText);
    ListRecords(t.app, std::nullopt, "");
    t.screen.ClickRow(RecordList, 1);
    // Chosen from the structure view's popup, where the item keeps its last
    // state, so it can be chosen for any record.
    Turn(t.app, Event{EventKind::Gadget, RecordTree, RightClick, {}});
    Turn(t.app, Event{EventKind::Menu, PopupOpenLink, PlainClick, {}});
    EXPECT_TRUE(t.platform.opened.empty());
    EXPECT_EQ(ExpectOnlyMessage(t.screen, told, MbIconWarning | MbOk).caption, kWindowTitle);
  }
}

TEST(DocumentLink, AHandlerThatRefusesIsReportedWithTheLink) {
  TestApp t;
  t.Put("2004-001", "Vertrag", "", "", "", "", 0, 2);
  PutLinkRow(t, 2, "C:\\Dokumente\\a.pdf");
  t.platform.shellOpenResult = false;
  RightClickAndChoose(t, "2004-001");
  EXPECT_EQ(t.platform.opened, std::vector<std::string>{"C:\\Dokumente\\a.pdf|" + t.dir.Path()});
  const ShownMessage& told = ExpectOnlyMessage(
      t.screen,
      "Achtung, der Dokument-Link\r\n\r\nC:\\Dokumente\\a.pdf\r\n\r\nkonnte nicht ge\xF6" "ffnet werden. "
      "Bitte pr\xFC" "fen Sie, ob\r\ndas Dokument vorhanden ist und ob ein Programm\r\nzum \xD6" "ffnen "
      "dieser Art von Dokumenten\r\neingerichtet ist.\r\n",
      MbIconWarning | MbOk);
  EXPECT_EQ(told.caption, kWindowTitle);
  EXPECT_EQ(t.app.state.exitMode, ExitMode::Running);
}

// A file whose link table is gone: the query layer's own report is the one
// box; no second box claims the record has no link.
TEST(DocumentLink, AnUnreadableLinkTableIsReportedOnce) {
  TestApp t;
  t.Put("2004-001", "Vertrag", "", "", "", "", 0, 2);
  t.db.Exec("DROP TABLE KXDATA_LINK");
  ListRecords(t.app, std::nullopt, "");
  t.screen.ClickRow(RecordList, 1);
  Turn(t.app, Event{EventKind::Menu, PopupOpenLink, PlainClick, {}});
  EXPECT_TRUE(t.platform.opened.empty());
  ExpectOnlyMessage(t.screen,
                    "SELECT LINK FROM KXDATA, KXDATA_LINK WHERE ID = '2004-001' AND LINK_ID = LID AND LINK_ID <> 0",
                    MbIconWarning | MbOkCancel);
  EXPECT_EQ(t.app.state.exitMode, ExitMode::Running);
}

TEST(DocumentLink, DocumentLinkOfReadsTheRowTheRecordNames) {
  TestApp t;
  t.Put("2004-001", "", "", "", "", "", 0, 4);
  t.Put("2004-002", "", "", "", "", "", 0, 5);
  PutLinkRow(t, 4, "/a/vier.pdf");
  PutLinkRow(t, 5, "/a/f\xFCnf.pdf");
  EXPECT_EQ(DocumentLinkOf(t.db, "2004-001").value_or("(failed)"), "/a/vier.pdf");
  EXPECT_EQ(DocumentLinkOf(t.db, "2004-002").value_or("(failed)"), "/a/f\xFCnf.pdf");
  EXPECT_EQ(DocumentLinkOf(t.db, "2003-001").value_or("(failed)"), "");
  EXPECT_EQ(DocumentLinkOf(t.db, "fehlt").value_or("(failed)"), "");
  // An ID that would break a spliced statement is only a value.
  EXPECT_EQ(DocumentLinkOf(t.db, "x' OR '1'='1").value_or("(failed)"), "");
}
