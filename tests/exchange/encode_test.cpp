/*
 * Checks the encoder against generated inputs, all built from fixed-seed linear congruential steps
 * so every run sees the same bytes. A table of samples is crossed with eleven window sizes, and
 * each pair is encoded, decoded back and compared, header included. The other tests read the
 * emitted codes through TraceCodes to check when the literal width is chosen and changed, when K
 * is raised as history grows, which code forms appear and how often the end code does. Further
 * tests cover the output limit and check that larger windows never give longer streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "CodeTrace.h"
#include "StreamBuilder.h"
#include "exchange/pack/Jcalg.h"

namespace lorvik {
namespace {

using testing::Code;
using testing::TraceCodes;
using testing::Noise;
using Bytes = std::vector<std::uint8_t>;

// Builds n bytes of word-like text from kWords, some with bytes above 0x7F, separated by spaces or
// CR LF; the final resize may cut the last word.
Bytes Text(std::size_t n) {
  static const char* const kWords[] = {"Wissen", "record", "über", "Straße", "the", "and", "Müller",
                                       "Gedächtnis", "index", "Lorvik", "2003-001", "Quelle", "author"};
  Bytes out;
  std::uint32_t seed = 42;
  while (out.size() < n) {
    // A 32-bit linear congruential step that wraps modulo 2^32; every generator here uses the same
    // one.
    seed = seed * 1664525u + 1013904223u;
    // The modulus 13 must stay equal to the number of entries in kWords, or the index runs past
    // the array.
    const std::string w = kWords[(seed >> 16) % 13];
    out.insert(out.end(), w.begin(), w.end());
    // The same test guards both lines, so a CR is always followed by an LF.
    out.push_back((seed >> 8) % 11 == 0 ? '\r' : ' ');
    if ((seed >> 8) % 11 == 0) out.push_back('\n');
  }
  out.resize(n);
  return out;
}

// The same text with every byte from 0x80 up replaced by 'u', so all bytes stay below 0x80.
Bytes Ascii(std::size_t n) {
  Bytes out = Text(n);
  for (auto& c : out) c = static_cast<std::uint8_t>(c < 0x80 ? c : 'u');
  return out;
}

// Concatenates blocks chosen by the seed's top bits. Text(700) reseeds itself, so every text block
// is identical and matches earlier ones. Zero runs are 300 to 1199 bytes long, and noise blocks
// are 600 bytes.
Bytes Mixed(std::size_t n) {
  Bytes out;
  std::uint32_t seed = 3;
  while (out.size() < n) {
    seed = seed * 1664525u + 1013904223u;
    switch ((seed >> 28) % 4) {
      case 0: { const Bytes t = Text(700); out.insert(out.end(), t.begin(), t.end()); break; }
      case 1: { const Bytes z(300 + (seed >> 20) % 900, 0); out.insert(out.end(), z.begin(), z.end()); break; }
      case 2: { const Bytes r = Noise(600, seed); out.insert(out.end(), r.begin(), r.end()); break; }
      default: {
        // An older stretch again, from far back when there is one.
        const std::size_t back = std::min<std::size_t>(out.size(), 1 + (seed >> 8) % 90000);
        // When out is still empty, back is 0, from equals the size and the copy adds nothing; when
        // back is under 500, the copy overlaps itself and repeats a back-byte period.
        const std::size_t from = out.size() - back;
        for (std::size_t i = 0; i < 500 && from + i < out.size(); ++i) out.push_back(out[from + i]);
      }
    }
  }
  out.resize(n);
  return out;
}

// Like a shared library: little-endian words and addresses, zero padding, short
// instruction patterns with changing operands, a string table, and noise.
Bytes Binary(std::size_t n) {
  // Five block kinds chosen by the seed's top bits: 64 eight-byte little-endian values, 80
  // four-byte instruction groups, 16 to 215 zeros, a string table, or 40 to 295 noise bytes.
  Bytes out;
  std::uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  while (out.size() < n) {
    switch ((next() >> 28) % 5) {
      case 0:  // a table of addresses
        for (int i = 0; i < 64; ++i) {
          // A base plus a multiple of 16, written low byte first in the loop below, so the high
          // bytes of every entry are zero.
          const std::uint64_t a = 0x401000u + (next() >> 20) * 16;
          for (int b = 0; b < 8; ++b) out.push_back(static_cast<std::uint8_t>(a >> (8 * b)));
        }
        break;
      case 1:  // code: the same few instructions, other registers and displacements
        for (int i = 0; i < 80; ++i) {
          const std::uint8_t ops[][3] = {{0x48, 0x89, 0xE5}, {0x48, 0x8B, 0x45}, {0xE8, 0, 0}, {0x0F, 0x1F, 0x44}};
          const auto& op = ops[(next() >> 24) % 4];
          out.insert(out.end(), op, op + 3);
          // The operand byte is next() >> 26, so it lies in 0..63.
          out.push_back(static_cast<std::uint8_t>(next() >> 26));
        }
        break;
      case 2: out.resize(out.size() + 16 + (next() >> 22) % 200, 0); break;
      case 3: {
        const std::string names = "malloc\0free\0memcpy\0_ZNSt6vectorIhSaIhEE\0pthread_mutex_lock\0";
        out.insert(out.end(), names.begin(), names.end());
        break;
      }
      default: {
        const Bytes r = Noise(40 + (next() >> 24), next());
        out.insert(out.end(), r.begin(), r.end());
      }
    }
  }
  out.resize(n);
  return out;
}

// Long passages again at distances inside and beyond every window, so that
// phrases longer than any search length and offsets at every band occur.
Bytes Repeats(std::size_t n) {
  // Starts from 20000 bytes of text, then appends copies of 200 to 3199 bytes taken 1 to 70000
  // bytes back, each followed by one seed byte that breaks the match.
  Bytes out = Text(20000);
  std::uint32_t seed = 17;
  while (out.size() < n) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t back = std::min<std::size_t>(out.size(), 1 + (seed >> 8) % 70000);
    const std::size_t len = 200 + (seed >> 4) % 3000;
    const std::size_t from = out.size() - back;
    // When len exceeds back, the copy reads bytes it has just appended, which makes long
    // self-overlapping phrases.
    for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
    out.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  out.resize(n);
  return out;
}

// make builds a fresh input on each call, so every parameterised case works on its own copy.
struct Sample {
  const char* name;
  Bytes (*make)();
};

const Sample kSamples[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return Bytes{0x41}; }},
    {"Abc", [] { return Bytes{'a', 'b', 'c'}; }},
    {"Zeros", [] { return Bytes(100000, 0); }},
    {"SameByte", [] { return Bytes(5000, 0xE4); }},
    {"Noise", [] { return Noise(20000, 1); }},
    {"Text", [] { return Text(150000); }},
    {"Ascii", [] { return Ascii(3000); }},
    {"Mixed", [] { return Mixed(200000); }},
    {"Binary", [] { return Binary(150000); }},
    {"Repeats", [] { return Repeats(250000); }},
    {"WidthEdges", [] {
       Bytes b;
       // Alternates 1000-byte blocks: even blocks hold values 0..126, odd ones 0x80..0xFF (i =
       // 1500 gives 0x80 + 92).
       for (int i = 0; i < 4000; ++i) b.push_back(static_cast<std::uint8_t>((i / 1000) % 2 ? 0x80 + i % 128 : i % 127));
       return b;
     }},
    // A spread of exactly 128 byte values (0x10 to 0x90) does not fit 7-bit
    // literals: the block alone, and noise inside that range with both ends in
    // every kilobyte, where the width is chosen anew.
    {"SpreadOf128", [] {
       Bytes b;
       for (int v = 0x10; v <= 0x90; ++v) b.push_back(static_cast<std::uint8_t>(v));
       return b;
     }},
    {"SpreadOf128Noise", [] {
       Bytes b = Noise(4096, 5);
       // c % 129 yields 0..128, so every byte lies in 0x10..0x90.
       for (auto& c : b) c = static_cast<std::uint8_t>(0x10 + c % 129);
       // For the last block, k + 900 is 3972, still inside the 4096 bytes.
       for (std::size_t k = 0; k < b.size(); k += 1024) {
         b[k + 100] = 0x10;
         b[k + 900] = 0x90;
       }
       return b;
     }},
};

class RoundTripTest : public ::testing::TestWithParam<std::tuple<Sample, std::uint32_t>> {};

TEST_P(RoundTripTest, DecodesToSource) {
  const auto& [sample, window] = GetParam();
  const Bytes src = sample.make();
  // SIZE_MAX lifts the length limit, so incompressible samples such as Noise still produce a
  // stream.
  const auto stream = JcalgEncode(src, window, SIZE_MAX);
  ASSERT_TRUE(stream.has_value());
  // After the 10-byte header, the body must be a whole number of 32-bit words.
  ASSERT_EQ((stream->size() - 10) % 4, 0u);
  Bytes back(src.size());
  const JcalgDecodeResult r = JcalgDecode(*stream, back);
  ASSERT_TRUE(r) << static_cast<int>(r.error);
  EXPECT_EQ(back, src);
  // The header carries the length and the checksum of the source.
  EXPECT_EQ((*stream)[0], 'J');
  EXPECT_EQ((*stream)[1], 'C');
  // A builder with no codes must yield exactly the 10-byte header for the vectors to compare
  // equal, so this checks the size, length and checksum fields together.
  EXPECT_EQ(testing::StreamBuilder().Build(static_cast<std::uint32_t>(src.size()), JcalgChecksum(src)),
            Bytes(stream->begin(), stream->begin() + 10));
}

// Each sample is crossed with each window; test names read like Text_65536.
INSTANTIATE_TEST_SUITE_P(
    SamplesByWindow, RoundTripTest,
    ::testing::Combine(::testing::ValuesIn(kSamples),
                       ::testing::Values(0u, 1024u, 2048u, 4096u, 8192u, 16384u, 32768u, 40960u, 57344u,
                                         65536u, 131072u)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

// With the limit left to its default, this incompressible input gets no stream at all.
TEST(JcalgEncode, FailsWhenStreamWouldNotBeShorter) {
  const Bytes noise = Noise(10000, 9);
  EXPECT_FALSE(JcalgEncode(noise, 65536).has_value());
  // Unbounded, it still makes a valid (longer) stream.
  EXPECT_TRUE(JcalgEncode(noise, 65536, SIZE_MAX).has_value());
}

TEST(JcalgEncode, RespectsAnExactLimit) {
  const Bytes text = Text(20000);
  const auto free = JcalgEncode(text, 32768, SIZE_MAX);
  ASSERT_TRUE(free);
  // The limit is inclusive: a stream of exactly the limit passes, and one byte less is refused.
  EXPECT_TRUE(JcalgEncode(text, 32768, free->size()).has_value());
  EXPECT_FALSE(JcalgEncode(text, 32768, free->size() - 1).has_value());
}

// n and base are the expected width and base of the first width code. Literals are stored as byte
// minus base in n bits.
struct WidthCase {
  const char* name;
  Bytes data;
  std::uint64_t n;
  std::uint64_t base;
};

class FirstWidthTest : public ::testing::TestWithParam<WidthCase> {};

// The first traced code must be the width code, taken from the first kilobyte of the input.
TEST_P(FirstWidthTest, ChosenFromFirstKilobyte) {
  const auto stream = JcalgEncode(GetParam().data, 65536, SIZE_MAX);
  ASSERT_TRUE(stream);
  const auto codes = TraceCodes(*stream);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes[0].code, Code::kWidth);
  EXPECT_EQ(codes[0].a, GetParam().n);
  EXPECT_EQ(codes[0].b, GetParam().base);
}

// Both ends are inclusive, so Range(0x10, 0x90) holds 129 values, a spread of 128.
Bytes Range(int lo, int hi) {
  Bytes b;
  for (int v = lo; v <= hi; ++v) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstWidthTest,
    ::testing::Values(WidthCase{"SpreadOf1", Range(0x61, 0x62), 7, 0x61},
                      WidthCase{"SpreadOf127", Range(0x10, 0x8F), 7, 0x10},
                      WidthCase{"SpreadOf128", Range(0x10, 0x90), 8, 0},
                      WidthCase{"AllEqual", Bytes(50, 'q'), 8, 0},
                      WidthCase{"Empty", Bytes{}, 8, 0},
                      // Only the first 1024 bytes count for the first choice.
                      WidthCase{"BeyondFirstKilobyteIgnored",
                                [] { Bytes b = Ascii(1024); b.push_back(0xFF); return b; }(), 7, 0x0A}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JcalgEncode, RechoosesWidthEveryKilobyteAndOnlyOnChange) {
  // 0..4095: ASCII, then bytes 0x80..0xFF, then ASCII again.
  Bytes src = Ascii(3000);
  for (int i = 0; i < 3000; ++i) src.push_back(static_cast<std::uint8_t>(0x80 + (i * 37) % 100));
  const Bytes more = Ascii(3000);
  src.insert(src.end(), more.begin(), more.end());
  const auto stream = JcalgEncode(src, 65536, SIZE_MAX);
  ASSERT_TRUE(stream);
  // width and base start at 0, so the first width code only has to differ from (0, 0).
  std::uint64_t lastChoice = 0;
  unsigned width = 0;
  std::uint64_t base = 0;
  std::vector<std::uint64_t> changes;
  for (const auto& c : TraceCodes(*stream)) {
    if (c.code == Code::kWidth) {
      changes.push_back(c.pos);
      // A new choice comes only at the start or at least 1024 bytes after the previous one.
      EXPECT_TRUE(c.pos == 0 || c.pos >= lastChoice + 1024) << c.pos;
      EXPECT_TRUE(c.a != width || c.b != base) << "repeated width code at " << c.pos;
      lastChoice = c.pos;
      width = static_cast<unsigned>(c.a);
      base = c.b;
    }
    if (c.code == Code::kLiteral) {
      // Every literal must be expressible under the width in force.
      const int v = static_cast<std::uint8_t>(src[c.pos] - base);
      EXPECT_LT(v, 1 << width) << c.pos;
    }
  }
  // At least three width codes are expected: at the start, on entering the high bytes and on
  // returning to ASCII.
  EXPECT_GE(changes.size(), 3u);
}

TEST(JcalgEncode, RaisesKPast49152And65536BytesOfHistory) {
  const Bytes src = Mixed(140000);
  for (std::uint32_t window : {32768u, 65536u, 131072u}) {
    SCOPED_TRACE(window);
    const auto stream = JcalgEncode(src, window, SIZE_MAX);
    ASSERT_TRUE(stream);
    const auto codes = TraceCodes(*stream);
    std::vector<std::uint64_t> ks;
    for (const auto& c : codes) {
      if (c.code == Code::kSetK) ks.push_back(c.a);
      // Field a of a phrase is its offset, which must never exceed the window.
      if (c.code == Code::kLongPhrase || c.code == Code::kShortPhrase) EXPECT_LE(c.a, window);
    }
    // The code right at the first code boundary past each mark sets the new K.
    auto firstPast = [&](std::uint64_t mark) {
      // Returns the first traced code whose position lies beyond the mark.
      return *std::find_if(codes.begin(), codes.end(), [&](const auto& c) { return c.pos > mark; });
    };
    // Windows up to 49152 never set K, because history never reaches the first mark within them.
    if (window <= 49152) {
      EXPECT_TRUE(ks.empty());
      continue;
    }
    EXPECT_EQ(firstPast(49152).code, Code::kSetK);
    EXPECT_EQ(firstPast(49152).a, 9u);
    if (window > 65536) {
      // Only a window above 65536 raises K twice, to 9 and then 10, in that order.
      EXPECT_EQ(ks, (std::vector<std::uint64_t>{9, 10}));
      EXPECT_EQ(firstPast(65536).code, Code::kSetK);
      EXPECT_EQ(firstPast(65536).a, 10u);
    } else {
      EXPECT_EQ(ks, (std::vector<std::uint64_t>{9}));
    }
  }
}

TEST(JcalgEncode, UsesTheCheapCodeForms) {
  Bytes src;
  const Bytes t = Text(4000);
  src.insert(src.end(), t.begin(), t.end());
  // Isolated zero bytes and doubled bytes between three noise bytes give the zero and single-byte
  // codes their place; the noise tail gives raw runs theirs.
  for (int i = 0; i < 300; ++i) {  // zero bytes and single repeated bytes between noise
    src.push_back(0);
    src.push_back(static_cast<std::uint8_t>(0x90 + i % 7));
    src.push_back(static_cast<std::uint8_t>(0x90 + i % 7));
    const Bytes r = Noise(3, i);
    src.insert(src.end(), r.begin(), r.end());
  }
  const Bytes noise = Noise(3000, 77);
  src.insert(src.end(), noise.begin(), noise.end());
  const auto stream = JcalgEncode(src, 65536, SIZE_MAX);
  ASSERT_TRUE(stream);
  // seen has ten slots indexed by the enum value, so every Code must stay below 10.
  std::vector<int> seen(10, 0);
  for (const auto& c : TraceCodes(*stream)) seen[static_cast<int>(c.code)] += 1;
  for (Code c : {Code::kLiteral, Code::kRepPhrase, Code::kLongPhrase, Code::kShortPhrase, Code::kZero,
                 Code::kCopyOne, Code::kRawRun, Code::kWidth}) {
    EXPECT_GT(seen[static_cast<int>(c)], 0) << "code form " << static_cast<int>(c) << " never used";
  }
  // Exactly one end code closes the stream.
  EXPECT_EQ(seen[static_cast<int>(Code::kEnd)], 1);
}

// The smallest window is the level for fast reading: single bytes are literals
// (zero bytes keep their own code), and a phrase must save more than a literal
// and two bits. Among 7-bit literals (8 bits each) no two-byte phrase does: the
// cheapest, a repeat, takes 6 bits and saves 10. One step up the same bytes do
// get those codes, so the source really offers them.
TEST(JcalgEncode, TheSmallestWindowKeepsLiteralsInRuns) {
  Bytes src;
  const Bytes t = Ascii(3000);
  src.insert(src.end(), t.begin(), t.end());
  for (int i = 0; i < 300; ++i) {
    src.push_back(0);
    src.push_back(static_cast<std::uint8_t>(0x90 + i % 7));
    src.push_back(static_cast<std::uint8_t>(0x90 + i % 7));
    const Bytes r = Noise(3, i);
    src.insert(src.end(), r.begin(), r.end());
  }
  struct Seen {
    int copyOne = 0, zero = 0, twoBytePhrases = 0, phrases = 0;
  };
  auto count = [&](std::uint32_t window) {
    const auto stream = JcalgEncode(src, window, SIZE_MAX);
    EXPECT_TRUE(stream);
    Seen seen;
    if (!stream) return seen;
    for (const auto& c : TraceCodes(*stream)) {
      if (c.code == Code::kCopyOne) ++seen.copyOne;
      if (c.code == Code::kZero) ++seen.zero;
      if (c.code == Code::kRepPhrase || c.code == Code::kLongPhrase || c.code == Code::kShortPhrase) {
        ++seen.phrases;
        // Positions below 2048 lie inside the 3000 bytes of ASCII text, where literals are 7-bit;
        // field b is the phrase length.
        if (c.b == 2 && c.pos < 2048) ++seen.twoBytePhrases;  // inside the text's 7-bit literals
      }
    }
    return seen;
  };
  // The same input under the fastest window and one step up shows that the missing codes are a
  // choice, not a lack of matches.
  const Seen fast = count(1024), next = count(2048);
  EXPECT_EQ(fast.copyOne, 0);
  EXPECT_EQ(fast.twoBytePhrases, 0);
  EXPECT_GT(fast.zero, 0);
  EXPECT_GT(fast.phrases, 0);
  EXPECT_GT(next.copyOne, 0);
  EXPECT_GT(next.twoBytePhrases, 0);
}

TEST(JcalgEncode, LargerWindowsCompressAtLeastAsWell) {
  const Bytes src = Mixed(300000);
  // Starting at SIZE_MAX lets the first window pass; each later stream must be no longer than the
  // one before it.
  std::size_t previous = SIZE_MAX;
  for (std::uint32_t window : {1024u, 4096u, 16384u, 32768u, 65536u}) {
    const auto stream = JcalgEncode(src, window, SIZE_MAX);
    ASSERT_TRUE(stream);
    EXPECT_LE(stream->size(), previous) << window;
    previous = stream->size();
  }
  // The largest window tried must also more than halve the input.
  EXPECT_LT(previous, src.size() / 2);
}

}  // namespace
}  // namespace lorvik
