// The platform's temporary folder is the program's own: made private, and a
// planted link or a folder open to others is never used.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "fakes/PosixOnlyPlatform.h"
#include "fakes/TestApp.h"
#include "ui/LinuxPlatform.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// lstat describes a symlink itself rather than its target; if the call fails, the zeroed stat
// gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

struct TempDirTest : ::testing::Test {
  TempDir base;
  // TMPDIR is saved by this member initializer, which runs before the constructor body replaces
  // it.
  std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  // The expected folder directly under TMPDIR, named with the user ID.
  std::string Own() { return base.Path() + "lorvik-" + std::to_string(getuid()); }
  TempDirTest() { setenv("TMPDIR", base.Path().c_str(), 1); }
  ~TempDirTest() override {
    if (saved.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved.c_str(), 1);
  }
};
}  // namespace

TEST_F(TempDirTest, IsAPrivateFolderUnderTmpdir) {
  PosixOnly p;
  EXPECT_EQ(p.TempDir(), Own() + "/");
  EXPECT_TRUE(S_ISDIR(ModeOf(Own())));
  EXPECT_EQ(ModeOf(Own()) & 0777, 0700u);
}

TEST_F(TempDirTest, APlantedLinkIsNotFollowed) {
  TempDir elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.Path(), Own());
  PosixOnly p;
  const std::string dir = p.TempDir();
  EXPECT_NE(dir, Own() + "/");
  // Another lorvik- folder directly under TMPDIR is used instead; the trailing '/' is cut before
  // lstat.
  EXPECT_EQ(dir.rfind(base.Path() + "lorvik-", 0), 0u) << dir;
  EXPECT_EQ(ModeOf(dir.substr(0, dir.size() - 1)) & 0777, 0700u);
}

TEST_F(TempDirTest, AFolderOpenToOthersIsClosed) {
  mkdir(Own().c_str(), 0777);
  // chmod follows mkdir because mkdir's mode is reduced by the umask.
  chmod(Own().c_str(), 0777);
  PosixOnly p;
  EXPECT_EQ(p.TempDir(), Own() + "/");
  EXPECT_EQ(ModeOf(Own()) & 0777, 0700u);
}
