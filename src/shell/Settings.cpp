/*
 * Reads and writes the program's settings in the per-user store under the Lorvik key. ReadNumber
 * parses stored text leniently, so the store's error texts and missing values read as 0.
 * ReadProgramSettings follows the settings table's start-up order and forces the sheet target into
 * range. WriteDefaultSettings and SaveFontSettings write the values back as text.
 */
#include "shell/Settings.h"

#include <cctype>
#include <climits>

namespace lorvik {

// Parsing stops at the first non-digit, so "  -42x" gives -42, and "abc" or "Openkey-Error" gives
// 0. Once the value reaches LONG_MAX / 10, further digits are read but no longer added.
long ParseSettingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value < LONG_MAX / 10) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

long SettingsStore::ReadNumber(const std::string& key, const std::string& name) {
  return ParseSettingNumber(ReadText(key, name));
}

// PBMode has no default, so writing the defaults leaves its stored value as it is.
void WriteDefaultSettings(SettingsStore& store) {
  store.WriteText(kLorvikKey, "Hinweis", "1");
  store.WriteText(kLorvikKey, "Druck", "0");
  store.WriteText(kLorvikKey, "Schrift_A", "Tahoma");
  store.WriteText(kLorvikKey, "Schrift_D", "Courier New");
  store.WriteText(kLorvikKey, "Schrift_S", "Courier New");
  store.WriteText(kLorvikKey, "Size_A", "8");
  store.WriteText(kLorvikKey, "Size_D", "9");
  store.WriteText(kLorvikKey, "Size_S", "9");
}

ProgramSettings ReadProgramSettings(SettingsStore& store) {
  // The order of the reads is part of the program's behaviour towards the store.
  ProgramSettings s;
  // Each number passes through an 8-bit or 16-bit cast before it is stored in the wider field.
  s.hinweis = static_cast<int8_t>(store.ReadNumber(kLorvikKey, "Hinweis"));
  s.sheetTarget = static_cast<int8_t>(store.ReadNumber(kLorvikKey, "Druck"));
  s.pbMode = static_cast<int8_t>(store.ReadNumber(kLorvikKey, "PBMode"));
  s.generalFont.face = store.ReadText(kLorvikKey, "Schrift_A");
  s.generalFont.points = static_cast<int16_t>(store.ReadNumber(kLorvikKey, "Size_A"));
  s.documentFont.face = store.ReadText(kLorvikKey, "Schrift_D");
  s.documentFont.points = static_cast<int16_t>(store.ReadNumber(kLorvikKey, "Size_D"));
  s.synopsisFont.face = store.ReadText(kLorvikKey, "Schrift_S");
  s.synopsisFont.points = static_cast<int16_t>(store.ReadNumber(kLorvikKey, "Size_S"));
  // Anything outside 0..2 becomes 0. That includes a missing "Druck", which already reads as 0.
  if (s.sheetTarget < 0 || s.sheetTarget > 2) s.sheetTarget = 0;
  return s;
}

// Sizes are written as decimal text, which ReadNumber parses back at the next start.
void SaveFontSettings(SettingsStore& store, const ProgramSettings& s) {
  store.WriteText(kLorvikKey, "Schrift_A", s.generalFont.face);
  store.WriteText(kLorvikKey, "Schrift_D", s.documentFont.face);
  store.WriteText(kLorvikKey, "Schrift_S", s.synopsisFont.face);
  store.WriteText(kLorvikKey, "Size_A", std::to_string(s.generalFont.points));
  store.WriteText(kLorvikKey, "Size_D", std::to_string(s.documentFont.points));
  store.WriteText(kLorvikKey, "Size_S", std::to_string(s.synopsisFont.points));
}

}  // namespace lorvik
