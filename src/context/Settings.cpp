#include "context/Settings.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace lorvik {

void WriteSetting(SettingsStore& store, Setting id, const std::string& text) {
  store.WriteText(kLorvikKey, SettingName(id), text);
}

void WriteDefaultSettings(SettingsStore& store) {
  // The order of the writes is part of the program's behaviour towards the store.
  static constexpr Setting kOrder[] = {Setting::Hinweis,  Setting::Druck, Setting::SchriftA, Setting::SchriftD,
                                       Setting::SchriftS, Setting::SizeA, Setting::SizeD,    Setting::SizeS,
                                       Setting::HistoryDepth};
  for (Setting id : kOrder) WriteSetting(store, id, SettingEntry(id).byDefault);
}

std::string SheetTargetSettingText(SheetTarget target) {
  for (const StoredSheetTarget& t : kStoredSheetTargets)
    if (t.target == target) return std::to_string(t.stored);
  return std::to_string(kStoredSheetTargets[0].stored);
}

ProgramSettings ReadProgramSettings(SettingsStore& store) {
  // The reads follow the table's order, which is part of the program's
  // behaviour towards the store.
  ProgramSettings s;
  auto number = [&](Setting id) { return store.ReadNumber(kLorvikKey, SettingName(id)); };
  s.hinweis = static_cast<int8_t>(number(Setting::Hinweis));
  const int sheetTarget = static_cast<int8_t>(number(Setting::Druck));
  s.pbMode = static_cast<int8_t>(number(Setting::PBMode));
  for (const FontSetting& f : kFontSettings) {
    (s.*f.font).face = store.ReadText(kLorvikKey, SettingName(f.face));
    (s.*f.font).points = static_cast<int16_t>(number(f.size));
  }
  // Any other number is the viewer.
  for (const StoredSheetTarget& t : kStoredSheetTargets)
    if (t.stored == sheetTarget) s.sheetTarget = t.target;
  // A missing value (an older store) reads as an error text, not as "off".
  const std::string depth = store.ReadText(kLorvikKey, SettingName(Setting::HistoryDepth));
  if (depth != kOpenKeyError && depth != kReadKeyError)
    s.historyDepth = static_cast<int>(std::clamp(ParseSettingNumber(depth), 0L, 1000000L));
  return s;
}

void SaveFontSettings(SettingsStore& store, const ProgramSettings& s) {
  for (const FontSetting& f : kFontSettings) WriteSetting(store, f.face, (s.*f.font).face);
  for (const FontSetting& f : kFontSettings) WriteSetting(store, f.size, std::to_string((s.*f.font).points));
}

}  // namespace lorvik
