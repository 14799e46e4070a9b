// Replays the fuzzers' seed corpus and every input they ever found a fault with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/PackFuzzChecks.h"

namespace lorvik {
namespace {

namespace fs = std::filesystem;

// Lists each regular file in the target's corpus directory under the source tree, skipping
// subdirectories; the order is whatever the directory iterator yields.
std::vector<fs::path> CorpusFiles(const std::string& target) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(LORVIK_SOURCE_DIR) / "tests/exchange/corpus" / target)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  return files;
}

// Reads the whole file as raw bytes; binary mode and istreambuf_iterator keep zeros and line ends
// as they are.
std::vector<std::uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzCorpus, DecodeInputsHoldTheirChecks) {
  const auto files = CorpusFiles("decode");
  // An empty or missing corpus fails here instead of passing with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    const auto data = Slurp(f);
    // Streaming the path names the failing input in the report, and EXPECT lets the remaining
    // files still run.
    EXPECT_TRUE(fuzz::CheckDecode(data.data(), data.size())) << f;
  }
}

TEST(FuzzCorpus, RoundTripInputsComeBack) {
  const auto files = CorpusFiles("roundtrip");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    const auto data = Slurp(f);
    EXPECT_TRUE(fuzz::CheckRoundTrip(data.data(), data.size())) << f;
  }
}

}  // namespace
}  // namespace lorvik
