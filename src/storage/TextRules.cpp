#include "storage/TextRules.h"

namespace lorvik {

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  std::string out;
  size_t start = 0, at;
  while ((at = text.find(what, start)) != std::string::npos) {
    out.append(text, start, at - start);
    out += with;
    start = at + what.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string TrimBlanks(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

}  // namespace lorvik
