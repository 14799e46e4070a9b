// Writes code streams bit by bit, so that tests can state each code form exactly
// as a stream would carry it, independently of the encoder.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/pack/Jcalg.h"

namespace lorvik {

// Lets gtest print a JcalgError by name; the table is indexed by the enumerator's integer value,
// so its order has to follow the enum's.
inline void PrintTo(JcalgError e, std::ostream* os) {
  static const char* const kNames[] = {"none",    "signature",       "truncated", "no width", "bad offset",
                                       "no room", "length mismatch", "checksum",  "no memory", "stopped"};
  *os << kNames[static_cast<int>(e)];
}

}  // namespace lorvik

namespace lorvik::testing {

// Bytes that do not compress: a fixed linear congruential sequence.
inline std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) {
    // Each step advances a 32-bit linear congruential state and keeps only its top byte, because
    // the low bits of such a sequence repeat with short periods; one seed always gives the same
    // bytes.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// Collects bits in the order they are written and packs them only in Build; each code method
// returns *this so that forms chain.
class StreamBuilder {
 public:
  // n <= 32 bits of v, most significant first.
  StreamBuilder& Bits(std::uint32_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) bits_.push_back((v >> i) & 1u);
    return *this;
  }
  StreamBuilder& Gamma(std::uint64_t v) {
    // Skips the leading 1 bit, then writes each lower bit followed by a flag that is 1 while more
    // bits follow: 5 (binary 101) gives 0 1 1 0, and 2 gives 0 0.
    int top = 63;
    while (!((v >> top) & 1u)) --top;
    for (int b = top - 1; b >= 0; --b) {
      bits_.push_back((v >> b) & 1u);
      bits_.push_back(b > 0);
    }
    return *this;
  }
  // Width8, Width7 and Raw all start with 001 0000, the four-bit field that Zero and CopyOne fill
  // with a nonzero value; the following flag bits tell them apart.
  StreamBuilder& Width8() { return Bits(0b001, 3).Bits(0, 4).Bits(0, 1).Bits(1, 1); }
  StreamBuilder& Width7(std::uint8_t base) {
    return Bits(0b001, 3).Bits(0, 4).Bits(0, 1).Bits(0, 1).Bits(base, 8);
  }
  StreamBuilder& Literal(std::uint32_t v, unsigned width) { return Bits(1, 1).Bits(v, width); }
  StreamBuilder& Text8(const std::string& s) {
    for (unsigned char c : s) Literal(c, 8);
    return *this;
  }
  StreamBuilder& RepPhrase(std::uint64_t len) { return Bits(0b01, 2).Gamma(2).Gamma(len); }
  StreamBuilder& LongPhrase(std::uint64_t g, std::uint32_t low, unsigned k, std::uint64_t gammaLen) {
    Bits(0b01, 2).Gamma(g);
    if (k > 32) {
      Bits(0, k - 32).Bits(low, 32);
    } else {
      Bits(low, k);
    }
    return Gamma(gammaLen);
  }
  StreamBuilder& Short(std::uint32_t offset, std::uint32_t len) {
    // The offset takes 7 bits and len-2 takes 2, so len runs from 2 to 5; offset 0 is the pattern
    // SetK writes.
    return Bits(0b000, 3).Bits(offset, 7).Bits(len - 2, 2);
  }
  StreamBuilder& SetK(std::uint32_t l, std::uint32_t k) {
    return Bits(0b000, 3).Bits(0, 7).Bits(l, 2).Bits(k, l + 3);
  }
  StreamBuilder& Zero() { return Bits(0b001, 3).Bits(1, 4); }
  // offset+1 goes into 4 bits, so CopyOne(0) writes the same bits as Zero.
  StreamBuilder& CopyOne(std::uint32_t offset) { return Bits(0b001, 3).Bits(offset + 1, 4); }
  // 256 * blocks raw bytes taken from `bytes`, starting at `from`.
  StreamBuilder& Raw(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t blocks) {
    Bits(0b001, 3).Bits(0, 4).Bits(1, 1);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t i = 0; i < 256; ++i) Bits(bytes[from + b * 256 + i], 8);
      // After each 256-byte block, 1 announces another block and 0 ends the run.
      Bits(b + 1 < blocks ? 1 : 0, 1);
    }
    return *this;
  }
  StreamBuilder& End() { return Bits(0, 12); }

  // The whole stream: "JC", length, checksum, then the code words.
  std::vector<std::uint8_t> Build(std::uint32_t length, std::uint32_t checksum = 0) const {
    std::vector<std::uint8_t> out = {'J', 'C'};
    Put32(out, length);
    Put32(out, checksum);
    // Bits fill 32-bit words from the most significant end, and Put32 writes each word
    // little-endian; a short last word is padded with zeros, so 40 bits become two words.
    for (std::size_t i = 0; i < bits_.size(); i += 32) {
      std::uint32_t w = 0;
      for (std::size_t j = 0; j < 32; ++j) {
        w = (w << 1) | ((i + j < bits_.size() && bits_[i + j]) ? 1u : 0u);
      }
      Put32(out, w);
    }
    return out;
  }

  static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

 private:
  std::vector<bool> bits_;
};

}  // namespace lorvik::testing
