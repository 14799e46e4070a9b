// The decoder takes codes far from the ends of its room and of its stream with
// fewer checks than near them. These tests slide a mix of every code form past
// both ends, and run output past the points where the checksum catches up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StreamBuilder.h"
#include "exchange/pack/Jcalg.h"

namespace lorvik {
namespace {

using testing::Noise;
using testing::StreamBuilder;
using Bytes = std::vector<std::uint8_t>;

// The stream's checksum as the format states it, kept apart from the decoder's.
std::uint32_t ReferenceChecksum(const Bytes& d) {
  if (d.size() < 4) return 0;
  auto word = [&d](std::size_t i) {
    return static_cast<std::uint32_t>(d[i]) | (static_cast<std::uint32_t>(d[i + 1]) << 8) |
           (static_cast<std::uint32_t>(d[i + 2]) << 16) | (static_cast<std::uint32_t>(d[i + 3]) << 24);
  };
  std::uint32_t acc = 0;
  auto step = [&acc](std::uint32_t w) {
    acc += w;
    acc ^= ((w << 1) | (w >> 31)) + 1u;
  };
  for (std::size_t i = 0; i + 4 <= d.size(); i += 4) step(word(i));
  if (d.size() % 4 != 0) step(word(d.size() - 4));
  return acc;
}

// Codes and the bytes they stand for, written side by side; copies go byte by
// byte from `offset` back, as the format describes them. Long phrases use K = 8.
class Script {
 public:
  Script& Text(const Bytes& bytes) {
    for (auto c : bytes) {
      b_.Literal(c, 8);
      want_.push_back(c);
    }
    return *this;
  }
  Script& Short(std::uint32_t offset, std::uint32_t len) {
    b_.Short(offset, len);
    last_ = offset;
    return Copy(offset, len);
  }
  // Offsets below 639 only: the bonus is 4 below 128, else 0.
  Script& Long(std::uint32_t offset, std::uint32_t gammaLen) {
    b_.LongPhrase((offset >> 8) + 3, offset & 0xFF, 8, gammaLen);
    last_ = offset;
    return Copy(offset, gammaLen + (offset < 128 ? 4 : 0));
  }
  Script& Rep(std::uint32_t len) {
    b_.RepPhrase(len);
    return Copy(last_, len);
  }
  Script& One(std::uint32_t offset) {
    b_.CopyOne(offset);
    return Copy(offset, 1);
  }
  Script& Zero() {
    b_.Zero();
    want_.push_back(0);
    return *this;
  }
  // Every form the quick path knows, with the copies that overlap themselves,
  // the ones longer than a 16-byte move and the short ones close by.
  Script& Mix() {
    Short(9, 2).Long(100, 5).One(5).Zero().Text({0x41, 0xFE}).Short(3, 5).Rep(7);
    Long(300, 20).Short(127, 4).Long(20, 30).One(1).Short(8, 3).Short(7, 5).Long(2, 12);
    Long(600, 2).Rep(40).Short(16, 5).Long(17, 2).One(14).Text({0x00}).Zero().Long(255, 3).Long(64, 96);
    return *this;
  }
  StreamBuilder& builder() { return b_; }
  const Bytes& want() const { return want_; }

 private:
  Script& Copy(std::size_t offset, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i) want_.push_back(want_[want_.size() - offset]);
    return *this;
  }

