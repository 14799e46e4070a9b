// The program's command line before any window: help and version answer on
// standard output, and a session without a display gets a sentence, not an abort.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fakes/TestApp.h"

namespace {

struct ProgramRun {
  int code = -1;  // -1: ended by a signal
  std::string out, err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// `environment` is a list of "NAME=value" words for env(1) after the display
// variables are removed, so a test chooses exactly what the program sees.
ProgramRun Start(const std::string& program, const std::string& environment, const std::string& args) {
  lorvik::test::TempDir dir;
  const std::string out = dir.Path() + "out.txt", err = dir.Path() + "err.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LORVIK_HOME=" + dir.Path() +
                              " XDG_CONFIG_HOME=" + dir.Path() + " " + environment + " '" + program + "' " + args +
                              " >" + out + " 2>" + err + " </dev/null";
  ProgramRun r;
  const int status = std::system(command.c_str());
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

TEST(ProgramArguments, HelpAndVersionAnswerWithoutADisplay) {
  struct Case {
    const char* program;
    const char* args;
    const char* expectedStart;
  };
  const Case cases[] = {
      {LORVIK_BINARY, "--help", "Aufruf: lorvik [--help] [--version]\n"},
      {LORVIK_BINARY, "-h", "Aufruf: lorvik [--help] [--version]\n"},
      {LORVIK_BINARY, "--version", "lorvik 0.9f\n"},
      {LORVIK_BINARY, "-V", "lorvik 0.9f\n"},
      {LORVIK_BACKUP_BINARY, "--version", "lorvik-backup 0.9f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const ProgramRun r = Start(c.program, "", c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(c.expectedStart, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ProgramArguments, WithoutADisplayTheProgramSaysSoAndEndsWithOne) {
  // No display at all, and a display named that nobody serves.
  for (const char* environment : {"", "DISPLAY=:4711", "QT_QPA_PLATFORM=xcb DISPLAY=:4712"}) {
    SCOPED_TRACE(environment);
    const ProgramRun r = Start(LORVIK_BINARY, environment, "");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Lorvik braucht eine grafische Anzeige"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
