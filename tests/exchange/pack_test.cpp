/*
 * Tests the packed-entry file format and its reader and writer, through both the global Pack*
 * functions and separate PackFile objects. Each entry is an eight-byte header of two little-endian
 * 32-bit words, the entry length and then the stored length, followed by the stored bytes. The
 * stored bytes are either the entry itself or a compressed stream that starts with "JC". The
 * writer works on a temporary and replaces the target only on a successful close, so a failed or
 * abandoned write leaves the old file in place. The reader returns entries in order, steps over an
 * entry whose frame is intact but whose content is refused, and stops at a truncated header or
 * body.
 */
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "StreamBuilder.h"
#include "exchange/pack/Pack.h"
#include "fakes/FileSizeLimit.h"

namespace lorvik {
namespace {

using testing::StreamBuilder;

// Makes repeatable pseudo-random bytes. Each step is a linear congruential update of seed, and the
// top byte of the state becomes the output byte, so equal seeds give equal data that hardly
// compresses.
std::string Noise(std::size_t n, std::uint32_t seed) {
  std::string out(n, '\0');
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return out;
}

// Builds text that repeats one record shape with CRLF line ends and non-ASCII letters, so it
// compresses well. Records differ only in their numbers: i = 2 gives "2003-102" and "Nr. 14".
std::string Records(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "2003-" + std::to_string(100 + i) + "\r\nTitel über Gedächtnis Nr. " + std::to_string(i * 7) +
           "\r\nMüller, Hans; Smith, Jane\r\nSome notes on the subject of index " + std::to_string(i) + "\r\n";
  }
  return out;
}

// Encodes v as four little-endian bytes, the same way the pack header stores its two lengths;
// Le32(258) is "\x02\x01\0\0".
std::string Le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lorvik-pack-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // All Pack* functions share one global pack, so it is closed first to leave no writer or
    // reader open for the next test. Only top-level names are unlinked, which covers what these
    // tests create.
    PackClose();
    for (const auto& f : Files()) ::unlink((dir_ + "/" + f).c_str());
    ::rmdir(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Lists the folder's names except "." and "..", giving an empty set if the folder cannot be
  // opened; tests use it to show that no temporary file remains beside the target.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
      }
      ::closedir(d);
    }
    return names;
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Reads every entry through the global reader, checks that PackEntrySize matches each returned
  // entry, and checks that it is -1 once the entries run out.
  std::vector<std::string> ReadAll(const std::string& path) {
    std::vector<std::string> entries;
    EXPECT_TRUE(PackOpen(path));
    while (auto e = PackNextEntry()) {
      EXPECT_EQ(PackEntrySize(), static_cast<std::int64_t>(e->size()));
      entries.emplace_back(*e);
    }
    EXPECT_EQ(PackEntrySize(), -1);
    EXPECT_TRUE(PackClose());
    return entries;
  }

  std::string dir_;
};

// Levels 0 to 8 pick a window size from the table; any other level, negative or above 8, gets the
// largest window, 65536.
TEST(PackWindowForLevel, FollowsTheTable) {
  const std::uint32_t expected[] = {1024, 2048, 4096, 8192, 16384, 32768, 40960, 57344, 65536};
  for (int level = 0; level <= 8; ++level) EXPECT_EQ(PackWindowForLevel(level), expected[level]) << level;
  for (int level : {-1, 9, 100, -1000}) EXPECT_EQ(PackWindowForLevel(level), 65536u) << level;
}

TEST_F(PackTest, OneByteEntryIsStoredRaw) {
  ASSERT_TRUE(PackCreate(Path("one.lvx")));
  ASSERT_TRUE(PackAddData("x", 1, 5));
  ASSERT_TRUE(PackClose());
  // A one-byte entry cannot shrink, so it is stored raw: entry length 1, stored length 1, then the
  // byte itself, nine bytes in all.
  EXPECT_EQ(Slurp(Path("one.lvx")), std::string("\x01\0\0\0\x01\0\0\0x", 9));
}

