// Packed-entry codec against zlib on the same bytes: compressed size, encode and
// decode speed, and the encoder's peak heap. Three data sets, built here from what
// the machine has: a backup record stream of 10,000 records (IDs, keywords,
// titles, authors, sources, synopses of German and English prose with CR LF,
// delete flags, timestamps), a plain-text corpus of more than 10 MB (licence texts
// and man pages, the latter inflated in-process), and 10 MB of the shared
// libraries under /usr/lib, so that no figure is tuned to prose alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "exchange/pack/Pack.h"

// Every allocation of the process is counted, so that the encoder's peak heap can
// be read off around one call.
// The streamed encoder allocates from two threads, hence the atomics.
namespace heap {
std::atomic<std::size_t> live = 0;
std::atomic<std::size_t> peak = 0;
}  // namespace heap

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = heap::live += malloc_usable_size(p);
  std::size_t seen = heap::peak.load();
  while (now > seen && !heap::peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heap::live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class Rng {
 public:
  explicit Rng(std::uint32_t seed) : s_(seed) {}
  std::uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Small indexes far more often than large ones, as word use goes.
  std::size_t Zipf(std::size_t n) {
    const double u = (Next() % 10000) / 10000.0;
    return static_cast<std::size_t>(static_cast<double>(n) * u * u * u) % n;
  }
  template <std::size_t N>
  const char* Pick(const char* const (&words)[N]) { return words[Zipf(N)]; }

 private:
  std::uint32_t s_;
};

// Windows-1252 texts, as the records are stored.
const char* const kGerman[] = {
    "der", "die", "und", "das", "in", "zu", "den", "nicht", "von", "mit", "ist", "sich", "des", "auf", "f\xFCr",
    "eine", "als", "auch", "dem", "es", "an", "werden", "aus", "er", "hat", "da\xDF", "sie", "nach", "bei", "um",
    "Ged\xE4" "chtnis", "Wissen", "Erinnerung", "Stra\xDF" "e", "Begriff", "\xFC" "ber", "M\xFC" "nchen",
    "Verh\xE4ltnis", "Untersuchung", "Ergebnis", "Zusammenhang", "Quelle", "Aufsatz", "Zeitschrift",
    "Bibliothek", "Verweis", "Notiz", "Gesellschaft", "Geschichte", "Wirkung", "gr\xF6\xDF" "er", "w\xE4hrend",
    "Philosophie", "Sprache", "Schrift", "Denken", "Lernen", "Kapitel", "Seite", "Band", "Auflage", "Verlag"};
const char* const kEnglish[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "with", "was", "on", "be", "by",
    "this", "which", "from", "or", "are", "an", "at", "not", "memory", "knowledge", "index", "record",
    "reference", "study", "theory", "note", "chapter", "review", "journal", "method", "system", "result",
    "evidence", "language", "reading", "writing", "learning", "archive", "history", "source", "press"};
const char* const kAuthors[] = {
    "M\xFCller, Hans", "Schmidt, Petra", "Smith, Jane", "Wei\xDF, J\xFCrgen", "Brown, Alan", "Fischer, Anna",
    "Meyer, Klaus", "Taylor, Ruth", "Schr\xF6" "der, Eva", "Becker, Tom", "Wagner, Ute", "Hoffmann, Lars",
    "Johnson, Mark", "Koch, Ina", "Richter, Paul", "Klein, Sabine", "Wolf, Dieter", "Neumann, Karl"};
const char* const kSources[] = {"Zeitschrift f\xFCr Psychologie", "Journal of Memory and Language",
                                "Die Zeit", "Spektrum der Wissenschaft", "Nature", "Eigene Notiz",
                                "Vorlesung WS 2002/03", "Cognitive Science", "Merkur", "Buch"};

bool AppendFile(const fs::path& p, Bytes& out);

// Running prose for the synopses: German from the German manual pages, English
// from the licence texts, with the markup stripped and the German turned into
// Windows-1252 as the records store it.
std::string Prose(bool german) {
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::path dir = german ? "/usr/share/man/de/man1" : "/usr/share/common-licenses";
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& f : files) {
    Bytes raw;
    AppendFile(f, raw);
    std::string line;
    for (std::size_t i = 0; i <= raw.size(); ++i) {
      if (i < raw.size() && raw[i] != '\n') {
        line.push_back(static_cast<char>(raw[i]));
        continue;
      }
      if (!line.empty() && line[0] != '.' && line[0] != '\'') {
        for (std::size_t k = 0; k < line.size(); ++k) {
          const auto c = static_cast<unsigned char>(line[k]);
          if (c == '\\' && k + 1 < line.size()) {
            const char n = line[k + 1];
            if (n == 'f' && k + 2 < line.size()) k += 2;  // font change
            else if (n == '-') { text += '-'; ++k; }
            else ++k;
          } else if ((c == 0xC2 || c == 0xC3) && k + 1 < line.size()) {
            text += static_cast<char>((static_cast<unsigned char>(line[k + 1]) & 0x3F) | (c == 0xC3 ? 0xC0 : 0x80));
            ++k;
          } else if (c < 0x80) {
            text += static_cast<char>(c);
          }
        }
        text += ' ';
      }
      line.clear();
    }
  }
  return text;
}

