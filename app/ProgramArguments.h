#pragma once
// What `lorvik` does with its command line before the toolkit starts: --help and
// --version answer on standard output without a window, and a session without
// a graphical display is told so in words instead of ending in an abort.
#include <string>

namespace lorvik {

enum class ArgumentAction { StartWindow, PrintHelp, PrintVersion };

// The first of --help/-h and --version/-V decides; other arguments are left to
// the toolkit (-platform, -style, ...).
ArgumentAction ReadProgramArguments(int argc, char** argv);

const char* ProgramHelpText();
std::string ProgramVersionText();

// True when the window would have a display to go to: either a platform that
// needs none was chosen, or DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable(int argc, char** argv);
// The message for a session without a display (UTF-8, for standard error).
std::string NoDisplayMessage();

}  // namespace lorvik
