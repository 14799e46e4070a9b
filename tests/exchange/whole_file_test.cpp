// Every file the program writes for the user goes through one writer: the old
// file stays as it was on any failure, a link stays a link, a private file
// stays private, the cause of a failure is named, and the temporary files of a
// killed writer are cleared away later.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "exchange/SafeFile.h"
#include "exchange/Sheet.h"
#include "files/ReplacingFile.h"
#include "files/StaleTemps.h"
#include "ui/FileSettingsStore.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Lets an export run with no screen: every step goes on, and every refused row returns false.
class NoObserver : public BackupObserver {
 public:
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t) override { return Proceed::GoOn; }
  bool RowRefused(const std::string&) override { return false; }
};

struct WholeFileTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  // Lists only the names directly in the folder, not in its subfolders.
  std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  void ExportTo(const std::string& name) {
    s.fileAnswers.push_back(Path(name));
    ExportRecords(app);
  }
};

// Keeps the permission, set-id and sticky bits. A failed stat is ignored and gives 0, since st is
// zeroed first.
std::uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Moves both access and modification time one hour back. AT_SYMLINK_NOFOLLOW changes the link
// itself, not its target.
void Backdate(const std::string& path) {
  const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Each writer of the program, given the path it is to replace.
struct Writer {
  const char* name;
  const char* file;
  std::function<void(WholeFileTest&, const std::string& folder)> write;
};

// Each writer replaces a path that is a link with a relative target to a 0600 file. Afterwards the
// link must still be a link, its target must have new content with mode 0600, and no name
// containing "tmp" may remain in either folder.
TEST_F(WholeFileTest, EveryWriterKeepsALinkALinkAndTheOldMode) {
  t.Put("S-1", "Titel");
  app.state.settings.hinweis = 0;
  const Writer writers[] = {
      {"LVX export", "b.LVX", [](WholeFileTest& f, const std::string&) { f.ExportTo("b.LVX"); }},
      {"CSV export", "b.csv", [](WholeFileTest& f, const std::string&) { f.ExportTo("b.csv"); }},
      {"HTML sheet", "~Lorvik_S-1.html",
       [](WholeFileTest& f, const std::string&) { ShowRecordSheet(f.app, "S-1", SheetTarget::HtmlFile); }},
      {"settings", "Lorvik.conf",
       [](WholeFileTest&, const std::string& folder) {
         FileSettingsStore(folder).WriteText("Software\\Lorvik", "Hinweis", "1");
       }},
  };
  // Points the platform's temporary folder at the test folder, so a writer using it writes where
  // the link is.
  t.platform.tempDir = t.dir.Path();
  const std::string real = Path("real/");
  std::filesystem::create_directories(real);
  for (const Writer& w : writers) {
    // A private file behind a link with a relative target.
    Spit(real + w.file, "old");
    ::chmod((real + w.file).c_str(), 0600);
    // The relative target is resolved against the link's folder, so it reaches real/ inside the
    // test folder.
    std::filesystem::create_symlink(std::string("real/") + w.file, Path(w.file));
    w.write(*this, t.dir.Path());
    EXPECT_TRUE(std::filesystem::is_symlink(Path(w.file))) << w.name;
    EXPECT_NE(Slurp(real + w.file), "old") << w.name;
    EXPECT_EQ(ModeOf(real + w.file), 0600u) << w.name;
    for (const std::string& n : Files(real)) EXPECT_EQ(n.find("tmp"), std::string::npos) << w.name << " " << n;
    for (const std::string& n : Files(t.dir.Path())) EXPECT_EQ(n.find("tmp"), std::string::npos) << w.name << " " << n;
  }
}

TEST_F(WholeFileTest, ANewFileGetsTheUsualModeAndAnUnwritableFolderIsNamed) {
  // With umask 022 a new file gets 0666 & ~022 = 0644. The old mask is put back before the next
  // case.
  const mode_t old = ::umask(022);
  const FileResult written = WriteWholeFile(Path("new.txt"), "x");
  EXPECT_TRUE(written);
  EXPECT_EQ(written.error(), "");
  EXPECT_EQ(ModeOf(Path("new.txt")), 0644u);
  ::umask(old);
  const FileResult refused = WriteWholeFile(Path("no-such-folder/x.txt"), "x");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Datei oder Ordner nicht gefunden");
}

TEST_F(WholeFileTest, AWholeFileIsReadOrItsCauseIsNamed) {
  Spit(Path("da.csv"), "ID;TITEL\r\n");
  std::filesystem::create_directory(Path("ordner.csv"));
  const struct {
    const char* name;
    bool read;
    const char* got;  // the bytes, or the cause
  } cases[] = {
      {"da.csv", true, "ID;TITEL\r\n"},
      {"fehlt.csv", false, "Datei oder Ordner nicht gefunden"},
      {"ordner.csv", false, "Das Ziel ist ein Ordner"},
  };
  for (const auto& c : cases) {
    // The result holds either the file's bytes or the cause text; a folder gives its own cause.
    const Expected<std::string, std::string> got = ReadWholeFile(Path(c.name));
    EXPECT_EQ(static_cast<bool>(got), c.read) << c.name;
    EXPECT_EQ(got ? *got : got.error(), c.got) << c.name;
  }
}

// A file's bytes taken out of a result are moved, not copied: an import holds
// the file once, not twice.
TEST(ExpectedTest, ATemporaryGivesItsValueUpAndAFailureGivesTheFallback) {
  // 4096 bytes lie beyond any small-string buffer, so a move keeps the heap pointer, and equal
  // data() shows the buffer was taken rather than copied.
  Expected<std::string, std::string> read(std::string(4096, 'x'));
  const char* bytes = read.value().data();
  const std::string taken = std::move(read).value_or("");
  EXPECT_EQ(taken.data(), bytes);
  EXPECT_EQ(taken.size(), 4096u);
  Expected<std::string, std::string> failed(Unexpected{std::string("kaputt")});
  EXPECT_EQ(std::move(failed).value_or("leer"), "leer");
}

TEST_F(WholeFileTest, AFailedWriteNamesItsCauseForLvxAndCsvAlike) {
  std::uint32_t seed = 11;
  // 100 records of 300 noise characters are more than the 4096-byte limit in both formats.
  for (int i = 0; i < 100; ++i) t.Put("F-" + std::to_string(i), NoiseText(seed, 300));
  for (const char* name : {"full.LVX", "full.csv"}) {
    Spit(Path(name), "previous backup");
    s.messages.clear();
    {
      FileSizeLimit limit(4096);  // writes past it fail as on a full disk (EFBIG)
      ExportTo(name);
    }
    EXPECT_EQ(Slurp(Path(name)), "previous backup") << name;
    ASSERT_FALSE(s.messages.empty()) << name;
    EXPECT_NE(s.messages.back().text.find("\r\n(Die Datei ist zu gro\xDF)\r\n"), std::string::npos)
        << name << ": " << s.messages.back().text;
  }
  // Each name exists exactly once, and no temporary file is left.
  EXPECT_EQ(Files(t.dir.Path()).count("full.LVX") + Files(t.dir.Path()).count("full.csv"), 2u);
  for (const std::string& n : Files(t.dir.Path())) EXPECT_EQ(n.find("tmp"), std::string::npos) << n;
}

TEST_F(WholeFileTest, AStreamTooLargeForOneEntryIsRefusedWithItsSizeBeforeAnythingIsWritten) {
  t.RemoveWelcome();
  // Each record: "A-1", the title, "0" and the 15-character time, 8 control bytes.
  t.Put("A-1", "Titel 1234");  // 3 + 10 + 1 + 15 + 8 = 37 bytes
  t.Put("B-2", "Titel 5678");  // 37 bytes
  Spit(Path("big.LVX"), "previous backup");
  NoObserver quiet;
  // The two records make 2 × 37 = 74 bytes, above the bound of 50. The export fails with both
  // sizes, before the old file is touched.
  const ExportResult r = ExportAllRecords(t.db, Path("big.LVX"), BackupFormat::Lvx, quiet, "Daten-Export", 50);
  EXPECT_EQ(r.status, ExportStatus::Failed);
  EXPECT_EQ(r.error,
            "Die Daten sind f\xFCr einen LVX-Eintrag zu gro\xDF: 74 Bytes, h\xF6" "chstens 50 Bytes. "
            "Es wurde nichts geschrieben");
  EXPECT_EQ(Slurp(Path("big.LVX")), "previous backup");
  EXPECT_EQ(Files(t.dir.Path()).count("big.LVX"), 1u);
  for (const std::string& n : Files(t.dir.Path())) EXPECT_EQ(n.find("tmp"), std::string::npos) << n;
  // At the bound itself the stream is written.
  const ExportResult fits = ExportAllRecords(t.db, Path("big.LVX"), BackupFormat::Lvx, quiet, "Daten-Export", 74);
  EXPECT_EQ(fits.status, ExportStatus::Written);
}

TEST_F(WholeFileTest, StaleTemporaryFilesGoAtTheNextWriteIntoTheirFolder) {
  const std::string stale = Path(std::string(kTempFilePrefix) + "b.LVX-dead01");
  const std::string held = Path(std::string(kTempFilePrefix) + "b.LVX-live01");
  const std::string fresh = Path(std::string(kTempFilePrefix) + "b.LVX-new001");
  const std::string other = Path("b.LVX.part");
  // Only stale passes every test: it has the prefix, is backdated and is unlocked. held is locked,
  // fresh is new, and other lacks the prefix, so each of these is kept.
  for (const std::string& p : {stale, held, fresh, other}) Spit(p, "leftover");
  for (const std::string& p : {stale, held, other}) Backdate(p);
  // A writer that is still at work holds its file.
  const int lock = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  // LOCK_NB makes the assertion fail at once instead of blocking if the lock cannot be taken.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(WriteWholeFile(Path("b.LVX"), "new"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(held));
  EXPECT_TRUE(std::filesystem::exists(fresh));  // younger than this process: maybe another's
  EXPECT_TRUE(std::filesystem::exists(other));  // not this program's name
  ::close(lock);
}

TEST_F(WholeFileTest, AKilledWriterLeavesARecognisableFileThatIsClearedLater) {
  Spit(Path("k.LVX"), "previous backup");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFile f;
    // The child kills itself after a large write, before the file is completed. If opening or
    // writing fails it exits normally instead, and the WIFSIGNALED check fails.
    if (f.Open(Path("k.LVX")) && f.Write(std::string(100000, 'x'))) ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Slurp(Path("k.LVX")), "previous backup");
  std::vector<std::string> left;
  for (const std::string& n : Files(t.dir.Path()))
    if (n.rfind(std::string(kTempFilePrefix), 0) == 0) left.push_back(n);
  ASSERT_EQ(left.size(), 1u);
  // The next process that writes there started after the killed one.
  timespec later{};
  ::clock_gettime(CLOCK_REALTIME, &later);
  later.tv_sec += 1;
  // A time one second after now stands for the start of a later process, after which the killed
  // writer's file counts as stale.
  RemoveStaleTempFiles(t.dir.Path(), later);
  EXPECT_FALSE(std::filesystem::exists(Path(left[0])));
  EXPECT_EQ(Slurp(Path("k.LVX")), "previous backup");
}

}  // namespace
