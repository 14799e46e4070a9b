// The properties the fuzzers hold the container and codec to. The normal test run
// replays the stored corpus through the same checks.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/pack/Pack.h"

namespace lorvik::fuzz {

// Outputs beyond this are legal but only slow the search down.
inline constexpr std::uint32_t kFuzzMaxOutput = 1u << 18;

// A stream read a few bytes at a time, and decoded bytes kept whole.
class SpanSource : public JcalgSource {
 public:
  SpanSource(std::span<const std::uint8_t> bytes, std::size_t most) : bytes_(bytes), most_(most) {}
  std::size_t Read(std::uint8_t* to, std::size_t max) override {
    const std::size_t n = std::min({max, most_, bytes_.size() - at_});
    if (n > 0) std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t most_;
  std::size_t at_ = 0;
};

class StreamCollector : public JcalgSink {
 public:
  bool Take(std::span<const std::uint8_t> b) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// Any bytes as a stream and as a packed file: no crash, no read or write outside
// a buffer, and whatever is accepted is self-consistent.
inline bool CheckDecode(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  if (size >= 10) {
    const std::uint32_t declared = data[2] | (data[3] << 8) | (data[4] << 16) | (std::uint32_t{data[5]} << 24);
    if (declared <= kFuzzMaxOutput) {
      std::vector<std::uint8_t> room(declared);
      const JcalgDecodeResult fixed = JcalgDecode(in, room);
      if (fixed && fixed.produced != declared) return false;
      std::string grown;
      const JcalgError err = JcalgDecodeTo(in, declared, grown);
      if ((err == JcalgError::kNone) != static_cast<bool>(fixed)) return false;
      if (fixed && declared > 0 && std::memcmp(grown.data(), room.data(), declared) != 0) return false;
      // In slices through a small room: the same bytes, or a refusal of a
      // phrase reaching past the history it keeps.
      StreamCollector collected;
      SpanSource source(in, 7);
      const JcalgError streamed = JcalgDecodeStream(source, declared, collected, 256);
      if (streamed == JcalgError::kNone) {
        if (!fixed || collected.bytes.size() != declared) return false;
        if (declared > 0 && std::memcmp(collected.bytes.data(), room.data(), declared) != 0) return false;
      } else if (fixed && streamed != JcalgError::kBadOffset) {
        return false;
      }
    }
  }

  const int fd = ::memfd_create("lorvik-pack-fuzz", MFD_CLOEXEC);
  if (fd < 0) return true;
  bool ok = true;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    PackFile pack(kFuzzMaxOutput);
    if (pack.Open("/proc/self/fd/" + std::to_string(fd))) {
      std::vector<std::string> whole;
      while (auto entry = pack.NextEntry()) {
        if (pack.EntrySize() != static_cast<std::int64_t>(entry->size())) ok = false;
        whole.emplace_back(*entry);
      }
      if (pack.EntrySize() != -1) ok = false;
      // Read in slices, every entry the whole reader gave comes out the same.
      if (pack.Rewind()) {
        for (const std::string& expected : whole) {
          std::string joined;
          const EntryRead r = pack.ReadEntry([&](std::string_view s) {
            joined += s;
            return joined.size() <= expected.size();
          });
          if (r != EntryRead::kRead || joined != expected) ok = false;
        }
      }
    }
  }
  ::close(fd);
  return ok;
}

// First byte picks the window, the rest is the source; decode(encode(x)) == x.
inline bool CheckRoundTrip(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  const std::uint32_t window = PackWindowForLevel(static_cast<int>(data[0] % 11) - 1);
  const std::vector<std::uint8_t> src(data + 1, data + size);
  const auto stream = JcalgEncode(src, window, SIZE_MAX);
  if (!stream) return false;
  std::vector<std::uint8_t> back(src.size());
  const JcalgDecodeResult r = JcalgDecode(*stream, back);
  if (!r || back != src) return false;
  // Bounded by the source length, the encoder either fails or gives the same stream.
  const auto bounded = JcalgEncode(src, window);
  if (bounded && (bounded->size() > src.size() || *bounded != *stream)) return false;
  if (!bounded && stream->size() <= src.size()) return false;
  // Encoded in pieces, the stream decodes to the source as well.
  JcalgStreamEncoder pieces(window);
  for (std::size_t at = 0; at < src.size(); at += 97)
    pieces.Add(std::span<const std::uint8_t>(src).subspan(at, std::min<std::size_t>(97, src.size() - at)));
  pieces.Finish();
  const auto header = pieces.Header();
  std::vector<std::uint8_t> streamed(header.begin(), header.end());
  streamed.insert(streamed.end(), pieces.Codes().begin(), pieces.Codes().end());
  std::vector<std::uint8_t> again(src.size());
  const JcalgDecodeResult r2 = JcalgDecode(streamed, again);
  if (!r2 || again != src) return false;
  return true;
}

}  // namespace lorvik::fuzz
