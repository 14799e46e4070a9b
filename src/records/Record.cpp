#include "records/Record.h"

#include <array>
#include <cstdio>
#include <vector>

#include "records/ReferenceTokens.h"
#include "context/RecordField.h"
#include "context/Window.h"
#include "records/EditorChanges.h"

namespace lorvik {
namespace {

const char kNewRecordWarning[] =
    "Achtung, die Editor-Felder werden gel\xF6scht.\r\n\r\nEventuell ge\xE4nderte und noch nicht gespeicherte\r\n"
    "Daten gehen dadurch verloren.\r\n";

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// A 1-based piece of t in the manner of a Mid(): whatever lies past the end is
// simply missing.
std::string Mid(const std::string& t, size_t from, size_t length) {
  if (from == 0 || from > t.size()) return {};
  return t.substr(from - 1, length);
}

bool TokenAt(const std::string& mask, size_t at, const char* token) {
  for (size_t k = 0; token[k]; ++k) {
    if (at + k >= mask.size()) return false;
    char c = mask[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != token[k]) return false;
  }
  return true;
}

}  // namespace

std::string FormatDateMask(const LocalTime& t, const std::string& mask) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  // Longest token first, so "%yyyy" is never read as "%yy" followed by "yy".
  const std::array<std::pair<const char*, std::string>, 7> tokens{{
      {"%yyyy", year},
      {"%yy", TwoDigits(t.year % 100)},
      {"%mm", TwoDigits(t.month)},
      {"%dd", TwoDigits(t.day)},
      {"%hh", TwoDigits(t.hour)},
      {"%ii", TwoDigits(t.minute)},
      {"%ss", TwoDigits(t.second)},
  }};
  std::string out;
  out.reserve(mask.size() + 8);
  size_t i = 0;
  while (i < mask.size()) {
    bool matched = false;
    if (mask[i] == '%') {
      for (const auto& [token, value] : tokens) {
        if (TokenAt(mask, i, token)) {
          out += value;
          i += std::char_traits<char>::length(token);
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += mask[i++];
  }
  return out;
}

std::string RecordTimestamp(Clock& clock) { return FormatDateMask(clock.Now(), "%yyyy%mm%dd-%hh%ii%ss"); }

std::string FormatTimestamp(const std::string& t) {
  return Mid(t, 7, 2) + "." + Mid(t, 5, 2) + "." + Mid(t, 1, 4) + " " + Mid(t, 10, 2) + ":" + Mid(t, 12, 2) + ":" +
         Mid(t, 14, 2);
}

std::string BuildRecordQuery() {
  const std::string base = kTableBase;
  std::string columns;
  for (RecordField field : kRecordQueryFields) columns += std::string(FieldRow(field).column) + ", ";
  return "SELECT " + columns + "DT FROM " + base + ", " + base + "_AUTHOR, " + base +
         "_KEY, " + base + "_SOURCE " + " WHERE ID = ? AND AUTHOR_ID = AID AND SOURCE_ID = SID AND KEY_ID = KID";
}

void ShowRecord(App& app, const std::string& id) {
  Screen& s = app.screen;
  if (id == kNewRecordId) {
    if (app.Warnings() && !s.GetText(IdField).empty()) {
      if (app.Message(kNewRecordWarning, MbIconWarning | MbOkCancel) == ResultCancel) return;
    }
    if (app.state.nextIdProposal.empty()) app.state.nextIdProposal = FormatDateMask(app.clock.Now(), "%YYYY-%MM_??");
    const std::string& proposal = app.state.nextIdProposal;
    s.SetText(IdField, proposal);
    for (int g : {KeywordsEditor, TitleField, AuthorsField, SourcesEditor, ContentEditor}) s.SetText(g, "");
    s.SetText(LastChangeLabel, FormatTimestamp(RecordTimestamp(app.clock)));
    s.SelectText(IdField, 0, static_cast<int>(proposal.size()));
    s.Focus(IdField);
    RememberEditorRecord(app);
    return;
  }

  Database& db = app.db;
  const int n = db.Query(BuildRecordQuery(), {id});
  if (n <= 0 || db.LastResultCode() != 0) return;
  // Read every cell before the first gadget is touched: nothing below may run a
  // statement, but the result table is the query layer's, not ours.
  std::array<std::string, 7> cells;
  for (int c = 0; c < 7; ++c) cells[c] = db.Cell(n, c);
  if (!MayReplaceEditorRecord(app, id)) return;
  s.SetText(IdField, cells[0]);
  s.SetText(KeywordsEditor, cells[1]);
  s.SetText(TitleField, cells[2]);
  s.SetText(AuthorsField, cells[3]);
  s.SetText(SourcesEditor, cells[4]);
  SetMarkedText(app, ContentEditor, cells[5]);  // every "@ID:" marked
  s.SetText(LastChangeLabel, FormatTimestamp(cells[6]));
  RememberEditorRecord(app);
}

std::vector<TextSpan> LinkSpans(const std::string& content, const std::string& text) {
  std::vector<TextSpan> spans;
  if (text.empty()) return spans;
  // The editor counts a line break as one character; the text has CR LF.
  // Walk forward once, counting the pairs passed, to turn byte offsets into the
  // editor's own positions.
  int length = static_cast<int>(text.size());
  for (size_t k = 0; k + 1 < text.size(); ++k)
    if (text[k] == '\r' && text[k + 1] == '\n') --length;
  size_t scanned = 0;
  int pairs = 0;
  size_t at = content.find(text);
  while (at != std::string::npos) {
    for (; scanned < at; ++scanned)
      if (content[scanned] == '\r' && scanned + 1 < content.size() && content[scanned + 1] == '\n') {
        ++pairs;
        ++scanned;  // the LF belongs to the same break
      }
    spans.push_back({static_cast<int>(at) - pairs, length});
    at = content.find(text, at + 1);
  }
  return spans;
}

void SetMarkedText(App& app, int gadget, const std::string& text) {
  app.screen.SetLinkedText(gadget, text, LinkSpans(text, std::string(kReferenceMark)));
}

void MarkLinks(App& app, const std::string& text, int gadget) {
  if (text.empty()) return;
  const std::string content = app.screen.GetText(gadget);
  // Text and marks as one change: marking one by one costs a layout of the
  // paragraph each.
  app.screen.SetLinkedText(gadget, content, LinkSpans(content, text));
}

}  // namespace lorvik
