// The snippet runner with the real process start: the source file, the build
// tool's call, and the start of what it built.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "fakes/ExpectMessage.h"
#include "fakes/PosixOnlyPlatform.h"
#include "fakes/TestApp.h"
#include "snippet/Snippet.h"
#include "ui/LinuxPlatform.h"

using namespace lorvik;
using namespace lorvik::test;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct SnippetTest : ::testing::Test {
  SnippetTest() {
    fs::create_directories(dir.Path() + "tmp dir");  // a blank in the folder's name
    fs::create_directories(dir.Path() + "config");
    setenv("TMPDIR", (dir.Path() + "tmp dir").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.Path() + "config").c_str(), 1);
    platform = std::make_unique<PosixOnly>();
    app = std::make_unique<App>(App{screen, *platform, db, clock, {}});
    app->state.settings.pbMode = 1;
  }
  ~SnippetTest() override {
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string Temp() { return platform->TempDir(); }  // a private folder inside TMPDIR
  // A build tool: a shell script with the given body, registered as "EXE".
  void RegisterTool(const std::string& body) {
    const std::string tool = dir.Path() + "kavro tool";
    WriteTool(tool, body);
    platform->Settings().WriteText(kKavroKey, "EXE", tool);
  }
  static void WriteTool(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  // Bounded: the state is looked at for some seconds, however slow the machine.
  template <typename Condition>
  static bool WaitUntil(Condition done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  }
  bool WaitFor(const std::string& path) {
    return WaitUntil([&] { return fs::exists(path); });
  }

  TempDir dir;
  FakeScreen screen;
  FakeClock clock;
  Database db{nullptr};
  std::unique_ptr<PosixOnly> platform;
  std::unique_ptr<App> app;
};
}  // namespace

TEST_F(SnippetTest, ASucceedingToolGetsThePathAsOneArgumentAndItsResultIsStarted) {
  // The tool records its one argument and folder, and builds a program that
  // leaves a mark in the folder it runs in.
  RegisterTool("printf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > \"$(dirname \"$1\")/call\"\n"
               "printf '#!/bin/sh\\n: > ran\\n' > \"${1%.pb}\"; chmod +x \"${1%.pb}\"");
  RunSnippet(*app, "Zeile 1\r\nZeile \xE4\r\n");
  EXPECT_TRUE(screen.messages.empty());
  EXPECT_EQ(ReadAll(Temp() + "PB_Run.pb"), "Zeile 1\r\nZeile \xE4\r\n");  // exactly, nothing added
  EXPECT_EQ(ReadAll(Temp() + "call"), "1|" + Temp() + "PB_Run.pb|" + dir.Path().substr(0, dir.Path().size() - 1));
  EXPECT_TRUE(WaitFor(Temp() + "ran"));
}

TEST_F(SnippetTest, AFailingToolIsReportedAndAnOldProgramNeverRuns) {
  RegisterTool("exit 1");
  std::ofstream(Temp() + "PB_Run.pb") << "alt";
  std::ofstream(Temp() + "PB_Run") << "#!/bin/sh\n: > old-ran\n";
  fs::permissions(Temp() + "PB_Run", fs::perms::owner_all);
  RunSnippet(*app, "");
  EXPECT_EQ(ExpectOnlyMessage(screen, "Compiler Error!\rExecutable konnte nicht erstellt werden", MbIconWarning | MbOk).caption,
            kWindowTitle);
  EXPECT_TRUE(fs::exists(Temp() + "PB_Run.pb"));
  EXPECT_EQ(fs::file_size(Temp() + "PB_Run.pb"), 0u);  // an empty text, an empty file
  EXPECT_FALSE(fs::exists(Temp() + "PB_Run"));
  EXPECT_FALSE(fs::exists(Temp() + "old-ran"));
}

TEST_F(SnippetTest, AProgramFileThatIsALinkIsNeverStarted) {
  const std::string elsewhere = dir.Path() + "elsewhere";
  std::ofstream(elsewhere) << "#!/bin/sh\n: > \"$(dirname \"$0\")/linked-ran\"\n";
  fs::permissions(elsewhere, fs::perms::owner_all);
  RegisterTool("ln -s '" + elsewhere + "' \"${1%.pb}\"");
  RunSnippet(*app, "x");
  ExpectOnlyMessage(screen, kBuildFailed, MbIconWarning | MbOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(dir.Path() + "linked-ran"));
}

TEST_F(SnippetTest, NoToolRegisteredIsReportedAfterTheSourceIsWritten) {
  for (const std::string& value : {std::string("none"), std::string("empty"), std::string("no value")}) {
    screen.messages.clear();
    fs::remove(dir.Path() + "config/Lorvik/Kavro.conf");
    if (value == "empty") platform->Settings().WriteText(kKavroKey, "EXE", "");
    if (value == "no value") platform->Settings().WriteText(kKavroKey, "OTHER", "x");
    RunSnippet(*app, "int main(){}");
    SCOPED_TRACE(value);
    ExpectOnlyMessage(screen, "Kavro nicht gefunden.", MbIconWarning | MbOk);
    EXPECT_EQ(ReadAll(Temp() + "PB_Run.pb"), "int main(){}") << value;
  }
}

