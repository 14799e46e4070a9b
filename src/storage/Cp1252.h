#pragma once
// Windows-1252 is the program's text form; SQLite and Qt speak UTF-8/UTF-16.
// The mapping is one-to-one: the five bytes Windows-1252 leaves undefined map to
// the C1 control characters of the same value, so every byte string survives a
// round trip.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lorvik {

// Unicode code point of a Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when it has none.
int UnicodeToCp1252(char32_t cp);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Whether a text is plain ASCII, which reads the same in Windows-1252 and
// UTF-8. Inline and eight bytes at a time: every value a statement binds
// passes here.
inline bool IsAscii(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    any |= w;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

std::string Cp1252ToUtf8(std::string_view text);
// Appends to out; returns false when some character had no Windows-1252 byte
// (it becomes '?'). Invalid UTF-8 bytes are taken as Windows-1252 bytes.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);
std::string Utf8ToCp1252(std::string_view utf8);
// The characters of a UTF-8 text that have no Windows-1252 byte (those the
// conversion writes as '?'), each once, in order of appearance.
std::u32string CharactersWithoutCp1252(std::string_view utf8);
// Appends a character as a user can find it again: itself and its code
// ("\u4E2D U+4E2D"), in UTF-8.
void AppendCharacterName(std::string& utf8, char32_t cp);

}  // namespace lorvik
