#include "storage/LikeFunction.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lorvik {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Reads one character the way the engine reads LIKE's operands: a lead byte
// takes every continuation byte after it, a stray continuation byte stands for
// itself, and overlong forms, surrogates and U+FFFE/U+FFFF become U+FFFD. Texts
// written by other tools need not be valid UTF-8, and the results must still be
// the built-in's.
inline uint32_t ReadChar(const unsigned char*& p) {
  uint32_t c = *p++;
  if (c < 0xC0) return c;
  // The value bits of a lead byte: 110xxxxx, 1110xxxx, 11110xxx, 111110xx, 1111110x, 1111111-.
  c &= c < 0xE0 ? 0x1F : c < 0xF0 ? 0x0F : c < 0xF8 ? 0x07 : c < 0xFC ? 0x03 : c < 0xFE ? 0x01 : 0x00;
  while ((*p & 0xC0) == 0x80) c = (c << 6) + (0x3F & *p++);
  if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = kReplacement;
  return c;
}

// Characters as the engine counts them for the ESCAPE check.
int CountChars(const unsigned char* p) {
  int n = 0;
  while (*p) {
    if (*p++ >= 0xC0)
      while ((*p & 0xC0) == 0x80) ++p;
    ++n;
  }
  return n;
}

inline unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Only ASCII letters match regardless of case, as in the engine without ICU.
inline bool SameChar(uint32_t a, uint32_t b) {
  return a == b || (a < 0x80 && b < 0x80 && FoldAscii(static_cast<unsigned char>(a)) == FoldAscii(static_cast<unsigned char>(b)));
}

enum class Piece : uint8_t { Char, AnyOne, AnyRun };

struct PatternPiece {
  Piece kind;
  uint32_t ch;
};

// A pattern taken apart once per statement (it is kept with the statement as
// the engine's auxiliary data while the pattern stays the same).
struct CompiledPattern {
  std::string source;  // the pattern's bytes, to recognise it again
  bool hasEscape = false;
  uint32_t escape = 0;
  bool neverMatches = false;  // an escape character at the very end
  std::vector<PatternPiece> pieces;
  // "%word%": the word's characters, and its bytes folded when it is all ASCII.
  bool contains = false;
  bool asciiWord = false;
  std::vector<uint32_t> word;
  std::string foldedWord;

  bool Describes(const unsigned char* pattern, size_t bytes, bool withEscape, uint32_t esc) const {
    return hasEscape == withEscape && escape == esc && source.size() == bytes &&
           std::memcmp(source.data(), pattern, bytes) == 0;
  }
};

CompiledPattern Compile(const unsigned char* pattern, size_t bytes, bool hasEscape, uint32_t escape) {
  CompiledPattern cp;
  cp.source.assign(reinterpret_cast<const char*>(pattern), bytes);
  cp.hasEscape = hasEscape;
  cp.escape = escape;
  // The engine reads the pattern up to its first NUL byte. An escape that is
  // itself "%" or "_" takes that wildcard's place.
  const unsigned char* p = pattern;
  while (*p) {
    uint32_t c = ReadChar(p);
    if (hasEscape && c == escape) {
      if (!*p) {
        cp.neverMatches = true;
        break;
      }
      cp.pieces.push_back({Piece::Char, ReadChar(p)});
    } else if (c == '%') {
      if (cp.pieces.empty() || cp.pieces.back().kind != Piece::AnyRun) cp.pieces.push_back({Piece::AnyRun, 0});
    } else if (c == '_') {
      cp.pieces.push_back({Piece::AnyOne, 0});
    } else {
      cp.pieces.push_back({Piece::Char, c});
    }
  }
  const size_t n = cp.pieces.size();
  if (cp.neverMatches || n < 3 || cp.pieces.front().kind != Piece::AnyRun || cp.pieces.back().kind != Piece::AnyRun)
    return cp;
  cp.asciiWord = true;
  for (size_t i = 1; i + 1 < n; ++i) {
    if (cp.pieces[i].kind != Piece::Char) {
      cp.word.clear();
      return cp;
    }
    cp.word.push_back(cp.pieces[i].ch);
    if (cp.pieces[i].ch >= 0x80) cp.asciiWord = false;
  }
  // Any broken sequence reads as U+FFFD, so a word starting with it cannot be
  // found by its bytes; the general matcher takes it.
  cp.contains = cp.word.front() != kReplacement;
  if (cp.asciiWord)
    for (uint32_t c : cp.word) cp.foldedWord.push_back(static_cast<char>(FoldAscii(static_cast<unsigned char>(c))));
  return cp;
}

