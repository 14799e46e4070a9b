/*
 * Turns a stored setting's text into a number: ReadNumber reads the text through the store's
 * ReadText and hands it to ParseSettingNumber.
 */
#include "ui/SettingsStore.h"

#include <cctype>
#include <climits>

namespace lorvik {

long ParseSettingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Once the value reaches LONG_MAX/10, later digits are read but dropped, so a long run of
    // digits cannot overflow.
    if (value < LONG_MAX / 10) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

long SettingsStore::ReadNumber(const std::string& key, const std::string& name) {
  return ParseSettingNumber(ReadText(key, name));
}

}  // namespace lorvik
