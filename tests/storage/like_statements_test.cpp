// The program's own LIKE statements (search, the way back to a record, the
// next free ID) over a generated file: the program, which runs them with its
// own like(), lists the same IDs in the same order as a plain connection with
// the engine's built-in LIKE, and the engine plans every statement alike.
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "browse/References.h"
#include "browse/Search.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "storage/Cp1252.h"
#include "storage/LikeFunction.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

constexpr int kRecords = 3000;

// Words with both cases, umlauts in both cases, "%" and "_" in the text, the
// acute accent a typed apostrophe becomes, the euro sign and references.
const char* const kWords[] = {"Wein",   "WEIN",      "Kaese",        "K\xE4se", "K\xC4SE",   "\xC4rger", "\xE4rger",
                              "Stadt",  "100%",      "a_b",          "axb",     "Haus",      "O\xB4" "Brien", "\x80uro",
                              "Format", "ID",        "@ID:2003-017", "@ID:2003-0170", "Zeit", "zeit", "\xDF"};

std::string RecordId(int i) { return (i % 7 == 0 ? "2004-" : "2003-") + std::to_string(1000 + i).substr(1); }

// One column of a statement's rows, the values bound as the program binds them.
std::vector<std::string> Column(sqlite3* db, const std::string& sql, const SqlParams& params, int column) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  for (size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), Cp1252ToUtf8(params[i]).c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const char* cell = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    out.push_back(Utf8ToCp1252(cell ? cell : ""));
  }
  sqlite3_finalize(st);
  return out;
}

// The IDs a statement gives on a plain connection with the engine's built-in LIKE.
std::vector<std::string> BuiltInIds(const std::string& file, const std::string& sql, const SqlParams& params) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> ids = Column(db, sql, params, 0);
  sqlite3_close(db);
  return ids;
}

struct Generated : TestApp {
  std::string file = dir.Path() + kDatabaseFile;
  Generated() {
    RemoveWelcome();
    db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (1, ?)", {"M\xFCller, Anna"});
    db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (2, ?)", {"Wein_Berg, Otto"});
    db.Exec("INSERT INTO KXDATA_KEY VALUES (1, ?)", {"Wein K\xE4se"});
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, "
                       "LINK_ID) VALUES (?, ?, ?, ?, '20030620-143005', 0, ?, ?, 0, 0)",
                       -1, &st, nullptr);
    std::mt19937 rng(17);
    auto text = [&](int words) {
      std::string s;
      for (int w = 0; w < words; ++w) s += std::string(kWords[rng() % std::size(kWords)]) + (rng() % 9 ? " " : "");
      return Cp1252ToUtf8(s);
    };
    for (int i = 1; i <= kRecords; ++i) {
      const std::string id = RecordId(i), title = text(3), synopsis = text(1 + static_cast<int>(rng() % 60));
      sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, synopsis.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 4, i % 13 == 0 ? 1 : 0);
      sqlite3_bind_int(st, 5, static_cast<int>(rng() % 2));
      sqlite3_bind_int(st, 6, 1 + static_cast<int>(rng() % 2));
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  std::vector<std::string> ListedIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < screen.ListCount(RecordList); ++i) ids.push_back(screen.ListCell(RecordList, i, 0));
    return ids;
  }
};

}  // namespace

TEST(LikeStatements, SearchesListTheBuiltInsIdsInItsOrder) {
  Generated g;
  struct Case {
    RecordField field;
    const char* text;
    bool all;
  };
  const Case cases[] = {
      {RecordField::Content, "Wein Kaese", true}, {RecordField::Content, "Wein Kaese", false},
      {RecordField::Content, "wein", true}, {RecordField::Content, "K\xE4se", true},
      {RecordField::Content, "k\xC4se", false}, {RecordField::Content, "\xE4rger zeit", true},
      {RecordField::Content, "100%", true}, {RecordField::Content, "a_b", false},
      {RecordField::Content, "O'Brien", true}, {RecordField::Content, "\x80uro \xDF", false},
      {RecordField::Title, "Stadt Haus", false}, {RecordField::Title, "ID Format", true},
      {RecordField::Authors, "m\xFCller", true}, {RecordField::Authors, "_Berg", true},
      {RecordField::Keywords, "wein k\xE4se", true}, {RecordField::Id, "2004-0", true},
      {RecordField::Id, "03-01", false}, {RecordField::Content, "@ID:2003-017", true},
  };
  size_t nonEmpty = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FieldRow(c.field).column) + " / " + c.text + (c.all ? " UND" : " ODER"));
    g.screen.SetState(AndOption, c.all ? 1 : 0);
    ListRecords(g.app, c.field, c.text);
    SqlParams params;
    const std::string sql = BuildListQuery(SearchCondition(g.app, c.field, NormaliseSearchText(c.text), params));
    const std::vector<std::string> expected = BuiltInIds(g.file, sql, params);
    EXPECT_EQ(g.ListedIds(), expected);
    nonEmpty += !expected.empty();
  }
  EXPECT_EQ(nonEmpty, std::size(cases));  // every search finds something in this file
}