TEST_F(PackTest, CompressibleEntryIsStoredAsStream) {
  const std::string data = Records(200);
  ASSERT_TRUE(PackCreate(Path("r.lvx")));
  ASSERT_TRUE(PackAddData(data, 5));
  ASSERT_TRUE(PackClose());
  const std::string file = Slurp(Path("r.lvx"));
  ASSERT_GT(file.size(), 18u);
  EXPECT_EQ(file.substr(0, 4), Le32(static_cast<std::uint32_t>(data.size())));
  // The stored length counts everything after the eight header bytes, so for a single entry it is
  // the file size minus 8.
  EXPECT_EQ(file.substr(4, 4), Le32(static_cast<std::uint32_t>(file.size() - 8)));
  // The compressed stream opens with the two-byte signature "JC", followed by the entry length
  // again as a little-endian word.
  EXPECT_EQ(file.substr(8, 2), "JC");
  EXPECT_EQ(file.substr(10, 4), Le32(static_cast<std::uint32_t>(data.size())));
  EXPECT_LT(file.size(), data.size() / 3);
}

TEST_F(PackTest, IncompressibleEntryIsStoredRaw) {
  const std::string data = Noise(5000, 3);
  ASSERT_TRUE(PackCreate(Path("n.lvx")));
  ASSERT_TRUE(PackAddData(data, 8));
  ASSERT_TRUE(PackClose());
  // Noise does not shrink, so its stored length equals its entry length and its bytes follow
  // unchanged.
  EXPECT_EQ(Slurp(Path("n.lvx")), Le32(5000) + Le32(5000) + data);
}

// Raw entries carry equal entry and stored lengths, so a stream that comes out exactly as long as
// its source cannot be stored as a stream; the test expects the source bytes instead.
TEST_F(PackTest, StreamOfExactlyEntryLengthIsStoredRaw) {
  // Find a source whose stream comes out exactly as long as the source itself.
  std::string found;
  for (std::uint32_t seed = 0; seed < 20000 && found.empty(); ++seed) {
    std::string s = Noise(102, seed);
    const std::size_t repeat = seed % 40;
    // Copying the first seed % 40 bytes to offset 60 adds a repeat whose length changes with the
    // seed, which varies the encoded length until one equals 102.
    for (std::size_t i = 0; i < repeat; ++i) s[60 + i] = s[i];
    const auto stream = JcalgEncode({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()},
                                    PackWindowForLevel(5), SIZE_MAX);
    if (stream && stream->size() == s.size()) found = s;
  }
  ASSERT_FALSE(found.empty());
  ASSERT_TRUE(PackCreate(Path("x.lvx")));
  ASSERT_TRUE(PackAddData(found, 5));
  ASSERT_TRUE(PackClose());
  EXPECT_EQ(Slurp(Path("x.lvx")), Le32(102) + Le32(102) + found);
}

// Runs the round trip at every level from -1 to 9, which includes out-of-range levels on both
// sides.
class PackRoundTripTest : public PackTest, public ::testing::WithParamInterface<int> {};

TEST_P(PackRoundTripTest, EntriesComeBackInOrder) {
  // Mixes compressible text, a single byte, noise, a zero run longer than the 65536-byte largest
  // window, and text with noise in the middle, so raw and compressed entries alternate in one
  // file.
  const std::vector<std::string> entries = {Records(300), "x", Noise(3000, 1), std::string(70000, '\0'),
                                            Records(5) + Noise(2000, 2) + Records(5), Records(1200)};
  ASSERT_TRUE(PackCreate(Path("all.lvx")));
  for (const auto& e : entries) ASSERT_TRUE(PackAddData(e, GetParam()));
  ASSERT_TRUE(PackClose());
  EXPECT_EQ(ReadAll(Path("all.lvx")), entries);
}

INSTANTIATE_TEST_SUITE_P(Levels, PackRoundTripTest, ::testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9));

TEST_F(PackTest, EmptyDataIsRefusedAndNothingWritten) {
  ASSERT_TRUE(PackCreate(Path("e.lvx")));
  // Empty text, a null pointer with a length, and a zero length are all refused, and none of them
  // writes a header, so the closed file stays empty.
  EXPECT_FALSE(PackAddData("", 5));
  EXPECT_FALSE(PackAddData(nullptr, 10, 5));
  EXPECT_FALSE(PackAddData("abc", 0, 5));
  ASSERT_TRUE(PackClose());
  EXPECT_EQ(Slurp(Path("e.lvx")), "");
}

