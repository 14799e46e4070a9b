// Entries written and read a slice at a time: the length fields filled in at
// the end, the codes valid for the whole-entry decoder, the bytes handed out in
// order, and the file left alone when the entry goes wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "StreamBuilder.h"
#include "exchange/pack/Pack.h"
#include "fakes/FileSizeLimit.h"

namespace lorvik {
namespace {

using testing::StreamBuilder;

// Only views the string's bytes, so the span is valid only as long as the string lives.
std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Notes-like text, different in every record, so that phrases reach back
// into earlier blocks as well as close by.
std::string Notes(std::size_t bytes, std::uint32_t seed) {
  static const char* const kWords[] = {"Ged\xE4" "chtnis", "Erinnerung", "und", "der", "Wissen", "\xFC" "ber",
                                       "Notiz", "Quelle", "Buch", "Seite", "Kapitel", "Fjord", "Reise"};
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    // A linear congruential step: the same seed always gives the same text.
    seed = seed * 1664525u + 1013904223u;
    // The word is chosen from the upper bits because the low bits of such a generator repeat with
    // a short period.
    out += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
    // About one word in 13 is followed by a CRLF, the others by a space.
    out += (seed >> 8) % 13 == 0 ? "\r\n" : " ";
    if ((seed >> 4) % 29 == 0) out += std::to_string(seed % 10000);
  }
  // Cuts the last word so the text is exactly `bytes` long.
  out.resize(bytes);
  return out;
}

std::string NoiseText(std::size_t n, std::uint32_t seed) {
  const auto v = testing::Noise(n, seed);
  return std::string(v.begin(), v.end());
}

class PackStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place. A failed ASSERT in SetUp ends the test before it runs.
    char tmpl[] = "/tmp/lorvik-pack-stream-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // The directory order is unspecified; the result is only compared with one-name lists.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  // Writes `data` as one entry, handed over `piece` bytes at a time.
  EntryEnd WriteStreamed(const std::string& path, const std::string& data, int level, std::size_t piece,
                         EntryForm form = EntryForm::kPacked) {
    PackFile pack;
    EXPECT_TRUE(pack.Create(path));
    EXPECT_TRUE(pack.BeginEntry(level, form));
    // substr clamps the last piece to what is left. Empty data makes no AddToEntry call at all.
    for (std::size_t at = 0; at < data.size(); at += piece)
      EXPECT_TRUE(pack.AddToEntry(std::string_view(data).substr(at, piece)));
    const EntryEnd end = pack.FinishEntry();
    EXPECT_TRUE(pack.Close());
    return end;
  }

  // The first entry read whole and read in slices; both must agree.
  std::string ReadBack(const std::string& path) {
    // Two separate PackFiles are used, so the sliced read starts from the beginning of the file
    // rather than after the whole read.
    PackFile whole;
    EXPECT_TRUE(whole.Open(path));
    const auto entry = whole.NextEntry();
    EXPECT_TRUE(entry.has_value());
    PackFile sliced;
    EXPECT_TRUE(sliced.Open(path));
    std::string joined;
    std::size_t slices = 0;
    EXPECT_EQ(sliced.ReadEntry([&](std::string_view s) {
      joined += s;
      ++slices;
      // EntrySize already gives the full size during the first slice. The check against 0 avoids
      // dereferencing an empty optional when NextEntry failed.
      EXPECT_EQ(sliced.EntrySize(), static_cast<std::int64_t>(entry ? entry->size() : 0));
      return true;
    }), EntryRead::kRead);
    EXPECT_EQ(joined, entry.value_or(""));
    EXPECT_GE(slices, 1u);
    return joined;
  }

  std::string dir_;
};

