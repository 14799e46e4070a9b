/*
 * Tests the settings layer. FileSettingsStore keeps one .conf file per key inside a folder. It
 * answers "Openkey-Error" when the key's file is absent and "Readkey-Error" when a value is absent
 * or too long, and ReadPath and ReadText differ in whether the file's bytes are converted. The
 * Settings tests use MemorySettingsStore, which records each read name and each write as
 * "name=value". They check the order of reads and writes, how numbers parse, and which defaults
 * fill in missing values.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "context/Settings.h"
#include "fakes/TestApp.h"
#include "ui/FileSettingsStore.h"

using namespace lorvik;
using namespace lorvik::test;

TEST(SettingsFile, MissingStoreAndMissingValueHaveTheirOwnTexts) {
  TempDir dir;
  // The "cfg" folder does not exist yet, so the first read reports the missing file; after the
  // write the same name reads back.
  FileSettingsStore store(dir.Path() + "cfg");
  EXPECT_EQ(store.ReadText(kLorvikKey, "Hinweis"), "Openkey-Error");
  store.WriteText(kLorvikKey, "Hinweis", "1");
  EXPECT_EQ(store.ReadText(kLorvikKey, "Hinweis"), "1");
  // Once the key's file exists, an absent name gives Readkey-Error instead, so callers can tell a
  // missing store from a missing value.
  EXPECT_EQ(store.ReadText(kLorvikKey, "Druck"), "Readkey-Error");
  EXPECT_EQ(store.ReadText(kKavroKey, "EXE"), "Openkey-Error");  // one store per key
}

TEST(SettingsFile, ValuesOf260CharactersOrMoreDoNotFit) {
  TempDir dir;
  FileSettingsStore store(dir.Path());
  // 259 characters is the longest value that reads back; at 260 the write still happens but the
  // read returns Readkey-Error.
  store.WriteText(kLorvikKey, "Schrift_A", std::string(259, 'x'));
  EXPECT_EQ(store.ReadText(kLorvikKey, "Schrift_A"), std::string(259, 'x'));
  store.WriteText(kLorvikKey, "Schrift_A", std::string(260, 'x'));
  EXPECT_EQ(store.ReadText(kLorvikKey, "Schrift_A"), "Readkey-Error");
  // A shorter value replaces a longer one whole.
  store.WriteText(kLorvikKey, "Schrift_A", "Tahoma");
  EXPECT_EQ(store.ReadText(kLorvikKey, "Schrift_A"), "Tahoma");
}

TEST(SettingsFile, TextsSurviveWithUmlautsLineBreaksAndEquals) {
  TempDir dir;
  FileSettingsStore store(dir.Path());
  // The value mixes non-ASCII bytes, an '=', a backslash and CR LF, which a line-based name=value
  // file could otherwise split or mangle; a second store object then rereads it from disk.
  const std::string odd = "Gr\xF6\xDF" "e = a\\b\r\nc";
  store.WriteText(kLorvikKey, "X", odd);
  // An empty value must come back as empty text, not as Readkey-Error.
  store.WriteText(kLorvikKey, "Y", "");
  FileSettingsStore reread(dir.Path());
  EXPECT_EQ(reread.ReadText(kLorvikKey, "X"), odd);
  EXPECT_EQ(reread.ReadText(kLorvikKey, "Y"), "");
}

// A path goes to the system as the file's bytes; only a text is turned into
// Windows-1252. The errors and the limit of characters are those of a text.
TEST(SettingsFile, PathsReadAsTheFileSystemsBytes) {
  TempDir dir;
  FileSettingsStore store(dir.Path());
  EXPECT_EQ(store.ReadPath(kKavroKey, "EXE"), "Openkey-Error");
  const std::string utf8 = "/opt/Pr\xC3\xBC" "f \xC3\x96rdner/W\xC3\xBCrfel.sh";
  const std::string latin1 = "/old/W\xFCrfel";  // a name from a file system that is not UTF-8
  // The file is written directly, bypassing WriteText, so it holds exactly these UTF-8 and
  // non-UTF-8 bytes.
  std::ofstream(store.FileFor(kKavroKey), std::ios::binary)
      << "EXE=" << utf8 << "\nOLD=" << latin1 << "\n";
  EXPECT_EQ(store.ReadPath(kKavroKey, "EXE"), utf8);
  // ReadText of the same value gives the Windows-1252 form, one byte for each two-byte UTF-8
  // sequence.
  EXPECT_EQ(store.ReadText(kKavroKey, "EXE"), "/opt/Pr\xFC" "f \xD6rdner/W\xFCrfel.sh");
  // A name that is not valid UTF-8 still comes back byte for byte through ReadPath.
  EXPECT_EQ(store.ReadPath(kKavroKey, "OLD"), latin1);
  EXPECT_EQ(store.ReadPath(kKavroKey, "NONE"), "Readkey-Error");
  // 259 umlauts are 518 bytes but 259 characters, and fit; 260 do not.
  for (const size_t n : {size_t{259}, size_t{260}}) {
    std::string umlauts;
    for (size_t i = 0; i < n; ++i) umlauts += "\xC3\xBC";
    std::ofstream(store.FileFor(kKavroKey), std::ios::binary) << "EXE=" << umlauts << "\n";
    // Each pass rewrites the file; the limit counts characters, so 518 bytes made of two-byte
    // sequences still fit.
    EXPECT_EQ(store.ReadPath(kKavroKey, "EXE"), n < 260 ? umlauts : "Readkey-Error") << n;
  }
}

TEST(SettingsFile, WriteReplacesTheFileAtomically) {
  TempDir dir;
  FileSettingsStore store(dir.Path());
  store.WriteText(kLorvikKey, "Hinweis", "1");
  const std::string file = store.FileFor(kLorvikKey);
  EXPECT_EQ(file, dir.Path() + "/Lorvik.conf");
  store.WriteText(kLorvikKey, "Druck", "2");
  EXPECT_EQ(store.ReadText(kLorvikKey, "Hinweis"), "1");
  EXPECT_EQ(store.ReadText(kLorvikKey, "Druck"), "2");
  int files = 0;
  // Only regular files are counted, so a temporary left over from the replace would make this 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary left behind
}

TEST(SettingsFile, KeyNamesCannotLeaveTheFolder) {
  TempDir dir;
  FileSettingsStore store(dir.Path() + "cfg");
  // The expected name keeps only the letters of "etc" and "passwd", with no separators or dots, so
  // the file lands directly inside cfg.
  EXPECT_EQ(store.FileFor("Software\\..\\..\\etc/passwd"), dir.Path() + "cfg/etcpasswd.conf");
}

TEST(SettingsFile, FollowsXdgConfigHome) {
  TempDir dir;
  // The third argument overwrites any existing value; the variable is unset afterward so later
  // tests see the default folder.
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(DefaultConfigDir(), dir.Path() + "/Lorvik");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, NumbersParseLikeTheOldReader) {
  struct Case {
    const char* text;
    long want;
  } cases[] = {{"8", 8}, {"  12pt", 12}, {"-3", -3}, {"+4", 4}, {"", 0}, {"Readkey-Error", 0},
               {"Openkey-Error", 0}, {"x9", 0}, {"  -", 0}};
  // Leading spaces are skipped, one sign is taken, and digits are read up to the first other
  // character, so "  12pt" gives 12; text with no digits first, the error texts included, gives 0.
  for (const Case& c : cases) EXPECT_EQ(ParseSettingNumber(c.text), c.want) << c.text;
}

TEST(Settings, DefaultsAreWrittenInOrderAndLeavePbModeAlone) {
  MemorySettingsStore store;
  store.keys[kLorvikKey]["PBMode"] = "1";
  // PBMode is set beforehand to show that WriteDefaultSettings does not write it.
  WriteDefaultSettings(store);
  // Each write is recorded as name=value in call order, ending with HistoryDepth=20.
  EXPECT_EQ(store.writes, (std::vector<std::string>{"Hinweis=1", "Druck=0", "Schrift_A=Tahoma",
                                                     "Schrift_D=Courier New", "Schrift_S=Courier New", "Size_A=8",
                                                     "Size_D=9", "Size_S=9", "HistoryDepth=20"}));
  EXPECT_EQ(store.Value("PBMode"), "1");
}

// The history is on unless the user turned it off: a store without the value
// (one from before the history) keeps the default, not 0.
TEST(Settings, HistoryDepthReadsWithItsDefaultWhenMissing) {
  struct Case {
    const char* stored;  // nullptr: no value
    int want;
  } cases[] = {{nullptr, 20}, {"0", 0}, {"5", 5}, {"-3", 0}, {"", 0}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    // Hinweis makes the key exist, so a missing HistoryDepth yields Readkey-Error; the store
    // without any key, below, covers Openkey-Error.
    store.keys[kLorvikKey]["Hinweis"] = "1";
    if (c.stored) store.keys[kLorvikKey]["HistoryDepth"] = c.stored;
    EXPECT_EQ(ReadProgramSettings(store).historyDepth, c.want) << (c.stored ? c.stored : "missing");
  }
  MemorySettingsStore none;  // no key at all
  EXPECT_EQ(ReadProgramSettings(none).historyDepth, 20);
}

// "Druck" stores 0, 1 or 2 for the viewer, the text file and the HTML file;
// any other number reads as the viewer, and writing gives the same numbers back.
TEST(Settings, TheSheetTargetIsStoredAsItsNumber) {
  const struct {
    const char* stored;
    SheetTarget read;
    const char* written;
  } cases[] = {
      {"0", SheetTarget::Viewer, "0"},  {"1", SheetTarget::TextFile, "1"}, {"2", SheetTarget::HtmlFile, "2"},
      {"3", SheetTarget::Viewer, "0"},  {"-1", SheetTarget::Viewer, "0"},
  };
  for (const auto& c : cases) {
    MemorySettingsStore store;
    store.WriteText(kLorvikKey, "Druck", c.stored);
    EXPECT_EQ(ReadProgramSettings(store).sheetTarget, c.read) << c.stored;
    // Reading then writing maps 3 and -1 to the viewer, so both come back as "0".
    EXPECT_EQ(SheetTargetSettingText(c.read), c.written) << c.stored;
  }
}

TEST(Settings, ReadInOrderAndMissingStoreReadsAsZeroAndErrorTexts) {
  MemorySettingsStore store;
  ProgramSettings s = ReadProgramSettings(store);
  // With no key, each read yields Openkey-Error; the list fixes the read order, with each font
  // read as face and then size.
  EXPECT_EQ(store.reads, (std::vector<std::string>{"Hinweis", "Druck", "PBMode", "Schrift_A", "Size_A", "Schrift_D",
                                                    "Size_D", "Schrift_S", "Size_S", "HistoryDepth"}));
  EXPECT_EQ(s.hinweis, 0);
  EXPECT_EQ(s.sheetTarget, SheetTarget::Viewer);
  EXPECT_EQ(s.pbMode, 0);
  // The error text itself becomes the font face, and its size parses as 0.
  EXPECT_EQ(s.generalFont, (FontChoice{"Openkey-Error", 0}));
  SaveFontSettings(store, s);
  // SaveFontSettings writes the three faces before the three sizes, passing the error text back
  // into the store unchanged.
  EXPECT_EQ(store.writes, (std::vector<std::string>{"Schrift_A=Openkey-Error", "Schrift_D=Openkey-Error",
                                                     "Schrift_S=Openkey-Error", "Size_A=0", "Size_D=0", "Size_S=0"}));
}
