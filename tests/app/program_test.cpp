// Starts the real program in an X server and drives it through its window.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/TestApp.h"
#include "storage/Database.h"
#include "storage/Schema.h"

extern char** environ;

using namespace std::chrono_literals;

// What the window manager sends when the user clicks the close box.
bool SendCloseRequest(unsigned long window);
// True once the X server accepts a connection (waits up to a deadline).
bool DisplayReachable();

namespace {
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One running copy of the program with its own home, config and lock folders.
class RunningProgram {
 public:
  // extra: "NAME=value" entries that replace the test's own.
  explicit RunningProgram(const std::string& root, const std::vector<std::string>& extra = {}) : root_(root) {
    // The test's own environment (display, X authority) with the program's
    // folders pointed into the temporary root.
    std::vector<std::string> own = {"LORVIK_HOME=" + root + "home", "XDG_CONFIG_HOME=" + root + "config",
                                    "XDG_RUNTIME_DIR=" + root + "run", "HOME=" + root,
                                    std::string("QT_QPA_PLATFORM=xcb")};
    own.insert(own.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      for (const std::string& o : own)
        if (v.rfind(o.substr(0, o.find('=') + 1), 0) == 0) v.clear();
      if (!v.empty()) env.push_back(v);
    }
    env.insert(env.end(), own.begin(), own.end());
    mkdir((root + "run").c_str(), 0700);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(LORVIK_BINARY), nullptr};
    started_ = posix_spawn(&pid_, LORVIK_BINARY, nullptr, nullptr, argv, envp.data()) == 0;
  }
  ~RunningProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return started_; }
  // The main window's X id, or "" when it did not appear within the time
  // (generous: a loaded machine starts slowly).
  std::string Window() {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      std::string w = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " --name 'Lorvik' 2>/dev/null | head -1");
      if (!w.empty()) return w;
      std::this_thread::sleep_for(100ms);
    }
    Shell("import -window root /tmp/lorvik-no-window.png");
    return "";
  }
  // How many windows of the program are shown (the main window, menus, boxes).
  int VisibleWindows() {
    return std::atoi(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null | wc -l").c_str());
  }
  // Waits until more than `count` windows are shown; false at the deadline.
  bool WaitForMoreWindowsThan(int count, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (VisibleWindows() > count) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Exit code, or -1 when it did not end in time.
  int WaitForExit(std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }
  std::string Settings() { return ReadFile(root_ + "config/Lorvik/Lorvik.conf"); }
  void WriteSettings(const std::string& text) { std::ofstream(root_ + "config/Lorvik/Lorvik.conf") << text; }

 private:
  std::string root_;
  pid_t pid_ = -1;
  bool started_ = false, exited_ = false;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry GeometryOf(const std::string& window) {
  const std::string g = Shell("xdotool getwindowgeometry --shell " + window);
  Geometry r;
  auto read = [&](const char* key, int& v) {
    size_t at = g.find(key);
    if (at != std::string::npos) v = std::atoi(g.c_str() + at + strlen(key));
  };
  read("X=", r.x);
  read("Y=", r.y);
  read("WIDTH=", r.width);
  read("HEIGHT=", r.height);
  return r;
}

void PointAt(const std::string& window, double fx, double fy) {
  Geometry g = GeometryOf(window);
  Shell("xdotool mousemove " + std::to_string(g.x + static_cast<int>(g.width * fx)) + " " +
        std::to_string(g.y + static_cast<int>(g.height * fy)));
  std::this_thread::sleep_for(200ms);
}

void ClickAt(const std::string& window, int dx, int dy) {
  Geometry g = GeometryOf(window);
  Shell("xdotool mousemove " + std::to_string(g.x + dx) + " " + std::to_string(g.y + dy) + " click 1");
}

// A point of the client area (below the menu bar), clicked `times` times.
void ClickClient(const std::string& window, int cx, int cy, int times = 1) {
  Geometry g = GeometryOf(window);
  const int menuBar = g.height - 570;
  Shell("xdotool mousemove " + std::to_string(g.x + cx) + " " + std::to_string(g.y + menuBar + cy) +
        " click --repeat " + std::to_string(times) + " --delay 80 1");
  std::this_thread::sleep_for(600ms);
}

std::string WithoutFontLines(const std::string& settings) {
  std::istringstream in(settings);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("Schrift_", 0) != 0 && line.rfind("Size_", 0) != 0) out += line + "\n";
  return out;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test.sh provides one)";
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(DisplayReachable()) << "the X server " << getenv("DISPLAY") << " accepts no connection";
  }
  lorvik::test::TempDir dir;
};
}  // namespace

