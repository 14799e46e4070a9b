/*
 * Tests record sheets, which fill one template with a record's six fields. A sheet is written as
 * text or HTML into the temporary folder, copied to the clipboard, or shown in a viewer. Text
 * tests compare whole sheets built by TextSheet. HTML tests check escaping and the hint message,
 * and, when a browser is installed, what that browser actually shows. Further tests cover how the
 * ID becomes a file name, which IDs make no file at all, and the removal of written sheet files at
 * shutdown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "BackupTestSupport.h"
#include "browse/RecordList.h"
#include "context/Window.h"
#include "exchange/Sheet.h"
#include "shell/Shell.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// The sheet's heading, which also serves as the HTML page's title.
const char kFirstLine[] = "Lorvik Datenbank Ausdruck - (c) Lorvik-Team, Alle Rechte vorbehalten";

// Builds the expected text sheet. It has the heading and a rule, then ID, title, authors, keywords
// and sources, each after a label and tab, then the synopsis under its own heading; every line
// ends in CRLF.
std::string TextSheet(const std::string& id, const std::string& title, const std::string& authors,
                      const std::string& keywords, const std::string& sources, const std::string& synopsis) {
  return std::string(kFirstLine) + "\r\n" +
         "-------------------------------------------------------\r\n"
         "\r\n"
         " Datenblatt\t: " + id + "\r\n"
         " Titel\t\t: " + title + "\r\n"
         " Autoren\t: " + authors + "\r\n"
         " Schlagworte\t: " + keywords + "\r\n"
         " Quellen\t: " + sources + "\r\n"
         " ______________________________________________________\r\n"
         "\r\n"
         " Zusammenfassung:\r\n"
         "\r\n"
         "\r\n" + synopsis + "\r\n";
}

struct SheetTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  // Names are appended directly to t.dir.Path(), so that path ends in a separator.
  std::string Temp(const std::string& name) { return t.dir.Path() + name; }
};

// The text target writes ~Lorvik_<ID>.txt and asks the platform to open it; the opener gets the
// file URL, then "|", then the folder.
TEST_F(SheetTest, TextFileHoldsTheFilledTemplateAndIsOpened) {
  t.Put("2003-007", "Titel", "Autor", "Wort", "Quelle", "Zeile 1\r\nZeile 2");
  ShowRecordSheet(app, "2003-007", SheetTarget::TextFile);
  EXPECT_EQ(Slurp(Temp("~Lorvik_2003-007.txt")), TextSheet("2003-007", "Titel", "Autor", "Wort", "Quelle",
                                                            "Zeile 1\r\nZeile 2"));
  EXPECT_EQ(t.platform.opened,
            (std::vector<std::string>{"file://" + Temp("~Lorvik_2003-007.txt") + "|" + t.dir.Path()}));
  EXPECT_TRUE(s.messages.empty());
}

// The file is named in UTF-8 on disk; the opener gets it as a file URL whose
// bytes outside plain letters, digits and "-._~/" are percent-encoded, so the
// name survives the opener's Windows-1252 reading.
TEST_F(SheetTest, AnIdWithAnUmlautOrBlankReachesTheOpenerAsAnEncodedFileUrl) {
  t.Put("M\xFCller 1", "T", "A", "W", "Q", "S");
  ShowRecordSheet(app, "M\xFCller 1", SheetTarget::TextFile);
  EXPECT_EQ(Slurp(Temp("~Lorvik_M\xC3\xBCller 1.txt")), TextSheet("M\xFCller 1", "T", "A", "W", "Q", "S"));
  EXPECT_EQ(t.platform.opened,
            (std::vector<std::string>{"file://" + Temp("~Lorvik_M%C3%BCller%201.txt") + "|" + t.dir.Path()}));
}

// With no record and an empty ID field, every placeholder stays in the sheet. %ID, %TI, %AU, %SW,
// %QU and %SY stand for ID, title, authors, keywords, sources and synopsis.
TEST_F(SheetTest, AnEmptyIdWithAnEmptyIdFieldGivesTheBareTemplate) {
  ShowRecordSheet(app, "", SheetTarget::TextFile);
  EXPECT_EQ(Slurp(Temp("~Lorvik_.txt")), TextSheet("%ID", "%TI", "%AU", "%SW", "%QU", "%SY"));
}

TEST_F(SheetTest, PlaceholdersAreReplacedInTheirOrder) {
  t.Put("P-1", "der Titel", "%SW", "mit %TI", "", "");
  ShowRecordSheet(app, "P-1", SheetTarget::Clipboard);
  // "%SW" comes before "%TI": the keywords' "%TI" becomes the title, the authors' "%SW" stays.
  EXPECT_NE(t.platform.clipboard.find(" Schlagworte\t: mit der Titel\r\n"), std::string::npos);
  EXPECT_NE(t.platform.clipboard.find(" Autoren\t: %SW\r\n"), std::string::npos);
}

// Every field has <, >, & and " escaped. Each CRLF in the synopsis becomes "<br>" plus a newline,
// as "a\r\nb<br>" shows, and the page declares Windows-1252.
TEST_F(SheetTest, HtmlSheetEscapesFieldTextsAndBreaksFieldLines) {
  t.Put("H-1", "ein <b>fetter</b> Titel", "A & B", "\"zitiert\"", "<Daten>", "a\r\nb<br>");
  // A hinweis of 0 turns the hint off, so no message comes before the opener.
  app.state.settings.hinweis = 0;
  ShowRecordSheet(app, "H-1", SheetTarget::HtmlFile);
  const std::string html = Slurp(Temp("~Lorvik_H-1.html"));
  EXPECT_EQ(html,
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
            "\t<meta charset=\"windows-1252\">\r\n"
            "\t<title>Lorvik Datenbank Ausdruck - (c) Lorvik-Team, Alle Rechte vorbehalten</title>\r\n"
            "</head>\r\n\r\n<body>\r\n"
            "<table width=\"95%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\" align=\"center\">\r\n"
            "\t<tr><td><h1>Datenblatt: H-1</h1></td></tr>\r\n"
            "\t<tr><td><b>Titel:</b> ein &lt;b&gt;fetter&lt;/b&gt; Titel</td></tr>\r\n"
            "\t<tr><td><b>Autoren:</b> A &amp; B</td></tr>\r\n"
            "\t<tr><td><b>Schlagworte:</b> &quot;zitiert&quot;</td></tr>\r\n"
            "\t<tr><td><b>Quellen:</b> &lt;Daten&gt;</td></tr>\r\n"
            "\t<tr><td><b>Zusammenfassung:</b><br>a<br>\nb&lt;br&gt;</td></tr>\r\n"
            "</table>\r\n</body>\r\n</html>\r\n");
  EXPECT_TRUE(s.messages.empty());  // warnings off: no hint
  EXPECT_EQ(t.platform.opened, (std::vector<std::string>{"file://" + Temp("~Lorvik_H-1.html") + "|" + t.dir.Path()}));
  // The ID is a field too; the text sheet stays as written.
  t.Put("<i>", "T & U");
  // BuildRecordSheet returns the sheet without writing a file, so both forms can be checked for
  // the same record.
  EXPECT_NE(BuildRecordSheet(app, "<i>", SheetTarget::HtmlFile).find("<h1>Datenblatt: &lt;i&gt;</h1>"), std::string::npos);
  EXPECT_NE(BuildRecordSheet(app, "<i>", SheetTarget::TextFile).find(" Titel\t\t: T & U\r\n"), std::string::npos);
}

// The page's title is the text sheet's heading, so both kinds of sheet name
// the same program.
TEST_F(SheetTest, TheHtmlTitleIsTheTextSheetsHeading) {
  const std::string html = BuildRecordSheet(app, "2003-001", SheetTarget::HtmlFile);
  EXPECT_NE(html.find(std::string("\t<title>") + kFirstLine + "</title>\r\n"), std::string::npos) << html;
  EXPECT_EQ(BuildRecordSheet(app, "2003-001", SheetTarget::TextFile).rfind(kFirstLine, 0), 0u);
}

// The page as a real browser builds it: a script in a record stays text and
// never runs, markup-like text shows as written, and the Windows-1252 bytes of
// umlauts and the euro sign arrive as those characters.
TEST_F(SheetTest, ABrowserShowsFieldTextsAsWrittenAndRunsNoScriptFromThem) {
  // The last executable path in this list is the one used; if none is executable, the test is
  // skipped.
  const char* const browsers[] = {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"};
  std::string browser;
  for (const char* b : browsers)
    if (::access(b, X_OK) == 0) browser = b;
  if (browser.empty()) GTEST_SKIP() << "no headless browser installed";
  // The title holds "<Daten>" plus a Windows-1252 umlaut byte and euro byte. The synopsis holds a
  // script and an img whose onerror would each set an attribute on body if they ran.
  t.Put("B-1", "<Daten> f\xFCr 5 \x80",  "", "", "",
        "<script>document.body.setAttribute('data-ran', 'yes')</script><img src=x onerror=\"document.body.setAttribute('data-img', 'ran')\">");
  app.state.settings.hinweis = 0;
  ShowRecordSheet(app, "B-1", SheetTarget::HtmlFile);
  const std::string page = Temp("~Lorvik_B-1.html");
  const std::string out = Temp("dom.txt");
  // A browser that hangs must not hang the tests.
  const std::string command = "timeout 60 " + browser + " --headless --no-sandbox --disable-gpu --user-data-dir=" + Temp("profile") +
                              " --dump-dom 'file://" + page + "' > '" + out + "' 2>/dev/null";
  // A zero status needs the browser to finish within the timeout and the DOM to be written to
  // dom.txt.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string dom = Slurp(out);
  ASSERT_NE(dom.find("Datenblatt: B-1"), std::string::npos) << dom;
  // The page is read as Windows-1252, so bytes 0xFC and 0x80 come back in the UTF-8 dump as ü and
  // the euro sign.
  EXPECT_NE(dom.find("&lt;Daten&gt; f\xC3\xBCr 5 \xE2\x82\xAC</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;script&gt;"), std::string::npos) << dom;
  // Neither attribute that the script or the onerror handler would set is present, and no script
  // or img element exists.
  EXPECT_EQ(dom.find("data-ran=\"yes\""), std::string::npos) << dom;
  EXPECT_EQ(dom.find("data-img=\"ran\""), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
}

TEST_F(SheetTest, WithWarningsOnTheBrowserHintComesFirst) {
  // A hinweis of 1 shows the hint before the browser starts, and the file is still opened exactly
  // once.
  app.state.settings.hinweis = 1;
  ShowRecordSheet(app, "2003-001", SheetTarget::HtmlFile);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text,
            "Der Datensatz mit der ID: [2003-001] wurde im\r\nHTML-Format, in die Datei \"~Lorvik_2003-001.html\" gespeichert.\r\n"
            "\r\nNachfolgend wird nun der Standard-Browser\r\ngestartet um die Druck-Vorschau darzustellen.\r\n"
            "Bitte die Druck-Funktion im Browser verwenden\r\num das Datenblatt auszudrucken.\r\n\r\n"
            "Wird die Datei nicht angezeigt, ist auf\r\ndem System m\xF6glicherweise keine Internet-\r\n"
            "Software installiert.");
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
  EXPECT_EQ(s.messages[0].caption, "Lorvik (Merkwerk-Datenbank) v0.9f");
  EXPECT_EQ(t.platform.opened.size(), 1u);
}

// Even with HtmlFile as the setting and hints off, a plain click on the sheet button copies the
// text sheet, shows its notice and opens nothing.
TEST_F(SheetTest, ClipboardGetsTheTextSheetAndTheNoticeAlwaysShows) {
  t.Put("K-1", "T", "A", "W", "Q", "S");
  app.state.settings.hinweis = 0;
  app.state.settings.sheetTarget = SheetTarget::HtmlFile;
  ListRecords(app, std::nullopt, "");
  const auto ids = s.Column(RecordList, 0);
  // The row is found by its ID in the first column, so the list's order does not matter.
  s.ClickRow(RecordList, static_cast<int>(std::find(ids.begin(), ids.end(), "K-1") - ids.begin()));
  // Drops any messages from listing and selecting, so only the button's notice is counted.
  s.messages.clear();
  Turn(app, Event{EventKind::Gadget, SheetButton, PlainClick, {}});
  EXPECT_EQ(t.platform.clipboard, TextSheet("K-1", "T", "A", "W", "Q", "S"));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "Datensatz K-1 wurde in die Zwischenablage kopiert");
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
  EXPECT_TRUE(t.platform.opened.empty());
}

// The viewer shows the text sheet in the document font, and the main window is disabled while the
// viewer is open and enabled again afterwards.
TEST_F(SheetTest, ViewerShowsTheTextSheetWhileTheMainWindowIsDisabled) {
  t.Put("V-1", "T", "A", "W", "Q", "S");
  app.state.settings.documentFont = {"Courier New", 11};
  ShowRecordSheet(app, "V-1", SheetTarget::Viewer);
  ASSERT_EQ(s.viewers.size(), 1u);
  EXPECT_EQ(s.viewers[0].caption, "Lorvik Viewer: V-1");
  EXPECT_EQ(s.viewers[0].text, TextSheet("V-1", "T", "A", "W", "Q", "S"));
  EXPECT_EQ(s.viewers[0].font, (FontChoice{"Courier New", 11}));
  EXPECT_FALSE(s.viewers[0].mainEnabled);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
}

// IDs that contain a separator make no file and no message, even with hints on, and nothing is
// opened.
TEST_F(SheetTest, AnIdThatWouldLeaveTheTemporaryFolderMakesNoFile) {
  // Folders that would make such names reachable if they were taken as paths.
  std::filesystem::create_directories(Temp("~Lorvik_../sub"));
  std::filesystem::create_directories(Temp("~Lorvik_a"));
  const std::string outside = std::filesystem::path(t.dir.Path()).parent_path().parent_path().string() +
                              "/lorvik-sheet-escape-" + std::to_string(getpid());
  const std::string escape = "../../../lorvik-sheet-escape-" + std::to_string(getpid());
  for (const std::string& id : {escape, std::string("a/b"), std::string("/etc/y")}) {
    for (SheetTarget target : {SheetTarget::TextFile, SheetTarget::HtmlFile}) {
      app.state.settings.hinweis = 1;
      ShowRecordSheet(app, id, target);
    }
  }
  EXPECT_TRUE(t.platform.opened.empty());
  EXPECT_TRUE(s.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(outside + ".txt"));
  EXPECT_FALSE(std::filesystem::exists(outside + ".html"));
  EXPECT_FALSE(std::filesystem::exists(Temp("~Lorvik_a/b.txt")));
  // Removes the two outside files in case they were made, so nothing stays above the test folder.
  std::filesystem::remove(outside + ".txt");
  std::filesystem::remove(outside + ".html");
  // ".." without a separator is an ordinary part of the name.
  ShowRecordSheet(app, "..", SheetTarget::TextFile);
  // "~Lorvik_" plus ".." plus ".txt" gives "~Lorvik_...txt".
  EXPECT_TRUE(std::filesystem::exists(Temp("~Lorvik_...txt")));
}

TEST_F(SheetTest, UmlautsInAnIdNameTheFileAsTheFileSystemSpellsThem) {
  // The ID's byte 0xFC is Windows-1252 ü, and the file on disk is named with its UTF-8 bytes C3
  // BC.
  t.Put("M\xFC-1", "T");
  ShowRecordSheet(app, "M\xFC-1", SheetTarget::TextFile);
  EXPECT_TRUE(std::filesystem::exists(Temp("~Lorvik_M\xC3\xBC-1.txt")));
}

// Sheet files do not pile up in the temporary folder: the ones this run wrote
// go when it ends; other files there stay.
TEST_F(SheetTest, TheSheetFilesThisRunWroteGoWhenItEnds) {
  // Writing the same sheet twice still leaves one file to remove. Files this run did not write as
  // sheets, even those with the ~Lorvik_ prefix, survive ShutDown, and so does the database file.
  t.Put("E-1", "T");
  app.state.settings.hinweis = 0;
  ShowRecordSheet(app, "E-1", SheetTarget::TextFile);
  ShowRecordSheet(app, "E-1", SheetTarget::HtmlFile);
  ShowRecordSheet(app, "E-1", SheetTarget::TextFile);  // the same file again
  std::ofstream(Temp("~Lorvik_notes.pdf")) << "not a sheet";
  std::ofstream(Temp("notes.txt")) << "not a sheet";
  ASSERT_TRUE(std::filesystem::exists(Temp("~Lorvik_E-1.txt")));
  ASSERT_TRUE(std::filesystem::exists(Temp("~Lorvik_E-1.html")));
  ShutDown(app);
  EXPECT_FALSE(std::filesystem::exists(Temp("~Lorvik_E-1.txt")));
  EXPECT_FALSE(std::filesystem::exists(Temp("~Lorvik_E-1.html")));
  EXPECT_TRUE(std::filesystem::exists(Temp("~Lorvik_notes.pdf")));
  EXPECT_TRUE(std::filesystem::exists(Temp("notes.txt")));
  EXPECT_TRUE(std::filesystem::exists(t.dir.Path() + kDatabaseFile));
}

}  // namespace