TEST(JcalgChecksumState, GivesTheWholeChecksumForAnyPieces) {
  // "abcd" and "abcde" as the format states them, byte by byte and whole.
  for (const auto& [text, sum] : {std::pair<std::string, std::uint32_t>{"abcd", 0xACA5A6A2u},
                                  {"abcde", 0xD8C2CCC1u}, {"abc", 0u}, {"", 0u}}) {
    JcalgChecksumState bytewise, whole;
    for (char c : text) bytewise.Add(AsBytes(std::string_view(&c, 1)));
    whole.Add(AsBytes(text));
    EXPECT_EQ(bytewise.Value(), sum) << text;
    EXPECT_EQ(whole.Value(), sum) << text;
  }
  const std::string data = Notes(10007, 3);
  // Pieces of 1, 3 and 5 bytes cross every four-byte boundary. 10007 leaves three bytes over after
  // the last full group of four.
  for (std::size_t piece : {1u, 3u, 4u, 5u, 4096u, 10007u}) {
    JcalgChecksumState s;
    for (std::size_t at = 0; at < data.size(); at += piece) s.Add(AsBytes(std::string_view(data).substr(at, piece)));
    EXPECT_EQ(s.Value(), JcalgChecksum(AsBytes(data))) << piece;
  }
}

struct StreamedCase {
  const char* name;
  std::size_t bytes;
  int level;
  std::size_t piece;
};

class StreamedEntryTest : public PackStreamTest, public ::testing::WithParamInterface<StreamedCase> {};

// Several blocks of the encoder and several slices of the reader, pieces that
// straddle both, the fast level, the backup's level and the optimal parse.
TEST_P(StreamedEntryTest, ComesBackWholeAndInSlicesAndStaysAsSmallAsInOneGo) {
  const StreamedCase c = GetParam();
  const std::string data = Notes(c.bytes, 7);
  ASSERT_EQ(WriteStreamed(Path("s.lvx"), data, c.level, c.piece), EntryEnd::kWritten);
  EXPECT_EQ(ReadBack(Path("s.lvx")), data);
  PackFile once;
  ASSERT_TRUE(once.Create(Path("o.lvx")));
  ASSERT_TRUE(once.AddData(data, c.level));
  ASSERT_TRUE(once.Close());
  // The reference is the same data added in one AddData call at the same level.
  const double streamed = static_cast<double>(Slurp(Path("s.lvx")).size());
  const double whole = static_cast<double>(Slurp(Path("o.lvx")).size());
  // Blocks of a megabyte and more are parsed in halves on two cores.
  EXPECT_LE(streamed, whole * 1.005) << c.name;
  const std::string file = Slurp(Path("s.lvx"));
  // However the threads ran, the same bytes.
  ASSERT_EQ(WriteStreamed(Path("t.lvx"), data, c.level, c.piece), EntryEnd::kWritten);
  EXPECT_EQ(Slurp(Path("t.lvx")), file) << c.name;
  // The length fields at the front, filled in at the end.
  EXPECT_EQ(static_cast<std::uint8_t>(file[0]) | static_cast<std::uint8_t>(file[1]) << 8 |
                static_cast<std::uint8_t>(file[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[3])) << 24,
            c.bytes);
  EXPECT_EQ(file.substr(8, 2), "JC");
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedEntryTest,
                         ::testing::Values(StreamedCase{"Small", 5000, 5, 100},
                                           StreamedCase{"ThreeBlocksLevel5", 9'500'000, 5, 1'000'003},
                                           StreamedCase{"TwoBlocksLevel0", 5'000'000, 0, 65536},
                                           StreamedCase{"TwoBlocksLevel8", 4'300'000, 8, 4'300'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackStreamTest, AStreamNotShorterThanItsDataLeavesNothingAndGoesRawTheSecondTime) {
  const std::string data = NoiseText(300000, 9);
  PackFile pack;
  ASSERT_TRUE(pack.Create(Path("n.lvx")));
  ASSERT_TRUE(pack.BeginEntry(5));
  ASSERT_TRUE(pack.AddToEntry(data));
  // Noise does not pack smaller, so the entry is dropped and nothing is written for it.
  EXPECT_EQ(pack.FinishEntry(), EntryEnd::kNotShorter);
  ASSERT_TRUE(pack.BeginEntry(5, EntryForm::kRaw));
  // The split at 1000 must not show in the file.
  ASSERT_TRUE(pack.AddToEntry(std::string_view(data).substr(0, 1000)));
  ASSERT_TRUE(pack.AddToEntry(std::string_view(data).substr(1000)));
  EXPECT_EQ(pack.FinishEntry(), EntryEnd::kWritten);
  ASSERT_TRUE(pack.Close());
  // 300000 = 0x000493E0, twice, then the bytes.
  EXPECT_EQ(Slurp(Path("n.lvx")), std::string("\xE0\x93\x04\x00\xE0\x93\x04\x00", 8) + data);
  EXPECT_EQ(ReadBack(Path("n.lvx")), data);
}

TEST_F(PackStreamTest, AnEmptyEntryWritesNothing) {
  PackFile pack;
  ASSERT_TRUE(pack.Create(Path("e.lvx")));
  ASSERT_TRUE(pack.BeginEntry(5));
  EXPECT_EQ(pack.FinishEntry(), EntryEnd::kEmpty);
  ASSERT_TRUE(pack.Close());
  EXPECT_EQ(Slurp(Path("e.lvx")), "");
}

TEST_F(PackStreamTest, AnEntryOverTheBoundOrAFailedWriteLeavesTheOldFile) {
  struct Case {
    const char* name;
    std::uint32_t bound;
    std::size_t fileLimit;  // 0: none
  };
  // Once through the constructor's bound of 1000 bytes, and once with the write limit at 4096
  // bytes and the format's largest bound.
  for (const Case c : {Case{"OverTheBound", 1000, 0}, Case{"DiskFull", kPackFormatMaxBytes, 4096}}) {
    Spit(Path("old.lvx"), "previous backup");
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.fileLimit) limit.emplace(c.fileLimit);
      PackFile pack(c.bound);
      ASSERT_TRUE(pack.Create(Path("old.lvx")));
      ASSERT_TRUE(pack.BeginEntry(5));
      bool ok = true;
      // Adding stops at the first refused piece, after at most 20 pieces of 100000 bytes.
      for (int i = 0; i < 20 && ok; ++i) ok = pack.AddToEntry(NoiseText(100000, static_cast<std::uint32_t>(i)));
      // Thanks to the short-circuit, FinishEntry runs only when every piece was taken. Either way,
      // no written entry may result.
      EXPECT_FALSE(ok && pack.FinishEntry() == EntryEnd::kWritten) << c.name;
      EXPECT_FALSE(pack.Close()) << c.name;
      EXPECT_NE(pack.WriteErrorNumber(), 0) << c.name;
    }
    EXPECT_EQ(Slurp(Path("old.lvx")), "previous backup") << c.name;
    // No temporary file may be left either.
    EXPECT_EQ(Files(), std::vector<std::string>{"old.lvx"}) << c.name;
  }
}

