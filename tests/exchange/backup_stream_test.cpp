// Backups that never hold the record stream whole: records cut by the end of
// a slice, a stream that does not pack, a stream over the entry bound after
// part of it was written, and a file that changes while it is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "exchange/BackupCore.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Bytes from the whole upper range, which no code form makes shorter; not the
// apostrophe, which an import turns into an acute accent.
std::string WideNoise(std::uint32_t& seed, int length) {
  std::string text;
  while (static_cast<int>(text.size()) < length) {
    seed = seed * 1664525u + 1013904223u;
    const char c = static_cast<char>(0x20 + (seed >> 24) % 0xE0);
    if (c != '\'') text.push_back(c);
  }
  return text;
}

class QuietObserver : public BackupObserver {
 public:
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t v) override {
    steps.push_back(v);
    return Proceed::GoOn;
  }
  bool RowRefused(const std::string&) override { return true; }
  std::vector<std::int64_t> steps;
};

struct BackupStreamTest : ::testing::Test {
  TestApp t;
  BackupStreamTest() { t.RemoveWelcome(); }
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(BackupStreamTest, ARecordCutByTheEndOfASliceIsImportedWhole) {
  const std::string stream = std::string("A-1\x04k\x04T eins\x04" "a\x04q\x04" "Text\r\neins\x04" "0\x04x\x05") +
                             "B-2\x04\x04\x04\x04\x04\x04" "1\x04y\x05" + "C-3\x04no terminator";
  for (std::size_t slice : {1u, 2u, 3u, 7u, 13u, 1000u}) {
    t.db.Exec("DELETE FROM KXDATA");
    QuietObserver quiet;
    RecordImporter importer(t.db, t.clock, quiet);
    for (std::size_t at = 0; at < stream.size(); at += slice)
      ASSERT_TRUE(importer.ImportStreamSlice(std::string_view(stream).substr(at, slice), static_cast<std::int64_t>(at)));
    importer.FinishStream(static_cast<std::int64_t>(stream.size()));
    EXPECT_EQ(importer.Stored(), 2) << slice;
    EXPECT_EQ(Fields(t, "A-1"), (std::vector<std::string>{"A-1", "k", "T eins", "a", "q", "Text\r\neins"})) << slice;
    EXPECT_EQ(Fields(t, "B-2"), (std::vector<std::string>{"B-2", "", "", "", "", ""})) << slice;
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'C-3'"), 0) << slice;
    // The bar stands at each record's terminator (bytes 31 and 44), then at the end.
    EXPECT_EQ(quiet.steps, (std::vector<std::int64_t>{31, 44, 62})) << slice;
  }
}

TEST_F(BackupStreamTest, RecordsThatDoNotPackAreStoredRawAndComeBack) {
  std::uint32_t seed = 5;
  for (int i = 0; i < 40; ++i) t.Put("N-" + std::to_string(i), "T", "", "", "", WideNoise(seed, 4000));
  QuietObserver quiet;
  const ExportResult r = ExportAllRecords(t.db, Path("noise.LVX"), BackupFormat::Lvx, quiet);
  ASSERT_EQ(r.status, ExportStatus::Written) << r.error;
  const std::string file = Slurp(Path("noise.LVX"));
  ASSERT_GT(file.size(), 160000u);
  EXPECT_EQ(file.substr(0, 4), file.substr(4, 4));  // stored length = length: raw
  EXPECT_EQ(file.size(), 8 + (static_cast<std::uint8_t>(file[0]) | static_cast<std::uint8_t>(file[1]) << 8 |
                              static_cast<std::uint8_t>(file[2]) << 16));
  std::vector<std::vector<std::string>> before;
  for (int i = 0; i < 40; ++i) before.push_back(Fields(t, "N-" + std::to_string(i)));
  t.db.Exec("DELETE FROM KXDATA");
  LvxStream stream;
  std::string why;
  ASSERT_EQ(stream.Open(Path("noise.LVX"), why), ReadStatus::Read) << why;
  RecordImporter importer(t.db, t.clock, quiet);
  EXPECT_TRUE(stream.ImportInto(importer));
  EXPECT_EQ(importer.Stored(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Fields(t, "N-" + std::to_string(i)), before[static_cast<std::size_t>(i)]);
}

TEST_F(BackupStreamTest, AStreamThatOutgrowsTheEntryAfterSlicesWereWrittenLeavesTheOldFile) {
  std::uint32_t seed = 9;
  {
    Database::Batch batch(t.db);
    for (int i = 0; i < 3000; ++i) t.Put("G-" + std::to_string(i), "Titel", "", "", "", NoiseText(seed, 1000));
    ASSERT_TRUE(batch.Commit());
  }
  Spit(Path("big.LVX"), "previous backup");
  QuietObserver quiet;
  // Over two megabytes have gone into the entry when the bound is passed.
  const ExportResult r = ExportAllRecords(t.db, Path("big.LVX"), BackupFormat::Lvx, quiet, "Daten-Export", 2'500'000);
  EXPECT_EQ(r.status, ExportStatus::Failed);
  // IDs "G-0" to "G-2999": 16,890 bytes; each record 1,029 more (title 5,
  // text 1,000, mark 1, time 15, seven separators and the terminator).
  EXPECT_EQ(r.error, "Die Daten sind f\xFCr einen LVX-Eintrag zu gro\xDF: 3.103.890 Bytes, h\xF6" "chstens "
                     "2.500.000 Bytes. Es wurde nichts geschrieben");
  EXPECT_EQ(Slurp(Path("big.LVX")), "previous backup");
  EXPECT_EQ(Files(), (std::vector<std::string>{"LorvikDB.LVB", "big.LVX"}));
}

TEST_F(BackupStreamTest, AFileChangedAfterItWasCheckedIsDamagedNotImported) {
  for (int i = 0; i < 20; ++i) t.Put("F-" + std::to_string(i), "Titel " + std::to_string(i));
  QuietObserver quiet;
  ASSERT_EQ(ExportAllRecords(t.db, Path("a.LVX"), BackupFormat::Lvx, quiet).status, ExportStatus::Written);
  const std::string good = Slurp(Path("a.LVX"));
  LvxStream stream;
  std::string why;
  ASSERT_EQ(stream.Open(Path("a.LVX"), why), ReadStatus::Read);
  // The same file, overwritten in place with a broken checksum.
  std::string bad = good;
  bad[14] = static_cast<char>(bad[14] ^ 1);
  {
    std::FILE* f = std::fopen(Path("a.LVX").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bad.data(), 1, bad.size(), f);
    std::fclose(f);
  }
  RecordImporter importer(t.db, t.clock, quiet);
  EXPECT_FALSE(stream.ImportInto(importer));
  EXPECT_TRUE(stream.Damaged());
}

// A screen whose progress window, opened once the file has been checked,
// is the moment another program overwrites the file in place.
struct OverwritingScreen : FakeScreen {
  std::string file;
  void OpenProgressWindow(const std::string& title, int steps) override {
    std::string bytes = Slurp(file);
    bytes[14] = static_cast<char>(bytes[14] ^ 1);  // the stream's checksum
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    FakeScreen::OpenProgressWindow(title, steps);
  }
};

TEST_F(BackupStreamTest, TheImportCommandKeepsNothingOfAFileThatChangedWhileItWasRead) {
  // Over ten megabytes, so that rows are stored from the first slices long
  // before the checksum at the end tells that the file changed.
  {
    Database::Batch batch(t.db);
    for (int i = 0; i < 3000; ++i)
      t.Put("F-" + std::to_string(i), "Titel " + std::to_string(i), "", "", "", std::string(3500, 'a' + i % 26));
    ASSERT_TRUE(batch.Commit());
  }
  QuietObserver quiet;
  ASSERT_EQ(ExportAllRecords(t.db, Path("a.LVX"), BackupFormat::Lvx, quiet).status, ExportStatus::Written);
  t.db.Exec("DELETE FROM KXDATA");
  t.Put("KEEP-1", "alt");
  OverwritingScreen screen;
  screen.file = Path("a.LVX");
  App app{screen, t.platform, t.db, t.clock, {}, nullptr, t.app.list};
  app.state.programDir = t.dir.Path();
  screen.fileAnswers.push_back(Path("a.LVX"));
  ImportRecords(app);
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (std::vector<std::string>{"KEEP-1"}));
  ASSERT_FALSE(screen.messages.empty());
  EXPECT_EQ(screen.messages.back().text,
            "Import nicht m\xF6glich: Die Datei [a.LVX] kann nicht gelesen werden.\r\n(Die Datei wurde w\xE4hrend "
            "des Lesens ver\xE4ndert oder besch\xE4" "digt.)\r\n\r\nEs wurden keine Datens\xE4tze importiert.");
  ASSERT_EQ(screen.progress.size(), 1u);
  EXPECT_FALSE(screen.progress[0].closedWithWait);
}

}  // namespace
