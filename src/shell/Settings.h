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
  // Creates the key when needed; failures are not reported.
  virtual void WriteText(const std::string& key, const std::string& name, const std::string& text) = 0;

  // Leading spaces, optional sign, digits up to the first other character; else 0.
  long ReadNumber(const std::string& key, const std::string& name);
};

long ParseSettingNumber(const std::string& text);

// The settings the program keeps in memory while it runs.
struct ProgramSettings {
  int hinweis = 0;
  int sheetTarget = 0;  // "Druck"
  int pbMode = 0;
  FontSpec generalFont;   // "Schrift_A" / "Size_A"
  FontSpec synopsisFont;  // "Schrift_S" / "Size_S"
  FontSpec documentFont;  // "Schrift_D" / "Size_D"
};

void WriteDefaultSettings(SettingsStore& store);
ProgramSettings ReadProgramSettings(SettingsStore& store);
void SaveFontSettings(SettingsStore& store, const ProgramSettings& settings);

}  // namespace lorvik