inline unsigned char OtherCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  return c;
}

// The first position from i on that holds byte a, byte b or the NUL that ends
// the text as the engine reads it; len when there is none.
size_t ScanFor(const unsigned char* s, size_t i, size_t len, unsigned char a, unsigned char b) {
#ifdef __SSE2__
  const __m128i wantedA = _mm_set1_epi8(static_cast<char>(a));
  const __m128i wantedB = _mm_set1_epi8(static_cast<char>(b));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= len; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, wantedA), _mm_cmpeq_epi8(block, wantedB)),
                                     _mm_cmpeq_epi8(block, zero));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) return i + __builtin_ctz(mask);
  }
#endif
  for (; i < len; ++i)
    if (s[i] == a || s[i] == b || !s[i]) return i;
  return len;
}

// The general matcher: the last "%" is the only place to go back to, which is
// enough for patterns of "%" and "_" and keeps the work at length x length.
// When an ASCII character follows the "%", the text is scanned for its byte.
bool MatchPieces(const PatternPiece* pieces, size_t n, const unsigned char* text, size_t len) {
  const unsigned char* s = text;
  size_t i = 0;
  size_t resumePiece = SIZE_MAX;
  const unsigned char* resumeText = nullptr;
  auto skipToCandidate = [&](const unsigned char* from) {
    const PatternPiece& next = pieces[resumePiece];
    if (next.kind != Piece::Char || next.ch >= 0x80) return from;
    const unsigned char c = FoldAscii(static_cast<unsigned char>(next.ch));
    return text + ScanFor(text, static_cast<size_t>(from - text), len, c, OtherCase(c));
  };
  for (;;) {
    if (i < n && pieces[i].kind == Piece::AnyRun) {
      if (++i == n) return true;  // a "%" at the end takes whatever is left
      resumePiece = i;
      s = resumeText = skipToCandidate(s);
      continue;
    }
    if (i == n) {
      if (!*s) return true;
    } else if (*s) {
      const unsigned char* next = s;
      const uint32_t c = ReadChar(next);
      if (pieces[i].kind == Piece::AnyOne || SameChar(pieces[i].ch, c)) {
        s = next;
        ++i;
        continue;
      }
    }
    if (resumePiece == SIZE_MAX || !*resumeText) return false;
    ReadChar(resumeText);  // the "%" takes one more character
    s = resumeText = skipToCandidate(resumeText);
    i = resumePiece;
  }
}

// The word's characters from a character start on, read as the engine reads them.
bool WordAt(const std::vector<uint32_t>& word, const unsigned char* s) {
  for (uint32_t w : word) {
    const uint32_t c = ReadChar(s);
    if (c == 0 || !SameChar(w, c)) return false;
  }
  return true;
}

inline bool FoldedAt(const unsigned char* s, std::string_view folded) {
  for (size_t k = 0; k < folded.size(); ++k)
    if (FoldAscii(s[k]) != static_cast<unsigned char>(folded[k])) return false;
  return true;
}

// "%word%" with an ASCII word. An ASCII character of the engine's reading is
// exactly one byte below 0x80 in the text (longer forms of it read as U+FFFD),
// so comparing bytes gives the engine's answer for any text. The scan looks for
// the word's first and last byte, 16 or 32 positions at a time, and compares
// the rest only where both agree. A byte with 0x20 set in it stands for both
// cases of a letter in one comparison; for other bytes it lets a second byte
// through as a candidate, which the comparison of the word then turns down.
//
// The text ends at its first NUL byte, as the engine reads it, yet the scan
// runs over all bytes without looking for one: a word holds no NUL, so a
// place found is the engine's answer when no NUL comes before it, and there is
// none before it when there is none before the first place found. Only a text
// that holds the word pays for that look.
struct AsciiWord {
  const unsigned char* folded;
  size_t n;
  unsigned char first, last;  // folded, with 0x20 set
};