TEST_F(PackTest, EmptyFileHasNoEntries) {
  Spit(Path("empty.lvx"), "");
  ASSERT_TRUE(PackOpen(Path("empty.lvx")));
  EXPECT_FALSE(PackNextEntry().has_value());
  EXPECT_EQ(PackEntrySize(), -1);
}

// A header with both lengths zero is a valid empty entry of size 0, and reading goes on to the raw
// entry "q" that follows.
TEST_F(PackTest, ZeroLengthHeaderIsAnEmptyEntry) {
  Spit(Path("z.lvx"), std::string(8, '\0') + Le32(1) + Le32(1) + "q");
  ASSERT_TRUE(PackOpen(Path("z.lvx")));
  auto e = PackNextEntry();
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->empty());
  EXPECT_EQ(PackEntrySize(), 0);
  e = PackNextEntry();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, "q");
  EXPECT_FALSE(PackNextEntry().has_value());
}

std::string StreamString(const std::vector<std::uint8_t>& s) { return std::string(s.begin(), s.end()); }

// Frames the stored bytes with a header that holds length as the entry length and the byte count
// as the stored length.
std::string Entry(std::uint32_t length, const std::string& stored) {
  return Le32(length) + Le32(static_cast<std::uint32_t>(stored.size())) + stored;
}

struct BadFileCase {
  const char* name;
  std::string (*file)();
};

class RefusedEntryTest : public PackTest, public ::testing::WithParamInterface<BadFileCase> {};

// Each bad case keeps its stored length true, so the reader can step over the refused content,
// report no entry with size -1, and still find the good entry after it.
TEST_P(RefusedEntryTest, GivesNoneThenGoesOn) {
  // A good entry after the bad one is still found when the bad one's frame is intact.
  const std::string good = Entry(3, "abc");
  Spit(Path("bad.lvx"), GetParam().file() + good);
  ASSERT_TRUE(PackOpen(Path("bad.lvx")));
  EXPECT_FALSE(PackNextEntry().has_value());
  EXPECT_EQ(PackEntrySize(), -1);
  const auto next = PackNextEntry();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, "abc");
}

