#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "exchange/pack/Jcalg.h"
#include "exchange/pack/JcalgFormat.h"

namespace lorvik {

std::uint32_t JcalgChecksum(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  if (n < 4) return 0;
  std::uint32_t acc = 0;
  auto step = [&acc](std::uint32_t w) {
    acc += w;
    acc ^= std::rotl(w, 1) + 1u;
  };
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) step(jcalg::LoadLe32(data.data() + i));
  // The tail is folded in as the last whole word, overlapping the one before.
  if (n % 4 != 0) step(jcalg::LoadLe32(data.data() + n - 4));
  return acc;
}

namespace {

// Code bits come from 32-bit little-endian words, most significant bit first.
// `buf_` holds the unread bits left-aligned; only whole words are ever loaded,
// so a stray tail of fewer than four bytes is never read.
class BitReader {
 public:
  BitReader(const std::uint8_t* p, const std::uint8_t* end) : p_(p), end_(end) {}

  // 0 <= n <= 32.
  bool Read(unsigned n, std::uint32_t& v) {
    if (count_ < n) {
      Refill();
      if (count_ < n) return false;
    }
    if (n == 0) {
      v = 0;
      return true;
    }
    v = static_cast<std::uint32_t>(buf_ >> (64 - n));
    buf_ <<= n;
    count_ -= n;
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

 private:
  void Refill() {
    while (count_ <= 32 && end_ - p_ >= 4) {
      buf_ |= static_cast<std::uint64_t>(jcalg::LoadLe32(p_)) << (32 - count_);
      count_ += 32;
      p_ += 4;
    }
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t buf_ = 0;
  unsigned count_ = 0;
};

// Output window: either a fixed room, or a string that grows on demand up to the
// declared length.
class Output {
 public:
  Output(std::uint8_t* data, std::size_t cap, std::size_t limit, std::string* growable)
      : data_(data), cap_(cap), limit_(limit), growable_(growable) {}

  std::size_t size() const { return pos_; }

  // Makes room for n more bytes; fails when they would pass the declared length.
  bool Reserve(std::size_t n, JcalgError& err) {
    if (n <= cap_ - pos_) return true;
    if (n > limit_ - pos_ || growable_ == nullptr) {
      err = JcalgError::kNoRoom;
      return false;
    }
    std::size_t want = std::max(pos_ + n, std::min(limit_, std::max<std::size_t>(cap_ * 2, 65536)));
    try {
      growable_->resize(want);
    } catch (const std::exception&) {
      err = JcalgError::kNoMemory;
      return false;
    }
    data_ = reinterpret_cast<std::uint8_t*>(growable_->data());
    cap_ = want;
    return true;
  }

  void Put(std::uint8_t b) { data_[pos_++] = b; }

  // Byte-by-byte when source and destination overlap, so that a short offset
  // repeats its pattern.
  void Copy(std::size_t offset, std::size_t len) {
    std::uint8_t* dst = data_ + pos_;
    const std::uint8_t* src = dst - offset;
    if (offset >= len) {
      std::memcpy(dst, src, len);
    } else if (offset == 1) {
      std::memset(dst, *src, len);
    } else {
      for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
    }
    pos_ += len;
  }

  const std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_;
  std::size_t cap_;
  std::size_t limit_;
  std::string* growable_;
  std::size_t pos_ = 0;
};

JcalgError DecodeCodes(BitReader& in, Output& out) {
  JcalgError err = JcalgError::kNone;
  bool haveWidth = false;
  unsigned width = 8;
  std::uint8_t base = 0;
  std::uint64_t lastOffset = 1;
  unsigned k = 8;

  auto copy = [&](std::uint64_t offset, std::uint64_t len) -> bool {
    if (offset == 0 || offset > out.size()) {
      err = JcalgError::kBadOffset;
      return false;
    }
    if (!out.Reserve(static_cast<std::size_t>(len), err)) return false;
    out.Copy(static_cast<std::size_t>(offset), static_cast<std::size_t>(len));
    return true;
  };

  for (;;) {
    std::uint32_t b;
    if (!in.Bit(b)) return JcalgError::kTruncated;
    if (b) {
      std::uint32_t v;
      if (!haveWidth) return JcalgError::kNoWidth;
      if (!in.Read(width, v)) return JcalgError::kTruncated;
      if (!out.Reserve(1, err)) return err;
      out.Put(static_cast<std::uint8_t>(v + base));
      continue;
    }
    if (!in.Bit(b)) return JcalgError::kTruncated;
    if (b) {  // "01": long phrase
      std::uint64_t g, len, offset;
      if ((err = in.Gamma(g)) != JcalgError::kNone) return err;
      if (g == 2) {
        if ((err = in.Gamma(len)) != JcalgError::kNone) return err;
        offset = lastOffset;
      } else {
        std::uint64_t low;
        if (!in.Read64(k, low)) return JcalgError::kTruncated;
        const std::uint64_t high = g - 3;
        // Anything past 32 bits cannot be a real offset; refuse before shifting.
        if (high != 0 && (k >= 32 || high > (0xFFFFFFFFull >> k))) return JcalgError::kBadOffset;
        offset = (high << k) + low;
        lastOffset = offset;
        if ((err = in.Gamma(len)) != JcalgError::kNone) return err;
        len += jcalg::LengthBonus(offset);
      }
      if (!copy(offset, len)) return err;
      continue;
    }
    if (!in.Bit(b)) return JcalgError::kTruncated;
    if (!b) {  // "000": short phrase or control
      std::uint32_t ol;
      if (!in.Read(9, ol)) return JcalgError::kTruncated;
      const std::uint32_t o = ol >> 2, l = ol & 3u;
      if (o != 0) {
        lastOffset = o;
        if (!copy(o, l + 2)) return err;
      } else if (l == 0) {
        return JcalgError::kNone;
      } else {
        std::uint32_t nk;
        if (!in.Read(l + 3, nk)) return JcalgError::kTruncated;
        k = nk;
      }
      continue;
    }
    // "001"
    std::uint32_t v;
    if (!in.Read(4, v)) return JcalgError::kTruncated;
    if (v == 1) {
      if (!out.Reserve(1, err)) return err;
      out.Put(0);
    } else if (v >= 2) {
      if (!copy(v - 1, 1)) return err;
    } else {
      if (!in.Bit(b)) return JcalgError::kTruncated;
      if (b) {  // raw runs of 256 bytes, chained by a following 1 bit
        do {
          if (!out.Reserve(256, err)) return err;
          for (int i = 0; i < 256; ++i) {
            std::uint32_t byte;
            if (!in.Read(8, byte)) return JcalgError::kTruncated;
            out.Put(static_cast<std::uint8_t>(byte));
          }
          if (!in.Bit(b)) return JcalgError::kTruncated;
        } while (b);
      } else {
        std::uint32_t x;
        if (!in.Bit(x)) return JcalgError::kTruncated;
        width = 7 + x;
        base = 0;
        if (width == 7) {
          std::uint32_t nb;
          if (!in.Read(8, nb)) return JcalgError::kTruncated;
          base = static_cast<std::uint8_t>(nb);
        }
        haveWidth = true;
      }
    }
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

JcalgError Finish(const Header& h, const Output& out) {
  if (out.size() != h.length) return JcalgError::kLengthMismatch;
  if (h.checksum != 0 && JcalgChecksum({out.data(), out.size()}) != h.checksum) {
    return JcalgError::kChecksum;
  }
  return JcalgError::kNone;
}

}  // namespace

JcalgDecodeResult JcalgDecode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> room) {
  Header h;
  if (!ReadHeader(stream, h)) return {0, JcalgError::kSignature};
  if (h.length > room.size()) return {0, JcalgError::kNoRoom};
  BitReader in(stream.data() + kJcalgHeaderBytes, stream.data() + stream.size());
  Output out(room.data(), h.length, h.length, nullptr);
  JcalgError err = DecodeCodes(in, out);
  if (err == JcalgError::kNone) err = Finish(h, out);
  if (err != JcalgError::kNone) return {0, err};
  return {out.size(), JcalgError::kNone};
}

JcalgError JcalgDecodeTo(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                         std::string& out) {
  out.clear();
  Header h;
  if (!ReadHeader(stream, h)) return JcalgError::kSignature;
  if (h.length != expectedLength) return JcalgError::kLengthMismatch;
  BitReader in(stream.data() + kJcalgHeaderBytes, stream.data() + stream.size());
  // Start small: real streams rarely expand more than a few hundred fold, and the
  // buffer doubles as bytes actually arrive.
  const std::size_t first = std::min<std::size_t>(h.length, stream.size() * 16 + 4096);
  try {
    out.resize(first);
  } catch (const std::exception&) {
    return JcalgError::kNoMemory;
  }
  Output o(reinterpret_cast<std::uint8_t*>(out.data()), first, h.length, &out);
  JcalgError err = DecodeCodes(in, o);
  if (err == JcalgError::kNone) err = Finish(h, o);
  if (err != JcalgError::kNone) {
    out.clear();
    out.shrink_to_fit();
    return err;
  }
  out.resize(o.size());
  return JcalgError::kNone;
}

}  // namespace lorvik