inline bool FoundBeforeAnyNul(const unsigned char* s, size_t at) { return std::memchr(s, 0, at) == nullptr; }

// The positions the vector loop left over, one by one.
inline bool ScanRest(const unsigned char* s, size_t i, size_t len, const AsciiWord& w) {
  for (; i + w.n <= len; ++i)
    if ((s[i] | 0x20) == w.first && (s[i + w.n - 1] | 0x20) == w.last &&
        FoldedAt(s + i, std::string_view(reinterpret_cast<const char*>(w.folded), w.n)))
      return FoundBeforeAnyNul(s, i);
  return false;
}

#ifdef __SSE2__
bool ContainsAsciiSse2(const unsigned char* s, size_t len, const AsciiWord& w) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(static_cast<char>(w.first));
  const __m128i last = _mm_set1_epi8(static_cast<char>(w.last));
  const std::string_view folded(reinterpret_cast<const char*>(w.folded), w.n);
  size_t i = 0;
  for (; i + w.n - 1 + 16 <= len; i += 16) {
    const __m128i head = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), caseBit);
    const __m128i tail = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + w.n - 1)), caseBit);
    unsigned candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last))));
    while (candidates) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(candidates));
      if (FoldedAt(s + at, folded)) return FoundBeforeAnyNul(s, at);
      candidates &= candidates - 1;
    }
  }
  return ScanRest(s, i, len, w);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define LORVIK_LIKE_AVX2 1
__attribute__((target("avx2"))) bool ContainsAsciiAvx2(const unsigned char* s, size_t len, const AsciiWord& w) {
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(w.first));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(w.last));
  const std::string_view folded(reinterpret_cast<const char*>(w.folded), w.n);
  size_t i = 0;
  for (; i + w.n - 1 + 32 <= len; i += 32) {
    const __m256i head = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), caseBit);
    const __m256i tail =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + w.n - 1)), caseBit);
    unsigned candidates = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last))));
    while (candidates) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(candidates));
      if (FoldedAt(s + at, folded)) return FoundBeforeAnyNul(s, at);
      candidates &= candidates - 1;
    }
  }
  return ScanRest(s, i, len, w);
}
#endif

using AsciiScan = bool (*)(const unsigned char*, size_t, const AsciiWord&);

// The scan a connection's function uses, handed to it as its user data.
struct ScanChoice {
  AsciiScan scan;
};

const ScanChoice& ChosenScan(LikeScan wanted) {
  static const ScanChoice plain{[](const unsigned char* s, size_t len, const AsciiWord& w) {
    return ScanRest(s, 0, len, w);
  }};
#ifdef __SSE2__
  static const ScanChoice sse2{ContainsAsciiSse2};
#else
  static const ScanChoice& sse2 = plain;
#endif
#ifdef LORVIK_LIKE_AVX2
  static const ScanChoice avx2{ContainsAsciiAvx2};
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (wanted == LikeScan::Widest && hasAvx2) return avx2;
#endif
  return wanted == LikeScan::Bytes ? plain : sse2;
}

bool ContainsAscii(const unsigned char* s, size_t len, const std::string& folded, AsciiScan scan) {
  const size_t n = folded.size();
  if (len < n) return false;
  const AsciiWord w{reinterpret_cast<const unsigned char*>(folded.data()), n,
                    static_cast<unsigned char>(folded.front() | 0x20), static_cast<unsigned char>(folded.back() | 0x20)};
  return scan(s, len, w);
}

