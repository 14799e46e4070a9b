#include "browse/RecordList.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "browse/Search.h"
#include "context/Window.h"
#include "records/IdNumbering.h"

namespace lorvik {
namespace {
bool CaseInsensitiveEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A text as a list row shows it (SanitizeText, on one line): most need no
// change and are passed on as they are, the others are changed in `buffer`.
std::string_view ListText(std::string_view text, std::string& buffer) {
  for (char c : text) {
    if (c == '\'' || c == '\r' || c == '\n') {
      SanitizeTextInto(text, true, buffer);
      return buffer;
    }
  }
  return text;
}

// What strtol(text) > 0 says, without making a terminated copy of the text:
// blanks, an optional sign and the leading digits count.
bool NamesPositiveNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') return false;
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (text[i] != '0') return true;
  return false;
}
}  // namespace

std::string BuildListQuery(const std::string& condition) {
  const std::string base = kTableBase;
  return "SELECT ID, TITLE, AUTHOR, LINK_ID FROM " + base + "," + base + "_AUTHOR " +
         "WHERE DEL = 0 AND AUTHOR_ID = AID" + condition + " ORDER BY ID";
}

namespace {
// A row of the list query (ID, title, author, link) as the list shows it,
// handed to `put`.
template <typename Put>
void WithListRow(std::span<const std::string_view> row, int number, Put put) {
  // A fill adds many thousand rows: the texts are prepared in buffers that
  // keep their memory from row to row, and the list copies them.
  thread_local std::string titleBuffer, authorBuffer;
  const std::string_view title = ListText(row[1], titleBuffer);
  const std::string_view author = ListText(row[2], authorBuffer);
  char digits[16];
  const char* const digitsEnd = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::string_view cells[] = {row[0], title, author,
                                    std::string_view(digits, static_cast<size_t>(digitsEnd - digits))};
  put(std::span<const std::string_view>(cells), NamesPositiveNumber(row[3]) ? LinkImage : BlankImage);
}

// Row `row` (1-based) of the current list query result.
template <typename Put>
void WithResultRow(App& app, int row, int number, Put put) {
  const Database& db = app.db;
  const std::string_view cells[] = {db.CellView(row, 0), db.CellView(row, 1), db.CellView(row, 2),
                                    db.CellView(row, 3)};
  WithListRow(cells, number, put);
}

void SetListRow(App& app, int listRow, int row, int number) {
  WithResultRow(app, row, number, [&](std::span<const std::string_view> cells, ListImage image) {
    app.screen.ListSetRow(RecordList, listRow, cells, image);
  });
}

// The list query's rows go into the list as the engine steps to them: no
// result table is built on the way, and each text is converted once.
class ListFill : public RowSink {
 public:
  explicit ListFill(Screen& screen) : screen_(screen) {}
  void Row(std::span<const std::string_view> row, bool lost) override {
    if (row.size() < 4) return;
    lost_ = lost_ || lost;
    WithListRow(row, ++rows_, [&](std::span<const std::string_view> cells, ListImage image) {
      screen_.ListAddRow(RecordList, cells, image);
    });
  }
  bool Lost() const { return lost_; }

 private:
  Screen& screen_;
  int rows_ = 0;
  bool lost_ = false;
};
}  // namespace

void AddListRow(App& app, int row, int number) {
  WithResultRow(app, row, number, [&](std::span<const std::string_view> cells, ListImage image) {
    app.screen.ListAddRow(RecordList, cells, image);
  });
}

void SetListColours(App& app, Rgb background, Rgb text) { app.screen.ListSetColours(RecordList, background, text); }

void SetBrowseTitle(App& app, const std::string& modeWord) {
  app.screen.SetText(DatabaseFrame, "Datenbank  [ " + modeWord + " ]");
}

namespace {
// The first row whose cell in `column` is exactly `text`; -1 when none is.
int ListRowOf(Screen& s, int column, std::string_view text) {
  const int n = s.ListCount(RecordList);
  for (int i = 0; i < n; ++i)
    if (s.ListCellView(RecordList, i, column) == text) return i;
  return -1;
}
}  // namespace

bool FindAndSelectRow(App& app, const std::string& text, int column) {
  Screen& s = app.screen;
  const int n = s.ListCount(RecordList);
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (CaseInsensitiveEqual(s.ListCellView(RecordList, i, 0), text)) found = i;
  if (found < 0) found = ListRowOf(s, column, text);
  if (found < 0) return false;
  s.ListScrollRowToTop(RecordList, found);
  s.ListHighlightRow(RecordList, found);
  return true;
}

