/*
 * Builds the notice naming the characters in each gadget's text that Windows-1252 cannot hold: one
 * line per affected gadget, after its caption converted to UTF-8. Each character is named once, in
 * first-seen order.
 */
#include "context/Unstorable.h"

#include "storage/Cp1252.h"

namespace lorvik {

std::string UnstorableLines(Screen& screen, std::span<const NamedGadget> gadgets) {
  constexpr size_t kShownPerField = 12;
  std::string lines;
  for (const NamedGadget& g : gadgets) {
    const std::u32string chars = screen.UnstorableCharacters(g.gadget);
    if (chars.empty()) continue;
    std::u32string distinct;
    for (char32_t c : chars)
      if (distinct.find(c) == std::u32string::npos) distinct += c;
    lines += Cp1252ToUtf8(g.caption) + ":";
    for (size_t i = 0; i < distinct.size() && i < kShownPerField; ++i) {
      lines += i == 0 ? " " : ", ";
      AppendCharacterName(lines, distinct[i]);
    }
    if (distinct.size() > kShownPerField) lines += ", ...";
    lines += "\r\n";
  }
  return lines;
}

}  // namespace lorvik
