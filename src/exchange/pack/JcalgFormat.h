// Small facts of the stream format shared by the decoder and the encoder.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lorvik::jcalg {

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A long phrase's stored length is shorter than the copy by this much; the bands
// reflect which lengths are worth a far reference at all.
inline std::uint64_t LengthBonus(std::uint64_t offset) {
  if (offset < 128) return 4;
  if (offset < 639) return 0;
  if (offset < 14335) return 1;
  if (offset < 65536) return 2;
  return 3;
}

// Bits of the interleaved gamma code for v >= 2.
inline unsigned GammaBits(std::uint32_t v) { return 2u * (std::bit_width(v) - 1u); }

}  // namespace lorvik::jcalg
