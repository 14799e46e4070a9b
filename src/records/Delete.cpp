#include "records/Delete.h"

#include "context/Window.h"
#include "records/Deletion.h"
#include "records/ShownProgress.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

const char kDeleteQuestion[] =
    "Hinweis, der Datensatz wird nur zum\r\nl\xF6schen markiert und kann \xFC" "ber 'Undelete'\r\nwiederhergestellt "
    "werden.\r\n\r\nErst nach der Funktion: 'Komprimieren' werden\r\nalle markierten Datens\xE4tze entg\xFCltig "
    "ge-\r\nl\xF6scht.\r\n\r\nSoll der komplette Datensatz mit der\r\nID: [%s] jetzt zum l\xF6schen markiert\r\nwerden?\r\n";

const char kCompressCancelled[] = "Komprimieren abgebrochen - nichts ge\xE4ndert.";

}  // namespace

void MarkDeleted(App& app, const std::string& id) {
  if (app.Warnings()) {
    if (app.Message(ReplaceAll(kDeleteQuestion, "%s", id), MbIconQuestion | MbOkCancel) == ResultCancel) return;
  }
  MarkRecordDeleted(app.db, id);  // a failure has been reported
  Screen& s = app.screen;
  const int index = s.ListSelectedRow(RecordList);
  app.RefillList();
  // The row that now stands at the old place (normally the record after the
  // deleted one) goes to the top of the visible rows; nothing stays selected.
  if (index >= 0 && index < s.ListCount(RecordList)) s.ListScrollRowToTop(RecordList, index);
  s.ListHighlightRow(RecordList, -1);
}

void UndeleteAll(App& app) {
  const BulkOutcome outcome = UndeleteAllRecords(app.db);
  app.RefillList();
  app.Message(std::string(" ") + std::to_string(outcome.count) + " Datens\xE4tze wiederhergestellt.",
              MbIconInformation | MbOk);
}

void MarkAllDeleted(App& app) {
  const BulkOutcome outcome = MarkAllRecordsDeleted(app.db);
  app.RefillList();
  app.Message(std::string(" ") + std::to_string(outcome.count) + " Datens\xE4tze gel\xF6scht.",
              MbIconInformation | MbOk);
}

void CompressDatabase(App& app) {
  Screen& s = app.screen;
  struct Shown : PurgeProgress {
    Screen& s;
    ShownProgress bar;
    explicit Shown(Screen& screen) : s(screen), bar(screen, kPurgeSteps) {}
    void StageBegins(const char* label) override {
      s.SetProgressText(label);
      s.PumpEvents();  // the label shows while its stage runs
    }
    Proceed StageDone(int step) override { return bar.Step(step); }
  } progress(s);
  s.OpenProgressWindow("Datenbank komprimieren / aufr\xE4umen", kPurgeSteps);
  // Committed before the final wait, so nothing hangs on the user's click.
  const BulkOutcome outcome = PurgeMarkedRecords(app.db, progress);
  s.SetProgressText(outcome.cancelled ? std::string(kCompressCancelled)
                                      : std::string(" ") + std::to_string(outcome.count) + " Datens\xE4tze entfernt.");
  s.CloseProgressWindow(ProgressWindowId, true);
  app.RefillList();
}

}  // namespace lorvik