TEST_F(SnippetTest, TheTextIsCutAt63999CharactersAndNothingHappensOutsidePbMode) {
  platform->Settings().WriteText(kKavroKey, "EXE", "");
  RunSnippet(*app, std::string(70000, 'x'));
  EXPECT_EQ(fs::file_size(Temp() + "PB_Run.pb"), 63999u);
  fs::remove(Temp() + "PB_Run.pb");
  screen.messages.clear();
  app->state.settings.pbMode = 0;
  RunSnippet(*app, "x");
  EXPECT_FALSE(fs::exists(Temp() + "PB_Run.pb"));
  EXPECT_TRUE(screen.messages.empty());
}

TEST_F(SnippetTest, TheExampleToolBuildsCWithTheSystemCompiler) {
  if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  platform->Settings().WriteText(kKavroKey, "EXE", std::string(LORVIK_SOURCE_DIR) + "/tools/kavro-cc.sh");
  RunSnippet(*app, "#include <stdio.h>\r\nint main(void) {\r\n  FILE* f = fopen(\"hallo\", \"w\");\r\n"
                   "  fputs(\"Hallo\", f);\r\n  return fclose(f);\r\n}");
  EXPECT_TRUE(screen.messages.empty());
  ASSERT_TRUE(WaitFor(Temp() + "hallo"));
  for (int i = 0; i < 100 && ReadAll(Temp() + "hallo") != "Hallo"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadAll(Temp() + "hallo"), "Hallo");
}

// The tool's path is handed to the system as the bytes the settings file holds
// (UTF-8 text, as a user or an installer writes it there), in the call and in
// the tool's folder.
TEST_F(SnippetTest, AToolInAFolderWithUmlautsIsStartedInThatFolder) {
  const std::string folder = dir.Path() + "Pr\xC3\xBC" "f \xC3\x96rdner";  // "Prüf Ördner"
  fs::create_directories(folder);
  const std::string tool = folder + "/W\xC3\xBCrfel.sh";  // "Würfel.sh"
  WriteTool(tool, "pwd > \"$(dirname \"$1\")/where\"\n"
                  "printf '#!/bin/sh\\n: > ran\\n' > \"${1%.pb}\"; chmod +x \"${1%.pb}\"");
  fs::create_directories(dir.Path() + "config/Lorvik");
  std::ofstream(dir.Path() + "config/Lorvik/Kavro.conf", std::ios::binary) << "EXE=" << tool << "\n";
  RunSnippet(*app, "x");
  ASSERT_TRUE(screen.messages.empty()) << screen.messages[0].text;
  std::string where = ReadAll(Temp() + "where");
  if (!where.empty() && where.back() == '\n') where.pop_back();
  EXPECT_EQ(where, folder);
  EXPECT_TRUE(WaitFor(Temp() + "ran"));
}

// Started without waiting, the program is still collected once it ends, not
// left as a zombie until the next run.
TEST_F(SnippetTest, TheBuiltProgramIsCollectedWhenItEnds) {
  RegisterTool("printf '#!/bin/sh\\necho $$ > pid.tmp; mv pid.tmp pid\\n' > \"${1%.pb}\"; chmod +x \"${1%.pb}\"");
  RunSnippet(*app, "x");
  EXPECT_TRUE(screen.messages.empty());
  ASSERT_TRUE(WaitFor(Temp() + "pid"));
  std::string pid = ReadAll(Temp() + "pid");
  pid.erase(pid.find_last_not_of('\n') + 1);
  ASSERT_FALSE(pid.empty());
  // An ended but uncollected process keeps its entry, in state "Z".
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists("/proc/" + pid); })) << ReadAll("/proc/" + pid + "/stat");
}

// A program file that another user owns is never started, even when it is
// where the tool leaves its result.
TEST_F(SnippetTest, AProgramFileOfAnotherUserIsNeverStarted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  RegisterTool("printf '#!/bin/sh\\n: > \"%s/foreign-ran\"\\n' \"$(dirname \"$1\")\" > \"${1%.pb}\"\n"
               "chmod 755 \"${1%.pb}\"; chown 65534:65534 \"${1%.pb}\"");
  RunSnippet(*app, "x");
  struct stat st{};
  ASSERT_EQ(lstat((Temp() + "PB_Run").c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, 65534u);  // the tool did make it, for somebody else
  ExpectOnlyMessage(screen, "Compiler Error!\rExecutable konnte nicht erstellt werden", MbIconWarning | MbOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(Temp() + "foreign-ran"));
}
