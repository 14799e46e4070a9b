/*
 * Tests the Jcalg decoder and its checksum. JcalgDecode writes into room the caller supplies and
 * reports the bytes produced and a JcalgError; JcalgDecodeTo fills a string that it grows itself
 * and checks the length the caller names. Streams come from StreamBuilder, one call per code form,
 * and Build takes the declared length plus an optional checksum. The suites cover checksum values,
 * each code form after a long history, one-byte copies at every offset, refused streams with their
 * error, literal runs, and writes that must stop at the declared length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StreamBuilder.h"
#include "exchange/pack/Jcalg.h"

namespace lorvik {
namespace {

using testing::StreamBuilder;
using testing::Noise;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Decoded {
  Bytes bytes;
  JcalgError error;
};

// The room is filled with 0xEE and cut back to what the decoder reports, so a refused stream,
// which produces nothing in these tests, gives an empty vector.
Decoded Decode(const Bytes& stream, std::size_t room) {
  Bytes out(room, 0xEE);
  const JcalgDecodeResult r = JcalgDecode(stream, out);
  out.resize(r.produced);
  return {out, r.error};
}

// Reference copy as the format describes it: byte by byte from `offset` back.
void CopyRef(Bytes& out, std::size_t offset, std::size_t len) {
  // Copies one byte at a time, so a copy longer than its offset rereads bytes it has just written:
  // offset 3 and length 5 after "xyz" add "xyzxy".
  for (std::size_t i = 0; i < len; ++i) out.push_back(out[out.size() - offset]);
}

// The next test shows that StreamBuilder yields these same bytes with declared length 3; a room of
// exactly 3 must be enough.
TEST(JcalgDecode, WorkedExampleAbc) {
  const Bytes stream = {0x4A, 0x43, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x40, 0xC0, 0x30, 0x20, 0x00, 0x00, 0x00, 0xC1};
  const Decoded d = Decode(stream, 3);
  EXPECT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(ToString(d.bytes), "abc");
}

TEST(JcalgDecode, BuilderReproducesWorkedExample) {
  // Width7 with base 0x61, then 7-bit literals 0, 1 and 2, give 0x61, 0x62 and 0x63, the letters
  // a, b and c.
  const Bytes built = StreamBuilder().Width7(0x61).Literal(0, 7).Literal(1, 7).Literal(2, 7).End().Build(3);
  const Bytes given = {0x4A, 0x43, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x40, 0xC0, 0x30, 0x20, 0x00, 0x00, 0x00, 0xC1};
  EXPECT_EQ(built, given);
}

struct ChecksumCase {
  std::string data;
  std::uint32_t expected;
};

class JcalgChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(JcalgChecksumTest, MatchesKnownValue) {
  const Bytes data = ToBytes(GetParam().data);
  EXPECT_EQ(JcalgChecksum(data), GetParam().expected);
}

// The empty string and "abc" both expect 0.
INSTANTIATE_TEST_SUITE_P(Values, JcalgChecksumTest,
                         ::testing::Values(ChecksumCase{"", 0}, ChecksumCase{"abc", 0},
                                           ChecksumCase{"abcd", 0xACA5A6A2u},
                                           ChecksumCase{"abcde", 0xD8C2CCC1u},
                                           ChecksumCase{"abcdabcd", 0xD9CFCDC0u},
                                           ChecksumCase{std::string(7, '\xFF'), 0xFFFFFFFEu},
                                           ChecksumCase{"Lorvik knowledge base", 0x7B5B4AA6u}));

// One code form per case: the stream body is built after `history` has been
// produced by a raw run, and must yield `expected` after it.
struct FormCase {
  const char* name;
  std::function<void(StreamBuilder&)> body;
  std::function<Bytes()> expected;
};

// Seen before every case in FormTest: 256 x 258 bytes of noise, enough history for
// every offset band up to and beyond 65536.
const Bytes& History() {
  // Built once: 256 x 258 = 66,048 bytes, more than 66000 and 65791, the farthest offsets the
  // cases copy from.
  static const Bytes h = Noise(256 * 258, 7);
  return h;
}

Bytes WithHistory(const std::function<void(Bytes&)>& more) {
  Bytes out = History();
  more(out);
  return out;
}

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, DecodesExactly) {
  StreamBuilder b;
  // The third argument counts 256-byte raw runs: 66,048 / 256 gives 258 chained runs, as
  // RawRunChained does with 3.
  b.Raw(History(), 0, History().size() / 256);
  GetParam().body(b);
  b.End();
  const Bytes want = GetParam().expected();
  // The declared length and checksum come from the expected bytes, so the decoder's own checks
  // also catch a wrong result.
  const Bytes stream = b.Build(static_cast<std::uint32_t>(want.size()), JcalgChecksum(want));
  const Decoded d = Decode(stream, want.size());
  ASSERT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(d.bytes, want);
}

// The same code far from both ends of the room and of the stream, where the
// decoder takes it by its quickest way: after a literal-width code (which yields
// nothing) and before 80 zero bytes.
TEST_P(FormTest, DecodesExactlyFarFromTheEnds) {
  StreamBuilder b;
  b.Raw(History(), 0, History().size() / 256).Width8();
  GetParam().body(b);
  for (int i = 0; i < 80; ++i) b.Zero();
  b.End();
  Bytes want = GetParam().expected();
  // The eighty zero-byte codes add eighty 0 bytes to the expected output.
  want.resize(want.size() + 80, 0);
  const Bytes stream = b.Build(static_cast<std::uint32_t>(want.size()), JcalgChecksum(want));
  const Decoded d = Decode(stream, want.size());
  ASSERT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(d.bytes, want);
}

// A long phrase with G >= 3 at `offset` under K = 8 and its stored length 2: the
// copy is 2 plus the band's bonus.
FormCase LongBand(const char* name, std::uint32_t offset, std::size_t bonus) {
  // G holds the offset's high part plus 3, and K = 8 bits hold its low byte. For example, offset
  // 700 gives G = 2 + 3 = 5 and low 188, which is what the Offset700 case writes by hand.
  return {name,
          [offset](StreamBuilder& b) { b.LongPhrase((offset >> 8) + 3, offset & 0xFF, 8, 2); },
          [offset, bonus] { return WithHistory([&](Bytes& o) { CopyRef(o, offset, 2 + bonus); }); }};
}

// Copy length is the stored length plus a bonus for the offset's band: 1 to 127 add 4, 128 to 638
// add 0, 639 to 14334 add 1, 14335 to 65535 add 2, and 65536 up add 3. So offset 100 with 5 copies
// 9. Under SetK, G is (offset >> K) + 3 and the low K bits follow, so K = 0 gives offset G minus
// 3. A 7-bit literal adds the base modulo 256: 0xF0 + 0x7F = 0x16F gives 0x6F.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormTest,
    ::testing::Values(
        FormCase{"Literal8", [](StreamBuilder& b) { b.Width8().Literal(0xE4, 8).Literal(0x00, 8); },
                 [] { return WithHistory([](Bytes& o) { o.push_back(0xE4); o.push_back(0x00); }); }},
        FormCase{"Literal7AddsBase",
                 [](StreamBuilder& b) { b.Width7(0x41).Literal(0, 7).Literal(0x7F, 7); },
                 [] { return WithHistory([](Bytes& o) { o.push_back(0x41); o.push_back(0xC0); }); }},
        FormCase{"Literal7BaseWrapsModulo256", [](StreamBuilder& b) { b.Width7(0xF0).Literal(0x7F, 7); },
                 [] { return WithHistory([](Bytes& o) { o.push_back(0x6F); }); }},
        FormCase{"Width8AfterWidth7ResetsBase",
                 [](StreamBuilder& b) { b.Width7(0x30).Literal(1, 7).Width8().Literal(1, 8); },
                 [] { return WithHistory([](Bytes& o) { o.push_back(0x31); o.push_back(0x01); }); }},
        FormCase{"LastOffsetStartsAtOne", [](StreamBuilder& b) { b.RepPhrase(3); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 1, 3); }); }},
        LongBand("Band0To127Low", 1, 4), LongBand("Band0To127High", 127, 4),
        LongBand("Band128To638Low", 128, 0), LongBand("Band128To638High", 638, 0),
        LongBand("Band639To14334Low", 639, 1), LongBand("Band639To14334High", 14334, 1),
        LongBand("Band14335To65535Low", 14335, 2), LongBand("Band14335To65535High", 65535, 2),
        LongBand("Band65536Up", 65536, 3), LongBand("Band65536UpFar", 65791, 3),
        FormCase{"Offset700IsG5Low188", [](StreamBuilder& b) { b.LongPhrase(5, 188, 8, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 700, 3); }); }},
        FormCase{"Offset100LengthIsGammaPlus4", [](StreamBuilder& b) { b.LongPhrase(3, 100, 8, 5); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 100, 9); }); }},
        FormCase{"LongPhraseSetsLastOffset",
                 [](StreamBuilder& b) { b.LongPhrase(5, 188, 8, 2).RepPhrase(7); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 700, 3); CopyRef(o, 700, 7); }); }},
        FormCase{"OverlappingCopyRepeatsPattern", [](StreamBuilder& b) { b.Short(3, 5).RepPhrase(11); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 3, 5); CopyRef(o, 3, 11); }); }},
        FormCase{"ShortLengths2To5",
                 [](StreamBuilder& b) { b.Short(9, 2).Short(50, 3).Short(127, 4).Short(1, 5); },
                 [] {
                   // Short codes of lengths 2 to 5 at offsets 9, 50, 127 and 1.
                   return WithHistory([](Bytes& o) {
                     CopyRef(o, 9, 2);
                     CopyRef(o, 50, 3);
                     CopyRef(o, 127, 4);
                     CopyRef(o, 1, 5);
                   });
                 }},
        FormCase{"ShortSetsLastOffset", [](StreamBuilder& b) { b.Short(77, 2).RepPhrase(4); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 77, 2); CopyRef(o, 77, 4); }); }},
        FormCase{"K4ByFourBits", [](StreamBuilder& b) { b.SetK(1, 4).LongPhrase((300 >> 4) + 3, 300 & 15, 4, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 300, 2); }); }},
        FormCase{"K5ByFiveBits", [](StreamBuilder& b) { b.SetK(2, 5).LongPhrase((1000 >> 5) + 3, 1000 & 31, 5, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 1000, 3); }); }},
        FormCase{"K6BySixBits", [](StreamBuilder& b) { b.SetK(3, 6).LongPhrase((20000 >> 6) + 3, 20000 & 63, 6, 3); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 20000, 5); }); }},
        FormCase{"K9AsTheEncoderWritesIt",
                 [](StreamBuilder& b) { b.SetK(1, 9).LongPhrase((50000 >> 9) + 3, 50000 & 511, 9, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 50000, 4); }); }},
        FormCase{"K10AsTheEncoderWritesIt",
                 [](StreamBuilder& b) { b.SetK(1, 10).LongPhrase((66000 >> 10) + 3, 66000 & 1023, 10, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 66000, 5); }); }},
        FormCase{"K0TakesOffsetFromG", [](StreamBuilder& b) { b.SetK(1, 0).LongPhrase(3 + 200, 0, 0, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 200, 2); }); }},
        FormCase{"K40ReadsFortyLowBits", [](StreamBuilder& b) { b.SetK(3, 40).LongPhrase(3, 5000, 40, 2); },
                 [] { return WithHistory([](Bytes& o) { CopyRef(o, 5000, 3); }); }},
        FormCase{"ZeroByte", [](StreamBuilder& b) { b.Zero().Zero(); },
                 [] { return WithHistory([](Bytes& o) { o.push_back(0); o.push_back(0); }); }},
        FormCase{"OneByteCopyKeepsLastOffset",
                 [](StreamBuilder& b) { b.Short(40, 2).CopyOne(14).RepPhrase(2); },
                 [] {
                   // CopyOne leaves the last offset at 40 from the Short code, so the following
                   // RepPhrase copies from 40 again, not from 14.
                   return WithHistory([](Bytes& o) { CopyRef(o, 40, 2); CopyRef(o, 14, 1); CopyRef(o, 40, 2); });
                 }},
        FormCase{"RawRunSingle", [](StreamBuilder& b) { b.Raw(Noise(256, 99), 0, 1); },
                 [] { return WithHistory([](Bytes& o) { for (auto c : Noise(256, 99)) o.push_back(c); }); }},
        FormCase{"RawRunChained", [](StreamBuilder& b) { b.Raw(Noise(768, 5), 0, 3); },
                 [] { return WithHistory([](Bytes& o) { for (auto c : Noise(768, 5)) o.push_back(c); }); }}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

class OneByteCopyTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(OneByteCopyTest, CopiesFromItsOffset) {
  const std::uint32_t offset = GetParam();
  const std::string letters = "abcdefghijklmn";
  StreamBuilder b;
  b.Width8().Text8(letters).CopyOne(offset).End();
  // Offset o picks the letter o places from the end: offset 1 gives "n" and offset 14 gives "a".
  const std::string want = letters + letters[letters.size() - offset];
  // Fourteen letters plus the copied byte make the declared 15.
  const Decoded d = Decode(b.Build(15), 15);
  ASSERT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(ToString(d.bytes), want);
}

// Range excludes its end, so the offsets run from 1 to 14, each within the fourteen letters.
INSTANTIATE_TEST_SUITE_P(Offsets1To14, OneByteCopyTest, ::testing::Range(1u, 15u));

struct BadCase {
  const char* name;
  std::function<Bytes()> stream;
  std::size_t room;
  JcalgError error;
};

class RefusedStreamTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedStreamTest, FailsWithReason) {
  const Bytes stream = GetParam().stream();
  const Decoded d = Decode(stream, GetParam().room);
  EXPECT_EQ(d.error, GetParam().error);
  // Every refused stream leaves nothing produced.
  EXPECT_TRUE(d.bytes.empty());
}

// A valid stream that declares 3 and yields "abc"; several refusals alter it.
Bytes Abc() { return StreamBuilder().Width8().Text8("abc").End().Build(3); }

// The declared length, not the room, bounds the output: four literals under a declared 3 fail with
// kNoRoom even with room 8, and Abc in room 2 fails the same way. OffsetBeyondOutput asks for
// offset 3 after two bytes, and LastOffsetOnEmptyOutput uses the starting last offset of 1 before
// any output exists.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedStreamTest,
    ::testing::Values(
        BadCase{"WrongSignature", [] { Bytes s = Abc(); s[1] = 'D'; return s; }, 3, JcalgError::kSignature},
        BadCase{"ShorterThanHeader", [] { return Bytes{'J', 'C', 3, 0, 0, 0, 0, 0, 0}; }, 3,
                JcalgError::kSignature},
        BadCase{"NoCodeWords", [] { return StreamBuilder().Build(0); }, 0, JcalgError::kTruncated},
        BadCase{"EndsWithoutEndCode",
                [] {
                  // One whole word, cut inside the second literal; zero padding would read as an end code.
                  Bytes s = StreamBuilder().Width8().Text8("abc").Build(3);
                  // ShorterThanHeader shows that nine bytes are too few for the header; here the
                  // ten header bytes and four more remain.
                  s.resize(10 + 4);
                  return s;
                },
                3, JcalgError::kTruncated},
        BadCase{"CutInsideRawRun",
                [] {
                  Bytes s = StreamBuilder().Raw(Noise(256, 1), 0, 1).End().Build(256);
                  // Only 40 bytes of the 256-byte raw run are left after the header.
                  s.resize(10 + 40);
                  return s;
                },
                256, JcalgError::kTruncated},
        BadCase{"LiteralBeforeWidth", [] { return StreamBuilder().Literal(1, 8).End().Build(1); }, 1,
                JcalgError::kNoWidth},
        BadCase{"OffsetZero", [] { return StreamBuilder().Width8().Text8("ab").LongPhrase(3, 0, 8, 2).End().Build(8); },
                8, JcalgError::kBadOffset},
        BadCase{"OffsetBeyondOutput", [] { return StreamBuilder().Width8().Text8("ab").Short(3, 2).End().Build(4); }, 4,
                JcalgError::kBadOffset},
        BadCase{"LastOffsetOnEmptyOutput", [] { return StreamBuilder().RepPhrase(2).End().Build(2); }, 2,
                JcalgError::kBadOffset},
        BadCase{"OneByteCopyBeyondOutput", [] { return StreamBuilder().Width8().Text8("ab").CopyOne(3).End().Build(3); },
                3, JcalgError::kBadOffset},
        BadCase{"HugeOffsetUnderLargeK",
                [] { return StreamBuilder().Width8().Text8("ab").SetK(3, 40).LongPhrase(4, 1, 40, 2).End().Build(4); }, 4,
                JcalgError::kBadOffset},
        BadCase{"LiteralPastDeclaredLength", [] { return StreamBuilder().Width8().Text8("abcd").End().Build(3); }, 8,
                JcalgError::kNoRoom},
        BadCase{"CopyPastDeclaredLength", [] { return StreamBuilder().Width8().Text8("a").RepPhrase(40).End().Build(20); },
                41, JcalgError::kNoRoom},
        BadCase{"RawRunPastDeclaredLength", [] { return StreamBuilder().Raw(Noise(256, 1), 0, 1).End().Build(255); },
                300, JcalgError::kNoRoom},
        BadCase{"DeclaredLengthAboveRoom", [] { return Abc(); }, 2, JcalgError::kNoRoom},
        BadCase{"GammaBeyond32Bits",
                [] { return StreamBuilder().Width8().Text8("a").RepPhrase(std::uint64_t{1} << 33).End().Build(9); }, 9,
                JcalgError::kNoRoom},
        BadCase{"EndBeforeDeclaredLength", [] { return StreamBuilder().Width8().Text8("abc").End().Build(4); }, 4,
                JcalgError::kLengthMismatch},
        BadCase{"ChecksumMismatch", [] { return StreamBuilder().Width8().Text8("abcd").End().Build(4, 0xACA5A6A3u); }, 4,
                JcalgError::kChecksum}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// "abcd" has checksum 0xACA5A6A2, yet a 0 in the field lets it through unchecked.
TEST(JcalgDecode, ZeroChecksumFieldMeansUnchecked) {
  const Decoded d = Decode(StreamBuilder().Width8().Text8("abcd").End().Build(4, 0), 4);
  EXPECT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(ToString(d.bytes), "abcd");
}

TEST(JcalgDecode, CorrectChecksumIsAccepted) {
  const Decoded d = Decode(StreamBuilder().Width8().Text8("abcd").End().Build(4, 0xACA5A6A2u), 4);
  EXPECT_EQ(d.error, JcalgError::kNone);
}

// Bytes after the end code are never read.
TEST(JcalgDecode, IgnoresStrayBytesAfterLastWord) {
  Bytes s = Abc();
  s.push_back(0xFF);
  s.push_back(0xFF);
  const Decoded d = Decode(s, 3);
  EXPECT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(ToString(d.bytes), "abc");
}

TEST(JcalgDecode, DoesNotWritePastDeclaredLength) {
  // Room for more than the stream declares: the bytes after it stay untouched,
  // for a repeated byte and for a far copy (offset 10, length 9 from byte 10)
  // whose two eight-byte moves would write bytes 10 to 25: fine with the end at
  // 27, one byte too far with the end at 25.
  const struct {
    Bytes stream;
    std::size_t length;
    const char* text;
  } cases[] = {
      {StreamBuilder().Width8().Text8("a").RepPhrase(9).End().Build(10), 10, "aaaaaaaaaa"},
      {StreamBuilder().Width8().Text8("abcdefghij").LongPhrase(3, 10, 8, 5).End().Build(19), 19,
       "abcdefghijabcdefghi"},
      {StreamBuilder().Width8().Text8("abcdefghij").LongPhrase(3, 10, 8, 5).Text8("KLMNOPQR").End().Build(27), 27,
       "abcdefghijabcdefghiKLMNOPQR"},
      {StreamBuilder().Width8().Text8("abcdefghij").LongPhrase(3, 10, 8, 5).Text8("KLMNOP").End().Build(25), 25,
       "abcdefghijabcdefghiKLMNOP"},
  };
  for (const auto& c : cases) {
    // A room of 64 bytes prefilled with 0xEE: any byte from the produced length onward that is no
    // longer 0xEE was written past the declared length.
    Bytes room(64, 0xEE);
    const JcalgDecodeResult r = JcalgDecode(c.stream, room);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r.produced, c.length);
    EXPECT_EQ(std::string(room.begin(), room.begin() + c.length), c.text);
    for (std::size_t i = c.length; i < room.size(); ++i) EXPECT_EQ(room[i], 0xEE) << c.text << " byte " << i;
  }
}

// Runs of literals of every length around the decoder's batch of seven, at both
// widths, each run ended by another code form, decoded by both decoders.
class LiteralRunTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(LiteralRunTest, EveryRunLengthComesOutExactly) {
  const unsigned width = GetParam();
  // Width 7 literals add base 0x20, while width 8 has no base; either way the expected byte is the
  // value plus the base.
  const std::uint8_t base = width == 7 ? 0x20 : 0;
  StreamBuilder b;
  if (width == 7) b.Width7(base); else b.Width8();
  Bytes want;
  std::uint32_t seed = 5;
  for (unsigned run = 1; run <= 20; ++run) {
    for (unsigned i = 0; i < run; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The mask keeps width bits: 0 to 127 at width 7 and 0 to 255 at width 8.
      const std::uint32_t v = (seed >> 24) & ((1u << width) - 1);
      b.Literal(v, width);
      want.push_back(static_cast<std::uint8_t>(v + base));
    }
    b.Bits(0b001, 3).Bits(1, 4);  // the zero byte
    want.push_back(0);
  }
  for (unsigned tail = 0; tail < 9; ++tail) {  // a run right up to the end of the room
    b.Literal(tail, width);
    want.push_back(static_cast<std::uint8_t>(tail + base));
  }
  // Runs of 1 to 20 give 210 literals; with 20 zero bytes and a tail of 9, that makes 239 expected
  // bytes.
  const Bytes stream = b.End().Build(static_cast<std::uint32_t>(want.size()), JcalgChecksum(want));
  const Decoded d = Decode(stream, want.size());
  ASSERT_EQ(d.error, JcalgError::kNone);
  EXPECT_EQ(d.bytes, want);
  std::string grown;
  // JcalgDecodeTo must give the same bytes from the same stream and declared length.
  ASSERT_EQ(JcalgDecodeTo(stream, want.size(), grown), JcalgError::kNone);
  EXPECT_EQ(ToBytes(grown), want);
  // One literal more than the declared length is refused, not written.
  const Bytes shorter = b.Build(static_cast<std::uint32_t>(want.size() - 1));
  // Sixteen spare bytes of room do not help, because the extra literal exceeds the declared
  // length.
  EXPECT_EQ(Decode(shorter, want.size() + 16).error, JcalgError::kNoRoom);
}

INSTANTIATE_TEST_SUITE_P(Widths, LiteralRunTest, ::testing::Values(7u, 8u));

// Two literals and then one repeat of n - 2 bytes at the starting last offset of 1 give a
// 3,000,000-byte output from a few stream bytes, which JcalgDecodeTo grows into.
TEST(JcalgDecodeTo, GrowsToLongOutput) {
  const std::uint32_t n = 3'000'000;
  const Bytes s = StreamBuilder().Width8().Text8("xy").RepPhrase(n - 2).End().Build(n);
  std::string out;
  ASSERT_EQ(JcalgDecodeTo(s, n, out), JcalgError::kNone);
  ASSERT_EQ(out.size(), n);
  EXPECT_EQ(out[0], 'x');
  for (std::size_t i = 1; i < n; ++i) ASSERT_EQ(out[i], 'y') << i;  // offset 1 repeats the last byte
}

// Abc declares 3 while the caller names 4, so the call is refused and out stays empty.
TEST(JcalgDecodeTo, RefusesWhenEntryLengthDiffers) {
  std::string out;
  EXPECT_EQ(JcalgDecodeTo(Abc(), 4, out), JcalgError::kLengthMismatch);
  EXPECT_TRUE(out.empty());
}

// The header claims 1 << 30 bytes, but the codes yield only 3. The call fails with
// kLengthMismatch, and a capacity below 1 << 20 shows the string never reserved the claimed size.
TEST(JcalgDecodeTo, LyingLengthFailsAndLeavesNothing) {
  const Bytes s = StreamBuilder().Width8().Text8("abc").End().Build(1u << 30);
  std::string out;
  EXPECT_EQ(JcalgDecodeTo(s, 1u << 30, out), JcalgError::kLengthMismatch);
  EXPECT_TRUE(out.empty());
  EXPECT_LT(out.capacity(), 1u << 20);
}

}  // namespace
}  // namespace lorvik
