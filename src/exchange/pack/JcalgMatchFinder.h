// Phrase search for the encoder.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lorvik::jcalg {

inline std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
  std::size_t n = 0;
  while (std::endian::native == std::endian::little && n + 8 <= max) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return static_cast<std::uint32_t>(n + (std::countr_zero(x ^ y) >> 3));
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return static_cast<std::uint32_t>(n);
}

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

struct Candidate {
  std::uint32_t len;
  std::uint32_t off;
};

// What both searches share: the source, the window's size in slots, the depth
// and "nice" length of a search, and the two hash heads (three-byte and
// byte-pair hashes), sized from the window with a finder's own shift.
class WindowHashes {
 public:
  static constexpr std::uint32_t kMaxOffset = 65535;

  std::uint32_t MaxOffset() const { return maxOffset_; }

 protected:
  WindowHashes(const std::uint8_t* s, std::size_t n, std::uint32_t window, int depth, std::uint32_t nice,
               unsigned hashShift)
      : s_(s), n_(n), depth_(depth), nice_(std::max<std::uint32_t>(nice, 3)) {
    const std::size_t reach = std::min<std::size_t>({window, kMaxOffset + 1, std::max<std::size_t>(n, 2)});
    slots_ = std::bit_ceil(std::max<std::size_t>(reach, 64));
    maxOffset_ = static_cast<std::uint32_t>(std::min<std::size_t>({window, slots_ - 1, kMaxOffset}));
    const unsigned bits = static_cast<unsigned>(std::bit_width(slots_) - 1);
    hash3Bits_ = std::clamp(bits - hashShift, 8u, 16u);
    hash2Bits_ = std::clamp(bits - hashShift - 1, 8u, 16u);
  }

  // Throws std::bad_alloc when memory is lacking.
  void AllocateHeads() {
    head3_.assign(std::size_t{1} << hash3Bits_, 0);
    head2_.assign(std::size_t{1} << hash2Bits_, 0);
  }
  std::size_t HeadBytes() const { return (head3_.capacity() + head2_.capacity()) * sizeof(std::uint32_t); }

  std::uint32_t Hash3(std::size_t i) const {
    const std::uint32_t v = s_[i] | (s_[i + 1] << 8) | (s_[i + 2] << 16);
    return (v * 2654435761u) >> (32 - hash3Bits_);
  }
  std::uint32_t Hash2(std::size_t i) const {
    const std::uint32_t v = s_[i] | (s_[i + 1] << 8);
    return ((v + 0x9E37u) * 2246822519u) >> (32 - hash2Bits_);
  }

  const std::uint8_t* s_;
  std::size_t n_;
  int depth_;
  std::uint32_t nice_;
  std::size_t slots_ = 64;
  std::uint32_t maxOffset_ = 0;
  unsigned hash3Bits_ = 8, hash2Bits_ = 8;
  std::vector<std::uint32_t> head3_, head2_;
};

// The places of each three-byte hash in a row of their own, the newest last
// (a ring of a power of two entries, at least the search depth): a search
// takes its candidates, newest first, from one or two cache lines, so that
// their bytes are fetched side by side rather than one after the other, as
// a chain walk must. It meets the same places in the same order as a hash
// chain of that depth. Linking a position in is one write into its row, so
// positions inside long phrases cost next to nothing. A second table
// remembers the last place of each byte pair.
class MatchFinder : public WindowHashes {
 public:
  static constexpr int kMaxCandidates = 32;

  // Sizes everything for offsets up to `window` (capped) within a source of n bytes.
  MatchFinder(const std::uint8_t* s, std::size_t n, std::uint32_t window, int depth, std::uint32_t nice)
      : WindowHashes(s, n, window, depth, nice, 2),
        rowSize_(std::bit_ceil(static_cast<unsigned>(std::clamp(depth, 1, kMaxRow)))) {}

  // Throws std::bad_alloc when memory is lacking.
  void Allocate() {
    rows_.assign((std::size_t{1} << hash3Bits_) * rowSize_, 0);
    filled_.assign(std::size_t{1} << hash3Bits_, 0);
    head2_.assign(std::size_t{1} << hash2Bits_, 0);
  }

  std::size_t MemoryBytes() const {
    return rows_.capacity() * sizeof(std::uint32_t) + filled_.capacity() + head2_.capacity() * sizeof(std::uint32_t);
  }

  // Links every position before `end` in. Positions must be linked in rising order.
  void InsertUpTo(std::size_t end) {
    // Every byte of the source passes here: both hashes come from one load
    // where four bytes are at hand.
    const std::size_t wordEnd = std::min(end, n_ >= 4 ? n_ - 3 : 0);
    const unsigned shift3 = 32 - hash3Bits_, shift2 = 32 - hash2Bits_;
    for (; next_ < wordEnd; ++next_) {
      const std::uint32_t v = Load32(s_ + next_);
      Link(next_, Hash3Of(v & 0xFFFFFFu, shift3), Hash2Of(v & 0xFFFFu, shift2));
    }
    for (; next_ < end; ++next_) {
      const std::size_t i = next_;
      if (i + 2 < n_) Link3(i, Hash3(i));
      if (i + 1 < n_) head2_[Hash2(i)] = static_cast<std::uint32_t>(i + 1);
    }
  }

