/*
 * Lists, field by field, the characters the screen reports as unstorable, so a caller can show
 * them in one message. Each affected gadget gets one CR LF line made of its caption and up to 12
 * distinct characters in the order first seen. Each character is written in UTF-8 followed by its
 * U+ code. Gadgets with nothing to report add no line, so an empty result means every field can be
 * stored.
 */
#include "shell/Unstorable.h"

#include <cstdio>

#include "storage/Cp1252.h"

namespace lorvik {
namespace {

// This is the standard UTF-8 encoding. For example, U+00E9 is below 0x800, so it becomes 0xC0 | 3
// = 0xC3, followed by 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string UnstorableLines(Screen& screen, std::span<const NamedGadget> gadgets) {
  constexpr size_t kShownPerField = 12;
  std::string lines;
  for (const NamedGadget& g : gadgets) {
    const std::u32string chars = screen.UnstorableCharacters(g.gadget);
    if (chars.empty()) continue;
    std::u32string distinct;
    // Duplicates are dropped but the first-seen order is kept, so the limit of 12 counts distinct
    // characters.
    for (char32_t c : chars)
      if (distinct.find(c) == std::u32string::npos) distinct += c;
    lines += Cp1252ToUtf8(g.caption) + ":";
    for (size_t i = 0; i < distinct.size() && i < kShownPerField; ++i) {
      lines += i == 0 ? " " : ", ";
      AppendUtf8(lines, distinct[i]);
      char code[16];
      // %04X pads short codes to four digits; codes above U+FFFF print five or six.
      std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(distinct[i]));
      lines += code;
    }
    if (distinct.size() > kShownPerField) lines += ", ...";
    lines += "\r\n";
  }
  return lines;
}

}  // namespace lorvik
