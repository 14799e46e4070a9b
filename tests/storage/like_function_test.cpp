// The program's like() against the engine's built-in: hand-written facts, then
// random triples evaluated on two connections, one with the program's function
// and one without, which must agree on every answer, NULL and error.
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/Cp1252.h"
#include "storage/LikeFunction.h"

using namespace lorvik;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs the same comparison on fewer triples.
constexpr int kTriples = 200'000;
constexpr int kRawTriples = 60'000;
#else
constexpr int kTriples = 1'000'000;
constexpr int kRawTriples = 300'000;
#endif

using Arg = std::optional<std::string>;  // nullopt binds NULL

// One evaluation: "1", "0", "NULL" or "error: " + the engine's message.
class Evaluator {
 public:
  explicit Evaluator(bool ours, LikeScan scan = LikeScan::Widest) {
    sqlite3_open(":memory:", &db_);
    if (ours) EXPECT_EQ(RegisterLikeFunction(db_, scan), SQLITE_OK);
    sqlite3_prepare_v2(db_, "SELECT ?1 LIKE ?2", -1, &two_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT ?1 LIKE ?2 ESCAPE ?3", -1, &three_, nullptr);
  }
  ~Evaluator() {
    sqlite3_finalize(storedTwo_);
    sqlite3_finalize(storedThree_);
    sqlite3_finalize(two_);
    sqlite3_finalize(three_);
    sqlite3_close(db_);
  }
  sqlite3* Handle() { return db_; }

  std::string Like(const Arg& text, const Arg& pattern, bool withEscape, const Arg& escape) {
    sqlite3_stmt* st = withEscape ? three_ : two_;
    Bind(st, 1, text);
    Bind(st, 2, pattern);
    if (withEscape) Bind(st, 3, escape);
    return Step(st);
  }

  // The texts as rows of a table, numbered from 1 in their order: a text read
  // from a row reaches like() as the engine keeps it in its page, not as a
  // bound value.
  void StoreTexts(const std::vector<Arg>& texts) {
    sqlite3_exec(db_, "CREATE TABLE T (X TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO T (rowid, X) VALUES (?1, ?2)", -1, &insert, nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
      Bind(insert, 2, texts[i]);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "SELECT X LIKE ?2 FROM T WHERE rowid = ?1", -1, &storedTwo_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT X LIKE ?2 ESCAPE ?3 FROM T WHERE rowid = ?1", -1, &storedThree_, nullptr);
  }

  std::string LikeStored(size_t number, const Arg& pattern, bool withEscape, const Arg& escape) {
    sqlite3_stmt* st = withEscape ? storedThree_ : storedTwo_;
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(number));
    Bind(st, 2, pattern);
    if (withEscape) Bind(st, 3, escape);
    return Step(st);
  }

 private:
  std::string Step(sqlite3_stmt* st) {
    std::string out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
      out = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : std::to_string(sqlite3_column_int(st, 0));
    else
      out = std::string("error: ") + sqlite3_errmsg(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out;
  }

  static void Bind(sqlite3_stmt* st, int i, const Arg& v) {
    if (v)
      sqlite3_bind_text(st, i, v->data(), static_cast<int>(v->size()), SQLITE_STATIC);
    else
      sqlite3_bind_null(st, i);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* two_ = nullptr;
  sqlite3_stmt* three_ = nullptr;
  sqlite3_stmt* storedTwo_ = nullptr;
  sqlite3_stmt* storedThree_ = nullptr;
};

std::string U(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

std::string Hex(const Arg& a) {
  if (!a) return "NULL";
  std::string out;
  char buf[4];
  for (unsigned char c : *a) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return "[" + out + "]";
}

struct Triple {
  Arg text, pattern;
  bool withEscape;
  Arg escape;
};

// Runs every triple on both connections and reports the first disagreements;
// the program's function meets each text twice, bound and read from a row,
// and the word scan of each width a text read from a row.
void ExpectSameAsBuiltIn(const std::vector<Triple>& triples) {
  Evaluator ours(true), vector16(true, LikeScan::Vector16), bytes(true, LikeScan::Bytes), builtIn(false);
  std::vector<Arg> texts;
  texts.reserve(triples.size());
  for (const Triple& t : triples) texts.push_back(t.text);
  for (Evaluator* e : {&ours, &vector16, &bytes}) e->StoreTexts(texts);
  int reported = 0, matches = 0;
  for (size_t i = 0; i < triples.size(); ++i) {
    const Triple& t = triples[i];
    const std::string b = builtIn.Like(t.text, t.pattern, t.withEscape, t.escape);
    if (b == "1") ++matches;
    const std::pair<const char*, std::string> answers[] = {
        {"bound", ours.Like(t.text, t.pattern, t.withEscape, t.escape)},
        {"from a row", ours.LikeStored(i + 1, t.pattern, t.withEscape, t.escape)},
        {"16 at a time", vector16.LikeStored(i + 1, t.pattern, t.withEscape, t.escape)},
        {"byte by byte", bytes.LikeStored(i + 1, t.pattern, t.withEscape, t.escape)}};
    for (const auto& [how, a] : answers)
      if (a != b && reported++ < 10)
        ADD_FAILURE() << "text " << Hex(t.text) << " pattern " << Hex(t.pattern) << " escape "
                      << (t.withEscape ? Hex(t.escape) : "none") << ": ours " << a << " (" << how << "), built-in "
                      << b;
  }
  EXPECT_EQ(reported, 0);
  // The generators must produce matches often enough to mean something.
  EXPECT_GT(matches, static_cast<int>(triples.size() / 10));
}

}  // namespace

TEST(LikeFunction, HandWrittenFactsOnBothConnections) {
  struct Case {
    Arg text, pattern;
    bool withEscape;
    Arg escape;
    const char* expected;
  };
  const std::string ae = U("\xE4"), AE = U("\xC4"), euro = U("\x80");
  const Case cases[] = {
      {"Rotwein", "%wein%", false, {}, "1"},
      {"rotwein", "%WEIN%", false, {}, "1"},
      {"Wein", "%e_n%", false, {}, "1"},
      {"Wein", "%Wien%", false, {}, "0"},
      {AE, "%" + ae + "%", false, {}, "0"},  // only ASCII letters fold
      {"K" + ae + "se", "%K" + ae + "SE%", false, {}, "1"},
      {ae, "_", false, {}, "1"},  // one character of two bytes
      {ae, "__", false, {}, "0"},
      {"Preis 5 " + euro, "%" + euro + "%", false, {}, "1"},
      {"", "", false, {}, "1"},
      {"a", "", false, {}, "0"},
      {"", "%", false, {}, "1"},
      {"", "_", false, {}, "0"},
      {"2003-001", "2003%", false, {}, "1"},
      {"a%", "a\\%", true, "\\", "1"},
      {"ab", "a\\%", true, "\\", "0"},
      {"a_", "a\\_", true, "\\", "1"},
      {"ab", "a\\_", true, "\\", "0"},
      {"a\\", "a\\\\", true, "\\", "1"},
      {"a", "a\\", true, "\\", "0"},  // an escape at the end matches nothing
      {"x\\", "%\\", true, "\\", "0"},
      {"a%", "a%%", true, "%", "1"},  // "%" as escape is no wildcard any more
      {"abc", "a%", true, "%", "0"},
      {"a_", "a__", true, "_", "1"},
      {"ab", "a__", true, "_", "0"},
      {"x" + ae + "%", "%" + ae + ae + "%", true, ae, "1"},
      {"abc", "%b%", true, "ab", "error: ESCAPE expression must be a single character"},
      {"abc", "%b%", true, "", "error: ESCAPE expression must be a single character"},
      {std::nullopt, "%b%", true, "ab", "error: ESCAPE expression must be a single character"},
      {"abc", "%b%", true, std::nullopt, "NULL"},
      {std::nullopt, "%b%", false, {}, "NULL"},
      {"abc", std::nullopt, false, {}, "NULL"},
  };
  Evaluator ours(true), builtIn(false);
  for (const Case& c : cases) {
    SCOPED_TRACE("text " + Hex(c.text) + " pattern " + Hex(c.pattern) + " escape " +
                 (c.withEscape ? Hex(c.escape) : "none"));
    EXPECT_EQ(builtIn.Like(c.text, c.pattern, c.withEscape, c.escape), c.expected);
    EXPECT_EQ(ours.Like(c.text, c.pattern, c.withEscape, c.escape), c.expected);
  }
}

TEST(LikeFunction, PatternLengthLimitAsTheBuiltIn) {
  Evaluator ours(true), builtIn(false);
  for (Evaluator* e : {&ours, &builtIn}) {
    sqlite3_limit(e->Handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
    EXPECT_EQ(e->Like("x12345678x", "%12345678%", false, {}), "1");  // exactly at the limit
    EXPECT_EQ(e->Like("x123456789x", "%123456789%", false, {}), "error: LIKE or GLOB pattern too complex");
    EXPECT_EQ(e->Like(std::nullopt, "%123456789%", true, "\\"), "error: LIKE or GLOB pattern too complex");
  }
}

// Texts and patterns of Windows-1252 characters (all 256, the five undefined
// ones included) as the program stores them in UTF-8; patterns are mostly made
// from their text, so that they match often, with wildcards, escapes (also at
// the end), case changes and empty strings.
TEST(LikeFunction, RandomTriplesOfTheWholeCharacterSetAgreeWithTheBuiltIn) {
  std::mt19937 rng(20031);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto character = [&]() -> char {
    static const char kLetters[] = "aAbBeEiInNzZ";
    static const char kOther[] = "09 @[`{~^\x7F\x01-.";
    const int r = pick(100);
    if (r < 35) return kLetters[pick(sizeof kLetters - 1)];
    if (r < 43) return '%';
    if (r < 50) return '_';
    if (r < 56) return '\\';
    if (r < 66) return kOther[pick(sizeof kOther - 1)];
    if (r < 72) return pick(2) ? '\xE4' : '\xC4';
    return static_cast<char>(0x80 + pick(128));
  };
  auto randomText = [&](int maxLength) {
    std::string s;
    for (int n = pick(maxLength + 1); n > 0; --n) s.push_back(character());
    return s;
  };
  static const char* const kEscapes[] = {"\\", "%", "_", "a", "A", "\xE4", "\x80", "\x81"};
  std::vector<Triple> triples;
  triples.reserve(kTriples);
  for (int i = 0; i < kTriples; ++i) {
    // Some texts are long enough for the 16-byte scan.
    const std::string text = randomText(pick(100) < 20 ? 80 : 14);
    Triple t;
    t.withEscape = pick(100) < 60;
    std::string escape = t.withEscape ? (pick(10) < 8 ? std::string(kEscapes[pick(std::size(kEscapes))])
                                                      : std::string(1, character()))
                                      : std::string();
    std::string pattern;
    if (pick(100) < 70) {
      const size_t from = text.empty() ? 0 : pick(static_cast<int>(text.size()));
      const std::string part = text.substr(from, pick(static_cast<int>(text.size() - from) + 1));
      if (pick(2)) pattern += '%';
      for (char c : part) {
        const int r = pick(100);
        if (r < 8) c = '_';
        else if (r < 14) pattern += '%';
        else if (r < 30 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) c ^= 0x20;
        else if (r < 33 && (c == '\xE4' || c == '\xC4')) c ^= 0x20;
        if (t.withEscape && pick(100) < 12) pattern += escape;
        pattern += c;
      }
      if (pick(2)) pattern += '%';
    } else {
      pattern = randomText(8);
    }
    if (t.withEscape && pick(100) < 6) pattern += escape;  // an escape at the very end
    const int odd = pick(1000);
    if (odd < 15) escape = pick(2) ? "" : "ab";
    t.text = U(text);
    t.pattern = U(pattern);
    t.escape = U(escape);
    if (odd >= 15 && odd < 20) t.escape.reset();
    if (odd >= 20 && odd < 25) t.text.reset();
    if (odd >= 25 && odd < 30) t.pattern.reset();
    triples.push_back(std::move(t));
  }
  ExpectSameAsBuiltIn(triples);
}

// Other tools may store bytes that are no valid UTF-8: stray continuation
// bytes, overlong forms, surrogates, over-long runs, NUL bytes. The engine reads
// them in its own way; the program's function must read them the same.
TEST(LikeFunction, RandomTriplesOfBrokenUtf8AgreeWithTheBuiltIn) {
  std::mt19937 rng(1252);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kChunks[] = {
      "a", "A", "e", "%", "%", "_", "\\", "\xC3\xA4", "\xC3\x84", "\xA4", "\x84", "\xC3", "\xC0\x81",
      "\xC1\xA1", "\xE0\x83\xA4", "\xC0\x83\xA4", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xC3\xA4\xA4",
      "\xF8\x80\x80\x80\xA4", "\xFF", "\xFE\x83\xA4", "\xE2\x82\xAC", "\x82\xAC", "(NUL)"};
  std::vector<std::string> chunks(std::begin(kChunks), std::end(kChunks));
  chunks.back() = std::string(1, '\0');
  auto randomBytes = [&](int maxChunks) {
    std::string s;
    for (int n = pick(maxChunks + 1); n > 0; --n) s += chunks[pick(static_cast<int>(chunks.size()))];
    return s;
  };
  static const char* const kEscapes[] = {"\\", "\xC3\xA4", "\xA4", "\xC3"};
  std::vector<Triple> triples;
  triples.reserve(kRawTriples);
  for (int i = 0; i < kRawTriples; ++i) {
    Triple t;
    t.text = randomBytes(pick(100) < 20 ? 40 : 10);
    const int shape = pick(3);
    std::string word = randomBytes(3);
    if (shape == 0 && !t.text->empty()) {  // a piece of the text, so that it matches often
      const size_t from = pick(static_cast<int>(t.text->size()));
      word = t.text->substr(from, pick(6));
    }
    t.pattern = shape < 2 ? "%" + word + "%" : randomBytes(4);
    t.withEscape = pick(4) == 0;
    if (t.withEscape) t.escape = kEscapes[pick(std::size(kEscapes))];
    triples.push_back(std::move(t));
  }
  ExpectSameAsBuiltIn(triples);
}

// The scan for "%word%" takes the text 16 or 32 bytes at a time and looks for
// the end of the text (a NUL byte) only where it found the word: every place
// of the word in texts up to 140 bytes, near misses around it (the other case,
// the byte that differs from a letter only in 0x20, the word cut short), and a
// NUL byte before, inside or after it, or none.
TEST(LikeFunction, WordAtEveryPlaceOfLongTextsAgreesWithTheBuiltIn) {
  std::mt19937 rng(4711);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kWords[] = {"wein", "@ID:", "k", "Kaese 2"};
  static const char* const kFiller[] = {"w", "W", "e", "n", "N", "`", "@", " ", "ID", "wei", "Wei", "ein",
                                        "\xC3\xA4", "\xC3", "k", "K", "Kaese", "`ID:", "@id:"};
  std::vector<Triple> triples;
  for (const char* word : kWords) {
    const std::string w(word);
    for (size_t length = w.size(); length <= 140; ++length) {
      for (size_t at = 0; at + w.size() <= length; ++at) {
        std::string text;
        while (text.size() < length) text += kFiller[pick(static_cast<int>(std::size(kFiller)))];
        text.resize(length);
        std::string placed = w;
        for (char& c : placed)
          if (pick(3) == 0 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) c ^= 0x20;
        text.replace(at, w.size(), placed);
        const int nul = pick(5);  // 0, 1: none; 2: before; 3: inside; 4: after
        if (nul == 2 && at > 0) text[pick(static_cast<int>(at))] = '\0';
        if (nul == 3 && w.size() > 1) text[at + 1 + pick(static_cast<int>(w.size()) - 1)] = '\0';
        if (nul == 4 && at + w.size() < length)
          text[at + w.size() + pick(static_cast<int>(length - at - w.size()))] = '\0';
        triples.push_back({text, "%" + w + "%", false, {}});
      }
    }
  }
  ExpectSameAsBuiltIn(triples);
}