// A passage of whole sentences from a random place in the prose.
std::string Passage(Rng& rng, const std::string& prose, std::size_t approx) {
  if (prose.size() < approx * 2) return prose.substr(0, approx);
  std::size_t from = prose.find(". ", rng.Next() % (prose.size() - approx));
  from = from == std::string::npos ? 0 : from + 2;
  std::size_t to = prose.find(". ", from + approx);
  if (to == std::string::npos) to = std::min(prose.size(), from + approx);
  return prose.substr(from, to + 1 - from);
}

std::string Sentence(Rng& rng, bool german) {
  std::string s;
  const std::size_t words = 6 + rng.Next() % 14;
  for (std::size_t w = 0; w < words; ++w) {
    std::string word = german ? rng.Pick(kGerman) : rng.Pick(kEnglish);
    if (w == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (w > 0) s += (rng.Next() % 12 == 0) ? ", " : " ";
    s += word;
  }
  return s + ". ";
}

Bytes RecordStream() {
  Rng rng(2003);
  const std::string prose[2] = {Prose(false), Prose(true)};
  std::string out;
  for (int i = 0; i < 10000; ++i) {
    const bool german = rng.Next() % 3 != 0;
    char id[32], stamp[32];
    std::snprintf(id, sizeof id, "%04d-%03d", 1998 + i / 1500, 1 + i % 1500);
    std::snprintf(stamp, sizeof stamp, "2003%02d%02d-%02d%02d%02d", 1 + rng.Next() % 12, 1 + rng.Next() % 28,
                  rng.Next() % 24, rng.Next() % 60, rng.Next() % 60);
    std::string keywords = std::string(german ? rng.Pick(kGerman) : rng.Pick(kEnglish)) + ", " +
                           (german ? rng.Pick(kGerman) : rng.Pick(kEnglish));
    std::string title = Sentence(rng, german);
    title.resize(title.size() - 2);
    std::string authors = rng.Pick(kAuthors);
    if (rng.Next() % 3 == 0) authors += std::string("; ") + rng.Pick(kAuthors);
    std::string synopsis;
    const std::size_t paragraphs = 1 + rng.Next() % 4;
    for (std::size_t p = 0; p < paragraphs; ++p) {
      synopsis += Passage(rng, prose[german ? 1 : 0], 60 + rng.Next() % 400);
      if (rng.Next() % 4 == 0) synopsis += "Siehe @ID:" + std::to_string(1998 + rng.Next() % 6) + "-00" +
                                           std::to_string(1 + rng.Next() % 9) + ". ";
      synopsis += "\r\n";
    }
    const std::string fields[] = {id, keywords, title, authors, rng.Pick(kSources), synopsis,
                                  rng.Next() % 20 == 0 ? "1" : "0", stamp};
    for (int f = 0; f < 8; ++f) {
      if (f > 0) out += '\x04';
      out += fields[f];
    }
    out += '\x05';
  }
  return Bytes(out.begin(), out.end());
}

bool AppendFile(const fs::path& p, Bytes& out) {
  if (p.extension() == ".gz") {
    gzFile f = gzopen(p.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return true;
  }
  std::ifstream in(p, std::ios::binary);
  out.insert(out.end(), std::istreambuf_iterator<char>(in), {});
  return true;
}

Bytes TextCorpus() {
  constexpr std::size_t kWant = 10u << 20;
  Bytes out;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/share/common-licenses", ec)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> man;
  for (const char* section : {"man1", "man3", "man5", "man7", "man8"}) {
    for (const auto& e : fs::directory_iterator(fs::path("/usr/share/man") / section, ec)) {
      if (e.is_regular_file() && e.path().extension() == ".gz") man.push_back(e.path());
    }
  }
  std::sort(man.begin(), man.end());
  files.insert(files.end(), man.begin(), man.end());
  for (const auto& f : files) {
    if (out.size() >= kWant) break;
    AppendFile(f, out);
  }
  return out;
}

// The ELF shared libraries directly under /usr/lib and its multiarch folders, in
// name order, cut at 10 MB.
Bytes Libraries() {
  constexpr std::size_t kWant = 10u << 20;
  std::vector<fs::path> dirs{"/usr/lib"}, files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib", ec)) {
    if (e.is_directory() && e.path().filename().string().ends_with("-linux-gnu")) dirs.push_back(e.path());
  }
  for (const auto& d : dirs) {
    for (const auto& e : fs::directory_iterator(d, ec)) {
      if (e.is_symlink() || !e.is_regular_file()) continue;
      if (e.path().filename().string().find(".so") == std::string::npos) continue;
      std::ifstream in(e.path(), std::ios::binary);
      char magic[4] = {};
      if (in.read(magic, 4) && std::memcmp(magic, "\x7f" "ELF", 4) == 0) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const auto& f : files) {
    if (out.size() >= kWant) break;
    AppendFile(f, out);
  }
  if (out.size() > kWant) out.resize(kWant);
  return out;
}

const Bytes& Data(const std::string& name) {
  static std::map<std::string, Bytes> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    Bytes data = name == "records" ? RecordStream() : name == "corpus" ? TextCorpus() : Libraries();
    it = cache.emplace(name, std::move(data)).first;
  }
  return it->second;
}

Bytes PackEncode(const Bytes& src, int level) {
  auto s = lorvik::JcalgEncode(src, lorvik::PackWindowForLevel(level), SIZE_MAX);
  return s ? std::move(*s) : Bytes{};
}

Bytes ZlibEncode(const Bytes& src, int level) {
  uLongf n = compressBound(src.size());
  Bytes out(n);
  if (compress2(out.data(), &n, src.data(), src.size(), level) != Z_OK) return {};
  out.resize(n);
  return out;
}

struct Codec {
  std::string name;
  bool zlib;
  int level;
};

void SetCounters(benchmark::State& state, const Bytes& src, const Bytes& packed) {
  state.counters["input"] = static_cast<double>(src.size());
  state.counters["compressed"] = static_cast<double>(packed.size());
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(src.size());
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(src.size()) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}

void Encode(benchmark::State& state, std::string data, Codec codec) {
  const Bytes& src = Data(data);
  Bytes packed;
  for (auto _ : state) {
    packed = codec.zlib ? ZlibEncode(src, codec.level) : PackEncode(src, codec.level);
    benchmark::DoNotOptimize(packed.data());
  }
  if (packed.empty()) state.SkipWithError("encoding failed");
  SetCounters(state, src, packed);
  if (!codec.zlib) {
    // Peak heap of one encoding beyond what was live before it (zlib allocates
    // through malloc and is not counted). The stream itself is part of it; what
    // the search and the parse take is the rest, given per window byte.
    packed.clear();
    packed.shrink_to_fit();
    const std::size_t before = heap::live;
    heap::peak = before;
    Bytes again = PackEncode(src, codec.level);
    const double peak = static_cast<double>(heap::peak - before);
    const double window = lorvik::PackWindowForLevel(codec.level);
    state.counters["peak_heap"] = peak;
    state.counters["work_per_window"] = (peak - static_cast<double>(src.size())) / window;
  }
}

// The way a backup is written: the source handed over a megabyte at a time,
// coded block by block on two cores. Its size against one core's coding of the
// whole source in one go, and the peak heap, which follows the block and the
// window, not the source.
Bytes StreamEncode(const Bytes& src, int level) {
  lorvik::JcalgStreamEncoder enc(lorvik::PackWindowForLevel(level));
  Bytes out;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::size_t at = 0; at < src.size(); at += kPiece) {
    enc.Add(std::span<const std::uint8_t>(src).subspan(at, std::min(kPiece, src.size() - at)));
    out.insert(out.end(), enc.Codes().begin(), enc.Codes().end());
    enc.Codes().clear();
  }
  enc.Finish();
  const auto header = enc.Header();
  out.insert(out.begin(), header.begin(), header.end());
  out.insert(out.end(), enc.Codes().begin(), enc.Codes().end());
  return out;
}

