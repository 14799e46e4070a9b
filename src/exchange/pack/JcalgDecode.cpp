#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "exchange/pack/Jcalg.h"
#include "exchange/pack/JcalgFormat.h"

namespace lorvik {

namespace {

inline std::uint32_t ChecksumWords(std::uint32_t acc, const std::uint8_t* p, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; i += 4) {
    const std::uint32_t w = jcalg::LoadLe32(p + i);
    acc += w;
    acc ^= std::rotl(w, 1) + 1u;
  }
  return acc;
}

// The tail is folded in as the last whole word, overlapping the one before.
inline std::uint32_t ChecksumTail(std::uint32_t acc, const std::uint8_t* p, std::size_t n) {
  if (n % 4 == 0) return acc;
  return ChecksumWords(acc, p + n - 4, 0, 4);
}

}  // namespace

std::uint32_t JcalgChecksum(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  if (n < 4) return 0;
  return ChecksumTail(ChecksumWords(0, data.data(), 0, n & ~std::size_t{3}), data.data(), n);
}

void JcalgChecksumState::Add(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n == 0) return;
  // The last four bytes, for a tail that overlaps the word before it.
  if (n >= 4) {
    std::memcpy(last_.data(), p + n - 4, 4);
  } else {
    std::memmove(last_.data(), last_.data() + n, 4 - n);
    std::memcpy(last_.data() + 4 - n, p, n);
  }
  std::size_t have = static_cast<std::size_t>(total_ % 4);
  total_ += n;
  if (have != 0) {
    const std::size_t take = std::min(n, 4 - have);
    std::memcpy(partial_.data() + have, p, take);
    p += take;
    n -= take;
    if (have + take < 4) return;
    acc_ = ChecksumWords(acc_, partial_.data(), 0, 4);
  }
  const std::size_t whole = n & ~std::size_t{3};
  acc_ = ChecksumWords(acc_, p, 0, whole);
  std::memcpy(partial_.data(), p + whole, n - whole);
}

std::uint32_t JcalgChecksumState::Value() const {
  if (total_ < 4) return 0;
  if (total_ % 4 == 0) return acc_;
  return ChecksumWords(acc_, last_.data(), 0, 4);
}