TEST_F(PackStreamTest, AnUnfinishedEntryIsNotCommitted) {
  Spit(Path("old.lvx"), "previous backup");
  PackFile pack;
  ASSERT_TRUE(pack.Create(Path("old.lvx")));
  ASSERT_TRUE(pack.BeginEntry(5));
  ASSERT_TRUE(pack.AddToEntry("some records"));
  // Close without FinishEntry fails, so the half-written entry never replaces the old file.
  EXPECT_FALSE(pack.Close());
  EXPECT_EQ(Slurp(Path("old.lvx")), "previous backup");
}

// A sink that keeps what it got and can stop after some slices.
class Collect : public JcalgSink {
 public:
  bool Take(std::span<const std::uint8_t> bytes) override {
    // The slice is kept before the stop is decided, so the slice that stops the reading is still
    // in `got`.
    got.insert(got.end(), bytes.begin(), bytes.end());
    // With stopAfter at -1, the count, which starts at 1 and only rises, never matches it.
    return ++slices != stopAfter;
  }
  std::vector<std::uint8_t> got;
  int slices = 0;
  int stopAfter = -1;
};

class MemorySource : public JcalgSource {
 public:
  // `most` caps every Read, which imitates a source that returns short reads. A Read at the end
  // returns 0.
  explicit MemorySource(std::vector<std::uint8_t> bytes, std::size_t most = SIZE_MAX)
      : bytes_(std::move(bytes)), most_(most) {}
  std::size_t Read(std::uint8_t* to, std::size_t max) override {
    const std::size_t n = std::min({max, most_, bytes_.size() - at_});
    std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t most_;
  std::size_t at_ = 0;
};

TEST(JcalgDecodeStream, ALongRepeatRunsAcrossManySlidesOfASmallRoom) {
  // "ab", then one phrase of 1,000,000 bytes at offset 2: "abab...".
  StreamBuilder b;
  b.Width8().Text8("ab").LongPhrase(3, 2, 8, 1'000'000 - 4).End();
  Collect out;
  // The room of 4096 bytes is far smaller than the million-byte phrase, so the decoder must slide
  // it many times.
  MemorySource in(b.Build(1'000'002), 3);  // the input a few bytes at a time
  ASSERT_EQ(JcalgDecodeStream(in, 1'000'002, out, 4096), JcalgError::kNone);
  ASSERT_EQ(out.got.size(), 1'000'002u);
  // Even positions hold 'a' and odd ones 'b'.
  for (std::size_t i = 0; i < out.got.size(); ++i) ASSERT_EQ(out.got[i], i % 2 ? 'b' : 'a') << i;
  EXPECT_GT(out.slices, 100);
}

TEST(JcalgDecodeStream, RefusesWhatTheWholeDecoderRefusesAndStopsWhenAsked) {
  const std::string data = Notes(300000, 5);
  auto stream = *JcalgEncode(AsBytes(data), 32768);
  {
    Collect out;
    MemorySource in(stream);
    ASSERT_EQ(JcalgDecodeStream(in, data.size(), out, 65536), JcalgError::kNone);
    EXPECT_EQ(std::string(out.got.begin(), out.got.end()), data);
  }
  {
    Collect out;
    out.stopAfter = 1;
    MemorySource in(stream);
    // Stopping after the first slice gives exactly one slice and kStopped.
    EXPECT_EQ(JcalgDecodeStream(in, data.size(), out, 65536), JcalgError::kStopped);
    EXPECT_EQ(out.slices, 1);
  }
  struct Case {
    const char* name;
    std::size_t at;  // byte to change, from the end when `fromEnd`
    bool fromEnd;
    std::uint64_t expected;
    JcalgError error;
  };
  for (const Case c : {Case{"Checksum", 6, false, data.size(), JcalgError::kChecksum},
                       Case{"Signature", 0, false, data.size(), JcalgError::kSignature},
                       Case{"OtherLength", 0, false, data.size() + 1, JcalgError::kLengthMismatch}}) {
    auto bad = stream;
    // XOR with 0x10 flips one bit. The length case leaves the stream intact and asks for one byte
    // more than it holds.
    if (c.error != JcalgError::kLengthMismatch) bad[c.fromEnd ? bad.size() - c.at : c.at] ^= 0x10;
    Collect out;
    MemorySource in(bad);
    EXPECT_EQ(JcalgDecodeStream(in, c.expected, out, 65536), c.error) << c.name;
  }
  // Cut off before the end code.
  Collect out;
  // The last 8 bytes are dropped.
  MemorySource in(std::vector<std::uint8_t>(stream.begin(), stream.end() - 8));
  EXPECT_EQ(JcalgDecodeStream(in, data.size(), out, 65536), JcalgError::kTruncated);
}

TEST_F(PackStreamTest, ReadingStopsWhenAskedAndTheNextEntryFollows) {
  const std::string big = Notes(3'000'000, 2);
  PackFile writer;
  ASSERT_TRUE(writer.Create(Path("two.lvx")));
  ASSERT_TRUE(writer.AddData(big, 5));
  ASSERT_TRUE(writer.AddData("second", 5));
  ASSERT_TRUE(writer.Close());
  PackFile reader;
  ASSERT_TRUE(reader.Open(Path("two.lvx")));
  int slices = 0;
  // The callback returns false on its first call, so the 3,000,000-byte entry is left after one
  // slice, and the next read goes on with the second entry.
  EXPECT_EQ(reader.ReadEntry([&](std::string_view) { return ++slices < 1; }), EntryRead::kStopped);
  EXPECT_EQ(slices, 1);
  std::string second;
  EXPECT_EQ(reader.ReadEntry([&](std::string_view s) { second += s; return true; }), EntryRead::kRead);
  EXPECT_EQ(second, "second");
  // After the last entry, ReadEntry gives kDamaged and EntrySize gives -1. Rewind then goes back
  // to the first entry.
  EXPECT_EQ(reader.ReadEntry([](std::string_view) { return true; }), EntryRead::kDamaged);
  EXPECT_EQ(reader.EntrySize(), -1);
  ASSERT_TRUE(reader.Rewind());
  std::string again;
  EXPECT_EQ(reader.ReadEntry([&](std::string_view s) { again += s; return true; }), EntryRead::kRead);
  EXPECT_EQ(again, big);
}

}  // namespace
}  // namespace lorvik
