// The Markdown folder: its names, its front matter, its links, checked with an
// independent renderer, and the folder that is replaced whole or not at all.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "BackupTestSupport.h"
#include "exchange/MarkdownExport.h"
#include "exchange/TableExchange.h"
#include "files/ReplacingFolder.h"

using namespace lorvik;
using namespace lorvik::test;
namespace fs = std::filesystem;

namespace {

// Lists only the names directly inside the folder, without its subfolders. The set makes
// comparisons independent of the order in which the directory is read.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename());
  return out;
}

// Every value comes back in double quotes, even the empty one, so colons, hashes and list markers
// stay plain text. Quote and backslash get a backslash in front. CR, LF and tab become letter
// escapes, and other control bytes become \x with two hex digits. Bytes that have a Windows-1252
// character are turned into UTF-8, while 0x81 and 0x9D, which have none, stay as \x escapes.
TEST(MarkdownFormat, YamlValuesAreQuotedSoAnyTextIsSafe) {
  struct Case {
    const char* text;  // Windows-1252
    const char* yaml;  // UTF-8
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a: b # c", "\"a: b # c\""},
      {"\"q\" \\", "\"\\\"q\\\" \\\\\""},
      {"x\r\ny\rz\n", "\"x\\r\\ny\\rz\\n\""},
      {"tab\there", "\"tab\\there\""},
      {"\x01\x7F", "\"\\x01\\x7F\""},
      {"\x80\x81\x9D\xE4", "\"\xE2\x82\xAC\\x81\\x9D\xC3\xA4\""},
      {"- [x]", "\"- [x]\""},
  };
  for (const Case& c : cases) EXPECT_EQ(YamlQuoted(c.text), c.yaml) << c.text;
}

TEST(MarkdownFormat, FileNamesAreSafeAndClashesNumbered) {
  MarkdownNames names;
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {
      {"2003-001", "2003-001.md"}, {"a/b", "a_b.md"},        {"a_b", "a_b_2.md"},   {"A:B", "A_B_3.md"},
      {"index", "index_2.md"},     {"", "_.md"},             {"..", "__2.md"},        {"K\xF6ln", "K\xC3\xB6ln.md"},
      {"x?*<>|\"\\", "x_______.md"}, {"2003-001", "2003-001.md"},
  };
  for (const Case& c : cases) EXPECT_EQ(names.Add(c.id), c.name) << c.id;
  // An id that was never added has no name.
  EXPECT_EQ(names.Find("2003-009"), nullptr);
}

TEST(MarkdownFormat, ReferencesToExistingRecordsBecomeLinks) {
  MarkdownNames names;
  names.Add("2003-001");
  names.Add("a b");
  BackupRecord r;
  r.id = "2003-002";
  r.title = "Titel";
  r.deleted = "1";
  r.timestamp = "20030620-143005";
  // Only ids known to names become links, so 2003-009 stays text. A trailing comma, period or
  // closing parenthesis is not part of the id, and "@ID:" with nothing after it stays as it is.
  // CRLF and a lone CR both become LF. In the front matter, empty fields appear as "" and the
  // deleted flag "1" appears as a bare true.
  r.synopsis = "Siehe @ID:2003-001 und @ID:2003-009,\r\nauch @ID:2003-001. und (@ID:2003-001)\rEnde @ID:\n";
  EXPECT_EQ(MarkdownRecord(r, names),
            "---\nid: \"2003-002\"\ntitle: \"Titel\"\nkeywords: \"\"\nauthors: \"\"\nsources: \"\"\n"
            "deleted: true\ntimestamp: \"20030620-143005\"\n---\n\n"
            "Siehe [@ID:2003-001](2003-001.md) und @ID:2003-009,\n"
            "auch @ID:2003-001. und ([@ID:2003-001](2003-001.md))\nEnde @ID:\n");
}

TEST(ReplacingFolderTest, AFolderMadeMeanwhileIsNeverMergedInto) {
  TempDir dir;
  const std::string target = dir.Path() + "out";
  ReplacingFolder folder;
  ASSERT_TRUE(folder.Open(target));
  ASSERT_TRUE(folder.Write("a.md", "neu"));
  // The name is taken between Open and Commit, so a check made only at Open would not see it.
  fs::create_directory(target);  // someone else takes the name before the commit
  Spit(target + "/b.md", "fremd");
  EXPECT_FALSE(folder.Commit(false));
  EXPECT_EQ(folder.ErrorNumber(), EEXIST);
  EXPECT_EQ(Names(target), (std::set<std::string>{"b.md"}));
  // Only "out" is left in the directory, and it holds only the other writer's file.
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out"}));  // the temporary folder is gone
  // Names that would leave the folder are refused.
  ReplacingFolder other;
  ASSERT_TRUE(other.Open(dir.Path() + "zwei"));
  // A name that climbs out of the folder is refused and writes nothing beside it.
  EXPECT_FALSE(other.Write("../x.md", "x"));
  EXPECT_FALSE(fs::exists(dir.Path() + "x.md"));
}