TEST_F(Program, FirstStartThenEndFromTheMenuSavesTheFonts) {
  RunningProgram p(dir.Path());
  ASSERT_TRUE(p.Started());
  const std::string window = p.Window();
  ASSERT_FALSE(window.empty()) << "the main window did not appear";

  // The first start made the database with the welcome record and wrote the defaults.
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(dir.Path() + "home/LorvikDB.LVB"), lorvik::OpenOutcome::Existing);
    EXPECT_EQ(db.SelectValue("ID", "ID", "2003-001"), "2003-001");
    db.Close();
  }
  const std::string settings = p.Settings();
  EXPECT_NE(settings.find("Hinweis=1"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Schrift_A=Tahoma"), std::string::npos) << settings;
  EXPECT_EQ(Shell("xdotool getwindowname " + window), "Lorvik (Merkwerk-Datenbank) v0.9f");

  // Forget the fonts, then choose Konfiguration > Ende: the end writes them back.
  p.WriteSettings(WithoutFontLines(settings));
  const int shown = p.VisibleWindows();
  ClickAt(window, 40, 10);  // the menu "Konfiguration"
  ASSERT_TRUE(p.WaitForMoreWindowsThan(shown)) << "the menu did not open";
  Shell("xdotool key Up Return");  // the last item, "Ende"
  EXPECT_EQ(p.WaitForExit(), 0);
  const std::string after = p.Settings();
  for (const char* line : {"Schrift_A=Tahoma", "Size_A=8", "Schrift_S=Courier New", "Size_S=9", "Schrift_D=Courier New"})
    EXPECT_NE(after.find(line), std::string::npos) << line << " missing in\n" << after;
}

TEST_F(Program, CloseBoxEndsLikeEndAndASecondCopyIsRefused) {
  RunningProgram p(dir.Path());
  ASSERT_TRUE(p.Started());
  const std::string window = p.Window();
  ASSERT_FALSE(window.empty());

  {  // A second copy with the same lock folder shows its box and ends by itself.
    RunningProgram second(dir.Path());
    std::string box;
    for (const auto end = std::chrono::steady_clock::now() + 30s; box.empty() && std::chrono::steady_clock::now() < end;) {
      box = Shell("xdotool search --name '^Lorvik \\(Merkwerk-Datenbank\\) v0.9f$' | grep -v " + window + " | head -1");
      std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(box.empty()) << "no box from the second copy";
    // Without a window manager the keyboard follows the pointer.
    PointAt(box, 0.5, 0.5);
    Shell("xdotool key Return");
    EXPECT_EQ(second.WaitForExit(), 0);
  }

  p.WriteSettings(WithoutFontLines(p.Settings()));
  ASSERT_TRUE(SendCloseRequest(std::stoul(window)));
  EXPECT_EQ(p.WaitForExit(), 0);
  EXPECT_NE(p.Settings().find("Schrift_A=Tahoma"), std::string::npos) << p.Settings();
}

TEST_F(Program, ALockLeftByAKilledCopyDoesNotBlock) {
  {
    RunningProgram first(dir.Path());
    ASSERT_FALSE(first.Window().empty());
  }  // killed with SIGKILL: no clean end
  RunningProgram again(dir.Path());
  const std::string window = again.Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(SendCloseRequest(std::stoul(window)));
  EXPECT_EQ(again.WaitForExit(), 0);
}

// A double click on a web address goes to the desktop's handler (here a
// recorder in place of xdg-open) as one argument; one on a marked "@ID:" opens
// the record in the editor and reaches no handler.
TEST_F(Program, DoubleClicksOnLinksOpenTheAddressOrTheReferencedRecord) {
  const std::string bin = dir.Path() + "bin/", calls = dir.Path() + "opened.txt";
  mkdir(bin.c_str(), 0700);
  std::ofstream(bin + "xdg-open") << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" << calls << "'\n";
  chmod((bin + "xdg-open").c_str(), 0700);
  mkdir((dir.Path() + "home").c_str(), 0700);
  const std::string file = dir.Path() + "home/LorvikDB.LVB";
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(file), lorvik::OpenOutcome::New);
    lorvik::CreateSchema(db);
    lorvik::WriteFirstRunRows(db, "20030620-143005");
    db.Exec("INSERT INTO KXDATA (ID, DT, DEL, KEY_ID, AUTHOR_ID, SOURCE_ID, STRUCT_ID, LINK_ID, TITLE, SYNOPSIS) "
            "VALUES ('2003-002', '20030620-143005', 0, 0, 0, 0, 0, 0, 'Zweiter', ?)",
            {"https://example.org/a?b=1 hier\r\n@ID:2003-001 dort"});
    db.Close();
  }
  // The file has a live record, so the start writes no defaults: give it the
  // default fonts, for which the click positions below were measured, and no
  // questions before a save.
  std::filesystem::create_directories(dir.Path() + "config/Lorvik");
  std::ofstream(dir.Path() + "config/Lorvik/Lorvik.conf")
      << "Hinweis=0\nDruck=0\nSchrift_A=Tahoma\nSize_A=8\nSchrift_S=Courier New\nSize_S=9\n"
         "Schrift_D=Courier New\nSize_D=9\n";
  RunningProgram p(dir.Path(), {"PATH=" + bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")});
  const std::string window = p.Window();
  ASSERT_FALSE(window.empty());
  ClickClient(window, 150, 75, 2);   // the second row: 2003-002 into the editor
  ClickClient(window, 240, 320, 2);  // the address on the first line of "Inhalt"
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    opened = ReadFile(calls);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(opened, "1|https://example.org/a?b=1\n");
  ClickClient(window, 232, 334, 2);  // the mark "@ID:" on the second line
  ClickClient(window, 230, 532);     // "Speichern": stores whatever the editor holds
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(SendCloseRequest(std::stoul(window)));
  EXPECT_EQ(p.WaitForExit(), 0);
  lorvik::Database db(nullptr);
  ASSERT_EQ(db.Open(file), lorvik::OpenOutcome::Existing);
  EXPECT_NE(db.SelectValue("DT", "ID", "2003-001"), "20030620-143005");  // it was in the editor
  EXPECT_EQ(db.SelectValue("DT", "ID", "2003-002"), "20030620-143005");
  db.Close();
  EXPECT_EQ(ReadFile(calls), "1|https://example.org/a?b=1\n");  // the mark reached no handler
}