namespace {

// Copies len bytes from offset back at out + pos. Caller has checked
// 0 < offset <= pos and len <= cap - pos. Overlapping copies go forward byte by
// byte, so that a short offset repeats its pattern; far ones move eight bytes at
// a time and may scribble up to seven bytes past the copy, inside the room, where
// later output overwrites them.
inline void CopyInRoom(std::uint8_t* out, std::size_t pos, std::size_t cap, std::size_t offset, std::size_t len) {
  std::uint8_t* dst = out + pos;
  const std::uint8_t* src = dst - offset;
  if (offset >= 8 && len + 8 <= cap - pos) {
    std::uint8_t* end = dst + len;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (offset >= len) {
    std::memcpy(dst, src, len);
  } else if (offset == 1) {
    std::memset(dst, *src, len);
  } else {
    for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
  }
}

// Decoder state. Code bits come from 32-bit little-endian words, most significant
// bit first; `buf` holds the unread bits left-aligned (the rest are zero), and only
// whole words are ever loaded, so a stray tail of fewer than four bytes is never
// read. The output is either a fixed room or a string that grows on demand up to
// the declared length.
struct Decoder {
  const std::uint8_t* ip = nullptr;
  const std::uint8_t* iend = nullptr;
  std::uint64_t buf = 0;
  unsigned cnt = 0;

  std::uint8_t* out = nullptr;
  std::size_t pos = 0;
  std::size_t cap = 0;
  std::size_t limit = 0;
  std::string* growable = nullptr;

  // A streamed decode: input pulled from `source` into `inBuf`, output handed
  // to `sink` and slid down so that `keep` bytes stay behind as history.
  JcalgSource* source = nullptr;
  std::vector<std::uint8_t>* inBuf = nullptr;
  bool sourceDone = false;
  JcalgSink* sink = nullptr;
  std::size_t keep = 0;
  std::uint64_t dropped = 0;  // output bytes slid out of the room, a multiple of 4
  std::size_t delivered = 0;  // output up to here has gone to the sink

  bool haveWidth = false;
  unsigned width = 8;
  std::uint8_t base = 0;
  std::uint64_t lastOffset = 1;
  unsigned k = 8;

  // The checksum runs right behind the decoder, a slice at a time, while the
  // output is still in the cache; `summed` is where it stands (a multiple of 4).
  bool summing = false;
  std::uint32_t sum = 0;
  std::size_t summed = 0;

  void FoldSum() {
    const std::size_t whole = pos & ~std::size_t{3};
    if (!summing || whole <= summed) return;
    sum = ChecksumWords(sum, out, summed, whole);
    summed = whole;
  }

  std::uint64_t Produced() const { return dropped + pos; }

  // Moves the unread input to the front and reads more behind it.
  void PullInput() {
    if (source == nullptr || sourceDone) return;
    const std::size_t left = static_cast<std::size_t>(iend - ip);
    std::uint8_t* const start = inBuf->data();
    std::memmove(start, ip, left);
    std::size_t have = left;
    while (have < inBuf->size()) {
      const std::size_t got = source->Read(start + have, inBuf->size() - have);
      if (got == 0) {
        sourceDone = true;
        break;
      }
      have += got;
    }
    ip = start;
    iend = start + have;
  }

  // Hands the new output to the sink and keeps only the history in the room.
  bool Slide() {
    FoldSum();
    if (pos > delivered && !sink->Take(std::span<const std::uint8_t>(out + delivered, pos - delivered))) return false;
    const std::size_t shift = pos > keep ? (pos - keep) & ~std::size_t{3} : 0;
    if (shift != 0) {
      std::memmove(out, out + shift, pos - shift);
      pos -= shift;
      if (summing) summed -= shift;
      dropped += shift;
    }
    delivered = pos;
    return true;
  }

  void Refill() {
    if (source != nullptr && iend - ip < 4) PullInput();
    while (cnt <= 32 && iend - ip >= 4) {
      buf |= static_cast<std::uint64_t>(jcalg::LoadLe32(ip)) << (32 - cnt);
      cnt += 32;
      ip += 4;
    }
  }

  // 0 <= n <= 32.
  bool Read(unsigned n, std::uint32_t& v) {
    if (cnt < n) {
      Refill();
      if (cnt < n) return false;
    }
    if (n == 0) {
      v = 0;
      return true;
    }
    v = static_cast<std::uint32_t>(buf >> (64 - n));
    buf <<= n;
    cnt -= n;
    return true;
  }

  bool Bit(std::uint32_t& v) { return Read(1, v); }

  // Up to 63 bits, for the low offset bits once K has been set above 32.
  bool Read64(unsigned n, std::uint64_t& v) {
    std::uint32_t hi = 0, lo = 0;
    if (n > 32) {
      if (!Read(n - 32, hi) || !Read(32, lo)) return false;
      v = (static_cast<std::uint64_t>(hi) << 32) | lo;
      return true;
    }
    if (!Read(n, lo)) return false;
    v = lo;
    return true;
  }

  // Data bit, continue bit, data bit, ...; yields a value >= 2. Values beyond
  // 32 bits are refused: no output could ever hold such a length or offset.
  JcalgError Gamma(std::uint64_t& v) {
    v = 1;
    for (;;) {
      std::uint32_t two;
      if (!Read(2, two)) return JcalgError::kTruncated;
      v = (v << 1) | (two >> 1);
      if (v > 0xFFFFFFFFu) return JcalgError::kNoRoom;
      if ((two & 1u) == 0) return JcalgError::kNone;
    }
  }

  // Makes room for n more bytes; fails when they would pass the declared length.
  JcalgError Reserve(std::size_t n) {
    if (n <= cap - pos) return JcalgError::kNone;
    if (sink != nullptr) {
      if (n > limit - Produced()) return JcalgError::kNoRoom;
      if (!Slide()) return JcalgError::kStopped;
      return n <= cap - pos ? JcalgError::kNone : JcalgError::kNoRoom;
    }
    if (n > limit - pos || growable == nullptr) return JcalgError::kNoRoom;
    const std::size_t want = std::max(pos + n, std::min(limit, std::max<std::size_t>(cap * 2, 65536)));
    try {
      growable->resize(want);
    } catch (const std::exception&) {
      return JcalgError::kNoMemory;
    }
    out = reinterpret_cast<std::uint8_t*>(growable->data());
    cap = want;
    return JcalgError::kNone;
  }

  JcalgError CheckedCopy(std::uint64_t offset, std::uint64_t len) {
    if (offset == 0 || offset > pos) return JcalgError::kBadOffset;
    // A streamed copy longer than the room goes in pieces, the room slid
    // between them; the history kept still holds the offset.
    while (sink != nullptr && len > cap - pos && len <= limit - Produced()) {
      const std::size_t piece = cap - pos;
      CopyInRoom(out, pos, cap, static_cast<std::size_t>(offset), piece);
      pos += piece;
      len -= piece;
      if (!Slide()) return JcalgError::kStopped;
      if (offset > pos) return JcalgError::kBadOffset;
    }
    if (const JcalgError e = Reserve(static_cast<std::size_t>(len)); e != JcalgError::kNone) return e;
    CopyInRoom(out, pos, cap, static_cast<std::size_t>(offset), static_cast<std::size_t>(len));
    pos += static_cast<std::size_t>(len);
    return JcalgError::kNone;
  }

  JcalgError Step(bool& done);
  void FastCodes();

};

// Reads an interleaved gamma code from the left-aligned bits x (c of them valid)
// without a loop over single bits; false when it is not wholly there or too long.
// Gamma codes of at most 12 bits (values 2 to 127) by their leading 12 bits:
// bits used (0 when the code is longer) and value. The count comes first: the
// next code waits for it, and a low byte is the quicker to take.
struct ShortGamma {
  std::uint8_t used;
  std::uint8_t value;
};
constexpr unsigned kShortGammaBits = 12;
constexpr auto kShortGamma = [] {
  std::array<ShortGamma, 1u << kShortGammaBits> t{};
  for (unsigned top = 0; top < t.size(); ++top) {
    unsigned v = 1;
    for (unsigned b = 0; b < kShortGammaBits; b += 2) {
      v = (v << 1) | ((top >> (kShortGammaBits - 1 - b)) & 1u);
      if (((top >> (kShortGammaBits - 2 - b)) & 1u) == 0) {
        t[top] = {static_cast<std::uint8_t>(b + 2), static_cast<std::uint8_t>(v)};
        break;
      }
    }
  }
  return t;
}();

inline bool PeekGamma(std::uint64_t x, unsigned c, std::uint32_t& v, unsigned& used) {
  const ShortGamma s = kShortGamma[x >> (64 - kShortGammaBits)];
  if (s.used != 0 && s.used <= c) {
    v = s.value;
    used = s.used;
    return true;
  }
  const std::uint64_t stops = ~x & 0x5555555555555555ull;
  if (stops == 0) return false;
  used = static_cast<unsigned>(std::countl_zero(stops)) + 1;
  if (used > c || used > 62) return false;  // also keeps the value within 32 bits
  // The data bits sit in every other place; squeeze them together.
  std::uint64_t z = (x >> (64 - used) >> 1) & 0x5555555555555555ull;
  z = (z | (z >> 1)) & 0x3333333333333333ull;
  z = (z | (z >> 2)) & 0x0F0F0F0F0F0F0F0Full;
  z = (z | (z >> 4)) & 0x00FF00FF00FF00FFull;
  z = (z | (z >> 8)) & 0x0000FFFF0000FFFFull;
  z = (z | (z >> 16)) & 0x00000000FFFFFFFFull;
  v = static_cast<std::uint32_t>((std::uint64_t{1} << (used / 2)) | z);
  return true;
}

// Up to seven literals of W bits at once from the left-aligned bits x (c of them
// valid, the first code a literal): all are decoded into one 8-byte store, and only
// the leading ones that really are literals count; the rest of the store lies
// inside the room (8 bytes of it are free) and is overwritten later. Returns the
// number of literals taken, 0 when fewer bits than one literal are at hand.
template <unsigned W>
inline unsigned LiteralRun(std::uint64_t x, unsigned c, std::uint8_t base, std::uint8_t* dst) {
  constexpr unsigned kStep = W + 1;
  constexpr unsigned kMost = 7;
  std::uint64_t bytes = 0;
  unsigned flags = 0;
  for (unsigned t = 0; t < kMost; ++t) {
    const unsigned at = t * kStep;  // bit offset of this code from the top
    flags |= static_cast<unsigned>((x >> (63 - at)) & 1u) << t;
    const std::uint64_t v = ((x << at << 1) >> (64 - W)) + base;
    bytes |= (v & 0xFFu) << (8 * t);
  }
  std::memcpy(dst, &bytes, 8);
  const unsigned whole = std::min(c / kStep, kMost);
  return std::min<unsigned>(static_cast<unsigned>(std::countr_one(flags)), whole);
}

// Output the checksum folds in one go, and the input/output margins the hot
// loop keeps so that it can load and store whole words without a check.
constexpr std::size_t kSumSlice = 64 * 1024;
constexpr std::size_t kHotRoom = 64;
constexpr std::ptrdiff_t kHotInput = 8;

// Takes one more code word when at most 32 bits are left, without a branch; the
// caller has made sure that a whole word is there to load.
inline void RefillWord(std::uint64_t& bits, unsigned& have, const std::uint8_t*& in) {
  const std::uint64_t take = 0 - static_cast<std::uint64_t>(have <= 32);
  bits |= ((static_cast<std::uint64_t>(jcalg::LoadLe32(in)) << 32) >> (have & 63u)) & take;
  have += 32u & static_cast<unsigned>(take);
  in += 4u & static_cast<unsigned>(take);
}

inline unsigned LongBonus(std::uint64_t offset) {
  return 4u * (offset < 128) + (offset >= 639) + (offset >= 14335) + (offset >= 65536);
}

// Copies len bytes from offset back to d, 0 < offset, with at least len + 16
// bytes of room at d: whole 16- or 8-byte moves where the source lies far
// enough back, the pattern byte by byte where it repeats.
inline void HotCopy(std::uint8_t* d, std::size_t offset, std::size_t len) {
  const std::uint8_t* s = d - offset;
  std::uint8_t* const end = d + len;
  if (offset >= 16) {
    do {
      std::memcpy(d, s, 16);
      d += 16;
      s += 16;
    } while (d < end);
  } else if (offset >= 8) {
    do {
      std::memcpy(d, s, 8);
      d += 8;
      s += 8;
    } while (d < end);
  } else {
    do {
      *d++ = *s++;
    } while (d < end);
  }
}

// One literal, zero byte or one-byte copy from the left-aligned bits (at least
// 10 of them at hand, 14 bytes of output behind `at`, room for one more byte),
// chosen by selection rather than by a branch per code form; false, with
// nothing taken, for any other code.
inline bool SingleByteCode(std::uint64_t& bits, unsigned& have, std::uint8_t* dst, std::size_t& at,
                           unsigned litBits, std::uint8_t litBase) {
  const std::uint64_t x = bits;
  const bool lit = (x >> 63) != 0;
  const unsigned v = static_cast<unsigned>(x >> 57) & 0xFu;
  if (!lit && ((x >> 61) != 1 || v == 0)) return false;
  const auto litValue = static_cast<std::uint8_t>(((x << 1) >> (64 - litBits)) + litBase);
  const std::uint8_t copied = dst[at - (v > 1 ? v - 1 : 0)];
  dst[at] = lit ? litValue : (v == 1 ? std::uint8_t{0} : copied);
  ++at;
  const unsigned step = lit ? litBits + 1 : 7;
  bits <<= step;
  have -= step;
  return true;
}

// The common codes, decoded with as few checks as the bits at hand allow. It stops
// at anything unusual (the end code, control codes, raw runs, the last bits of the
// stream, an output that must grow or would fail); Step then handles that one code
// with every check in place. It also stops after a slice of output, so that the
// checksum can follow. The state lives in locals here: stores into the output
// could otherwise alias it and force it through memory at every byte.
//
// Far from both ends (whole words to load, a margin of room to scribble into) a
// hot loop takes the common codes with fewer checks still; the careful loop
// below takes the rest one code at a time.
void Decoder::FastCodes() {
  std::uint64_t bits = buf;
  unsigned have = cnt;
  const std::uint8_t* in = ip;
  const std::uint8_t* const inEnd = iend;
  std::uint8_t* const dst = out;
  std::size_t at = pos;
  const std::size_t room = cap;
  std::uint64_t last = lastOffset;
  const unsigned kBits = k;
  const unsigned litBits = width;
  const std::uint8_t litBase = base;
  const bool literals = haveWidth;
  const std::size_t stop = std::min(room, at + kSumSlice);
  const std::size_t hotEnd = std::min(stop, room > kHotRoom ? room - kHotRoom : 0);
  // Every long phrase of the hot loop fits in the bits of two loads.
  const bool hot = literals && kBits >= 1 && kBits <= 20;

  for (;;) {
    if (at >= stop) break;
    if (hot && at >= 16) while (at < hotEnd && inEnd - in >= kHotInput) {
      RefillWord(bits, have, in);
      const std::uint64_t x = bits;
      if ((x >> 63) != 0 || ((x >> 61) == 1 && ((x >> 57) & 0xFu) != 0)) {
        // Single bytes: literals, zero bytes and one-byte copies in any mix,
        // three to a refill (at most 27 bits), so that the refill stays off the
        // path from one code to the next.
        auto single = [&] { return SingleByteCode(bits, have, dst, at, litBits, litBase); };
        single();
        do {
          if (!single() || !single()) break;
          RefillWord(bits, have, in);
        } while (single() && at < hotEnd && inEnd - in >= kHotInput);
        continue;
      }
      if ((x >> 62) & 1u) {  // "01"
        std::uint64_t y = x << 2;
        unsigned c = have - 2;
        const ShortGamma g = kShortGamma[y >> (64 - kShortGammaBits)];
        if (g.used == 0) break;
        y <<= g.used;
        c -= g.used;
        const std::uint8_t* p = in;
        // Short offsets leave enough bits for the rest; only a long first gamma
        // needs the next word.
        if (c < kBits + kShortGammaBits) RefillWord(y, c, p);
        std::uint64_t offset = last;
        if (g.value != 2) {
          offset = (std::uint64_t{g.value - 3u} << kBits) + (y >> (64 - kBits));
          y <<= kBits;
          c -= kBits;
        }
        const ShortGamma len = kShortGamma[y >> (64 - kShortGammaBits)];
        if (len.used == 0) break;
        const std::size_t total = len.value + (g.value != 2 ? LongBonus(offset) : 0);
        if (offset - 1 >= at || total + 16 > room - at) break;
        bits = y << len.used;
        have = c - len.used;
        in = p;
        last = offset;
        HotCopy(dst + at, static_cast<std::size_t>(offset), total);
        at += total;
        continue;
      }
      if (((x >> 61) & 1u) == 0) {  // "000"
        const std::uint32_t o = static_cast<std::uint32_t>(x >> 54) & 0x7Fu;
        const std::uint32_t len = (static_cast<std::uint32_t>(x >> 52) & 3u) + 2;
        if (o == 0 || o > at) break;
        bits <<= 12;
        have -= 12;
        last = o;
        // One 8-byte move: wider ones would more often straddle the stores of
        // the codes just before and wait for them to reach the cache.
        if (o >= 8) {
          std::memcpy(dst + at, dst + at - o, 8);
        } else {
          HotCopy(dst + at, o, len);
        }
        at += len;
        continue;
      }
      break;
    }

    if (have <= 32 && inEnd - in >= 4) {
      bits |= static_cast<std::uint64_t>(jcalg::LoadLe32(in)) << (32 - have);
      have += 32;
      in += 4;
    }
    if (have < 32) break;
    const std::uint64_t b = bits;
    if (literals && at >= 16 && at < room &&
        ((b >> 63) != 0 || ((b >> 61) == 1 && ((b >> 57) & 0xFu) != 0))) {
      // Single bytes: literals, zero bytes and one-byte copies in any mix, each
      // chosen by selection rather than by a branch per code form.
      do {
        if (!SingleByteCode(bits, have, dst, at, litBits, litBase)) break;
        if (have <= 32 && inEnd - in >= 4) {
          bits |= static_cast<std::uint64_t>(jcalg::LoadLe32(in)) << (32 - have);
          have += 32;
          in += 4;
        }
      } while (have >= 32 && at < room);
      continue;
    }
    if (b >> 63) {
      // Literals come in runs; take as many as the bits at hand hold.
      if (!literals || at >= room) break;
      if (room - at >= 8) {
        const unsigned run = litBits == 8 ? LiteralRun<8>(b, have, 0, dst + at)
                                          : LiteralRun<7>(b, have, litBase, dst + at);
        at += run;
        bits <<= run * (litBits + 1);
        have -= run * (litBits + 1);
        continue;
      }
      dst[at++] = static_cast<std::uint8_t>(((b << 1) >> (64 - litBits)) + litBase);
      bits <<= litBits + 1;
      have -= litBits + 1;
      continue;
    }
    if ((b >> 62) & 1u) {  // "01"
      std::uint64_t x = b << 2;
      unsigned c = have - 2;
      const std::uint8_t* p = in;
      auto refill = [&] {
        if (c <= 32 && inEnd - p >= 4) {
          x |= static_cast<std::uint64_t>(jcalg::LoadLe32(p)) << (32 - c);
          c += 32;
          p += 4;
        }
      };
      std::uint32_t g, len;
      unsigned used;
      if (!PeekGamma(x, c, g, used)) break;
      x <<= used;
      c -= used;
      refill();
      std::uint64_t offset = last;
      if (g != 2) {
        if (kBits > c || kBits > 32) break;
        const std::uint64_t low = kBits == 0 ? 0 : x >> (64 - kBits);
        x = kBits == 0 ? x : x << kBits;
        c -= kBits;
        const std::uint64_t high = g - 3;
        if (high != 0 && (kBits >= 32 || high > (0xFFFFFFFFull >> kBits))) break;
        offset = (high << kBits) + low;
        refill();
      }
      if (!PeekGamma(x, c, len, used)) break;
      const std::uint64_t total = len + (g != 2 ? jcalg::LengthBonus(offset) : 0);
      if (offset == 0 || offset > at || total > room - at) break;
      bits = x << used;
      have = c - used;
      in = p;
      if (g != 2) last = offset;
      CopyInRoom(dst, at, room, static_cast<std::size_t>(offset), static_cast<std::size_t>(total));
      at += static_cast<std::size_t>(total);
      continue;
    }
    if (((b >> 61) & 1u) == 0) {  // "000"
      const std::uint32_t o = static_cast<std::uint32_t>(b >> 54) & 0x7Fu;
      const std::uint32_t len = (static_cast<std::uint32_t>(b >> 52) & 3u) + 2;
      if (o == 0 || o > at || len > room - at) break;
      bits <<= 12;
      have -= 12;
      last = o;
      CopyInRoom(dst, at, room, o, len);
      at += len;
      continue;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(b >> 57) & 0xFu;  // "001"
    if (v == 0 || at >= room || v - 1 > at) break;
    dst[at] = v == 1 ? 0 : dst[at - (v - 1)];
    ++at;
    bits <<= 7;
    have -= 7;
  }
  buf = bits;
  cnt = have;
  ip = in;
  pos = at;
  lastOffset = last;
}

JcalgError Decoder::Step(bool& done) {
  JcalgError err;
  std::uint32_t b;
  if (!Bit(b)) return JcalgError::kTruncated;
  if (b) {
    std::uint32_t v;
    if (!haveWidth) return JcalgError::kNoWidth;
    if (!Read(width, v)) return JcalgError::kTruncated;
    if ((err = Reserve(1)) != JcalgError::kNone) return err;
    out[pos++] = static_cast<std::uint8_t>(v + base);
    return JcalgError::kNone;
  }
  if (!Bit(b)) return JcalgError::kTruncated;
  if (b) {  // "01": long phrase
    std::uint64_t g, len, offset;
    if ((err = Gamma(g)) != JcalgError::kNone) return err;
    if (g == 2) {
      if ((err = Gamma(len)) != JcalgError::kNone) return err;
      offset = lastOffset;
    } else {
      std::uint64_t low;
      if (!Read64(k, low)) return JcalgError::kTruncated;
      const std::uint64_t high = g - 3;
      // Anything past 32 bits cannot be a real offset; refuse before shifting.
      if (high != 0 && (k >= 32 || high > (0xFFFFFFFFull >> k))) return JcalgError::kBadOffset;
      offset = (high << k) + low;
      lastOffset = offset;
      if ((err = Gamma(len)) != JcalgError::kNone) return err;
      len += jcalg::LengthBonus(offset);
    }
    return CheckedCopy(offset, len);
  }
  if (!Bit(b)) return JcalgError::kTruncated;
  if (!b) {  // "000": short phrase or control
    std::uint32_t ol;
    if (!Read(9, ol)) return JcalgError::kTruncated;
    const std::uint32_t o = ol >> 2, l = ol & 3u;
    if (o != 0) {
      lastOffset = o;
      return CheckedCopy(o, l + 2);
    }
    if (l == 0) {
      done = true;
      return JcalgError::kNone;
    }
    std::uint32_t nk;
    if (!Read(l + 3, nk)) return JcalgError::kTruncated;
    k = nk;
    return JcalgError::kNone;
  }
  // "001"
  std::uint32_t v;
  if (!Read(4, v)) return JcalgError::kTruncated;
  if (v == 1) {
    if ((err = Reserve(1)) != JcalgError::kNone) return err;
    out[pos++] = 0;
    return JcalgError::kNone;
  }
  if (v >= 2) return CheckedCopy(v - 1, 1);
  if (!Bit(b)) return JcalgError::kTruncated;
  if (b) {  // raw runs of 256 bytes, chained by a following 1 bit
    do {
      if ((err = Reserve(256)) != JcalgError::kNone) return err;
      for (int i = 0; i < 256; ++i) {
        std::uint32_t byte;
        if (!Read(8, byte)) return JcalgError::kTruncated;
        out[pos++] = static_cast<std::uint8_t>(byte);
      }
      if (!Bit(b)) return JcalgError::kTruncated;
    } while (b);
    return JcalgError::kNone;
  }
  std::uint32_t x;
  if (!Bit(x)) return JcalgError::kTruncated;
  width = 7 + x;
  base = 0;
  if (width == 7) {
    std::uint32_t nb;
    if (!Read(8, nb)) return JcalgError::kTruncated;
    base = static_cast<std::uint8_t>(nb);
  }
  haveWidth = true;
  return JcalgError::kNone;
}

// Margins a streamed decode keeps before each run of fast codes, so that the
// fast loops rarely stop for want of input or room.
constexpr std::ptrdiff_t kStreamInputMargin = 64 * 1024;
constexpr std::size_t kStreamRoomMargin = 64 * 1024;
constexpr std::size_t kStreamInputBytes = std::size_t{1} << 20;

JcalgError DecodeCodes(Decoder& d) {
  bool done = false;
  for (;;) {
    if (d.sink != nullptr) {
      if (d.iend - d.ip < kStreamInputMargin) d.PullInput();
      if (d.cap - d.pos < std::min(kStreamRoomMargin, d.keep) && d.Produced() < d.limit && !d.Slide())
        return JcalgError::kStopped;
    }
    d.FastCodes();
    d.FoldSum();
    if (const JcalgError err = d.Step(done); err != JcalgError::kNone) return err;
    if (done) return JcalgError::kNone;
  }
}

struct Header {
  std::uint32_t length;
  std::uint32_t checksum;
};

bool ReadHeader(std::span<const std::uint8_t> stream, Header& h) {
  if (stream.size() < kJcalgHeaderBytes || stream[0] != 'J' || stream[1] != 'C') return false;
  h.length = jcalg::LoadLe32(stream.data() + 2);
  h.checksum = jcalg::LoadLe32(stream.data() + 6);
  return true;
}

JcalgError Finish(const Header& h, Decoder& d) {
  if (d.pos != h.length) return JcalgError::kLengthMismatch;
  if (h.checksum == 0) return JcalgError::kNone;
  d.FoldSum();
  const std::uint32_t sum = d.pos < 4 ? 0 : ChecksumTail(d.sum, d.out, d.pos);
  if (sum != h.checksum) return JcalgError::kChecksum;
  return JcalgError::kNone;
}

Decoder MakeDecoder(std::span<const std::uint8_t> stream, std::uint32_t checksum, std::uint8_t* out,
                    std::size_t cap, std::size_t limit, std::string* growable) {
  Decoder d;
  d.ip = stream.data() + kJcalgHeaderBytes;
  d.iend = stream.data() + stream.size();
  d.out = out;
  d.cap = cap;
  d.limit = limit;
  d.growable = growable;
  d.summing = checksum != 0;
  return d;
}

}  // namespace

JcalgDecodeResult JcalgDecode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> room) {
  Header h;
  if (!ReadHeader(stream, h)) return {0, JcalgError::kSignature};
  if (h.length > room.size()) return {0, JcalgError::kNoRoom};
  Decoder d = MakeDecoder(stream, h.checksum, room.data(), h.length, h.length, nullptr);
  JcalgError err = DecodeCodes(d);
  if (err == JcalgError::kNone) err = Finish(h, d);
  if (err != JcalgError::kNone) return {0, err};
  return {d.pos, JcalgError::kNone};
}

JcalgError JcalgDecodeTo(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                         std::string& out) {
  out.clear();
  Header h;
  if (!ReadHeader(stream, h)) return JcalgError::kSignature;
  if (h.length != expectedLength) return JcalgError::kLengthMismatch;
  // Start small: the buffer doubles as bytes actually arrive, so a length field
  // that lies costs nothing.
  const std::size_t first = std::min<std::size_t>(h.length, stream.size() * 16 + 4096);
  try {
    out.resize(first);
  } catch (const std::exception&) {
    return JcalgError::kNoMemory;
  }
  Decoder d = MakeDecoder(stream, h.checksum, reinterpret_cast<std::uint8_t*>(out.data()), first, h.length, &out);
  JcalgError err = DecodeCodes(d);
  if (err == JcalgError::kNone) err = Finish(h, d);
  if (err != JcalgError::kNone) {
    out.clear();
    out.shrink_to_fit();
    return err;
  }
  out.resize(d.pos);
  return JcalgError::kNone;
}

}  // namespace lorvik