// Each case builds its bad entry when the test runs, and the case's name becomes the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedEntryTest,
    ::testing::Values(
        BadFileCase{"ChecksumMismatch",
                    [] { return Entry(4, StreamString(StreamBuilder().Width8().Text8("abcd").End().Build(4, 1))); }},
        BadFileCase{"WrongSignature",
                    [] {
                      std::string s = StreamString(StreamBuilder().Width8().Text8("abcd").End().Build(4));
                      // The stream is built correctly, then its first signature byte is
                      // overwritten.
                      s[0] = 'X';
                      return Entry(4, s);
                    }},
        BadFileCase{"StreamLengthDiffersFromEntry",
                    [] { return Entry(5, StreamString(StreamBuilder().Width8().Text8("abcd").End().Build(4))); }},
        BadFileCase{"StreamShortOfEntryLength",
                    [] { return Entry(900'000'000, StreamString(StreamBuilder().Width8().Text8("ab").End().Build(900'000'000))); }},
        BadFileCase{"MalformedCode",
                    [] { return Entry(4, StreamString(StreamBuilder().Width8().Text8("a").Short(9, 3).End().Build(4))); }},
        BadFileCase{"LengthAboveBound", [] { return Le32(kPackMaxEntryBytes + 1) + Le32(3) + "abc"; }},
        BadFileCase{"RawLengthAboveBound", [] { return Le32(0xFFFFFFFFu) + Le32(0) ; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a refused entry, a stored length that runs past the end of the file ends reading for
// good, and later calls also give nothing.
TEST_F(PackTest, StoredLengthBeyondFileEndsReading) {
  Spit(Path("cut.lvx"), Le32(100) + Le32(100) + "only a little");
  ASSERT_TRUE(PackOpen(Path("cut.lvx")));
  EXPECT_FALSE(PackNextEntry().has_value());
  EXPECT_EQ(PackEntrySize(), -1);
  EXPECT_FALSE(PackNextEntry().has_value());
}

TEST_F(PackTest, HugeClaimedStoredLengthIsRefusedUnread) {
  // The header claims almost 4 GiB while only three bytes follow, so the entry must be refused
  // from its header alone.
  Spit(Path("huge.lvx"), Le32(0xFFFFFFF0u) + Le32(0xFFFFFFF0u) + "abc");
  ASSERT_TRUE(PackOpen(Path("huge.lvx")));
  EXPECT_FALSE(PackNextEntry().has_value());
}

TEST_F(PackTest, ShortHeaderIsTheEnd) {
  // Three trailing bytes are fewer than a header, so they count as the end of the file rather than
  // as a bad entry.
  Spit(Path("short.lvx"), Entry(3, "abc") + "\x05\0\0");
  ASSERT_TRUE(PackOpen(Path("short.lvx")));
  ASSERT_TRUE(PackNextEntry().has_value());
  EXPECT_FALSE(PackNextEntry().has_value());
  EXPECT_EQ(PackEntrySize(), -1);
}

TEST_F(PackTest, NothingIsReadWhenNotOpenForReading) {
  // The reader gives nothing before any open and also while a file is being written. Closing with
  // nothing open succeeds, so a second close is harmless.
  EXPECT_FALSE(PackNextEntry().has_value());
  EXPECT_EQ(PackEntrySize(), -1);
  ASSERT_TRUE(PackCreate(Path("w.lvx")));
  EXPECT_FALSE(PackNextEntry().has_value());
  ASSERT_TRUE(PackClose());
  EXPECT_TRUE(PackClose());  // harmless twice
}

TEST_F(PackTest, NothingIsWrittenWhenNotOpenForWriting) {
  // Adding fails both with no file open and with a file open for reading, and the file being read
  // keeps its bytes.
  EXPECT_FALSE(PackAddData("abc", 5));
  Spit(Path("r.lvx"), Entry(3, "abc"));
  ASSERT_TRUE(PackOpen(Path("r.lvx")));
  EXPECT_FALSE(PackAddData("abc", 5));
  PackClose();
  EXPECT_EQ(Slurp(Path("r.lvx")), Entry(3, "abc"));
}

TEST_F(PackTest, OpenAndCreateFailOnBadPaths) {
  EXPECT_FALSE(PackOpen(Path("missing.lvx")));
  EXPECT_FALSE(PackOpen(dir_));  // a directory is no packed file
  EXPECT_FALSE(PackCreate(Path("no/such/dir/x.lvx")));
  // After a failed create no writer is open, so adding and reading both fail.
  EXPECT_FALSE(PackAddData("abc", 5));
  EXPECT_FALSE(PackNextEntry().has_value());
}

// While entries are added the target keeps its old bytes. After closing, it holds the new entries
// and the temporary is gone.
TEST_F(PackTest, OldFileStaysUntilCloseAndNoTemporaryRemains) {
  Spit(Path("b.lvx"), "old backup");
  ASSERT_TRUE(PackCreate(Path("b.lvx")));
  ASSERT_TRUE(PackAddData(Records(50), 5));
  EXPECT_EQ(Slurp(Path("b.lvx")), "old backup");
  ASSERT_TRUE(PackClose());
  EXPECT_EQ(ReadAll(Path("b.lvx")), std::vector<std::string>{Records(50)});
  EXPECT_EQ(Files(), std::set<std::string>{"b.lvx"});
}

TEST_F(PackTest, OpeningAnotherFileCommitsTheWrittenOne) {
  ASSERT_TRUE(PackCreate(Path("a.lvx")));
  ASSERT_TRUE(PackAddData(Records(10), 5));
  // Opening a file for reading first closes the open writer, so the entry just added can be read
  // back at once.
  ASSERT_TRUE(PackOpen(Path("a.lvx")));
  const auto e = PackNextEntry();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, Records(10));
}

// A PackFile destroyed without Close discards its work: the old target stays and no temporary is
// left behind.
TEST_F(PackTest, AbandonedWriterLeavesTargetAlone) {
  Spit(Path("keep.lvx"), "previous");
  {
    PackFile pack;
    ASSERT_TRUE(pack.Create(Path("keep.lvx")));
    ASSERT_TRUE(pack.AddData(Records(10), 5));
  }
  EXPECT_EQ(Slurp(Path("keep.lvx")), "previous");
  EXPECT_EQ(Files(), std::set<std::string>{"keep.lvx"});
}

TEST_F(PackTest, FailedWriteIsReportedAndOldFileKept) {
  Spit(Path("full.lvx"), "previous backup");
  ASSERT_TRUE(PackCreate(Path("full.lvx")));
  {
    test::FileSizeLimit limit(4096);
    // Under the size limit, writing 100000 noise bytes fails. The writer then stays failed, so
    // later adds and Close also fail and the target is untouched.
    EXPECT_FALSE(PackAddData(Noise(100000, 5), 5));
    EXPECT_FALSE(PackAddData("abc", 5));  // the file is broken; later entries are refused too
  }
  EXPECT_FALSE(PackClose());
  EXPECT_EQ(Slurp(Path("full.lvx")), "previous backup");
  EXPECT_EQ(Files(), std::set<std::string>{"full.lvx"});
}

TEST_F(PackTest, AnEntryOverTheBoundSpoilsTheFileAndTheOldOneStays) {
  Spit(Path("big.lvx"), "previous backup");
  // The constructor argument is the largest entry this pack accepts, here 100 bytes.
  PackFile pack(100);
  ASSERT_TRUE(pack.Create(Path("big.lvx")));
  EXPECT_FALSE(pack.AddData(std::string(101, 'a'), 5));
  // The refused entry records EFBIG, the errno.h file-too-large error.
  EXPECT_EQ(pack.WriteErrorNumber(), EFBIG);
  EXPECT_FALSE(pack.AddData("abc", 5));  // nothing after a refused entry
  EXPECT_FALSE(pack.Close());
  EXPECT_EQ(Slurp(Path("big.lvx")), "previous backup");
  EXPECT_EQ(Files(), std::set<std::string>{"big.lvx"});
  // The bound itself fits.
  ASSERT_TRUE(pack.Create(Path("big.lvx")));
  EXPECT_TRUE(pack.AddData(std::string(100, 'a'), 5));
  EXPECT_TRUE(pack.Close());
  EXPECT_EQ(ReadAll(Path("big.lvx")), std::vector<std::string>{std::string(100, 'a')});
}

// Missing files, empty files and directories are refused without spoiling the pack; only
// work.txt's whole contents become an entry.
TEST_F(PackTest, AddFileReadsWholeFile) {
  const std::string data = Records(80) + Noise(500, 8);
  Spit(Path("work.txt"), data);
  Spit(Path("empty.txt"), "");
  ASSERT_TRUE(PackCreate(Path("f.lvx")));
  EXPECT_FALSE(PackAddFile(Path("missing.txt"), 5));
  EXPECT_FALSE(PackAddFile(Path("empty.txt"), 5));
  EXPECT_FALSE(PackAddFile(dir_, 5));
  ASSERT_TRUE(PackAddFile(Path("work.txt"), 5));
  ASSERT_TRUE(PackClose());
  EXPECT_EQ(ReadAll(Path("f.lvx")), std::vector<std::string>{data});
}

// Each PackFile holds its own state apart from the global functions; the EntrySize of 11 is the
// length of "first entry".
TEST_F(PackTest, InstancesAreIndependent) {
  PackFile writer;
  ASSERT_TRUE(writer.Create(Path("i.lvx")));
  ASSERT_TRUE(writer.AddData("first entry", 0));
  ASSERT_TRUE(writer.AddData(Records(3), 8));
  ASSERT_TRUE(writer.Close());
  PackFile reader;
  ASSERT_TRUE(reader.Open(Path("i.lvx")));
  auto e = reader.NextEntry();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, "first entry");
  EXPECT_EQ(reader.EntrySize(), 11);
  e = reader.NextEntry();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, Records(3));
  EXPECT_FALSE(reader.NextEntry().has_value());
  EXPECT_EQ(reader.EntrySize(), -1);
}

}  // namespace
}  // namespace lorvik
