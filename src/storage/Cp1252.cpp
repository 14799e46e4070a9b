#include "storage/Cp1252.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace lorvik {
namespace {
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  // Every bound value of a large import passes here: plain ASCII goes over
  // eight bytes at a time, and only the bytes above 0x7F are looked up.
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (end - run >= 8) {
      std::uint64_t w;
      std::memcpy(&w, run, 8);
      if (w & 0x8080808080808080ull) break;
      run += 8;
    }
    while (run < end && static_cast<unsigned char>(*run) < 0x80) ++run;
    out.append(p, run);
    if (run == end) break;
    AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(*run)));
    p = run + 1;
  }
  return out;
}

namespace {
// The code point of the UTF-8 sequence at s[i] (a byte >= 0x80) and its length;
// 0 when the bytes are no valid sequence.
int DecodeUtf8At(std::string_view s, size_t i, char32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const int len = (c >= 0xF0 && c < 0xF8) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = c & (0x3F >> (len - 1));
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  return len;
}
}  // namespace

bool Utf8ToCp1252(std::string_view s, std::string& out) {
  bool ok = true;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // Plain ASCII runs are the common case; copy them in one go.
      size_t j = i + 1;
      while (j < n && static_cast<unsigned char>(s[j]) < 0x80) ++j;
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeUtf8At(s, i, cp);
    if (len == 0) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int b = UnicodeToCp1252(cp);
    if (b < 0) {
      ok = false;
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(b));
    }
    i += len;
  }
  return ok;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8ToCp1252(utf8, out);
  return out;
}

std::u32string CharactersWithoutCp1252(std::string_view s) {
  std::u32string found;
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const int len = static_cast<unsigned char>(s[i]) < 0x80 ? 0 : DecodeUtf8At(s, i, cp);
    if (len == 0) {
      ++i;
      continue;
    }
    if (UnicodeToCp1252(cp) < 0 && found.find(cp) == std::u32string::npos) found += cp;
    i += len;
  }
  return found;
}

void AppendCharacterName(std::string& utf8, char32_t cp) {
  AppendUtf8(utf8, cp);
  char code[16];
  std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(cp));
  utf8 += code;
}

}  // namespace lorvik
