#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "exchange/pack/Jcalg.h"
#include "exchange/pack/JcalgFormat.h"

namespace lorvik {

namespace {

using jcalg::GammaBits;
using jcalg::LengthBonus;

constexpr std::uint32_t kInfinite = UINT32_MAX / 4;
constexpr std::size_t kWidthSpan = 1024;
// Positions are held in 32-bit signed slots.
constexpr std::size_t kMaxSource = 0x7FFF0000u;

// A parse step. len 1 is a single byte: off 0 a literal (or the zero-byte code),
// off 1..14 a one-byte copy. len >= 2 is a phrase whose code form follows from
// its offset and the last offset at that point.
struct Token {
  std::uint32_t len;
  std::uint32_t off;
};

struct Effort {
  bool optimal;
  int chainDepth;
  std::uint32_t niceLength;
};

Effort EffortFor(std::uint32_t window) {
  if (window <= 1024) return {false, 4, 32};
  if (window <= 4096) return {false, 6, 48};
  if (window <= 16384) return {false, 12, 64};
  if (window <= 32768) return {false, 24, 96};
  if (window <= 40960) return {true, 24, 64};
  if (window <= 57344) return {true, 128, 192};
  return {true, 512, 273};
}

// K grows with the reachable history so that far offsets stay cheap to code.
unsigned OffsetBitsAt(std::size_t pos, std::uint32_t window) {
  const std::size_t history = std::min<std::size_t>(window, pos);
  if (history > 65536) return 10;
  if (history > 49152) return 9;
  return 8;
}

struct Width {
  unsigned bits;  // 7 or 8
  std::uint8_t base;
  bool operator==(const Width&) const = default;
};

Width ChooseWidth(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return {8, 0};
  const auto [lo, hi] = std::minmax_element(p, p + n);
  const int spread = *hi - *lo;
  if (spread >= 1 && spread <= 127) return {7, *lo};
  return {8, 0};
}

// Cost in bits of a phrase at `off` (>= 1) of `len` (>= 2) when the last offset is `rep`.
std::uint32_t PhraseBits(std::uint32_t off, std::uint32_t len, std::uint32_t rep, unsigned k) {
  if (off == rep) return 4 + GammaBits(len);
  if (off < 128) {
    if (len <= 5) return 12;
  }
  const std::uint32_t bonus = static_cast<std::uint32_t>(LengthBonus(off));
  if (len < bonus + 2) return kInfinite;
  return 2 + GammaBits((off >> k) + 3) + k + GammaBits(len - bonus);
}

inline std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
  std::size_t n = 0;
  while (std::endian::native == std::endian::little && n + 8 <= max) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      return static_cast<std::uint32_t>(n + (std::countr_zero(x ^ y) >> 3));
    }
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return static_cast<std::uint32_t>(n);
}

class BitWriter {
 public:
  BitWriter(std::vector<std::uint8_t>& out, std::size_t limit) : out_(out), limit_(limit) {}

  // bits <= 32
  void Put(std::uint32_t v, unsigned bits) {
    acc_ = (acc_ << bits) | v;
    count_ += bits;
    if (count_ >= 32) {
      count_ -= 32;
      Flush(static_cast<std::uint32_t>(acc_ >> count_));
    }
  }

  void Gamma(std::uint32_t v) {
    for (int b = std::bit_width(v) - 2; b >= 0; --b) {
      Put((((v >> b) & 1u) << 1) | (b > 0 ? 1u : 0u), 2);
    }
  }

  void Finish() {
    if (count_ > 0) Flush(static_cast<std::uint32_t>(acc_ << (32 - count_)));
    count_ = 0;
  }

  bool over() const { return over_; }

 private:
  void Flush(std::uint32_t word) {
    if (out_.size() + 4 > limit_) {
      over_ = true;
      return;
    }
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    jcalg::StoreLe32(out_.data() + at, word);
  }

  std::vector<std::uint8_t>& out_;
  std::size_t limit_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
  bool over_ = false;
};

class Encoder {
 public:
  Encoder(std::span<const std::uint8_t> src, std::uint32_t window)
      : s_(src.data()), n_(src.size()), window_(window), effort_(EffortFor(window)) {}

  bool Prepare() {
    const unsigned sizeBits = std::bit_width(std::max<std::size_t>(n_, 1024));
    hashBits_ = std::min(16u, sizeBits);
    std::size_t chainSize = std::bit_ceil(std::min<std::size_t>(std::max<std::size_t>(window_, 1) + 1,
                                                                std::max<std::size_t>(n_, 1)));
    chainMask_ = chainSize - 1;
    litBits_.resize((n_ + kWidthSpan - 1) / kWidthSpan);
    try {
      head_.assign(std::size_t{1} << hashBits_, -1);
      head2_.assign(std::size_t{1} << hashBits_, -1);
      prev_.assign(chainSize, -1);
      tokens_.reserve(n_ / 4 + 16);
    } catch (const std::exception&) {
      return false;
    }
    for (std::size_t b = 0; b < litBits_.size(); ++b) {
      const std::size_t at = b * kWidthSpan;
      litBits_[b] = static_cast<std::uint8_t>(1 + ChooseWidth(s_ + at, std::min(kWidthSpan, n_ - at)).bits);
    }
    return true;
  }