TEST(LikeStatements, WayBackAndNextIdAsWithTheBuiltIn) {
  Generated g;
  ListReferencesTo(g.app, "2003-017");
  std::vector<std::string> expected;
  // The way back keeps the rows whose text refers to the ID as a whole token.
  for (const std::string& id :
       BuiltInIds(g.file, "SELECT ID FROM KXDATA WHERE DEL = 0 AND SYNOPSIS LIKE ? ESCAPE '\\' ORDER BY ID",
                  {"%@ID:2003-017%"}))
    expected.push_back(id);
  const std::vector<std::string> listed = g.ListedIds();
  EXPECT_FALSE(listed.empty());
  EXPECT_LE(listed.size(), expected.size());
  for (const std::string& id : listed) EXPECT_NE(std::find(expected.begin(), expected.end(), id), expected.end()) << id;

  for (const char* prefix : {"2003", "2004", "20", "2_03"}) {
    SCOPED_TRACE(prefix);
    const std::string sql = "SELECT ID FROM KXDATA WHERE ID LIKE ? AND DEL = 0 ORDER BY ID";
    ASSERT_GT(g.db.Query(sql, {std::string(prefix) + "%"}), 0);
    std::vector<std::string> ours;
    for (int r = 1; r <= g.db.LastCount(); ++r) ours.push_back(g.db.Cell(r, 0));
    EXPECT_EQ(ours, BuiltInIds(g.file, sql, {std::string(prefix) + "%"}));
  }
}

// Replacing like() takes away the engine's index use for LIKE; none of the
// program's statements had it (the ID index compares case-sensitively, LIKE
// does not), so every plan stays as it was.
TEST(LikeStatements, QueryPlansStayAsWithTheBuiltIn) {
  Generated g;
  const std::vector<std::pair<std::string, SqlParams>> statements = {
      {BuildListQuery(" AND (SYNOPSIS LIKE ? AND SYNOPSIS LIKE ?)"), {"%Wein%", "%Kaese%"}},
      {BuildListQuery(" AND ((SELECT KEY FROM KXDATA_KEY WHERE KID = KEY_ID) LIKE ?)"), {"%Wein%"}},
      {BuildListQuery(" AND (ID LIKE ?)"), {"%2003%"}},
      {"SELECT ID FROM KXDATA WHERE ID LIKE ? AND DEL = 0 ORDER BY ID", {"2003%"}},
      {"SELECT ID, TITLE, AUTHOR, LINK_ID, SYNOPSIS FROM KXDATA,KXDATA_AUTHOR WHERE DEL = 0 AND AUTHOR_ID = AID AND "
       "SYNOPSIS LIKE ? ESCAPE '\\' ORDER BY ID",
       {"%@ID:2003-017%"}},
  };
  sqlite3* ours = nullptr;
  sqlite3* builtIn = nullptr;
  ASSERT_EQ(sqlite3_open_v2(g.file.c_str(), &ours, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_open_v2(g.file.c_str(), &builtIn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(RegisterLikeFunction(ours), SQLITE_OK);
  for (const auto& [sql, params] : statements) {
    SCOPED_TRACE(sql);
    const std::vector<std::string> ourPlan = Column(ours, "EXPLAIN QUERY PLAN " + sql, params, 3);
    EXPECT_FALSE(ourPlan.empty());
    EXPECT_EQ(ourPlan, Column(builtIn, "EXPLAIN QUERY PLAN " + sql, params, 3));
  }
  sqlite3_close(ours);
  sqlite3_close(builtIn);
}
