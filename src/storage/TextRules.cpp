/*
 * Shared string helpers, each returning a new string and leaving its input unchanged.
 */
#include "storage/TextRules.h"

namespace lorvik {

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  // An empty search text would match at every position and never advance, so the text comes back
  // as it is.
  if (what.empty()) return text;
  std::string out;
  size_t start = 0, at;
  while ((at = text.find(what, start)) != std::string::npos) {
    out.append(text, start, at - start);
    out += with;
    // The search resumes after the match, not after the inserted text: ReplaceAll("aa", "a", "aa")
    // gives "aaaa".
    start = at + what.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string TrimBlanks(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  // Only spaces are removed: "\t ab " gives "\t ab".
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

std::string PercentEncoded(std::string_view bytes, std::string_view kept) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || kept.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lorvik