  StreamBuilder b_;
  Bytes want_;
  std::uint32_t last_ = 1;
};

Script MixThenZeros(int zeros) {
  Script s;
  s.builder().Width8();
  s.Text(Noise(700, 3)).Mix();
  for (int i = 0; i < zeros; ++i) s.Zero();
  s.builder().End();
  return s;
}

// Each tail length moves the mix a little further from the ends, so that every
// code of it meets the last bytes of the room and the last words of the stream.
TEST(JcalgDecodeEnds, EveryCodeDecodesNearTheRoomsAndTheStreamsEnd) {
  for (int zeros = 0; zeros <= 100; ++zeros) {
    Script s = MixThenZeros(zeros);
    const Bytes& want = s.want();
    const auto n = static_cast<std::uint32_t>(want.size());
    const Bytes stream = s.builder().Build(n, ReferenceChecksum(want));
    Bytes room(n);
    const JcalgDecodeResult r = JcalgDecode(stream, room);
    ASSERT_TRUE(r) << "tail " << zeros << " error " << static_cast<int>(r.error);
    ASSERT_EQ(r.produced, want.size());
    ASSERT_EQ(room, want) << "tail " << zeros;
    std::string grown;
    ASSERT_EQ(JcalgDecodeTo(stream, n, grown), JcalgError::kNone) << "tail " << zeros;
    ASSERT_EQ(Bytes(grown.begin(), grown.end()), want) << "tail " << zeros;
  }
}

// Declared a little short, every placement is refused, and the room beyond the
// declared length is never written, whether the stream still has many codes to
// go when the room runs out or only a few.
TEST(JcalgDecodeEnds, NoCodeWritesPastTheDeclaredLength) {
  for (int zeros = 0; zeros <= 100; ++zeros) {
    Script s = MixThenZeros(zeros);
    for (const std::size_t shortBy : {1, 2, 3, 5, 9, 17, 40, 90}) {
      const auto n = static_cast<std::uint32_t>(s.want().size() - shortBy);
      const Bytes stream = s.builder().Build(n);
      Bytes room(n + 64, 0xEE);
      const JcalgDecodeResult r = JcalgDecode(stream, room);
      EXPECT_EQ(r.error, JcalgError::kNoRoom) << "tail " << zeros << " short by " << shortBy;
      for (std::size_t i = n; i < room.size(); ++i) {
        ASSERT_EQ(room[i], 0xEE) << "tail " << zeros << " short by " << shortBy << " byte " << i;
      }
      std::string grown;
      EXPECT_EQ(JcalgDecodeTo(stream, n, grown), JcalgError::kNoRoom) << "tail " << zeros;
    }
  }
}

// Cut after each of the last code words, the stream ends without its end code
// wherever the cut falls.
TEST(JcalgDecodeEnds, EveryCutNearTheStreamsEndIsTruncated) {
  Script s = MixThenZeros(0);
  const auto n = static_cast<std::uint32_t>(s.want().size());
  const Bytes whole = s.builder().Build(n);
  for (std::size_t words = 1; words <= 12; ++words) {
    Bytes cut(whole.begin(), whole.end() - 4 * static_cast<std::ptrdiff_t>(words));
    Bytes room(n);
    EXPECT_EQ(JcalgDecode(cut, room).error, JcalgError::kTruncated) << words;
    cut.push_back(0xFF);  // a stray byte short of a word is never read
    EXPECT_EQ(JcalgDecode(cut, room).error, JcalgError::kTruncated) << words;
  }
}

// Output of a few hundred kilobytes, not a whole number of words: the checksum
// is taken while decoding and must match the stored one exactly, and miss a
// changed one.
TEST(JcalgDecodeEnds, ChecksumHoldsOverLongOutput) {
  Script s;
  s.builder().Width8();
  s.Text(Noise(700, 11));
  while (s.want().size() < 300000) s.Mix().Text(Noise(37, static_cast<std::uint32_t>(s.want().size())));
  s.Text({1, 2, 3});
  s.builder().End();
  const Bytes& want = s.want();
  ASSERT_NE(want.size() % 4, 0u);
  const auto n = static_cast<std::uint32_t>(want.size());
  const std::uint32_t sum = ReferenceChecksum(want);
  Bytes room(n);
  const JcalgDecodeResult r = JcalgDecode(s.builder().Build(n, sum), room);
  ASSERT_TRUE(r) << static_cast<int>(r.error);
  EXPECT_EQ(room, want);
  std::string grown;
  EXPECT_EQ(JcalgDecodeTo(s.builder().Build(n, sum), n, grown), JcalgError::kNone);
  EXPECT_EQ(JcalgDecode(s.builder().Build(n, sum ^ 0x80000000u), room).error, JcalgError::kChecksum);
  EXPECT_EQ(JcalgDecodeTo(s.builder().Build(n, sum + 1), n, grown), JcalgError::kChecksum);
}

}  // namespace
}  // namespace lorvik
