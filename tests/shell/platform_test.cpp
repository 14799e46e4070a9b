/*
 * Tests the POSIX platform layer against the real file system and real child processes: file
 * sizes, the single-instance lock and its folder, process launch with and without waiting, and
 * detection of system program folders. The lock tests set and unset XDG_RUNTIME_DIR and TMPDIR in
 * the shared process environment and restore them at the end, so later tests do not inherit a lock
 * folder. Each test works inside its own TempDir, whose path ends with a slash.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fakes/PosixOnlyPlatform.h"
#include "fakes/TestApp.h"
#include "ui/LinuxPlatform.h"

using namespace lorvik;
using namespace lorvik::test;

TEST(LinuxPlatform, FileSizesTellMissingFilesAndFolders) {
  TempDir dir;
  PosixOnly p;
  std::ofstream(dir.Path() + "five") << "12345";
  EXPECT_EQ(p.FileSize(dir.Path() + "five"), 5);
  // A missing file gives -1 and a folder gives -2, so callers can tell the two apart from a real
  // size.
  EXPECT_EQ(p.FileSize(dir.Path() + "missing"), -1);
  EXPECT_EQ(p.FileSize(dir.Path()), -2);
}

TEST(LinuxPlatform, TheInstanceLockIsHeldUntilItsOwnerEnds) {
  TempDir dir;
  // The lock file is placed in XDG_RUNTIME_DIR, so this must be set before any lock is taken.
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  {
    PosixOnly first, second;
    EXPECT_EQ(first.AcquireInstanceLock("Lorvik test"), LockResult::Acquired);
    // The second owner is refused while the first is alive; leaving the block ends both.
    EXPECT_EQ(second.AcquireInstanceLock("Lorvik test"), LockResult::AlreadyRunning);
  }
  PosixOnly again;  // the first owner is gone; its lock file stays but binds nobody
  EXPECT_EQ(again.AcquireInstanceLock("Lorvik test"), LockResult::Acquired);
  // Slashes and blanks become underscores while dots stay: "a/../b c" gives "a_.._b_c.lock".
  EXPECT_EQ(LockFilePath("a/../b c"), dir.Path() + "/a_.._b_c.lock");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(LinuxPlatform, ProcessesRunInTheirFolderWithEachArgumentAsItIs) {
  TempDir dir;
  PosixOnly p;
  // Blanks, quotes and shell characters reach the program untouched.
  const std::string odd = "a b \"c\" $HOME; `x`";
  // With sh -c, "sh" fills $0 and odd becomes $1. When waiting, the script's exit code 3 is
  // returned.
  EXPECT_EQ(p.RunProcess("sh", {"-c", "pwd > here.txt; printf %s \"$1\" > arg.txt; exit 3", "sh", odd}, dir.Path(),
                         true),
            3);
  std::ifstream in(dir.Path() + "here.txt");
  std::string where;
  std::getline(in, where);
  // pwd prints no trailing slash, while dir.Path() has one.
  EXPECT_EQ(where + "/", dir.Path());
  std::ifstream arg(dir.Path() + "arg.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(arg)), {}), odd);
  EXPECT_EQ(p.RunProcess("no-such-program-here", {}, "", true), -1);
}

TEST(LinuxPlatform, AProgramStartedWithoutWaitingRunsOn) {
  TempDir dir;
  PosixOnly p;
  // The child finishes only after the test, once the call has returned, says "go".
  const std::string script =
      "i=0; while [ $i -lt 400 ]; do [ -e go ] && { : > done; exit 0; }; sleep 0.05; i=$((i+1)); done";
  // Without waiting, the call returns 0 at once; the child polls for "go" for up to 400 × 0.05 s.
  EXPECT_EQ(p.RunProcess("sh", {"-c", script}, dir.Path(), false), 0);
  std::ofstream(dir.Path() + "go") << "";
  // This waits up to 400 × 50 ms, which is 20 s, for the child to leave "done".
  for (int i = 0; i < 400 && !p.FileExists(dir.Path() + "done"); ++i) usleep(50000);
  EXPECT_TRUE(p.FileExists(dir.Path() + "done"));
}

// Without a runtime folder the lock lives in a folder of the shared temporary
// folder, which another user could have made first.
TEST(LinuxPlatform, TheFallbackLockFolderMustBeOursAlone) {
  // A session runtime folder under /run/user is preferred over TMPDIR, so the fallback cannot be
  // reached there.
  if (std::filesystem::exists("/run/user/" + std::to_string(getuid())))
    GTEST_SKIP() << "the session's runtime folder comes first here";
  TempDir tmp;
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  const std::string folder = tmp.Path() + "lorvik-" + std::to_string(getuid());
  {
    PosixOnly p;
    EXPECT_EQ(p.AcquireInstanceLock("Lorvik test"), LockResult::Acquired);
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // A newly made fallback folder is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  chmod(folder.c_str(), 0777);  // opened to everybody
  EXPECT_EQ(PosixOnly().AcquireInstanceLock("Lorvik test"), LockResult::ForeignFolder);
  chmod(folder.c_str(), 0700);
  if (getuid() == 0) {  // only root can hand the folder to somebody else
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PosixOnly().AcquireInstanceLock("Lorvik test"), LockResult::ForeignFolder);
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  }
  std::filesystem::remove_all(folder);
  // A symbolic link in the folder's place is refused even though it points at a folder this user
  // owns.
  std::filesystem::create_directory_symlink(tmp.Path(), folder);  // a folder planted as a link
  EXPECT_EQ(PosixOnly().AcquireInstanceLock("Lorvik test"), LockResult::ForeignFolder);
  unsetenv("TMPDIR");
}

TEST(LinuxPlatform, ProgramsInstalledInSystemFoldersKeepTheirDataPerUser) {
  struct Case {
    const char* dir;
    bool system;
  };
  const Case cases[] = {{"/usr/bin/", true},          {"/usr/local/bin/", true}, {"/bin/", true},
                        {"/usr/games/", true},        {"/usr/bin/lorvik/", false}, {"/home/anna/lorvik/", false},
                        {"/opt/lorvik/", false}};
  // Only these exact folders count as system folders; a subfolder of /usr/bin does not.
  for (const Case& c : cases) EXPECT_EQ(IsSystemProgramFolder(c.dir), c.system) << c.dir;
}