// "%word%" with a character beyond ASCII. When the word begins with an ASCII
// character, its byte in either case starts every candidate. Otherwise every
// reading of the first character ends in one byte, 0x80 | its low six bits (a
// stray continuation byte reads as itself), so that byte is what the scan looks
// for, and the character's start is found from it. The word is then compared
// as the engine reads it. A run of continuation bytes longer than any character
// needs goes to the general matcher.
enum class Found { Yes, No, Unsure };

Found ContainsWide(const unsigned char* s, size_t len, const std::vector<uint32_t>& word) {
  constexpr size_t kLongestRun = 6;
  const uint32_t front = word.front();
  const bool asciiFront = front < 0x80;
  const unsigned char anchor = asciiFront ? FoldAscii(static_cast<unsigned char>(front))
                                          : static_cast<unsigned char>(0x80 | (front & 0x3F));
  const unsigned char otherAnchor = asciiFront ? OtherCase(anchor) : anchor;
  auto isTail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  for (size_t j = ScanFor(s, 0, len, anchor, otherAnchor); j < len && s[j];
       j = ScanFor(s, j + 1, len, anchor, otherAnchor)) {
    size_t start = j;
    if (!asciiFront) {
      size_t k = j;
      while (k > 0 && isTail(s[k - 1])) {
        if (j - k >= kLongestRun) return Found::Unsure;
        --k;
      }
      // After a lead byte the run is one character; without one, each byte is.
      if (k > 0 && s[k - 1] >= 0xC0) start = k - 1;
    }
    if (WordAt(word, s + start)) return Found::Yes;
  }
  return Found::No;
}

bool Matches(const CompiledPattern& cp, const unsigned char* text, size_t len, AsciiScan scan) {
  if (cp.neverMatches) return false;
  if (cp.contains) {
    if (cp.asciiWord) return ContainsAscii(text, len, cp.foldedWord, scan);
    const Found f = ContainsWide(text, len, cp.word);
    if (f != Found::Unsure) return f == Found::Yes;
  }
  return MatchPieces(cp.pieces.data(), cp.pieces.size(), text, len);
}

void DeletePattern(void* p) { delete static_cast<CompiledPattern*>(p); }

// like(pattern, text [, escape]); the checks come in the engine's order, so a
// bad escape or an over-long pattern is an error even beside a NULL.
void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  static const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
  if (blobsNeverMatch &&
      (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const int patternBytes = sqlite3_value_bytes(argv[0]);
  if (patternBytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  bool hasEscape = false;
  uint32_t escape = 0;
  if (argc == 3) {
    const unsigned char* e = sqlite3_value_text(argv[2]);
    if (!e) return;  // NULL
    if (CountChars(e) != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = ReadChar(e);
    hasEscape = true;
  }
  const unsigned char* pattern = sqlite3_value_text(argv[0]);
  const unsigned char* text = sqlite3_value_text(argv[1]);
  if (!pattern || !text) return;  // NULL
  const size_t textBytes = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
  const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(argv[0]));

  const AsciiScan scan = static_cast<const ScanChoice*>(sqlite3_user_data(ctx))->scan;
  auto* kept = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
  if (kept && kept->Describes(pattern, bytes, hasEscape, escape)) {
    sqlite3_result_int(ctx, Matches(*kept, text, textBytes, scan));
    return;
  }
  auto fresh = std::make_unique<CompiledPattern>(Compile(pattern, bytes, hasEscape, escape));
  sqlite3_result_int(ctx, Matches(*fresh, text, textBytes, scan));
  // The engine may free it at once (a pattern that changes from row to row),
  // so it is handed over last.
  sqlite3_set_auxdata(ctx, 0, fresh.release(), DeletePattern);
}

}  // namespace

int RegisterLikeFunction(sqlite3* db, LikeScan scan) {
  // The same flags as the built-in: the same arguments give the same answer and
  // nothing else is touched, so schemas and views may use it too.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  for (int args : {2, 3}) {
    const int rc = sqlite3_create_function_v2(db, "like", args, flags, const_cast<ScanChoice*>(&ChosenScan(scan)),
                                              LikeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace lorvik
