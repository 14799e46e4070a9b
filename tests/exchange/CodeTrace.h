// Walks a well-formed code stream and lists its codes with the output position at
// which each starts, so that tests can see which code forms the encoder chose.
#pragma once

#include <cstdint>
#include <vector>

namespace lorvik::testing {

// Each code form the walk can recognise; the walk stops at kEnd, or when the bits run out.
enum class Code { kLiteral, kRepPhrase, kLongPhrase, kShortPhrase, kEnd, kSetK, kZero, kCopyOne, kRawRun, kWidth };

struct TracedCode {
  Code code;
  std::uint64_t pos;  // output bytes before this code
  std::uint64_t a;    // width: N; set K: K; phrases: offset; raw run: blocks
  std::uint64_t b;    // width: B; phrases: length
};

inline std::vector<TracedCode> TraceCodes(const std::vector<std::uint8_t>& stream) {
  std::vector<TracedCode> out;
  std::size_t bit = 0;
  // After a 10-byte header, bits come from whole 32-bit little-endian words, most significant bit
  // first. An 18-byte stream gives (18-10)/4*32 = 64 bits, and a partial last word is ignored.
  const std::size_t total = (stream.size() - 10) / 4 * 32;
  auto one = [&]() -> std::uint64_t {
    // Running out of bits throws, which the catch below turns into returning the codes traced so
    // far.
    if (bit >= total) throw 0;
    const std::size_t w = 10 + bit / 32 * 4;
    const std::uint32_t word = stream[w] | (stream[w + 1] << 8) | (stream[w + 2] << 16) |
                               (static_cast<std::uint32_t>(stream[w + 3]) << 24);
    return (word >> (31 - bit++ % 32)) & 1u;
  };
  auto bits = [&](unsigned n) {
    std::uint64_t v = 0;
    while (n--) v = (v << 1) | one();
    return v;
  };
  // Starts at 1, then doubles and adds a bit while a continue bit is 1, so the smallest value is
  // 2, read from two zero bits.
  auto gamma = [&] {
    std::uint64_t v = 1;
    do v = 2 * v + one(); while (one());
    return v;
  };
  // Extra length added to a long phrase, chosen by the size of its offset.
  auto bonus = [](std::uint64_t o) -> std::uint64_t {
    return o < 128 ? 4 : o < 639 ? 0 : o < 14335 ? 1 : o < 65536 ? 2 : 3;
  };
  // Literal width and the count of low offset bits; a set-width code changes the first, a set-K
  // code the second.
  unsigned width = 8, k = 8;
  std::uint64_t pos = 0, last = 1;
  try {
    for (;;) {
      const std::uint64_t at = pos;
      if (one()) {
        bits(width);
        out.push_back({Code::kLiteral, at, 0, 0});
        pos += 1;
      } else if (one()) {
        const std::uint64_t g = gamma();
        // Gamma value 2 reuses the last offset, and only a length follows.
        if (g == 2) {
          const std::uint64_t len = gamma();
          out.push_back({Code::kRepPhrase, at, last, len});
          pos += len;
        } else {
          // The offset is (g-3) shifted up by k, plus k low bits. With k = 8, g = 3 and low bits
          // 5, the offset is 5.
          last = ((g - 3) << k) + bits(k);
          const std::uint64_t len = gamma() + bonus(last);
          out.push_back({Code::kLongPhrase, at, last, len});
          pos += len;
        }
      } else if (!one()) {
        const std::uint64_t o = bits(7), l = bits(2);
        if (o != 0) {
          out.push_back({Code::kShortPhrase, at, o, l + 2});
          last = o;
          pos += l + 2;
        } else if (l == 0) {
          out.push_back({Code::kEnd, at, 0, 0});
          return out;
        } else {
          k = static_cast<unsigned>(bits(static_cast<unsigned>(l) + 3));
          out.push_back({Code::kSetK, at, k, l});
        }
      } else {
        // v = 1 is a zero byte, and v of 2 or more copies one byte from v-1 back. With v = 0, a
        // set flag starts runs of 256 raw bytes and a clear flag switches the width.
        const std::uint64_t v = bits(4);
        if (v == 1) {
          out.push_back({Code::kZero, at, 0, 0});
          pos += 1;
        } else if (v >= 2) {
          out.push_back({Code::kCopyOne, at, v - 1, 1});
          pos += 1;
        } else if (one()) {
          std::uint64_t blocks = 0;
          do {
            bits(8 * 256);
            ++blocks;
          } while (one());
          out.push_back({Code::kRawRun, at, blocks, 0});
          pos += 256 * blocks;
        } else {
          // Width 7 carries an 8-bit base, recorded in b; width 8 records 0.
          width = 7 + static_cast<unsigned>(one());
          const std::uint64_t base = width == 7 ? bits(8) : 0;
          out.push_back({Code::kWidth, at, width, base});
        }
      }
    }
  } catch (int) {
  }
  return out;
}

}  // namespace lorvik::testing
