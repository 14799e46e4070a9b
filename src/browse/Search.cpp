#include "browse/Search.h"

#include "context/Window.h"

#include <cctype>

namespace lorvik {
namespace {
std::string HalvePairs(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
  return out;
}

}  // namespace

std::string NormaliseSearchText(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '&' || c == '+') c = ' ';
  return HalvePairs(s);
}

std::string SearchCondition(App& app, RecordField field, const std::string& normalised, SqlParams& params) {
  const char* expr = FieldRow(field).searchExpression;
  if (!expr) return {};
  const std::string joiner = app.screen.GetState(AndOption) ? " AND " : " OR ";
  std::string words = HalvePairs(normalised);
  std::string cond;
  size_t start = 0;
  while (start <= words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(start, end - start);
    start = end + 1;
    // Empty fields (leading or long runs of blanks) are skipped rather than
    // ending the search with the words after them dropped.
    if (word.empty()) continue;
    cond += cond.empty() ? std::string(" AND (") : joiner;
    cond += std::string(expr) + " LIKE ?";
    // Stored texts carry an acute accent where an apostrophe was typed; IDs
    // are stored exactly as typed.
    params.push_back("%" + (field == RecordField::Id ? word : SanitizeText(word, false)) + "%");
  }
  if (cond.empty()) return {};
  return cond + ")";
}

}  // namespace lorvik