bool MakeRecordCurrent(App& app, const std::string& id) {
  const int row = ListRowOf(app.screen, 0, id);
  if (row < 0) return false;
  app.screen.ListSetCurrentRow(RecordList, row);
  return true;
}

namespace {
const char kAllRecordsMode[] = "Alle Datens\xE4tze";

// What a listing does after its rows are in: the row named by an ID text
// highlighted, the keyboard in the field the text came from.
void FollowListing(App& app, std::optional<RecordField> field, const std::string& text,
                   const std::string& normalised, bool searched) {
  Screen& s = app.screen;
  if (normalised.empty()) return;
  if (!field) {
    // The text is an ID here; "&" and "+" are ordinary characters of an ID.
    FindAndSelectRow(app, text, 0);
    s.Focus(IdField);
  } else {
    s.Focus(SearchTextField);
    // A search without a word lists everything and leaves the text unselected.
    if (searched) s.SelectText(SearchTextField, 0, 255);
  }
}

// The list after the record `id` was stored, changed by that one row, when
// that leaves exactly what listing all records again would: the record is
// replaced in its row, or added at the end when its ID sorts after every
// listed one. Anything else (a record that leaves the listing, one that
// would move the running numbers of the rows after it, IDs the engine and
// the list would not agree on) is left to a full listing: false, and nothing
// was changed.
bool ApplyStoredRecord(App& app, const std::string& id) {
  Screen& s = app.screen;
  Database& db = app.db;
  const int n = s.ListCount(RecordList);
  const int row = ListRowOf(s, 0, id);
  // The record as the listing shows it, in the listing's own statement. A new
  // row must also sort after the last listed ID, in the engine's own order of
  // IDs as the listing's ORDER BY ID uses it.
  const bool behindLast = row < 0 && n > 0;
  const SqlParams params = behindLast ? SqlParams{id, std::string(s.ListCellView(RecordList, n - 1, 0))} : SqlParams{id};
  if (db.Query(BuildListQuery(behindLast ? " AND ID = ? AND ID > ?" : " AND ID = ?"), params) != 1 ||
      db.LastResultCode() != 0 || !db.Engine().CurrentTable().Lost().empty() || db.CellView(1, 0) != id)
    return false;

  s.Show(RecordTree, false);
  s.Show(RecordList, true);
  SetListColours(app, kAllBackground, kAllText);
  s.ListClearMarks(RecordList);  // a fill leaves no row current or highlighted
  if (row >= 0) {
    SetListRow(app, row, 1, row + 1);
  } else {
    AddListRow(app, 1, n + 1);
  }
  UpdateNextIdProposal(app, std::string(s.ListCellView(RecordList, s.ListCount(RecordList) - 1, 0)));
  SetBrowseTitle(app, kAllRecordsMode);
  FollowListing(app, std::nullopt, id, NormaliseSearchText(id), false);
  return true;
}
}  // namespace

void ListRecords(App& app, std::optional<RecordField> field, const std::string& text) {
  Screen& s = app.screen;
  app.state.listShowsAllRecords = false;
  s.Show(RecordTree, false);
  s.Show(RecordList, true);
  s.ListBeginUpdate(RecordList);
  s.ListClear(RecordList);

  const std::string normalised = NormaliseSearchText(text);
  SqlParams params;
  std::string condition;
  std::string mode = kAllRecordsMode;
  if (field && !normalised.empty()) condition = SearchCondition(app, *field, normalised, params);
  if (!condition.empty()) {
    // Show the search in its gadgets; a field the combo does not offer leaves it.
    if (const int entry = ComboIndexOf(*field); entry >= 0) s.SetState(CategoryCombo, entry);
    s.SetText(SearchTextField, normalised);
    app.state.nextIdProposal.clear();
    mode = "Such-Ergebnisse";
    SetListColours(app, kSearchBackground, kSearchText);
  } else {
    SetListColours(app, kAllBackground, kAllText);
  }

  ListFill fill(s);
  const int n = app.db.QueryRows(BuildListQuery(condition), params, fill);
  const bool listed = app.db.LastResultCode() == 0;
  // IDs shown with '?' for characters the list cannot hold are not looked up by row.
  const bool exact = !fill.Lost();
  if (!listed) {
    s.ListClear(RecordList);  // rows of a listing that failed on the way are not shown
  } else if (n > 0) {
    UpdateNextIdProposal(app, std::string(s.ListCellView(RecordList, n - 1, 0)));
  }
  SetBrowseTitle(app, mode);
  s.ListEndUpdate(RecordList);
  app.state.listShowsAllRecords = condition.empty() && listed && exact;

  FollowListing(app, field, text, normalised, !condition.empty());
}