void EncodeStreamed(benchmark::State& state, std::string data, Codec codec) {
  const Bytes& src = Data(data);
  Bytes packed;
  for (auto _ : state) {
    packed = StreamEncode(src, codec.level);
    benchmark::DoNotOptimize(packed.data());
  }
  SetCounters(state, src, packed);
  const Bytes oneCore = PackEncode(src, codec.level);
  state.counters["size_vs_one_core"] = static_cast<double>(packed.size()) / static_cast<double>(oneCore.size());
  Bytes back(src.size());
  if (!lorvik::JcalgDecode(packed, back) || back != src) state.SkipWithError("streamed encoding does not decode");
  packed.clear();
  packed.shrink_to_fit();
  const std::size_t before = heap::live;
  heap::peak = before;
  Bytes again = StreamEncode(src, codec.level);
  state.counters["peak_heap"] = static_cast<double>(heap::peak - before - again.capacity());
}

void Decode(benchmark::State& state, std::string data, Codec codec) {
  const Bytes& src = Data(data);
  const Bytes packed = codec.zlib ? ZlibEncode(src, codec.level) : PackEncode(src, codec.level);
  Bytes out(src.size());
  bool ok = true;
  for (auto _ : state) {
    if (codec.zlib) {
      uLongf n = out.size();
      ok = uncompress(out.data(), &n, packed.data(), packed.size()) == Z_OK && n == src.size();
    } else {
      ok = static_cast<bool>(lorvik::JcalgDecode(packed, out));
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (!ok || out != src) state.SkipWithError("decoding failed");
  SetCounters(state, src, packed);
}

// Speeds are taken on processor time: the machine is shared, and single-threaded
// code waiting for a core would otherwise be charged for it.
const bool kRegistered = [] {
  const Codec codecs[] = {{"pack0", false, 0}, {"pack5", false, 5}, {"pack8", false, 8},
                          {"zlib6", true, 6},  {"zlib9", true, 9}};
  for (const std::string data : {"records", "corpus", "libraries"}) {
    for (const Codec& c : codecs) {
      benchmark::RegisterBenchmark(("Encode/" + data + "/" + c.name).c_str(), Encode, data, c)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
    // Two threads: the rate is taken on the wall clock.
    benchmark::RegisterBenchmark(("EncodeStreamed/" + data + "/pack5").c_str(), EncodeStreamed, data,
                                 Codec{"pack5", false, 5})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime();
    for (const Codec& c : codecs) {
      benchmark::RegisterBenchmark(("Decode/" + data + "/" + c.name).c_str(), Decode, data, c)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
