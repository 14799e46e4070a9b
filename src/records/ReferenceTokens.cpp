/*
 * Finds each "@ID:" mark in a text and the ID token after it, then lists, tests, counts or
 * rewrites those tokens. ForEachToken walks the marks in text order, and each public function is
 * one callback over that walk. RenameReferences builds its new text from the untouched stretches
 * between renamed tokens.
 */
#include "records/ReferenceTokens.h"

namespace lorvik {

size_t ReferenceTokenEnd(std::string_view text, size_t from) {
  size_t end = from;
  while (end < text.size()) {
    const auto b = static_cast<unsigned char>(text[end]);
    // A token ends at the first byte below '-' or outside ASCII, so "@ID:AB-12, x" yields "AB-12":
    // ',' is 0x2C.
    if (b < 0x2D || b >= 0x80) break;
    ++end;
  }
  return end;
}

namespace {
// Calls `each(from, end)` for every token, in text order.
template <typename Each>
void ForEachToken(std::string_view text, Each&& each) {
  size_t at = text.find(kReferenceMark);
  while (at != std::string_view::npos) {
    const size_t from = at + kReferenceMark.size();
    const size_t end = ReferenceTokenEnd(text, from);
    each(from, end);
    // The search resumes after the token, so in "@ID:@ID:X" the whole "@ID:X" is one token, not a
    // second mark.
    at = text.find(kReferenceMark, end);
  }
}
}  // namespace

std::vector<std::string> ReferencedIds(std::string_view text) {
  std::vector<std::string> ids;
  ForEachToken(text, [&](size_t from, size_t end) { ids.emplace_back(text.substr(from, end - from)); });
  return ids;
}

bool RefersTo(std::string_view text, std::string_view id) {
  bool found = false;
  ForEachToken(text, [&](size_t from, size_t end) { found = found || text.substr(from, end - from) == id; });
  return found;
}

int CountRenamedReferences(std::string_view text, const IdRenames& renames) {
  int count = 0;
  ForEachToken(text, [&](size_t from, size_t end) {
    if (renames.count(std::string(text.substr(from, end - from)))) ++count;
  });
  return count;
}

int RenameReferences(std::string& text, const IdRenames& renames) {
  int count = 0;
  std::string out;
  size_t copied = 0;
  ForEachToken(text, [&](size_t from, size_t end) {
    const auto renamed = renames.find(text.substr(from, end - from));
    if (renamed == renames.end()) return;
    if (count++ == 0) out.reserve(text.size() + 16);
    out.append(text, copied, from - copied);
    out += renamed->second;
    copied = end;
  });
  // With no renamed token the text is left as it was and no copy is built.
  if (count == 0) return 0;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
  return count;
}

}  // namespace lorvik