namespace {
// Eight bytes as one big-endian number, a..z in upper case, all eight at once:
// a byte below 128 whose low seven bits lie in 'a'..'z' loses 32.
uint64_t FoldedWord(const unsigned char* bytes) {
  uint64_t x = 0;
  for (int j = 0; j < 8; ++j) x = (x << 8) | bytes[j];
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = kOnes * 0x80;
  const uint64_t low = x & ~kHigh;
  const uint64_t fromA = low + kOnes * (0x80 - 'a');      // high bit set from 'a' on
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);  // high bit set past 'z'
  const uint64_t lower = (fromA & ~pastZ) & ~x & kHigh;
  return x - (lower >> 2);  // 0x80 >> 2 is the 32 between the cases
}
}  // namespace

int CompareRowTexts(std::string_view a, std::string_view b, int direction) {
  const size_t la = std::min<size_t>(a.size(), 127), lb = std::min<size_t>(b.size(), 127);
  const size_t n = std::max(la, lb);
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = i < la ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char cb = i < lb ? static_cast<unsigned char>(b[i]) : 0;
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca > cb ? direction : -direction;
  }
  return 0;
}

void SortListByColumn(App& app, int column) {
  AppState& st = app.state;
  st.listShowsAllRecords = false;
  if (column != st.sortColumn) st.sortDirection = 1;
  Screen& s = app.screen;
  const int n = s.ListCount(RecordList);
  // CompareRowTexts's order, with the first sixteen bytes of each text folded
  // once into two numbers instead of on every one of the n log n comparisons;
  // only texts that agree in those compare the rest. The texts stay in the list
  // meanwhile, which does not change until the reorder.
  struct Key {
    uint64_t head, next;  // bytes 0-7 and 8-15, a..z in upper case, big-endian, NUL-padded
    int row;
  };
  std::vector<Key> keys(static_cast<size_t>(std::max(n, 0)));
  std::vector<std::string_view> rests(keys.size());  // by row
  for (int i = 0; i < n; ++i) {
    const std::string_view text = s.ListCellView(RecordList, i, column);
    const size_t length = std::min<size_t>(text.size(), 127), folded = std::min<size_t>(length, 16);
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), folded);
    keys[static_cast<size_t>(i)] = {FoldedWord(bytes), FoldedWord(bytes + 8), i};
    rests[static_cast<size_t>(i)] = text.substr(folded, length - folded);
  }
  const int dir = st.sortDirection;
  // Rows with equal texts keep their order in both directions, as a stable
  // sort leaves them: the row number decides between them.
  std::sort(keys.begin(), keys.end(), [dir, &rests](const Key& a, const Key& b) {
    int c;
    if (a.head != b.head) c = a.head < b.head ? -dir : dir;
    else if (a.next != b.next) c = a.next < b.next ? -dir : dir;
    else c = CompareRowTexts(rests[static_cast<size_t>(a.row)], rests[static_cast<size_t>(b.row)], dir);
    return c != 0 ? c < 0 : a.row < b.row;
  });
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].row;
  s.ListReorder(RecordList, order);
  st.sortColumn = column;
  st.sortDirection = -st.sortDirection;
}

void ShowStructureView(App& app) {
  Screen& s = app.screen;
  app.state.listShowsAllRecords = false;
  s.Show(RecordList, false);
  s.Show(RecordTree, true);
  s.TreeClear(RecordTree);
}

RecordListAccess& ProgramRecordList() {
  struct Program : RecordListAccess {
    void Refill(App& app, const std::string& selectId) override { ListRecords(app, std::nullopt, selectId); }
    void MakeCurrent(App& app, const std::string& id) override { MakeRecordCurrent(app, id); }
    void RecordStored(App& app, const std::string& id, bool authorAdded) override {
      // A new author row can bring records into the listing that name it
      // without having had one; only a full listing finds them.
      if (!authorAdded && app.state.listShowsAllRecords && ApplyStoredRecord(app, id)) return;
      ListRecords(app, std::nullopt, id);
    }
  };
  static Program list;
  return list;
}

}  // namespace lorvik
