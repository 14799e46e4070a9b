#pragma once
// The per-user store of named text values, and the program's own settings.
#include <string>

#include "ui/Screen.h"

namespace lorvik {

inline const char* const kLorvikKey = "Software\\Lorvik";
inline const char* const kKavroKey = "Software\\Kavro";

// Error texts a read gives instead of a value.
inline const char* const kOpenKeyError = "Openkey-Error";
inline const char* const kReadKeyError = "Readkey-Error";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, kOpenKeyError when the key does not exist, kReadKeyError
  // when the value is missing or 260 characters or longer.
  virtual std::string ReadText(const std::string& key, const std::string& name) = 0;
  // A file-system path as stored: the file system's bytes, never turned into
  // Windows-1252, so a name the system holds reaches it whole. The same error
  // texts and the same limit of characters as ReadText. A store that keeps its
  // values as given, without an encoding of its own, reads a path as its text.
  virtual std::string ReadPath(const std::string& key, const std::string& name) { return ReadText(key, name); }
  // Creates the key when needed; failures are not reported.
  virtual void WriteText(const std::string& key, const std::string& name, const std::string& text) = 0;

  // Leading spaces, optional sign, digits up to the first other character; else 0.
  long ReadNumber(const std::string& key, const std::string& name);
};

long ParseSettingNumber(const std::string& text);

// The program's settings by name: one table gives each its value name in the
// store and its default, and the defaults, the reads and the menu toggles are
// made from it.
enum class Setting { Hinweis, Druck, PBMode, SchriftA, SizeA, SchriftD, SizeD, SchriftS, SizeS };

struct SettingSpec {
  Setting id;
  const char* name;       // the value name in "Software\Lorvik"
  const char* byDefault;  // nullptr: the defaults leave it alone
};

// In the order the program reads them at start-up.
inline constexpr SettingSpec kSettings[] = {
    {Setting::Hinweis, "Hinweis", "1"},          {Setting::Druck, "Druck", "0"},
    {Setting::PBMode, "PBMode", nullptr},        {Setting::SchriftA, "Schrift_A", "Tahoma"},
    {Setting::SizeA, "Size_A", "8"},             {Setting::SchriftD, "Schrift_D", "Courier New"},
    {Setting::SizeD, "Size_D", "9"},             {Setting::SchriftS, "Schrift_S", "Courier New"},
    {Setting::SizeS, "Size_S", "9"},
};

constexpr const SettingSpec& SettingEntry(Setting id) {
  for (const SettingSpec& s : kSettings)
    if (s.id == id) return s;
  return kSettings[0];
}
constexpr const char* SettingName(Setting id) { return SettingEntry(id).name; }

// The settings the program keeps in memory while it runs.
struct ProgramSettings {
  int hinweis = 0;
  int sheetTarget = 0;  // "Druck"
  int pbMode = 0;
  FontSpec generalFont;   // "Schrift_A" / "Size_A"
  FontSpec synopsisFont;  // "Schrift_S" / "Size_S"
  FontSpec documentFont;  // "Schrift_D" / "Size_D"
};

// A font is two settings: its face and its size.
struct FontSetting {
  Setting face;
  Setting size;
  FontSpec ProgramSettings::*font;
};
inline constexpr FontSetting kFontSettings[] = {
    {Setting::SchriftA, Setting::SizeA, &ProgramSettings::generalFont},
    {Setting::SchriftD, Setting::SizeD, &ProgramSettings::documentFont},
    {Setting::SchriftS, Setting::SizeS, &ProgramSettings::synopsisFont},
};

// An on/off setting that a checked menu item switches.
struct ToggleSetting {
  int menuItem;
  Setting setting;
  int ProgramSettings::*value;
};

void WriteSetting(SettingsStore& store, Setting id, const std::string& text);
void WriteDefaultSettings(SettingsStore& store);
ProgramSettings ReadProgramSettings(SettingsStore& store);
void SaveFontSettings(SettingsStore& store, const ProgramSettings& settings);

}  // namespace lorvik