  // Fills `out` with earlier phrases at i whose lengths rise strictly, each at the
  // nearest offset for its length; the longest stops at the nice length. Links
  // every position up to i in first. The walk takes at most `steps` steps.
  int Find(std::size_t i, Candidate* out, int steps) {
    InsertUpTo(i);
    int found = 0;
    const std::size_t avail = n_ - i;
    if (avail < 4) return FindNearTheEnd(i, out, steps);
    const std::uint32_t v = Load32(s_ + i);
    const std::uint32_t h3 = Hash3Of(v & 0xFFFFFFu, 32 - hash3Bits_), h2 = Hash2Of(v & 0xFFFFu, 32 - hash2Bits_);
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(avail, nice_));
    std::uint32_t best = 1;
    {
      const std::size_t c = head2_[h2];
      if (c != 0 && i - (c - 1) <= maxOffset_) {
        const std::uint32_t len = MatchLength(s_ + i, s_ + c - 1, limit);
        if (len >= 2) {
          out[found++] = {len, static_cast<std::uint32_t>(i - (c - 1))};
          best = len;
        }
      }
    }
    if (best < limit) {
      // The search is the encoder's hot loop: everything it reads lives in
      // locals, and a place is measured only when the last four bytes a
      // longer phrase must share (the bytes up to `best`) agree.
      const std::uint8_t* const here = s_ + i;
      const std::size_t reach = maxOffset_;
      const std::uint32_t h = h3;
      const std::uint32_t* const row = rows_.data() + static_cast<std::size_t>(h) * rowSize_;
      const unsigned ring = rowSize_ - 1;
      const unsigned newest = filled_[h] + ring;  // the last entry written, modulo the ring
      const int most = std::min(steps, static_cast<int>(rowSize_));
      for (int k = 0; k < most; ++k) {
        const std::uint32_t c = row[(newest - static_cast<unsigned>(k)) & ring];
        if (c == 0) break;
        const std::size_t at = c - 1;
        const std::size_t off = i - at;
        if (off > reach) break;
        const std::uint8_t* const there = s_ + at;
        const bool worth = best >= 3 ? Load32(there + best - 3) == Load32(here + best - 3) : there[best] == here[best];
        if (worth) {
          const std::uint32_t len = MatchLength(here, there, limit);
          if (len > best) {
            if (found > 0 && out[found - 1].off == off) --found;
            if (found == kMaxCandidates) --found;
            out[found++] = {len, static_cast<std::uint32_t>(off)};
            best = len;
            if (len >= limit) break;
          }
        }
      }
    }
    Link(i, h3, h2);
    next_ = i + 1;
    return found;
  }

 private:
  // Rows of at most this many places: a search deeper than that goes no deeper.
  static constexpr int kMaxRow = 64;

  // The hashes of WindowHashes from the bytes themselves (first byte lowest).
  static std::uint32_t Hash3Of(std::uint32_t v, unsigned shift) { return (v * 2654435761u) >> shift; }
  static std::uint32_t Hash2Of(std::uint32_t v, unsigned shift) { return ((v + 0x9E37u) * 2246822519u) >> shift; }

  void Link3(std::size_t i, std::uint32_t h) {
    rows_[static_cast<std::size_t>(h) * rowSize_ + (filled_[h] & (rowSize_ - 1))] = static_cast<std::uint32_t>(i + 1);
    ++filled_[h];  // counts modulo 256, a multiple of the ring
  }
  // Position i with at least four bytes from it.
  void Link(std::size_t i, std::uint32_t h3, std::uint32_t h2) {
    Link3(i, h3);
    head2_[h2] = static_cast<std::uint32_t>(i + 1);
  }

  // The last three positions, where fewer bytes than a word are left: the
  // search as above, one byte at a time.
  int FindNearTheEnd(std::size_t i, Candidate* out, int steps) {
    int found = 0;
    const std::size_t avail = n_ - i;
    if (avail >= 2) {
      const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(avail, nice_));
      std::uint32_t best = 1;
      const std::size_t c = head2_[Hash2(i)];
      if (c != 0 && i - (c - 1) <= maxOffset_) {
        const std::uint32_t len = MatchLength(s_ + i, s_ + c - 1, limit);
        if (len >= 2) {
          out[found++] = {len, static_cast<std::uint32_t>(i - (c - 1))};
          best = len;
        }
      }
      if (avail >= 3 && best < limit) {
        const std::uint32_t h = Hash3(i);
        const std::uint32_t* const row = rows_.data() + static_cast<std::size_t>(h) * rowSize_;
        const unsigned ring = rowSize_ - 1;
        const unsigned newest = filled_[h] + ring;
        const int most = std::min(steps, static_cast<int>(rowSize_));
        for (int k = 0; k < most; ++k) {
          const std::uint32_t c3 = row[(newest - static_cast<unsigned>(k)) & ring];
          if (c3 == 0 || i - (c3 - 1) > maxOffset_) break;
          const std::uint32_t len = MatchLength(s_ + i, s_ + c3 - 1, limit);
          if (len > best) {
            if (found > 0 && out[found - 1].off == i - (c3 - 1)) --found;
            if (found == kMaxCandidates) --found;
            out[found++] = {len, static_cast<std::uint32_t>(i - (c3 - 1))};
            best = len;
            if (len >= limit) break;
          }
        }
      }
    }
    InsertUpTo(i + 1);
    return found;
  }

  std::size_t next_ = 0;
  unsigned rowSize_;
  std::vector<std::uint32_t> rows_;
  std::vector<std::uint8_t> filled_;  // places written into each row so far, modulo 256
};

}  // namespace lorvik::jcalg

