// The backup tool against a real program folder: it refuses while the program
// runs, and exports and restores once the window is closed.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/TestApp.h"
#include "storage/Database.h"

// posix_spawn takes an explicit environment, so Environment builds one from this process's own.
extern char** environ;

using namespace std::chrono_literals;

namespace {

// Gives an empty string when the file cannot be opened, so a missing output file reads as no
// output.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// code stays -1 when the tool could not be started or did not end by exit.
struct ToolRun {
  int code = -1;
  std::string out, err;
};

// Each test gets its own temporary folder, holding the program folder, the XDG folders and the
// captured output.
class BackupTool : public ::testing::Test {
 protected:
  lorvik::test::TempDir dir;
  std::string Root() { return dir.Path(); }
  std::string Home() { return Root() + "home/"; }
  // Drops every inherited variable that could point the tool at a real program or config folder or
  // change its locale, then sets each to a folder under Root(), with LC_ALL=C.UTF-8 for the
  // messages compared below.
  std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      bool drop = false;
      for (const char* name :
           {"LORVIK_HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "HOME=", "QT_QPA_PLATFORM=", "LC_ALL="})
        drop = drop || v.rfind(name, 0) == 0;
      if (!drop) env.push_back(v);
    }
    for (std::string v : {"LORVIK_HOME=" + Root() + "home", "XDG_CONFIG_HOME=" + Root() + "config",
                          "XDG_RUNTIME_DIR=" + Root() + "run", "HOME=" + Root(), std::string("LC_ALL=C.UTF-8")})
      env.push_back(v);
    // Runtime folders are expected to be private to their user; mkdir fails harmlessly when the
    // folder is already there from an earlier Spawn.
    mkdir((Root() + "run").c_str(), 0700);
    return env;
  }
  // An empty out or err leaves that stream inherited from the test; a given path is created or
  // truncated, so every run's output starts empty. Returns -1 when the spawn fails.
  pid_t Spawn(const char* program, std::vector<std::string> args, const std::string& out = "",
              const std::string& err = "") {
    std::vector<std::string> env = Environment();
    std::vector<char*> envp, argv;
    // envp and argv point into env and args, which live until posix_spawn has returned.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The program's path also serves as argv[0].
    args.insert(args.begin(), program);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  ToolRun Tool(std::vector<std::string> args) {
    ToolRun r;
    const pid_t pid = Spawn(LORVIK_BACKUP_BINARY, std::move(args), Root() + "out.txt", Root() + "err.txt");
    int status = 0;
    // Waits for the tool to end before reading its output files, which are complete only then.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = ReadFile(Root() + "out.txt");
    r.err = ReadFile(Root() + "err.txt");
    return r;
  }
  // A program folder with a database holding the welcome record and two more.
  void MakeDatabase() {
    lorvik::test::TestApp t;
    t.Put("2003-002", "Zw\xF6lf Boxk\xE4mpfer", "M\xFCller", "", "", "Zeile 1\r\nZeile 2");
    t.Put("2003-003", "markiert", "", "", "", "", 1);
    // Closed before the copy, so the copied file holds both records.
    t.db.Close();
    std::filesystem::create_directories(Home());
    std::filesystem::copy_file(t.dir.Path() + lorvik::kDatabaseFile, Home() + lorvik::kDatabaseFile);
  }
};

TEST_F(BackupTool, ExportsAndRestoresWhileTheWindowIsClosed) {
  MakeDatabase();
  ToolRun r = Tool({"export", Root() + "nightly"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 Datens\xC3\xA4tze in Datei: nightly.LVX exportiert\n");
  // Standard error is a file here, as in a cron log: one line as the work
  // begins, no progress rewritten with carriage returns.
  EXPECT_EQ(r.err, "Daten-Export ...\n");
  ASSERT_TRUE(std::filesystem::exists(Root() + "nightly.LVX"));

  {  // Lose a record, then restore from the backup.
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    // Removed behind the tool's back, so only the import can bring the record back.
    db.Exec("DELETE FROM KXDATA WHERE ID = '2003-002'");
    db.Close();
  }
  r = Tool({"import", Root() + "nightly.LVX"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Daten-Import (LVX) ...\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "3 Datens\xC3\xA4tze importiert\n");
  lorvik::Database db(nullptr);
  ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
  // All 3 records are present and not marked deleted again, the title with its Windows-1252 bytes
  // and the synopsis with its CR LF unchanged.
  EXPECT_EQ(db.Query("SELECT ID FROM KXDATA WHERE DEL = 0"), 3);
  EXPECT_EQ(db.SelectValue("TITLE", "ID", "2003-002"), "Zw\xF6lf Boxk\xE4mpfer");
  EXPECT_EQ(db.SelectValue("SYNOPSIS", "ID", "2003-002"), "Zeile 1\r\nZeile 2");
  db.Close();
  // The import has left a safety copy in the program folder's Sicherungen folder.
  EXPECT_FALSE(std::filesystem::is_empty(Home() + "Sicherungen"));
}

// On a terminal the progress is one line, rewritten as the percentage grows.
TEST_F(BackupTool, OnATerminalTheProgressLineIsRewritten) {
  MakeDatabase();
  std::vector<std::string> env = Environment();
  std::vector<std::string> args = {LORVIK_BACKUP_BINARY, "export", Root() + "terminal"};
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = Root() + "out.txt";
  int terminal = -1;
  // The child runs in a new pseudo-terminal with standard output moved to a file, so only standard
  // error, which carries the progress, reaches the terminal read below.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; 127 ends the child without running the test's own exit code.
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the tool has ended
  }
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  // The carriage return before the line shows that the line was rewritten in place, up to 100 %.
  EXPECT_NE(shown.find("\rDaten-Export: 100 %"), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(out), "3 Datens\xC3\xA4tze in Datei: terminal.LVX exportiert\n");
}

TEST_F(BackupTool, CsvWithItsSeparatorAndRefusedRowsGiveANonZeroCode) {
  MakeDatabase();
  // The first row is kept; the second row's ID "X" is refused, and its missing fields do not stop
  // the import.
  std::ofstream(Root() + "in.csv", std::ios::binary) << "C-1|Wort|Titel\r\nX|zu kurz\r\n";
  const ToolRun r = Tool({"import", Root() + "in.csv", "--separator", "|"});
  // One refused row gives code 1 even though the other row was imported.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "1 Datens\xC3\xA4tze importiert\n");
  EXPECT_NE(r.err.find("Unzul\xC3\xA4ssige ID: [X]"), std::string::npos) << r.err;
}

// The separator arrives in the terminal's encoding (UTF-8) and is taken as the
// one Windows-1252 character it stands for; anything else is refused.
TEST_F(BackupTool, TheSeparatorIsOneWindows1252Character) {
  MakeDatabase();
  // 0xA7 is the section sign in Windows-1252, the file's encoding.
  std::ofstream(Root() + "para.csv", std::ios::binary) << "S-1\xA7Wort\xA7Titel\r\n";
  // The same sign as UTF-8, as a terminal passes it.
  ToolRun r = Tool({"import", Root() + "para.csv", "--separator", "\xC2\xA7"});
  ASSERT_EQ(r.code, 0) << r.err;
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    EXPECT_EQ(db.Query("SELECT KEY FROM KXDATA_KEY, KXDATA WHERE KID = KEY_ID AND ID = 'S-1'"), 1);
    EXPECT_EQ(db.Cell(1, 0), "Wort");
    EXPECT_EQ(db.SelectValue("TITLE", "ID", "S-1"), "Titel");
    db.Close();
  }
  // Two separators in a row leave the keyword field empty; 0x80 is the euro sign in Windows-1252,
  // given below in UTF-8 in the "--separator=" form.
  std::ofstream(Root() + "euro.csv", std::ios::binary) << "E-1\x80\x80Titel\r\n";
  r = Tool({"import", Root() + "euro.csv", "--separator=\xE2\x82\xAC"});
  EXPECT_EQ(r.code, 0) << r.err;
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    EXPECT_EQ(db.SelectValue("TITLE", "ID", "E-1"), "Titel");
    db.Close();
  }
  // Refused in turn: two characters, a character with no Windows-1252 form, the sign twice, a lone
  // byte that is not UTF-8, and an empty separator. Each gives code 2 with nothing on standard
  // output.
  for (const char* refused : {"ab", "\xE4\xB8\xAD", "\xC2\xA7\xC2\xA7", "\xA7", ""}) {
    r = Tool({"import", Root() + "para.csv", "--separator", refused});
    EXPECT_EQ(r.code, 2) << refused;
    EXPECT_NE(r.err.find("Trennzeichen"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << refused;
  }
}

TEST_F(BackupTool, ASafetyFolderThatCannotBeEnteredStopsTheImportCleanly) {
  MakeDatabase();
  // A link to itself, so the safety copy cannot be written and the import must stop before it
  // stores anything.
  ASSERT_EQ(::symlink("Sicherungen", (Home() + "Sicherungen").c_str()), 0);  // a loop: no one can enter it
  std::ofstream(Root() + "in.csv", std::ios::binary) << "C-1;Wort;Titel\r\n";
  const ToolRun r = Tool({"import", Root() + "in.csv"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("Sicherungskopie konnte nicht geschrieben werden"), std::string::npos) << r.err;
  lorvik::Database db(nullptr);
  ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
  // An empty answer means no row with the ID C-1 was stored.
  EXPECT_EQ(db.SelectValue("ID", "ID", "C-1"), "");
  db.Close();
}

// A statement that fails after rows were stored (here the versions' tidying,
// refused by a trigger) stops the import: the tool keeps none of its rows.
TEST_F(BackupTool, AnImportThatStopsOnAFailedStatementKeepsNothing) {
  MakeDatabase();
  ASSERT_EQ(Tool({"export", Root() + "nightly"}).code, 0);
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    db.Exec("UPDATE KXDATA SET TITLE = 'Neu' WHERE ID = '2003-002'");
    // The import stores its rows first and tidies the versions in KXHISTORY afterwards; this
    // trigger makes that later delete fail.
    db.Exec("CREATE TRIGGER refuse BEFORE DELETE ON KXHISTORY BEGIN SELECT RAISE(ABORT, 'voll'); END");
    db.Close();
  }
  const ToolRun r = Tool({"import", Root() + "nightly.LVX"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("Import abgebrochen - nichts ge\xC3\xA4ndert."), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  lorvik::Database db(nullptr);
  ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
  // The changed title survives, and KXHISTORY stays empty, so the version rows the import would
  // have added were not kept either.
  EXPECT_EQ(db.SelectValue("TITLE", "ID", "2003-002"), "Neu");
  EXPECT_EQ(db.Query("SELECT HIST_ID FROM KXHISTORY"), 0);
  db.Close();
}

TEST_F(BackupTool, HelpAndWrongCalls) {
  ToolRun r = Tool({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("lorvik-backup export DATEI"), std::string::npos);
  // An unknown command and a missing file argument both give code 2, the code for a wrong call.
  EXPECT_EQ(Tool({"restore", "x"}).code, 2);
  EXPECT_EQ(Tool({"export"}).code, 2);
  // Export from a program folder with no database gives code 1 and creates no database there.
  r = Tool({"export", Root() + "x.LVX"});  // no database in the folder
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(std::filesystem::exists(Home() + lorvik::kDatabaseFile));
}

TEST_F(BackupTool, TableAndMarkdownForOtherPrograms) {
  MakeDatabase();
  ToolRun r = Tool({"export", "--table", Root() + "t.csv", "--separator", "tab"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 Datens\xC3\xA4tze in Datei: t.csv exportiert\n");
  const std::string table = ReadFile(Root() + "t.csv");
  // 24 bytes: the 3 bytes of the UTF-8 byte order mark and the 21 of the first three headers with
  // their tabs.
  EXPECT_EQ(table.substr(0, 24), "\xEF\xBB\xBFID\tSchlagworte\tTitel\t");
  // The synopsis with a line break is quoted whole, its CR LF kept inside the field.
  EXPECT_NE(table.find("\"Zeile 1\r\nZeile 2\""), std::string::npos);
  {  // Change a record, then take the table back.
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    db.Exec("UPDATE KXDATA SET SYNOPSIS = 'anders', DEL = 1 WHERE ID = '2003-002'");
    db.Close();
  }
  r = Tool({"import", "--table", Root() + "t.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 Datens\xC3\xA4tze importiert\n");
  EXPECT_NE(r.err.find("Gelesen als UTF-8, Trennzeichen Tabulator, 3 Zeilen."), std::string::npos) << r.err;
  {
    lorvik::Database db(nullptr);
    ASSERT_EQ(db.Open(Home() + lorvik::kDatabaseFile), lorvik::OpenOutcome::Existing);
    EXPECT_EQ(db.SelectValue("SYNOPSIS", "ID", "2003-002"), "Zeile 1\r\nZeile 2");
    // Taking the table back restores both the synopsis and the deletion mark from the file, and
    // leaves record 2003-003 marked.
    EXPECT_EQ(db.SelectValue("DEL", "ID", "2003-002"), "0");
    EXPECT_EQ(db.SelectValue("DEL", "ID", "2003-003"), "1");
    db.Close();
  }
  r = Tool({"export", "--markdown", Root() + "md"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 Datens\xC3\xA4tze in Ordner: md exportiert\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(Root() + "md/index.md"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Root() + "md/2003-002.md"));
  std::ofstream(Root() + "md/eigenes.txt") << "bleibt";
  // A second export into a folder that already exists is refused with code 1, and a file placed
  // there by hand stays as it was.
  r = Tool({"export", "--markdown", Root() + "md"});  // never merged into
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("gibt es schon"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Root() + "md/eigenes.txt"), "bleibt");

  std::ofstream(Root() + "cjk.csv", std::ios::binary) << "ID;Titel\r\nC-1;\xE4\xB8\xAD\r\n";
  r = Tool({"import", "--table", Root() + "cjk.csv"});
  EXPECT_EQ(r.code, 1);
  // The character has no Windows-1252 form, so the row is refused with code 1, naming its line,
  // ID, character and code point; --mit-fragezeichen lets the import go through (code 0).
  EXPECT_NE(r.err.find("Zeile 2 [C-1]: \xE4\xB8\xAD U+4E2D"), std::string::npos) << r.err;
  r = Tool({"import", "--table", Root() + "cjk.csv", "--mit-fragezeichen"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ofstream(Root() + "noid.csv", std::ios::binary) << "Titel;Inhalt\r\nx;y\r\n";
  r = Tool({"import", "--table", Root() + "noid.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("keine Spalte \"ID\""), std::string::npos) << r.err;

  // Each of these mixes options that do not go together, so each is a wrong call with code 2.
  for (std::vector<std::string> wrong : std::vector<std::vector<std::string>>{
           {"import", "--table", "x.csv", "--separator", ","},
           {"import", "--markdown", "md"},
           {"export", "--markdown", "md", "--separator", ";"},
           {"export", "--table", "x.csv", "--mit-fragezeichen"},
           {"export", "--table", "--markdown", "x"},
           {"export", "--table", "x.csv", "--separator", "|"},
       })
    EXPECT_EQ(Tool(wrong).code, 2) << wrong[1] << " " << wrong.back();
  r = Tool({"--help"});
  for (const char* line : {"lorvik-backup export --table DATEI [--separator ZEICHEN]",
                           "lorvik-backup export --markdown ORDNER",
                           "lorvik-backup import --table DATEI [--ohne-sicherung] [--mit-fragezeichen]"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(BackupTool, WithoutLorvikHomeItLooksBesideTheProgram) {
  // Both executables are built into one folder, as they are installed side by
  // side, so the executable's-folder rule gives both the same program folder.
  const std::string programFolder = std::filesystem::path(LORVIK_BINARY).parent_path().string();
  ASSERT_EQ(std::filesystem::path(LORVIK_BACKUP_BINARY).parent_path().string(), programFolder);
  // A database found beside the program would make the tool succeed, so the test cannot run there.
  if (std::filesystem::exists(programFolder + "/" + lorvik::kDatabaseFile))
    GTEST_SKIP() << "a database lies beside the program already";
  mkdir((Root() + "run").c_str(), 0700);
  // Run through the shell so that LORVIK_HOME is removed; std::system returns a wait status, from
  // which WEXITSTATUS takes the code.
  const std::string command = "env -u LORVIK_HOME XDG_RUNTIME_DIR=" + Root() + "run '" + LORVIK_BACKUP_BINARY + "' export " +
                        Root() + "x 2>" + Root() + "err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  // The error names the database path beside the executable, showing where the tool looked.
  EXPECT_NE(ReadFile(Root() + "err.txt").find(programFolder + "/" + lorvik::kDatabaseFile), std::string::npos)
      << ReadFile(Root() + "err.txt");
}

TEST_F(BackupTool, RefusesWhileTheProgramRuns) {
  // Both the window and xdotool are needed to see when the program has started.
  if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
  MakeDatabase();
  const pid_t program = Spawn(LORVIK_BINARY, {}, Root() + "program-out.txt", Root() + "program-err.txt");
  ASSERT_GT(program, 0);
  // The tool takes the same lock as the program: asked while the program is
  // still starting, the program would be the one refused. So wait for its window.
  bool shown = false;
  // Polls up to 300 times at 100 ms, i.e. for about 30 seconds.
  for (int i = 0; i < 300 && !shown; ++i) {
    shown = std::system(("xdotool search --onlyvisible --pid " + std::to_string(program) +
                         " --name Lorvik >/dev/null 2>&1").c_str()) == 0;
    if (!shown) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(shown) << "the program's window did not appear";
  ToolRun r = Tool({"export", Root() + "while-running"});
  int status = 0;
  // WNOHANG only checks whether the program has already ended, without waiting.
  const bool ended = waitpid(program, &status, WNOHANG) == program;
  kill(program, SIGKILL);
  // A program that had already ended was reaped above; otherwise its exit after SIGKILL is
  // collected here.
  if (!ended) waitpid(program, nullptr, 0);
  EXPECT_FALSE(ended) << "the program ended by itself, status " << status;
  // Code 3 is the tool's answer while the program holds the lock; the export file must not be
  // made.
  EXPECT_EQ(r.code, 3) << r.err << ReadFile(Root() + "program-err.txt");
  EXPECT_FALSE(std::filesystem::exists(Root() + "while-running.LVX"));
  EXPECT_NE(r.err.find("Lorvik l\xC3\xA4uft gerade"), std::string::npos) << r.err;
  // With the window gone, the same call works.
  r = Tool({"export", Root() + "after"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(Root() + "after.LVX"));
}

}  // namespace