TEST(ReplacingFolderTest, AFolderAKilledExportLeftGoesAtTheNextOne) {
  TempDir dir;
  // Both temporary folders get the same old times, so their age cannot tell them apart. Only the
  // exclusive lock on the second one decides which of them is kept.
  const std::string stale = dir.Path() + ".lorvik-tmp-out-Ab12Cd";
  fs::create_directory(stale);
  Spit(stale + "/a.md", "halb");
  const std::string fresh = dir.Path() + ".lorvik-tmp-out-Xy34Zw";  // still being written by someone
  fs::create_directory(fresh);
  const int lock = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY);
  // LOCK_NB makes the test fail instead of blocking if the lock cannot be taken.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  for (const std::string& p : {stale, fresh}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
  ReplacingFolder folder;
  ASSERT_TRUE(folder.Open(dir.Path() + "out"));
  ASSERT_TRUE(folder.Write("b.md", "neu"));
  ASSERT_TRUE(folder.Commit(false));
  ::close(lock);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out", ".lorvik-tmp-out-Xy34Zw"}));
}

// ExportTo queues the fake screen's answers in the order the export asks for them: the path, file
// type 1, then the answers to any message boxes.
struct MarkdownTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  MarkdownTest() { t.RemoveWelcome(); }
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  void ExportTo(const std::string& name, std::deque<int> answers = {}) {
    s.fileAnswers.push_back(Path(name));
    s.fileTypeAnswers.push_back(1);  // "Markdown-Ordner"
    s.messageAnswers = std::move(answers);
    ExportForOtherPrograms(app);
  }
};

TEST_F(MarkdownTest, PandocRendersEveryFileAndEveryLinkFindsItsFile) {
  t.Put("2003-001", "Erster \"Titel\": mit # und \\", "M\xFCller", "a;b", "Quelle\r\nzwei",
        "Verweis auf @ID:2003-002 und @ID:a/b und @ID:a/b.\r\n\r\n# keine \x80" "berschrift");
  t.Put("2003-002", "Zweiter", "", "", "", "Zur\xFC" "ck zu @ID:2003-001, ins Leere: @ID:2099-001", 1);
  t.Put("a/b", "Schr\xE4g", "", "", "", "@ID:2003-001 @ID:index");
  t.Put("index", "Heikel", "", "", "", "- [ ] Liste\n@ID:a/b");
  ExportTo("md");
  ASSERT_TRUE(fs::is_directory(Path("md")));
  EXPECT_EQ(Names(Path("md")),
            (std::set<std::string>{"2003-001.md", "2003-002.md", "a_b.md", "index.md", "index_2.md"}));
  // The template prints nothing but the document's metadata as JSON, so the script can read the id
  // and deleted flag of each file.
  Spit(Path("meta.tmpl"), "$meta-json$");
  const std::string script =
      "import glob,html.parser,json,os,subprocess,sys,urllib.parse\n"
      "class P(html.parser.HTMLParser):\n"
      "  def __init__(s): super().__init__(); s.links=[]\n"
      "  def handle_starttag(s, tag, attrs):\n"
      "    if tag == 'a': s.links += [v for k, v in attrs if k == 'href']\n"
      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.md'))):\n"
      "  r = subprocess.run(['pandoc', '-f', 'markdown', '-t', 'html', f], capture_output=True, text=True)\n"
      "  p = P(); p.feed(r.stdout)\n"
      "  missing = [l for l in p.links if not os.path.isfile(os.path.join(sys.argv[1], urllib.parse.unquote(l)))]\n"
      "  m = subprocess.run(['pandoc', '-s', '--template', sys.argv[2], '-t', 'plain', f], capture_output=True,\n"
      "                     text=True)\n"
      "  meta = json.loads(m.stdout or '{}')\n"
      "  print(os.path.basename(f), r.returncode, m.returncode, len(p.links), missing, meta.get('id', '-'),\n"
      "        meta.get('deleted', '-'), r.stderr.strip())\n";
  Spit(Path("check.py"), script);
  // Each line gives the file, pandoc's two exit codes, the number of links, the links whose file
  // is missing, the id, the deleted flag and pandoc's warnings. index.md is the generated index,
  // so it has no front matter and shows "-". The record named "index" lives in index_2.md.
  EXPECT_EQ(CommandOutput("python3 " + Path("check.py") + " " + Path("md") + " " + Path("meta.tmpl")),
            "2003-001.md 0 0 2 [] 2003-001 False \n"
            "2003-002.md 0 0 1 [] 2003-002 True \n"
            "a_b.md 0 0 2 [] a/b False \n"
            "index.md 0 0 4 [] - - \n"
            "index_2.md 0 0 1 [] index False \n");
  EXPECT_EQ(Slurp(Path("md/index.md")),
            "# Index\n\n"
            "- [2003-001](2003-001.md): Erster \"Titel\": mit \\# und \\\\\n"
            "- [2003-002](2003-002.md): Zweiter\n"
            "- [a/b](a_b.md): Schr\xC3\xA4g\n"
            "- [index](index_2.md): Heikel\n");
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].texts.back(), "4 Datens\xE4tze in Ordner: md exportiert");
}

