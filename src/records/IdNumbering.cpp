#include "records/IdNumbering.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "context/Window.h"
#include "records/Record.h"
#include "records/Renumbering.h"
#include "records/ShownProgress.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

const char kIdExistsWarning[] =
    "Warnhinweis:\r\n\r\nDie ID: %s ist bereits\r\nvorhanden. Wenn Sie Daten unter\r\ndieser ID speichern, werden "
    "bereits\r\nvorhandene Daten \xFC" "berschrieben.\r\n\r\nKlicken Sie auf [Okay] um die ID\r\nbeizuhalten oder "
    "[Abbrechen] um\r\neine neue ID einzugeben.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The last n characters of s (all of s when it is shorter).
std::string Right(const std::string& s, int n) {
  if (n <= 0) return {};
  return s.size() <= static_cast<size_t>(n) ? s : s.substr(s.size() - n);
}

// Decimal text of (digits + 1) without leading zeros. Done on the text itself,
// so an ID with a run of 20 or 30 digits cannot overflow an integer.
std::string DecimalPlusOne(const std::string& digits) {
  std::string v = digits;
  int i = static_cast<int>(v.size()) - 1;
  for (; i >= 0; --i) {
    if (v[i] == '9') {
      v[i] = '0';
    } else {
      ++v[i];
      break;
    }
  }
  if (i < 0) v.insert(v.begin(), '1');
  const size_t nz = v.find_first_not_of('0');
  return nz == std::string::npos ? "0" : v.substr(nz);
}

std::string FormatSampleText(int width) { return "Format: XYZ-" + Right("000001", width); }

}  // namespace

std::string SplitIdNumber(const std::string& id, IdPart part) {
  const std::string t = TrimBlanks(id);
  size_t numberStart = t.size();
  while (numberStart > 0 && IsDigit(t[numberStart - 1])) --numberStart;
  if (part == IdPart::Number) return t.substr(numberStart);
  // The separator is the character in front of the number, or the last one when
  // there is no number; the prefix is what stands before it.
  if (numberStart == 0) return {};
  return t.substr(0, numberStart - 1);
}

std::string IncrementIdNumber(const std::string& id) {
  // The rule works on the ID as the numbering sees it: without outer blanks.
  const std::string t = TrimBlanks(id);
  const std::string d = SplitIdNumber(t, IdPart::Number);
  if (d.empty()) return {};
  const int w = static_cast<int>(d.size());
  // Seven zeros of padding keep the width of any usual number; longer runs of
  // digits get as many as they need, so the width stays for them too.
  const std::string padding(std::max<size_t>(7, d.size()), '0');
  return t.substr(0, t.size() - d.size()) + Right(padding + DecimalPlusOne(d), w);
}

void UpdateNextIdProposal(App& app, const std::string& lastListedId) {
  std::string next = IncrementIdNumber(lastListedId);
  if (!next.empty()) app.state.nextIdProposal = std::move(next);
}

std::string ProposeNextId(App& app, const std::string& id) {
  const std::string p = SplitIdNumber(id, IdPart::Prefix);
  Database& db = app.db;
  // LIKE only narrows the rows: a '%' or '_' in the prefix can widen the match,
  // never hide a candidate, because candidates are compared exactly below.
  const int n = db.Query("SELECT ID FROM " + std::string(kTableBase) + " WHERE ID LIKE ? AND DEL = 0 ORDER BY ID",
                         {p + "%"});
  if (n <= 0 || db.LastResultCode() != 0) return p + "-001";
  std::unordered_set<std::string> taken;
  taken.reserve(static_cast<size_t>(n) * 2);
  for (int r = 1; r <= n; ++r) taken.emplace(db.CellView(r, 0));
  // Candidates repeat every thousand ("000" after "999"): when the first
  // thousand are all taken, so are the rest, and the last of the 99,999 tries
  // is the answer.
  for (int k = 1; k <= 1000; ++k) {
    std::string candidate = p + "-" + Right("000" + std::to_string(k), 3);
    if (!taken.count(candidate)) return candidate;
  }
  return p + "-" + Right("000" + std::to_string(99999), 3);
}