  bool Parse() {
    try {
      if (effort_.optimal) {
        ParseOptimal();
      } else {
        ParseLazy();
      }
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

  bool Emit(std::vector<std::uint8_t>& out, std::size_t limit);

 private:
  struct Match {
    std::uint32_t len = 0;
    std::uint32_t off = 0;
    std::int32_t gain = 0;
  };

  std::uint32_t Hash3(std::size_t i) const {
    const std::uint32_t v = s_[i] | (s_[i + 1] << 8) | (s_[i + 2] << 16);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  std::uint32_t Hash2(std::size_t i) const {
    const std::uint32_t v = s_[i] | (s_[i + 1] << 8);
    return ((v + 0x9E37u) * 2246822519u) >> (32 - hashBits_);
  }

  void InsertUpTo(std::size_t end) {
    for (; inserted_ < end; ++inserted_) {
      const std::size_t i = inserted_;
      if (i + 2 < n_) {
        const std::uint32_t h = Hash3(i);
        prev_[i & chainMask_] = head_[h];
        head_[h] = static_cast<std::int32_t>(i);
      }
      if (i + 1 < n_) head2_[Hash2(i)] = static_cast<std::int32_t>(i);
    }
  }

  std::size_t MaxOffset(std::size_t i) const { return std::min<std::size_t>(window_, i); }
  std::uint32_t LitBits(std::size_t i) const { return litBits_[i / kWidthSpan]; }

  // Cheapest way to code the single byte at i: zero byte, a one-byte copy, or a literal.
  Token SingleAt(std::size_t i, std::uint32_t& bits) const {
    if (s_[i] == 0) {
      bits = 7;
      return {1, 0};
    }
    const std::size_t reach = std::min<std::size_t>(14, MaxOffset(i));
    for (std::size_t o = 1; o <= reach; ++o) {
      if (s_[i - o] == s_[i]) {
        bits = 7;
        return {1, static_cast<std::uint32_t>(o)};
      }
    }
    bits = LitBits(i);
    return {1, 0};
  }

  // Longest matches at i, nearest first for each length, lengths strictly rising.
  // Returns the number found in cand_.
  int Collect(std::size_t i) {
    InsertUpTo(i);
    int found = 0;
    const std::size_t maxLen = n_ - i;
    if (maxLen < 2) return 0;
    const std::size_t maxOff = MaxOffset(i);
    std::uint32_t best = 1;
    {
      const std::int32_t c = head2_[Hash2(i)];
      if (c >= 0 && i - c <= maxOff) {
        const std::uint32_t len = MatchLength(s_ + i, s_ + c, maxLen);
        if (len >= 2) {
          cand_[found++] = {len, static_cast<std::uint32_t>(i - c), 0};
          best = len;
        }
      }
    }
    if (maxLen < 3 || best >= effort_.niceLength) return found;
    std::int32_t c = head_[Hash3(i)];
    for (int depth = effort_.chainDepth; c >= 0 && depth > 0; --depth) {
      const std::size_t off = i - static_cast<std::size_t>(c);
      if (off > maxOff) break;
      if (best < maxLen && s_[c + best] == s_[i + best]) {
        const std::uint32_t len = MatchLength(s_ + i, s_ + c, maxLen);
        if (len > best) {
          if (found > 0 && cand_[found - 1].off == off) --found;
          cand_[found++] = {len, static_cast<std::uint32_t>(off), 0};
          best = len;
          if (len >= effort_.niceLength || found == kMaxCandidates) break;
        }
      }
      c = prev_[static_cast<std::size_t>(c) & chainMask_];
    }
    return found;
  }

  Match BestAt(std::size_t i, std::uint32_t rep) {
    Match best;
    const unsigned k = OffsetBitsAt(i, window_);
    const std::int32_t lit = static_cast<std::int32_t>(LitBits(i));
    auto consider = [&](std::uint32_t off, std::uint32_t len) {
      const std::uint32_t bits = PhraseBits(off, len, rep, k);
      if (bits >= kInfinite) return;
      const std::int32_t gain = static_cast<std::int32_t>(len) * lit - static_cast<std::int32_t>(bits);
      if (gain > best.gain) best = {len, off, gain};
    };
    if (rep <= MaxOffset(i) && i + 2 <= n_) {
      const std::uint32_t len = MatchLength(s_ + i, s_ + i - rep, n_ - i);
      if (len >= 2) consider(rep, len);
    }
    const int found = Collect(i);
    for (int c = 0; c < found; ++c) consider(cand_[c].off, cand_[c].len);
    return best;
  }

  void PushSingle(std::size_t i) {
    std::uint32_t bits;
    tokens_.push_back(SingleAt(i, bits));
  }

  void ParseLazy();
  void ParseOptimal();

  static constexpr int kMaxCandidates = 64;

  const std::uint8_t* s_;
  std::size_t n_;
  std::uint32_t window_;
  Effort effort_;
  unsigned hashBits_ = 16;
  std::size_t chainMask_ = 0;
  std::vector<std::int32_t> head_, head2_, prev_;
  std::vector<std::uint8_t> litBits_;
  std::size_t inserted_ = 0;
  Match cand_[kMaxCandidates];
  std::vector<Token> tokens_;
};

void Encoder::ParseLazy() {
  std::uint32_t rep = 1;
  std::size_t i = 0;
  Match cur = n_ > 0 ? BestAt(0, rep) : Match{};
  while (i < n_) {
    if (cur.gain <= 0) {
      PushSingle(i);
      ++i;
      if (i < n_) cur = BestAt(i, rep);
      continue;
    }
    // One step of lookahead: a better phrase starting at the next byte wins.
    if (cur.len < effort_.niceLength && i + 1 < n_ && window_ > 1024) {
      const Match next = BestAt(i + 1, rep);
      if (next.gain > cur.gain) {
        PushSingle(i);
        ++i;
        cur = next;
        continue;
      }
    }
    tokens_.push_back({cur.len, cur.off});
    rep = cur.off;
    i += cur.len;
    if (i < n_) cur = BestAt(i, rep);
  }
}

void Encoder::ParseOptimal() {
  constexpr std::size_t kBlock = 4096;
  struct Node {
    std::uint32_t price;
    std::uint32_t len;
    std::uint32_t off;
    std::uint32_t rep;
  };
  std::vector<Node> node(std::min(kBlock, n_) + 1);
  std::vector<Token> reversed;
  std::uint32_t rep = 1;
  std::size_t pos = 0;
  while (pos < n_) {
    const std::size_t span = std::min(kBlock, n_ - pos);
    for (std::size_t j = 0; j <= span; ++j) node[j].price = kInfinite;
    node[0] = {0, 0, 0, rep};
    std::size_t end = span;
    Token forced{0, 0};

    for (std::size_t j = 0; j < span; ++j) {
      const std::size_t i = pos + j;
      const Node here = node[j];
      const std::size_t room = span - j;
      auto relax = [&](std::size_t to, std::uint32_t price, std::uint32_t len, std::uint32_t off,
                       std::uint32_t newRep) {
        if (price < node[to].price) node[to] = {price, len, off, newRep};
      };

      std::uint32_t bits;
      const Token single = SingleAt(i, bits);
      relax(j + 1, here.price + bits, 1, single.off, here.rep);

      const unsigned k = OffsetBitsAt(i, window_);
      std::uint32_t repLen = 0;
      if (here.rep <= MaxOffset(i)) {
        repLen = MatchLength(s_ + i, s_ + i - here.rep, n_ - i);
      }
      const int found = Collect(i);
      const std::uint32_t longest = found > 0 ? cand_[found - 1].len : 0;
      if (repLen >= effort_.niceLength || longest >= effort_.niceLength) {
        // A long phrase: take it as it stands rather than weigh every split of it.
        end = j;
        forced = repLen >= longest ? Token{repLen, here.rep} : Token{longest, cand_[found - 1].off};
        break;
      }
      for (std::uint32_t l = 2; l <= repLen && l <= room; ++l) {
        relax(j + l, here.price + 4 + GammaBits(l), l, here.rep, here.rep);
      }
      std::uint32_t from = 2;
      for (int c = 0; c < found; ++c) {
        const std::uint32_t off = cand_[c].off;
        const std::uint32_t top = std::min<std::size_t>(cand_[c].len, room);
        for (std::uint32_t l = from; l <= top; ++l) {
          const std::uint32_t b = PhraseBits(off, l, here.rep, k);
          if (b < kInfinite) relax(j + l, here.price + b, l, off, off);
        }
        from = std::max(from, cand_[c].len + 1);
      }
    }

    reversed.clear();
    for (std::size_t j = end; j > 0; j -= node[j].len) reversed.push_back({node[j].len, node[j].off});
    tokens_.insert(tokens_.end(), reversed.rbegin(), reversed.rend());
    rep = node[end].rep;
    pos += end;
    if (forced.len > 0) {
      tokens_.push_back(forced);
      rep = forced.off;
      pos += forced.len;
    }
  }
}

bool Encoder::Emit(std::vector<std::uint8_t>& out, std::size_t limit) {
  BitWriter w(out, limit);
  std::size_t p = 0;
  std::uint32_t rep = 1;
  unsigned k = 8;
  Width width{8, 0};
  bool haveWidth = false;
  std::size_t nextChoice = 0;

  auto chooseWidth = [&]() {
    if (p < nextChoice) return;
    const Width wanted = ChooseWidth(s_ + p, std::min(kWidthSpan, n_ - p));
    if (!haveWidth || !(wanted == width)) {
      w.Put(0b0010000, 7);  // "001", v = 0
      w.Put(0, 1);          // not a raw run
      w.Put(wanted.bits - 7, 1);
      if (wanted.bits == 7) w.Put(wanted.base, 8);
      width = wanted;
      haveWidth = true;
    }
    nextChoice = p + kWidthSpan;
  };
  auto singleBits = [&](const Token& t) -> std::uint32_t {
    return (t.off != 0 || s_[p] == 0) ? 7 : 1 + width.bits;
  };

  chooseWidth();  // every stream opens with a literal-width code
  for (std::size_t t = 0; t < tokens_.size() && !w.over();) {
    chooseWidth();
    const unsigned wantK = OffsetBitsAt(p, window_);
    if (wantK != k) {
      w.Put(0, 3 + 7);
      w.Put(1, 2);  // a 4-bit K follows
      w.Put(wantK, 4);
      k = wantK;
    }
    const Token tok = tokens_[t];
    if (tok.len == 1) {
      // Plain bytes in 8-bit mode cost 9 bits each; a raw run of 256 costs 8.
      if (width.bits == 8 && t + 256 <= tokens_.size()) {
        bool first = true;
        for (;;) {
          std::uint32_t asTokens = 0;
          std::size_t q = 0;
          const std::size_t save = p;
          for (; q < 256 && tokens_[t + q].len == 1; ++q, ++p) asTokens += singleBits(tokens_[t + q]);
          p = save;
          const std::uint32_t asRaw = 2048 + 1 + (first ? 8 : 0);
          if (q < 256 || asRaw >= asTokens) break;
          if (first) {
            w.Put(0b0010000, 7);
            w.Put(1, 1);
          } else {
            w.Put(1, 1);  // another block follows
          }
          for (std::size_t b = 0; b < 256; ++b) w.Put(s_[p + b], 8);
          p += 256;
          t += 256;
          first = false;
          if (t + 256 > tokens_.size()) break;
        }
        if (!first) {
          w.Put(0, 1);
          continue;
        }
      }
      if (tok.off != 0) {
        w.Put(0b001, 3);
        w.Put(tok.off + 1, 4);
      } else if (s_[p] == 0) {
        w.Put(0b001, 3);
        w.Put(1, 4);
      } else {
        const std::uint32_t v = static_cast<std::uint8_t>(s_[p] - width.base);
        if (v >> width.bits) return false;  // cannot happen: the width covers this byte
        w.Put(1, 1);
        w.Put(v, width.bits);
      }
      p += 1;
      ++t;
      continue;
    }
    if (tok.off == rep) {
      w.Put(0b01, 2);
      w.Gamma(2);
      w.Gamma(tok.len);
    } else if (tok.off < 128 && tok.len <= 5) {
      w.Put(0b000, 3);
      w.Put(tok.off, 7);
      w.Put(tok.len - 2, 2);
      rep = tok.off;
    } else {
      const std::uint32_t bonus = static_cast<std::uint32_t>(LengthBonus(tok.off));
      if (tok.len < bonus + 2) return false;
      w.Put(0b01, 2);
      w.Gamma((tok.off >> k) + 3);
      if (k > 0) w.Put(tok.off & ((1u << k) - 1), k);
      w.Gamma(tok.len - bonus);
      rep = tok.off;
    }
    p += tok.len;
    ++t;
  }
  w.Put(0, 12);  // end code
  w.Finish();
  return !w.over() && p == n_;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window,
                                                     std::size_t maxStreamBytes) {
  if (source.size() > kMaxSource || maxStreamBytes < kJcalgHeaderBytes) return std::nullopt;
  try {
    Encoder enc(source, window);
    if (!enc.Prepare() || !enc.Parse()) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(std::min(maxStreamBytes, source.size() + 64));
    out.resize(kJcalgHeaderBytes);
    out[0] = 'J';
    out[1] = 'C';
    jcalg::StoreLe32(out.data() + 2, static_cast<std::uint32_t>(source.size()));
    jcalg::StoreLe32(out.data() + 6, JcalgChecksum(source));
    if (!enc.Emit(out, maxStreamBytes)) return std::nullopt;
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window) {
  return JcalgEncode(source, window, source.size());
}

}  // namespace lorvik