TEST_F(MarkdownTest, AnExistingFolderIsReplacedWholeOnlyOnYes) {
  t.Put("2003-001", "neu");
  fs::create_directory(Path("md"));
  Spit(Path("md/eigenes.txt"), "behalten");
  ExportTo("md", {7});  // No
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text,
            "Den Ordner [md] gibt es schon.\r\n"
            "Soll er durch den neuen ersetzt werden? Alles, was er enth\xE4lt, geht dabei verloren.\r\n\r\n"
            "Nein: Der Ordner bleibt unver\xE4ndert, und es wird nichts exportiert.");
  // The default is the second button, No, so Enter keeps the folder.
  EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbYesNo | MbDefaultSecond);
  EXPECT_EQ(Names(Path("md")), (std::set<std::string>{"eigenes.txt"}));
  EXPECT_TRUE(s.progress.empty());
  ExportTo("md", {6});  // Yes
  // Replacing is whole: the file that was not written by the export is gone.
  EXPECT_EQ(Names(Path("md")), (std::set<std::string>{"2003-001.md", "index.md"}));
  // Nothing beside the folder stays behind.
  for (const auto& e : fs::directory_iterator(t.dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".lorvik-tmp-"), std::string::npos) << e.path();
}

TEST_F(MarkdownTest, AFailedExportLeavesTheOldFolderAndNoTemporaryOne) {
  std::uint32_t seed = 3;
  for (int i = 0; i < 20; ++i) t.Put("R-" + std::to_string(i), "t", "", "", "", NoiseText(seed, 4000));
  fs::create_directory(Path("md"));
  Spit(Path("md/alt.md"), "alt");
  const std::set<std::string> before = Names(t.dir.Path());
  {
    // Only while the limit is in scope; the 4000-byte texts are meant to make a file write fail.
    FileSizeLimit limit(2000);
    ExportTo("md", {6});
  }
  EXPECT_EQ(Names(Path("md")), (std::set<std::string>{"alt.md"}));
  // The listing equals the one taken before, so no temporary folder is left behind.
  EXPECT_EQ(Names(t.dir.Path()), before);
  ASSERT_FALSE(s.messages.empty());
  // rfind with position 0 is a prefix check.
  EXPECT_EQ(s.messages.back().text.rfind("Der Export ist fehlgeschlagen: Der Ordner [md] konnte nicht geschrieben", 0),
            0u)
      << s.messages.back().text;
}

// Neither a file of the same name nor an empty database leads to anything being written. Each case
// gives one message, two in all.
TEST_F(MarkdownTest, AFileOfTheNameOrAnEmptyDatabaseWritesNothing) {
  Spit(Path("md"), "datei");
  t.Put("2003-001", "x");
  ExportTo("md");
  EXPECT_EQ(Slurp(Path("md")), "datei");
  t.db.Exec("DELETE FROM KXDATA");
  ExportTo("leer");
  EXPECT_FALSE(fs::exists(Path("leer")));
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_EQ(s.messages[0].text,
            "Unter dem Namen [md] gibt es schon eine Datei.\r\n"
            "Der Markdown-Ordner braucht einen eigenen Namen; es wurde nichts exportiert.");
  EXPECT_EQ(s.messages[1].text.rfind("Die Datenbank enth\xE4lt keine Datens\xE4tze.", 0), 0u);
}

}  // namespace
