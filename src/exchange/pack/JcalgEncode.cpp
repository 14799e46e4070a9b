#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exchange/pack/Jcalg.h"
#include "exchange/pack/JcalgFormat.h"
#include "exchange/pack/JcalgMatchFinder.h"

namespace lorvik {

namespace {

using jcalg::GammaBits;
using jcalg::LengthBonus;

constexpr std::uint32_t kInfinite = UINT32_MAX / 4;
constexpr std::size_t kWidthSpan = 1024;
// Phrase lengths up to this are all weighed by the optimal parse.
constexpr std::uint32_t kDense = 8;
// Positions are held in 32-bit slots.
constexpr std::size_t kMaxSource = 0x7FFF0000u;

// How hard a level looks: the places a search tries or the steps of a tree descent, and the
// phrase length beyond which a phrase is taken as it stands. Up to 32 KB the
// parse is greedy with lookahead over rows of hashed places, which keeps the backups'
// level as fast as the common deflate tools at their best; beyond, a binary tree
// feeds the optimal parse.
//
// The smallest window is the level for speed, reading included. A reader
// spends its time on switching between code forms rather than on bytes, and
// plain literals in a row go several at a time; so there a single byte is a
// literal unless it is zero, and a phrase is taken only when it saves more
// than a literal and two bits. The stream grows by 3 to 12 percent and reads
// a fifth to a third faster.
struct Effort {
  bool optimal;  // shortest-path parse; otherwise greedy with one step of lookahead
  int depth;
  std::uint32_t niceLength;
  bool plainReading = false;  // fewer, longer runs of literals for a faster reader
  // The greedy parse's look one byte on, once the phrase at hand is
  // `lookaheadFrom` bytes long or more, walks only `lookaheadDepth` steps (0:
  // as deep as the search itself). A later start rarely beats such a phrase
  // and, when it does, mostly through the last offset or a near phrase, which
  // the first steps meet; the deep walk there cost a fifth of the backup
  // level's time for a tenth of a percent of its size.
  int lookaheadDepth = 0;
  std::uint32_t lookaheadFrom = 0;
};

Effort EffortFor(std::uint32_t window) {
  if (window <= 1024) return {false, 4, 32, true};
  if (window <= 4096) return {false, 6, 48};
  if (window <= 16384) return {false, 12, 64};
  if (window <= 32768) return {false, 24, 258, false, 3, 8};
  if (window <= 40960) return {true, 12, 128};
  if (window <= 57344) return {true, 16, 192};
  return {true, 16, 273};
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
  std::uint8_t lo = 255, hi = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: this runs over every byte twice per stream, and
  // the compiler's cheapest vectoriser leaves a loop of unknown length alone.
  if (n >= 16) {
    __m128i vlo = _mm_set1_epi8(static_cast<char>(-1)), vhi = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      vlo = _mm_min_epu8(vlo, v);
      vhi = _mm_max_epu8(vhi, v);
    }
    alignas(16) std::uint8_t los[16], his[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(los), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(his), vhi);
    for (int k = 0; k < 16; ++k) {
      lo = std::min(lo, los[k]);
      hi = std::max(hi, his[k]);
    }
  }
#endif
  for (; i < n; ++i) {
    lo = std::min(lo, p[i]);
    hi = std::max(hi, p[i]);
  }
  const int spread = hi - lo;
  if (spread >= 1 && spread <= 127) return {7, lo};
  return {8, 0};
}

// Cost in bits of a phrase at `off` (>= 1) of `len` (>= 2) when the last offset is `rep`.
std::uint32_t PhraseBits(std::uint32_t off, std::uint32_t len, std::uint32_t rep, unsigned k) {
  if (off == rep) return 4 + GammaBits(len);
  if (off < 128 && len <= 5) return 12;
  const std::uint32_t bonus = static_cast<std::uint32_t>(LengthBonus(off));
  if (len < bonus + 2) return kInfinite;
  return 2 + GammaBits((off >> k) + 3) + k + GammaBits(len - bonus);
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

  // v >= 2: each bit below the leading one, highest first, followed by a
  // 1 while more come. Up to sixteen of them go out as one word: the bits are
  // spread to the odd places and the ones fill the even places but the last.
  void Gamma(std::uint32_t v) {
    unsigned n = static_cast<unsigned>(std::bit_width(v)) - 1;
    while (n > 16) {
      --n;
      Put((((v >> n) & 1u) << 1) | 1u, 2);
    }
    std::uint32_t x = v & ((1u << n) - 1u);
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    const auto mask = static_cast<std::uint32_t>((std::uint64_t{1} << (2 * n)) - 1u);
    Put((x << 1) | (0x55555554u & mask), 2 * n);
  }

  void Finish() {
    if (count_ > 0) Flush(static_cast<std::uint32_t>(acc_ << (32 - count_)));
    count_ = 0;
  }

  bool over() const { return over_; }

 private:
  void Flush(std::uint32_t word) {
    if (over_ || out_.size() + 4 > limit_) {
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

// Parses the source into phrases and single bytes, either greedily by the bits a
// phrase saves or by the lowest price in bits (a shortest path over each block
// of positions, carrying the last offset along each path), and writes the codes
// as the parse goes. Nothing grows with the source: the search structures and
// the block follow the window.
// What one piece of a stream leaves to the next: the writer's last offset,
// offset bits and literal width.
struct EncoderCarry {
  std::uint32_t rep = 1;
  unsigned k = 8;
  Width width{8, 0};
  bool haveWidth = false;
};

class Encoder {
 public:
  // Codes src from `start` on; the bytes before it are history that phrases may
  // reach back into (a stream coded in pieces), and `carry` what the piece
  // before left.
  Encoder(std::span<const std::uint8_t> src, std::size_t start, std::uint32_t window, BitWriter& w,
          const EncoderCarry& carry)
      : s_(src.data()),
        n_(src.size()),
        start_(start),
        window_(window),
        effort_(EffortFor(window)),
        places_(s_, n_, window, effort_.depth, effort_.niceLength),
        tree_(s_, n_, window, effort_.depth, effort_.niceLength),
        w_(w),
        p_(start),
        rep_(carry.rep),
        k_(carry.k),
        width_(carry.width),
        haveWidth_(carry.haveWidth),
        nextChoice_(start) {}

  // Throws std::bad_alloc when memory is lacking.
  void Allocate() {
    if (effort_.optimal) {
      tree_.Allocate();
    } else {
      places_.Allocate();
    }
    block_ = std::clamp<std::size_t>(std::bit_floor(std::max<std::uint32_t>(places_.MaxOffset(), 1)) / 16, 64, 4096);
    node_.resize(std::min(block_, n_) + 1);
  }

  // False when the stream outgrew its limit. The last piece ends the stream.
  bool Run(bool last);
  EncoderCarry Carry() const { return {rep_, k_, width_, haveWidth_}; }

  // A parse's choices, in order: `singles` bytes one by one, then a phrase
  // (none when len is 0). Offsets are distances, so the choices of a parse
  // over one part of a block can be written by another Encoder over it all.
  struct Token {
    std::uint32_t singles;
    std::uint32_t len;
    std::uint32_t off;
  };
  // Parse only (greedy levels): Run records the choices instead of writing.
  void RecordInto(std::vector<Token>* tokens) { tokens_ = tokens; }
  // Writes what a parse recorded, from where the writing stands.
  void Replay(const std::vector<Token>& tokens) {
    if (!started_) ChooseWidthAt();
    started_ = true;
    for (const Token& t : tokens) Emit(t.singles, t.len, t.off);
  }
  // After the last Replay: the end code. True when the stream is whole.
  bool EndStream() {
    w_.Put(0, 12);
    w_.Finish();
    return !w_.over() && p_ == n_;
  }

 private:
  struct Node {
    std::uint32_t price;
    std::uint16_t len;  // 1 for a single byte
    std::uint16_t off;  // 0 for a literal or the zero byte
    std::uint32_t rep;  // last offset after this step
  };

  std::size_t MaxOffset(std::size_t i) const { return std::min<std::size_t>(places_.MaxOffset(), i); }

  std::uint32_t LitBits(std::size_t i) {
    const std::size_t b = i / kWidthSpan;
    WidthMemo& m = widthMemo_[b % kWidthMemo];
    if (m.block != b + 1) {
      const std::size_t at = b * kWidthSpan;
      m = {b + 1, 1 + ChooseWidth(s_ + at, std::min(kWidthSpan, n_ - at)).bits};
    }
    return m.bits;
  }

  // Cheapest way to code the single byte at i: zero byte, a one-byte copy, or a
  // literal (off 0); at the fast-reading level a literal unless it is zero. The
  // writer asks the same question again, so both agree.
  std::uint32_t SingleOff(std::size_t i) const {
    if (s_[i] == 0 || effort_.plainReading) return 0;
    if (std::endian::native == std::endian::little && i >= 16 && MaxOffset(i) >= 14) {
      // The nearest equal byte among the 14 before, eight at a time: a byte of
      // `x` is zero where the byte equals s_[i], and the highest such is nearest.
      const std::uint64_t pattern = 0x0101010101010101ull * s_[i];
      auto equalBytes = [&](const std::uint8_t* p) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        x ^= pattern;
        return ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x | 0x7F7F7F7F7F7F7F7Full);
      };
      if (const std::uint64_t near = equalBytes(s_ + i - 8); near != 0) {
        return 8 - static_cast<std::uint32_t>((63 - std::countl_zero(near)) >> 3);
      }
      // Offsets 9 to 14 are the upper six bytes of the word before.
      if (const std::uint64_t far = equalBytes(s_ + i - 16) & ~0xFFFFull; far != 0) {
        return 16 - static_cast<std::uint32_t>((63 - std::countl_zero(far)) >> 3);
      }
      return 0;
    }
    const std::size_t reach = std::min<std::size_t>(14, MaxOffset(i));
    for (std::size_t o = 1; o <= reach; ++o) {
      if (s_[i - o] == s_[i]) return static_cast<std::uint32_t>(o);
    }
    return 0;
  }
  std::uint32_t SingleBits(std::size_t i, std::uint32_t off, std::uint32_t litBits) const {
    return (off != 0 || s_[i] == 0) ? 7 : litBits;
  }

  void Emit(std::size_t singles, std::uint32_t len, std::uint32_t off) {
    if (tokens_ != nullptr) {
      tokens_->push_back({static_cast<std::uint32_t>(singles), len, off});
      return;
    }
    PutSingles(singles);
    if (len > 0) PutPhrase(len, off);
  }

  void ParseBlock(std::size_t pos, std::uint32_t& rep, std::size_t& advanced);
  void ParseLazy();

  struct Choice {
    std::uint32_t len = 0;
    std::uint32_t off = 0;
    std::int32_t gain = 0;  // bits saved against coding the bytes one by one
  };
  // `steps`: how far the search walks.
  Choice BestAt(std::size_t i, std::uint32_t rep, int steps);

  // Writing.
  void ChooseWidthAt();
  void SetOffsetBits();
  void PutSingles(std::size_t count);
  void PutPhrase(std::uint32_t len, std::uint32_t off);

  const std::uint8_t* s_;
  std::size_t n_;
  std::size_t start_;
  std::uint32_t window_;
  Effort effort_;
  // Only the one the parse uses gets its memory.
  jcalg::MatchFinder places_;
  jcalg::TreeFinder tree_;
  jcalg::Candidate cand_[jcalg::MatchFinder::kMaxCandidates];
  std::size_t block_ = 64;
  std::vector<Node> node_;
  std::vector<std::uint32_t> steps_;  // the chosen path of a block, end to start

  static constexpr std::size_t kWidthMemo = 8;
  struct WidthMemo {
    std::size_t block = 0;  // block index + 1
    std::uint32_t bits = 9;
  };
  WidthMemo widthMemo_[kWidthMemo];

  BitWriter& w_;
  std::size_t p_;  // next source byte to write
  std::uint32_t rep_;
  unsigned k_;
  Width width_;
  bool haveWidth_;
  std::size_t nextChoice_;
  std::vector<Token>* tokens_ = nullptr;
  bool started_ = false;
};

// One block of the parse: prices for every position of the block, then the
// cheapest path is written. A phrase of nice length or more ends the block early
// and is written whole, and the positions inside it are not searched.
void Encoder::ParseBlock(std::size_t pos, std::uint32_t& rep, std::size_t& advanced) {
  const std::size_t span = std::min(block_, n_ - pos);
  for (std::size_t j = 0; j <= span; ++j) node_[j].price = kInfinite;
  node_[0] = {0, 0, 0, rep};
  std::size_t end = span;
  jcalg::Candidate forced{0, 0};
  const std::uint32_t nice = effort_.niceLength;

  for (std::size_t j = 0; j < span; ++j) {
    const std::size_t i = pos + j;
    const Node here = node_[j];
    const std::size_t room = span - j;
    auto relax = [&](std::size_t to, std::uint32_t price, std::uint32_t len, std::uint32_t off,
                     std::uint32_t newRep) {
      Node& t = node_[to];
      if (price < t.price) t = {price, static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(off), newRep};
    };

    const std::uint32_t singleOff = SingleOff(i);
    relax(j + 1, here.price + SingleBits(i, singleOff, LitBits(i)), 1, singleOff, here.rep);

    const unsigned k = OffsetBitsAt(i, window_);
    std::uint32_t repLen = 0;
    if (here.rep <= MaxOffset(i) && n_ - i >= 2) {
      repLen = jcalg::MatchLength(s_ + i, s_ + i - here.rep, std::min<std::size_t>(n_ - i, nice));
    }
    const int found = tree_.Find(i, cand_);
    const std::uint32_t longest = found > 0 ? cand_[found - 1].len : 0;
    if (repLen >= nice || longest >= nice) {
      // A long phrase: take it as it stands rather than weigh every split of it.
      const std::uint32_t off = repLen >= longest ? here.rep : cand_[found - 1].off;
      forced = {jcalg::MatchLength(s_ + i, s_ + i - off, n_ - i), off};
      end = j;
      break;
    }
    // Every length up to kDense is weighed; beyond it only the longest length of
    // each gamma band and the whole phrase, which is where a path can gain.
    // `price` is the path's price plus the code without its length, `bonus` what
    // the code form takes off the length before coding it.
    auto weigh = [&](std::uint32_t lo, std::uint32_t top, std::uint32_t bonus, std::uint32_t price,
                     std::uint32_t off) {
      std::uint32_t l = lo;
      for (; l <= top && l <= kDense; ++l) relax(j + l, price + GammaBits(l - bonus), l, off, off);
      while (l < top) {
        const std::uint32_t bandEnd = std::bit_ceil(l - bonus + 1) - 1 + bonus;
        if (bandEnd >= top) break;
        relax(j + bandEnd, price + GammaBits(bandEnd - bonus), bandEnd, off, off);
        l = bandEnd + 1;
      }
      if (l <= top) relax(j + top, price + GammaBits(top - bonus), top, off, off);
    };
    weigh(2, static_cast<std::uint32_t>(std::min<std::size_t>(repLen, room)), 0, here.price + 4, here.rep);
    std::uint32_t from = 2;
    for (int c = 0; c < found; ++c) {
      const std::uint32_t off = cand_[c].off;
      const std::uint32_t top = static_cast<std::uint32_t>(std::min<std::size_t>(cand_[c].len, room));
      if (off == here.rep) {
        from = std::max(from, cand_[c].len + 1);
        continue;  // weighed above as a repeat
      }
      std::uint32_t l = from;
      if (off < 128) {
        for (; l <= 5 && l <= top; ++l) relax(j + l, here.price + 12, l, off, off);
      }
      const std::uint32_t bonus = static_cast<std::uint32_t>(LengthBonus(off));
      weigh(std::max(l, bonus + 2), top, bonus, here.price + 2 + GammaBits((off >> k) + 3) + k, off);
      from = std::max(from, cand_[c].len + 1);
    }
  }

  steps_.clear();
  for (std::size_t j = end; j > 0; j -= node_[j].len) steps_.push_back(static_cast<std::uint32_t>(j));
  std::size_t singles = 0;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    const Node& nd = node_[*it];
    if (nd.len == 1) {
      ++singles;
      continue;
    }
    PutSingles(singles);
    singles = 0;
    PutPhrase(nd.len, nd.off);
  }
  PutSingles(singles);
  rep = node_[end].rep;
  advanced = end;
  if (forced.len > 0) {
    // Later phrases may start inside this one; the tree must know its positions.
    for (std::size_t q = 1; q < forced.len; ++q) tree_.Skip(pos + end + q);
    PutPhrase(forced.len, forced.off);
    rep = forced.off;
    advanced += forced.len;
  }
}

void Encoder::ChooseWidthAt() {
  if (p_ < nextChoice_) return;
  const Width wanted = ChooseWidth(s_ + p_, std::min(kWidthSpan, n_ - p_));
  if (!haveWidth_ || !(wanted == width_)) {
    w_.Put(0b0010000, 7);  // "001", v = 0
    w_.Put(0, 1);          // not a raw run
    w_.Put(wanted.bits - 7, 1);
    if (wanted.bits == 7) w_.Put(wanted.base, 8);
    width_ = wanted;
    haveWidth_ = true;
  }
  nextChoice_ = p_ + kWidthSpan;
}

void Encoder::SetOffsetBits() {
  const unsigned wantK = OffsetBitsAt(p_, window_);
  if (wantK != k_) {
    w_.Put(0, 3 + 7);
    w_.Put(1, 2);  // a 4-bit K follows
    w_.Put(wantK, 4);
    k_ = wantK;
  }
}

// Writes the next `count` source bytes one by one. In 8-bit mode, where each
// plain byte costs 9 bits, a stretch of 256 goes out as a raw run of 8 bits each
// when that is cheaper than its single codes.
void Encoder::PutSingles(std::size_t count) {
  while (count > 0 && !w_.over()) {
    ChooseWidthAt();
    SetOffsetBits();
    if (width_.bits == 8 && count >= 256) {
      bool first = true;
      for (;;) {
        std::uint32_t asSingles = 0;
        for (std::size_t q = 0; q < 256; ++q) asSingles += SingleBits(p_ + q, SingleOff(p_ + q), 9);
        const std::uint32_t asRaw = 2048 + 1 + (first ? 8 : 0);
        if (asRaw >= asSingles) break;
        if (first) {
          w_.Put(0b0010000, 7);
          w_.Put(1, 1);
        } else {
          w_.Put(1, 1);  // another block follows
        }
        for (std::size_t b = 0; b < 256; ++b) w_.Put(s_[p_ + b], 8);
        p_ += 256;
        count -= 256;
        first = false;
        if (count < 256) break;
      }
      if (!first) {
        w_.Put(0, 1);
        continue;
      }
    }
    const std::uint32_t off = SingleOff(p_);
    if (off != 0) {
      w_.Put(0b001, 3);
      w_.Put(off + 1, 4);
    } else if (s_[p_] == 0) {
      w_.Put(0b001, 3);
      w_.Put(1, 4);
    } else {
      // The width covers every byte up to the next choice, so this fits.
      const std::uint32_t v = static_cast<std::uint8_t>(s_[p_] - width_.base);
      w_.Put(1, 1);
      w_.Put(v, width_.bits);
    }
    ++p_;
    --count;
  }
}

void Encoder::PutPhrase(std::uint32_t len, std::uint32_t off) {
  if (w_.over()) return;
  ChooseWidthAt();
  SetOffsetBits();
  if (off == rep_) {
    w_.Put(0b01, 2);
    w_.Gamma(2);
    w_.Gamma(len);
  } else if (off < 128 && len <= 5) {
    w_.Put(0b000, 3);
    w_.Put(off, 7);
    w_.Put(len - 2, 2);
    rep_ = off;
  } else {
    w_.Put(0b01, 2);
    w_.Gamma((off >> k_) + 3);
    if (k_ > 0) w_.Put(off & ((1u << k_) - 1), k_);
    w_.Gamma(len - static_cast<std::uint32_t>(LengthBonus(off)));
    rep_ = off;
  }
  p_ += len;
}

Encoder::Choice Encoder::BestAt(std::size_t i, std::uint32_t rep, int steps) {
  Choice best;
  const unsigned k = OffsetBitsAt(i, window_);
  const std::int32_t lit = static_cast<std::int32_t>(LitBits(i));
  auto consider = [&](std::uint32_t off, std::uint32_t len) {
    const std::uint32_t bits = PhraseBits(off, len, rep, k);
    if (bits >= kInfinite) return;
    const std::int32_t gain = static_cast<std::int32_t>(len) * lit - static_cast<std::int32_t>(bits);
    if (gain > best.gain) best = {len, off, gain};
  };
  const std::uint32_t nice = effort_.niceLength;
  if (rep <= MaxOffset(i) && n_ - i >= 2) {
    const std::uint32_t len = jcalg::MatchLength(s_ + i, s_ + i - rep, std::min<std::size_t>(n_ - i, nice));
    if (len >= 2) consider(rep, len);
  }
  const int found = places_.Find(i, cand_, steps);
  for (int c = 0; c < found; ++c) consider(cand_[c].off, cand_[c].len);
  if (best.len >= nice) best.len = jcalg::MatchLength(s_ + i, s_ + i - best.off, n_ - i);
  return best;
}

// Greedy by bits saved, with one step of lookahead: a better phrase starting at
// the next byte wins over the one at hand.
void Encoder::ParseLazy() {
  std::uint32_t rep = rep_;
  std::size_t i = start_;
  std::size_t singles = 0;
  Choice cur = i < n_ ? BestAt(i, rep, effort_.depth) : Choice{};
  while (i < n_ && !w_.over()) {
    if (cur.gain <= (effort_.plainReading ? static_cast<std::int32_t>(LitBits(i)) + 2 : 0)) {
      ++singles;
      ++i;
      if (i < n_) cur = BestAt(i, rep, effort_.depth);
      continue;
    }
    if (cur.len < effort_.niceLength && i + 1 < n_ && window_ > 1024) {
      const bool shallow = effort_.lookaheadDepth > 0 && cur.len >= effort_.lookaheadFrom;
      const Choice next = BestAt(i + 1, rep, shallow ? effort_.lookaheadDepth : effort_.depth);
      if (next.gain > cur.gain) {
        ++singles;
        ++i;
        cur = next;
        continue;
      }
    }
    Emit(singles, cur.len, cur.off);
    singles = 0;
    rep = cur.off;
    i += cur.len;
    if (i < n_) cur = BestAt(i, rep, effort_.depth);
  }
  Emit(singles, 0, 0);
}

bool Encoder::Run(bool last) {
  ChooseWidthAt();  // every stream opens with a literal-width code
  if (effort_.optimal) {
    // The history is linked in as if it had been coded here.
    for (std::size_t q = 0; q < start_; ++q) tree_.Skip(q);
    std::uint32_t rep = rep_;
    for (std::size_t pos = start_; pos < n_ && !w_.over();) {
      std::size_t advanced = 0;
      ParseBlock(pos, rep, advanced);
      pos += advanced;
    }
  } else {
    ParseLazy();
  }
  if (last) {
    w_.Put(0, 12);  // end code
    w_.Finish();
  }
  return !w_.over() && p_ == n_;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window,
                                                     std::size_t maxStreamBytes) {
  if (source.size() > kMaxSource || maxStreamBytes < kJcalgHeaderBytes) return std::nullopt;
  try {
    std::vector<std::uint8_t> out;
    out.reserve(std::min(maxStreamBytes, std::max<std::size_t>(source.size(), 64)));
    out.resize(kJcalgHeaderBytes);
    out[0] = 'J';
    out[1] = 'C';
    jcalg::StoreLe32(out.data() + 2, static_cast<std::uint32_t>(source.size()));
    jcalg::StoreLe32(out.data() + 6, JcalgChecksum(source));
    BitWriter writer(out, maxStreamBytes);
    Encoder enc(source, 0, window, writer, EncoderCarry{});
    enc.Allocate();
    if (!enc.Run(true)) return std::nullopt;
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

namespace lorvik {

struct JcalgStreamEncoder::State {
  explicit State(std::uint32_t w) : window(w), writer(codes, SIZE_MAX) {}
  ~State() {
    if (coder.joinable()) coder.join();
  }

  // Codes buffer[history, end) with the history before it, on the coder's
  // side: only one block is coded at a time, in order.
  void Code(const std::vector<std::uint8_t>& buffer, std::size_t history, bool last) {
    if (!EffortFor(window).optimal && buffer.size() - history >= kTwoCoreBytes &&
        CodeInHalves(buffer, history, last))
      return;
    Encoder enc(std::span<const std::uint8_t>(buffer.data(), buffer.size()), history, window, writer, carry);
    enc.Allocate();
    enc.Run(last);
    carry = enc.Carry();
  }

  // Two cores: the second part of the block is parsed on another thread, with
  // the window before it as its history, while this one parses and writes the
  // first; then the second part's choices are written. Only where the halves
  // meet does a parse differ from one over the whole block (the second starts
  // from the first offset a stream starts with), so the stream stays valid for
  // every reader and within a fraction of a percent of one core's. False,
  // with nothing coded, when no second thread can be had.
  bool CodeInHalves(const std::vector<std::uint8_t>& buffer, std::size_t history, bool last) {
    const std::size_t end = buffer.size();
    using Token = Encoder::Token;
    // This thread also writes both parts' codes (a seventh of the parsing),
    // the other core also reads the records (a fifth): the parts are cut so
    // that both cores carry about the same.
    const std::size_t mid = history + (end - history) * kFirstPartPercent / 100;
    const std::size_t dict = std::min<std::size_t>(window, mid);
    // The choices' lists keep their memory from block to block: grown afresh
    // for every block they cost a sixth of the parse in new pages.
    std::vector<Token>& first = firstChoices;
    std::vector<Token>& second = secondChoices;
    first.clear();
    second.clear();
    std::vector<std::uint8_t> scratchFirst, scratchSecond;
    std::exception_ptr otherFailed;
    std::thread other;
    try {
      other = std::thread([&] {
        try {
          BitWriter unused(scratchSecond, SIZE_MAX);
          Encoder parse(std::span<const std::uint8_t>(buffer.data() + mid - dict, end - (mid - dict)), dict,
                        window, unused, EncoderCarry{});
          parse.Allocate();
          parse.RecordInto(&second);
          parse.Run(false);
        } catch (...) {
          otherFailed = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      return false;
    }
    Encoder write(std::span<const std::uint8_t>(buffer.data(), end), history, window, writer, carry);
    try {
      BitWriter unused(scratchFirst, SIZE_MAX);
      Encoder parse(std::span<const std::uint8_t>(buffer.data(), mid), history, window, unused, carry);
      parse.Allocate();
      parse.RecordInto(&first);
      parse.Run(false);
      write.Replay(first);
    } catch (...) {
      other.join();
      throw;
    }
    other.join();
    if (otherFailed) std::rethrow_exception(otherFailed);
    write.Replay(second);
    if (last) write.EndStream();
    carry = write.Carry();
    return true;
  }

  // Waits for the block being coded and takes its codes.
  void Wait() {
    if (coder.joinable()) coder.join();
    if (failed) {
      const std::exception_ptr e = failed;
      failed = nullptr;
      std::rethrow_exception(e);
    }
    if (ready.empty()) {
      ready.swap(codes);
    } else {
      ready.insert(ready.end(), codes.begin(), codes.end());
      codes.clear();
    }
  }

  // The full block goes to the coder, which works on it while the caller
  // fills the next one; that one starts with the window before it.
  void HandOff() {
    Wait();
    coding.swap(filling);
    codingHistory = fillingHistory;
    const std::size_t keep = std::min<std::size_t>(window, coding.size());
    filling.assign(coding.end() - static_cast<std::ptrdiff_t>(keep), coding.end());
    fillingHistory = keep;
    try {
      coder = std::thread([this] {
        try {
          Code(coding, codingHistory, false);
        } catch (...) {
          failed = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      Code(coding, codingHistory, false);  // no thread to be had: here, then
    }
  }

  static constexpr std::size_t kFirstPartPercent = 52;
  // Blocks from this size on are parsed on two cores.
  static constexpr std::size_t kTwoCoreBytes = std::size_t{1} << 20;

  std::uint32_t window;
  std::vector<Encoder::Token> firstChoices, secondChoices;  // of a block parsed in two parts
  std::vector<std::uint8_t> filling;  // history, then bytes not yet coded
  std::size_t fillingHistory = 0;
  std::vector<std::uint8_t> coding;  // the block the coder works on
  std::size_t codingHistory = 0;
  std::thread coder;
  std::exception_ptr failed;
  std::vector<std::uint8_t> codes;  // the coder's output
  std::vector<std::uint8_t> ready;  // codes handed to the caller
  BitWriter writer;
  EncoderCarry carry;
  JcalgChecksumState sum;
};

JcalgStreamEncoder::JcalgStreamEncoder(std::uint32_t window) : state_(std::make_unique<State>(window)) {}
JcalgStreamEncoder::~JcalgStreamEncoder() = default;

void JcalgStreamEncoder::Add(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  s.sum.Add(bytes);
  while (!bytes.empty()) {
    if (s.filling.capacity() < s.window + kBlockBytes) s.filling.reserve(s.window + kBlockBytes);
    const std::size_t room = s.fillingHistory + kBlockBytes - s.filling.size();
    const std::size_t take = std::min(room, bytes.size());
    s.filling.insert(s.filling.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (s.filling.size() == s.fillingHistory + kBlockBytes) s.HandOff();
  }
}

void JcalgStreamEncoder::Finish() {
  State& s = *state_;
  s.Wait();
  s.Code(s.filling, s.fillingHistory, true);
  s.Wait();
  std::vector<std::uint8_t>().swap(s.filling);
  std::vector<std::uint8_t>().swap(s.coding);
  std::vector<Encoder::Token>().swap(s.firstChoices);
  std::vector<Encoder::Token>().swap(s.secondChoices);
}

std::vector<std::uint8_t>& JcalgStreamEncoder::Codes() { return state_->ready; }

std::uint64_t JcalgStreamEncoder::SourceBytes() const { return state_->sum.Bytes(); }

std::array<std::uint8_t, kJcalgHeaderBytes> JcalgStreamEncoder::Header() const {
  std::array<std::uint8_t, kJcalgHeaderBytes> h{};
  h[0] = 'J';
  h[1] = 'C';
  jcalg::StoreLe32(h.data() + 2, static_cast<std::uint32_t>(state_->sum.Bytes()));
  jcalg::StoreLe32(h.data() + 6, state_->sum.Value());
  return h;
}

}  // namespace lorvik
