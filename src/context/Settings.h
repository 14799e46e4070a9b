#pragma once
// The program's own settings: their names, defaults and reads, over the
// per-user store of named text values (ui/SettingsStore.h).
#include <string>

#include "ui/Screen.h"
#include "ui/SettingsStore.h"

namespace lorvik {

// The program's settings by name: one table gives each its value name in the
// store and its default, and the defaults, the reads and the menu toggles are
// made from it.
enum class Setting { Hinweis, Druck, PBMode, SchriftA, SizeA, SchriftD, SizeD, SchriftS, SizeS, HistoryDepth };

struct SettingRow {
  Setting id;
  const char* name;       // the value name in "Software\Lorvik"
  const char* byDefault;  // nullptr: the defaults leave it alone
};

// Versions of each record the history keeps unless the user says otherwise.
inline constexpr int kDefaultHistoryDepth = 20;

// In the order the program reads them at start-up.
inline constexpr SettingRow kSettings[] = {
    {Setting::Hinweis, "Hinweis", "1"},          {Setting::Druck, "Druck", "0"},
    {Setting::PBMode, "PBMode", nullptr},        {Setting::SchriftA, "Schrift_A", "Tahoma"},
    {Setting::SizeA, "Size_A", "8"},             {Setting::SchriftD, "Schrift_D", "Courier New"},
    {Setting::SizeD, "Size_D", "9"},             {Setting::SchriftS, "Schrift_S", "Courier New"},
    {Setting::SizeS, "Size_S", "9"},           {Setting::HistoryDepth, "HistoryDepth", "20"},
};

constexpr const SettingRow& SettingEntry(Setting id) {
  for (const SettingRow& s : kSettings)
    if (s.id == id) return s;
  return kSettings[0];
}
constexpr const char* SettingName(Setting id) { return SettingEntry(id).name; }

// Where a record sheet goes: the "Druck" setting chooses one of the first
// three (the view menu ticks it); the sheet button copies to the clipboard.
enum class SheetTarget { Viewer, TextFile, HtmlFile, Clipboard };

// The numbers "Druck" stores for the targets it can choose.
struct StoredSheetTarget {
  SheetTarget target;
  int stored;
};
inline constexpr StoredSheetTarget kStoredSheetTargets[] = {
    {SheetTarget::Viewer, 0}, {SheetTarget::TextFile, 1}, {SheetTarget::HtmlFile, 2}};

// The setting's text for a target it can choose.
std::string SheetTargetSettingText(SheetTarget target);

// The settings the program keeps in memory while it runs.
struct ProgramSettings {
  int hinweis = 0;
  SheetTarget sheetTarget = SheetTarget::Viewer;  // "Druck"
  int pbMode = 0;
  FontChoice generalFont;   // "Schrift_A" / "Size_A"
  FontChoice synopsisFont;  // "Schrift_S" / "Size_S"
  FontChoice documentFont;  // "Schrift_D" / "Size_D"
  // Versions kept of each record; 0: the history is off. A store without the
  // value keeps the default.
  int historyDepth = kDefaultHistoryDepth;
};

// A font is two settings: its face and its size.
struct FontSetting {
  Setting face;
  Setting size;
  FontChoice ProgramSettings::*font;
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
