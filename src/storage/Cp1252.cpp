#include "storage/Cp1252.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
// The UTF-8 bytes of every byte from 0x80 on: two or three, the third 0 for two.
struct Utf8Form {
  std::uint8_t bytes[3];
  std::uint8_t length;
};
constexpr std::array<Utf8Form, 128> MakeHighForms() {
  std::array<Utf8Form, 128> forms{};
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t cp = b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b);
    Utf8Form& f = forms[b - 0x80];
    if (cp < 0x800) {
      f = {{static_cast<std::uint8_t>(0xC0 | (cp >> 6)), static_cast<std::uint8_t>(0x80 | (cp & 0x3F)), 0}, 2};
    } else {
      f = {{static_cast<std::uint8_t>(0xE0 | (cp >> 12)), static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<std::uint8_t>(0x80 | (cp & 0x3F))},
           3};
    }
  }
  return forms;
}
constexpr std::array<Utf8Form, 128> kHighForms = MakeHighForms();

// Room for the UTF-8 form of a Windows-1252 text: three bytes for each of a
// short text's, which costs less than counting; a long text's is counted (one
// byte more for each byte from 0x80 on, two for those below 0xA0, most of which
// take three), so that it takes no more memory than its UTF-8 form.
std::size_t Utf8Room(std::string_view text) {
  constexpr std::size_t kCounted = std::size_t{1} << 16;
  if (text.size() < kCounted) return text.size() * 3;
  std::size_t extra = 0;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    extra += c >= 0xA0 ? 1 : c >= 0x80 ? 2 : 0;
  }
  return text.size() + extra;
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  // Every bound value of a large import passes here, and notes carry an
  // umlaut every few words: the output is written in place, plain ASCII
  // sixteen bytes at a time up to the next byte above 0x7F, which comes from
  // a table (three bytes are written, its length says how many count). A
  // byte in gives at least one out, so what is written ahead of the output
  // stays inside its final length, and one byte of room more.
  std::string out(Utf8Room(text) + 1, '\0');
  char* o = out.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  auto high = [&o](unsigned char c) {
    const Utf8Form& f = kHighForms[c - 0x80];
    std::memcpy(o, f.bytes, 3);
    o += f.length;
  };
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (mask == 0) {
      p += 16;
      o += 16;
      continue;
    }
    const int plain = std::countr_zero(mask);
    p += plain;
    o += plain;
    high(static_cast<unsigned char>(*p++));
  }
#endif
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      high(c);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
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
      // Plain ASCII runs are the common case; copy them in one go, found
      // sixteen bytes at a time (every cell read from the engine passes here).
      size_t j = i + 1;
#if defined(__SSE2__)
      while (n - j >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + j));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high != 0) {
          j += static_cast<size_t>(std::countr_zero(high));
          break;
        }
        j += 16;
      }
#endif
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