std::string RenumberedId(const std::string& old, int row, const RenumberRule& rule) {
  const std::string d = SplitIdNumber(old, IdPart::Number);
  if (d.empty()) return old;
  return rule.newNumbers ? rule.prefix + "-" + Right("00000" + std::to_string(row), rule.width)
                         : SplitIdNumber(old, IdPart::Prefix) + "-" + Right("00000" + d, rule.width);
}

void RunIdFormatting(App& app) {
  Screen& s = app.screen;
  const IdFormatChoice choice = s.RunIdFormatDialog(FormatSampleText);
  if (!choice.started) return;
  RenumberRule rule{choice.width, choice.newNumbers, {}};
  if (choice.newNumbers) {
    // A dismissed question renumbers nothing: an empty prefix must be typed.
    const std::optional<std::string> prefix =
        s.InputRequester("ID-Nummer Formatierung", "Bitte Nummern-Prefix eingeben ( [Prefix]-XYZ )", "2003");
    if (!prefix) return;
    rule.prefix = *prefix;
  }

  Database& db = app.db;
  const RenumberPlan plan = PlanRenumbering(db, rule);
  const int n = plan.Records();
  if (n <= 0) return;
  const IdRenames renames = plan.Renames();
  if (!renames.empty()) {
    // Asked whatever "Warnhinweise" says: every ID and every link to it changes.
    const int references = CountReferencesTo(db, renames);
    const std::string question = std::to_string(renames.size()) + " Datens\xE4tze erhalten neue IDs, " +
                                 std::to_string(references) + " Verweise werden angepasst. Fortfahren?";
    if (app.Message(question, MbIconQuestion | MbOkCancel) == ResultCancel) return;
  }

  s.OpenProgressWindow("ID-Formatierung", n);
  const std::string text = "Formatiere " + std::to_string(n) + " IDs...";
  s.SetProgressText(text);
  for (int i = 1; i <= n; ++i) s.SetProgressBar(i);  // the old IDs are in hand
  ShownProgress shown(s, n);
  const RenumberOutcome outcome = ApplyRenumbering(db, plan, shown.AsStep(),
                                                   {app.state.settings.historyDepth, RecordTimestamp(app.clock)});
  // Committed before the final wait, so nothing hangs on the user's click; a
  // failure has been reported and the list below shows what the file holds.
  if (outcome.cancelled)
    s.SetProgressText("Formatierung abgebrochen - keine ID ge\xE4ndert.");
  else if (outcome.referencesUpdated > 0)
    s.SetProgressText(text + " " + std::to_string(outcome.referencesUpdated) + " Verweise angepasst.");
  s.CloseProgressWindow(ProgressWindowId, true);
  app.RefillList();
}

void CheckIdField(App& app) {
  Screen& s = app.screen;
  const std::string text = s.GetText(IdField);
  Database& db = app.db;
  db.SelectValue("ID", "ID", text);
  const bool found = db.LastResultCode() == 0 && db.LastCount() > 0;
  if (found && app.Warnings()) {
    if (app.Message(ReplaceAll(kIdExistsWarning, "%s", text), MbIconInformation | MbOkCancel) == ResultCancel) {
      const std::string proposal = ProposeNextId(app, text);
      s.SetText(IdField, proposal);
      s.SelectText(IdField, 0, std::min<int>(64, static_cast<int>(proposal.size())));
      s.Focus(IdField);
      return;
    }
  }
  s.Focus(TitleField);
}

void CompleteIdField(App& app) {
  Screen& s = app.screen;
  const std::string raw = s.GetText(IdField);
  const std::string trimmed = TrimBlanks(raw);
  const int caret = s.SelectionStart(IdField);
  // What stands right of the caret is read from the field as it is: counted in
  // the trimmed text, leading blanks would shift the caret and replace digits
  // the user has already typed.
  const size_t from = caret < 0 ? 0 : static_cast<size_t>(caret);
  const std::string right = from < raw.size() ? TrimBlanks(raw.substr(from, 255)) : std::string();
  if (!right.empty()) return;
  const std::string proposal = ProposeNextId(app, trimmed);
  s.SetText(IdField, proposal);
  // The new text is built from the trimmed one, so the caret moves left by the
  // blanks that stood in front.
  const int leading = static_cast<int>(raw.find_first_not_of(' ') == std::string::npos ? raw.size()
                                                                                       : raw.find_first_not_of(' '));
  s.SelectText(IdField, std::max(0, caret - leading), -1);
}

}  // namespace lorvik
