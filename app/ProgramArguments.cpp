/*
 * Decides what the window program does with its command line before the toolkit starts.
 * ReadProgramArguments picks help, version or the window, and the text functions supply what main
 * prints. DisplayAvailable weighs the toolkit's platform choice against the display variables, so
 * that a session without a display gets NoDisplayMessage instead of a toolkit abort.
 */
#include "ProgramArguments.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "storage/Schema.h"

namespace lorvik {

namespace {
// True only for a variable that exists and is not empty, so DISPLAY= set to nothing counts as
// unset.
bool IsSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The toolkit's platforms that draw on a display server; any other choice
// (offscreen, vnc, eglfs, ...) brings its own output.
bool NeedsDisplayServer(std::string_view platform) {
  // An empty name stands for no platform chosen and is treated as needing a display. The tests are
  // prefixes, so a name such as wayland-egl also counts.
  return platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
}
}  // namespace

ArgumentAction ReadProgramArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Every argument is scanned, so an unknown argument never stops the search for help or
    // version.
    if (a == "--help" || a == "-h") return ArgumentAction::PrintHelp;
    if (a == "--version" || a == "-V") return ArgumentAction::PrintVersion;
  }
  return ArgumentAction::StartWindow;
}

const char* ProgramHelpText() {
  return "Aufruf: lorvik [--help] [--version]\n"
         "\n"
         "Lorvik ist eine persönliche Wissensdatenbank mit Fenster: Datensätze mit ID,\n"
         "Schlagworten, Titel, Autoren, Quellen und Text, verknüpft über @ID:-Verweise.\n"
         "Es läuft immer nur eine Kopie des Programms.\n"
         "\n"
         "  -h, --help     diese Hilfe zeigen und beenden\n"
         "  -V, --version  die Version zeigen und beenden\n"
         "\n"
         "Die Datenbank LorvikDB.LVB liegt im Programmordner: $LORVIK_HOME, sonst der\n"
         "Ordner des Programms, wenn er beschreibbar ist, sonst ~/.local/share/Lorvik.\n"
         "Die Einstellungen liegen in $XDG_CONFIG_HOME/Lorvik (~/.config/Lorvik).\n"
         "\n"
         "Sicherungen ohne Fenster, etwa mit cron: lorvik-backup --help\n";
}

std::string ProgramVersionText() { return std::string("lorvik ") + kProgramVersion + "\n"; }

bool DisplayAvailable(int argc, char** argv) {
  // Stops one short of the end so that argv[i + 1] exists. A -platform given as the last argument
  // is skipped, and the environment decides.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-platform" || a == "--platform") return !NeedsDisplayServer(argv[i + 1]) || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
  }
  // Reached only when no -platform pair was given, so a platform on the command line takes
  // precedence over this variable.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!NeedsDisplayServer(platform ? platform : "")) return true;
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

std::string NoDisplayMessage() {
  return "Lorvik braucht eine grafische Anzeige, aber es ist keine erreichbar "
         "(DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt oder die Anzeige antwortet nicht).\n"
         "Sicherungen ohne Fenster: lorvik-backup --help\n";
}

}  // namespace lorvik