namespace lorvik::jcalg {

// A binary tree of the positions in the window, ordered by the bytes that follow
// them, for the slower levels: one descent both finds the longest earlier phrases
// at a position and links the position in, and it meets far better phrases per
// step than a chain does. Child links are 16-bit distances, four bytes per window
// position. Every position should be visited in rising order (Find or Skip);
// a position left out is merely never found.
class TreeFinder : public WindowHashes {
 public:
  static constexpr int kMaxCandidates = MatchFinder::kMaxCandidates;

  TreeFinder(const std::uint8_t* s, std::size_t n, std::uint32_t window, int depth, std::uint32_t nice)
      : WindowHashes(s, n, window, depth, nice, 4) {}

  // Throws std::bad_alloc when memory is lacking.
  void Allocate() {
    son_.assign(2 * slots_, 0);
    AllocateHeads();
  }

  std::size_t MemoryBytes() const { return son_.capacity() * sizeof(std::uint16_t) + HeadBytes(); }

  // Links position i in without reporting what it meets.
  void Skip(std::size_t i) {
    Candidate scratch[kMaxCandidates];
    Find(i, scratch);
  }

  // Links position i in and fills `out` with earlier phrases at i whose lengths rise
  // strictly, each at the nearest offset the descent met for it; the longest stops
  // at the nice length.
  int Find(std::size_t i, Candidate* out) {
    int found = 0;
    const std::size_t avail = n_ - i;
    if (avail < 2) return 0;
    std::uint32_t best = 1;
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(avail, nice_));
    {
      const std::uint32_t h = Hash2(i);
      const std::size_t c = head2_[h];
      head2_[h] = static_cast<std::uint32_t>(i + 1);
      if (c != 0 && i - (c - 1) <= maxOffset_) {
        const std::uint32_t len = MatchLength(s_ + i, s_ + c - 1, limit);
        if (len >= 2) {
          out[found++] = {len, static_cast<std::uint32_t>(i - (c - 1))};
          best = len;
        }
      }
    }
    if (avail < 3) return found;
    const std::uint32_t h = Hash3(i);
    std::size_t cur = head3_[h];  // position + 1, 0 for none
    head3_[h] = static_cast<std::uint32_t>(i + 1);
    const std::size_t mask = slots_ - 1;
    Link left{&son_[2 * (i & mask)], i};
    Link right{&son_[2 * (i & mask) + 1], i};
    std::uint32_t lenLeft = 0, lenRight = 0;
    for (int depth = depth_;; --depth) {
      if (cur == 0 || i - (cur - 1) > maxOffset_ || depth == 0) {
        *left.at = 0;
        *right.at = 0;
        return found;
      }
      const std::size_t c = cur - 1;
      std::uint16_t* pair = &son_[2 * (c & mask)];
      std::uint32_t len = std::min(lenLeft, lenRight);
      if (s_[c + len] == s_[i + len]) {
        len += MatchLength(s_ + i + len, s_ + c + len, limit - len);
        if (len > best) {
          best = len;
          if (found > 0 && out[found - 1].off == i - c) --found;
          if (found == kMaxCandidates) --found;
          out[found++] = {len, static_cast<std::uint32_t>(i - c)};
        }
        if (len >= limit) {
          // Same bytes as far as we look: i takes over c's place and children.
          Set(left, i, Child(c, pair[0]));
          Set(right, i, Child(c, pair[1]));
          return found;
        }
      }
      if (s_[c + len] < s_[i + len]) {
        Set(left, i, cur);
        left = {&pair[1], c};
        cur = Child(c, pair[1]);
        lenLeft = len;
      } else {
        Set(right, i, cur);
        right = {&pair[0], c};
        cur = Child(c, pair[0]);
        lenRight = len;
      }
    }
  }

 private:
  struct Link {
    std::uint16_t* at;
    std::size_t owner;  // position whose slot `at` is
  };

  static std::size_t Child(std::size_t c, std::uint16_t d) { return d == 0 ? 0 : c - d + 1; }

  // Points `link` at position node - 1 (node 0: nothing). Positions that have left
  // the window are dropped; everything below them is older still.
  void Set(const Link& link, std::size_t i, std::size_t node) const {
    if (node == 0 || i - (node - 1) > maxOffset_) {
      *link.at = 0;
      return;
    }
    *link.at = static_cast<std::uint16_t>(link.owner - (node - 1));
  }

  std::vector<std::uint16_t> son_;
};

}  // namespace lorvik::jcalg