namespace lorvik {

JcalgError JcalgDecodeStream(JcalgSource& in, std::uint64_t expectedLength, JcalgSink& out,
                             std::size_t history) {
  history = std::max<std::size_t>(history, 64);
  std::uint8_t head[kJcalgHeaderBytes];
  std::size_t got = 0;
  while (got < sizeof head) {
    const std::size_t n = in.Read(head + got, sizeof head - got);
    if (n == 0) return JcalgError::kSignature;
    got += n;
  }
  Header h;
  if (!ReadHeader(std::span<const std::uint8_t>(head, sizeof head), h)) return JcalgError::kSignature;
  if (h.length != expectedLength) return JcalgError::kLengthMismatch;
  std::vector<std::uint8_t> input, room;
  try {
    input.resize(kStreamInputBytes);
    room.resize(static_cast<std::size_t>(std::min<std::uint64_t>(h.length, std::uint64_t{2} * history)));
  } catch (const std::exception&) {
    return JcalgError::kNoMemory;
  }
  Decoder d;
  d.out = room.data();
  d.cap = room.size();
  d.limit = h.length;
  d.summing = h.checksum != 0;
  d.ip = input.data();
  d.iend = input.data();
  d.source = &in;
  d.inBuf = &input;
  d.sink = &out;
  d.keep = history;
  d.PullInput();
  JcalgError err = DecodeCodes(d);
  if (err != JcalgError::kNone) return err;
  if (d.Produced() != h.length) return JcalgError::kLengthMismatch;
  if (h.checksum != 0) {
    d.FoldSum();
    const std::uint32_t sum = d.Produced() < 4 ? 0 : ChecksumTail(d.sum, d.out, d.pos);
    if (sum != h.checksum) return JcalgError::kChecksum;
  }
  if (!d.Slide()) return JcalgError::kStopped;
  return JcalgError::kNone;
}

}  // namespace lorvik
