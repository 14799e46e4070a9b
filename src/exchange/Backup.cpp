/*
 * Drives backups from the menu: ExportRecords picks a path and format, and RunExport runs
 * ExportAllRecords with a ScreenObserver, then reports the outcome. ImportRecords checks the
 * chosen file and hands it to ImportLvx or ImportCsv. Both go through RunImport, which first
 * writes a safety copy, then reads inside one Database::Batch that is committed only when the read
 * succeeded and was not cancelled. FinishImport then reports the count and refills the list.
 * MakeSafetyCopy either opens its own progress window or writes into one its caller already
 * opened.
 */
#include "exchange/Backup.h"

#include <algorithm>
#include <functional>

#include "exchange/SafeFile.h"
#include "exchange/pack/Pack.h"
#include "records/ShownProgress.h"
#include "storage/Cp1252.h"

namespace lorvik {
namespace {

// These texts are Windows-1252 and go through app.Message; only LostText is converted to UTF-8.
const char kExportTitle[] = "Datenbank Export";
const char kExportProposal[] = "Lorvik-Backup";
const char kExportFilter[] = "Lorvik (*.LVX)|*.LVX|Alle Dateien (*.*)|*.*";
const char kImportTitle[] = "Datenbank Import";
const char kImportProposal[] = "LORVIK.LVX";
const char kImportFilter[] = "Lorvik Backup|*.LVX|CSV Format|*.csv|Alle Dateien|*.*";
const char kSeparatorTitle[] = "Lorvik (Merkwerk-Datenbank) Trennzeichen Eingabe";
const char kSeparatorPrompt[] = "Mit welchem Symbol sind die Daten getrennt?";
const char kNothingExported[] =
    "Die Datenbank enth\xE4lt keine Datens\xE4tze.\r\nEs wurde nichts exportiert und keine Datei angelegt.";
const char kExportCancelled[] = "Export abgebrochen - keine Datei geschrieben.";
const char kNothingChanged[] = "Abgebrochen - nichts ge\xE4ndert.";
const char kNoSeparator[] = "Es wurde kein Trennzeichen angegeben.\r\nDer Import wurde abgebrochen.";

// The message names a folder or a file by target, and adds the system reason in parentheses only
// when there is one.
std::string ExportFailedText(const std::string& file, const std::string& why, ExportTarget target) {
  const bool folder = target == ExportTarget::Folder;
  return std::string("Der Export ist fehlgeschlagen: ") + (folder ? "Der Ordner [" : "Die Datei [") + file +
         "] konnte nicht geschrieben werden." + (why.empty() ? std::string() : "\r\n(" + why + ")") +
         (folder ? "\r\n\r\nEin bereits vorhandener Ordner dieses Namens ist unver\xE4ndert."
                 : "\r\n\r\nEine bereits vorhandene Datei dieses Namens ist unver\xE4ndert.");
}

std::string UnreadableText(const std::string& file, const std::string& why) {
  return "Import nicht m\xF6glich: Die Datei [" + file + "] kann nicht gelesen werden." +
         (why.empty() ? std::string() : "\r\n(" + why + ")") + "\r\n\r\nEs wurden keine Datens\xE4tze importiert.";
}

// Caps how many records a notice names; with 12 IDs, the first 10 are listed and then ", ...".
constexpr std::size_t kRecordsNamed = 10;

std::string CleanedText(const std::vector<std::string>& ids) {
  std::string list;
  // Only the first entry has no leading comma, giving "[a], [b], [c]".
  for (std::size_t i = 0; i < ids.size() && i < kRecordsNamed; ++i) list += (i ? ", [" : "[") + ids[i] + "]";
  if (ids.size() > kRecordsNamed) list += ", ...";
  return "Hinweis: Die Datens\xE4tze " + list +
         "\r\nenthalten die Steuerzeichen 0x04 oder 0x05, die das LVX-Format\r\n"
         "als Trennzeichen verwendet. In der Sicherung stehen an ihrer Stelle\r\n"
         "Leerzeichen; die Datenbank selbst ist unver\xE4ndert.";
}

// UTF-8, so the characters themselves can be shown beside their codes.
std::string LostText(const std::vector<LostInRecord>& lost) {
  std::string text = Cp1252ToUtf8(
      "Hinweis: Diese Datens\xE4tze enthalten Zeichen, die Windows-1252 nicht kennt.\r\n"
      "In der Sicherung steht an ihrer Stelle je ein Fragezeichen (?);\r\n"
      "die Datenbank selbst ist unver\xE4ndert.\r\n\r\n");
  // Each record gets one line from LostCharactersLine; past ten records, the total count replaces
  // the rest.
  for (std::size_t i = 0; i < lost.size() && i < kRecordsNamed; ++i) text += LostCharactersLine(lost[i]) + "\r\n";
  if (lost.size() > kRecordsNamed)
    text += "... (" + std::to_string(lost.size()) + Cp1252ToUtf8(" Datens\xE4tze insgesamt)\r\n");
  return text;
}

// The progress window as a backup's observer.
class ScreenObserver : public BackupObserver {
 public:
  // ownWindow: Begin opens the progress window; otherwise the one the command
  // opened with `steps` is used.
  ScreenObserver(App& app, bool ownWindow, std::int64_t steps = 1)
      : app_(app), ownWindow_(ownWindow), shown_(app.screen, steps) {}
  // The step count is always passed on; a window opens only when this observer owns both its
  // window and its bar.
  void Begin(const std::string& title, std::int64_t steps) override {
    shown_.SetSteps(steps);
    if (!ownWindow_ || !barOwned_) return;
    app_.screen.OpenProgressWindow(title, BarSteps(steps));
    if (!startText.empty()) app_.screen.SetProgressText(startText);
  }
  Proceed Step(std::int64_t value) override { return shown_.Step(value); }
  // True means skip the row and go on; only Cancel stops the import.
  bool RowRefused(const std::string& error) override {
    return app_.Message(ImportErrorPrompt(error), MbIconWarning | MbOkCancel) != ResultCancel;
  }
  // Work that shares another's window leaves its bar alone.
  void LeaveBar() {
    // Keeps Begin from opening a window and tells the progress not to move a bar that belongs to
    // other work.
    barOwned_ = false;
    shown_.LeaveBar();
  }

  // Shown right after Begin opens the window, so the first text appears before any step.
  std::string startText;

 private:
  App& app_;
  bool ownWindow_;
  bool barOwned_ = true;
  ShownProgress shown_;
};

}  // namespace

// The caller has already opened the progress window; `steps` is the source's size in the units
// that read reports to Step.
ImportEnd RunImport(App& app, const std::string& source, std::int64_t steps,
                    const std::function<bool(RecordImporter&)>& read) {
  // The safety copy shares the import's open window (ownWindow false). Stop returns a
  // default-constructed ImportEnd; Cancelled returns 0 stored and cancelled.
  switch (MakeSafetyCopy(app, SafetyKind::Import, false)) {
    case SafetyCopyStep::GoOn: break;
    case SafetyCopyStep::Stop: return {};
    case SafetyCopyStep::Cancelled: return {0, true};
  }
  ScreenObserver rows(app, false, steps);
  RecordImporter importer(app.db, app.clock, rows, app.state.settings.historyDepth);
  bool kept = false;
  {
    // Commit is reached only when read returned true and the importer was not cancelled; otherwise
    // kept stays false.
    Database::Batch batch(app.db);
    kept = read(importer) && !importer.Cancelled() && batch.Commit();  // a failed commit has been reported
  }
  // Old import safety copies are pruned whether or not the import was kept.
  PruneSafetyCopies(app.state.programDir, SafetyKind::Import, source);
  // Rows counted as stored are reported only if the batch was committed.
  return {kept ? importer.Stored() : 0, importer.Cancelled()};
}

// Closes the progress window left open by the import, then refills the list so imported records
// appear.
void FinishImport(App& app, const ImportEnd& end) {
  app.screen.SetProgressText(end.cancelled ? std::string(kImportCancelled)
                                           : std::to_string(end.stored) + " Datens\xE4tze importiert");
  app.screen.CloseProgressWindow(ProgressWindowId, true);
  app.RefillList();
}

void RunExport(App& app, const std::string& path, const std::function<ExportResult(BackupObserver&)>& write,
               ExportTarget target) {
  // The observer opens its own window in Begin; ReadEveryRecord calls Begin only after finding
  // records.
  ScreenObserver observer(app, true);
  const ExportResult result = write(observer);
  const std::string shown = ShownFileName(path);
  // No window was opened in this case, so only the message is shown.
  if (result.status == ExportStatus::NoRecords) {
    app.Message(kNothingExported, MbIconInformation | MbOk);
    return;
  }
  if (result.status == ExportStatus::Cancelled) {
    app.screen.SetProgressText(kExportCancelled);
    app.screen.CloseProgressWindow(ProgressWindowId, true);
    return;
  }
  if (result.status == ExportStatus::Failed) {
    // The window closes before the message box so the box is not behind it.
    app.screen.CloseProgressWindow(ProgressWindowId, false);
    app.Message(ExportFailedText(shown, result.error, target), MbIconWarning | MbOk);
    return;
  }
  app.screen.SetProgressText(std::to_string(result.count) + " Datens\xE4tze in " +
                             (target == ExportTarget::Folder ? "Ordner: " : "Datei: ") + shown + " exportiert");
  app.screen.CloseProgressWindow(ProgressWindowId, true);
  if (!result.cleaned.empty()) app.Message(CleanedText(result.cleaned), MbIconInformation | MbOk);
  // Lost characters may lie outside Windows-1252, so this notice is displayed as UTF-8.
  if (!result.lost.empty()) app.screen.DisplayMessageUtf8(kWindowTitle, LostText(result.lost), MbIconInformation | MbOk);
}

std::string UnreadableFileText(const std::string& file, const std::string& why) { return UnreadableText(file, why); }

namespace {

// Open reads the entry once to check it and learn its size, which sets the bar's steps.
void ImportLvx(App& app, const std::string& path) {
  if (app.Message(kImportWarning, MbIconInformation | MbOkCancel) == ResultCancel) return;
  LvxStream stream;
  std::string why;
  if (stream.Open(path, why) != ReadStatus::Read) {
    app.Message(UnreadableText(ShownFileName(path), why), MbIconWarning | MbOk);
    return;
  }
  app.screen.OpenProgressWindow("Daten-Import (LVX)", BarSteps(stream.Size()));
  // The lambda returns false for a damaged stream, so the batch is not committed.
  const ImportEnd end = RunImport(app, path, stream.Size(), [&](RecordImporter& importer) {
    stream.ImportInto(importer);
    return !stream.Damaged();
  });
  stream.Close();
  // Checked after Close; this path skips FinishImport because nothing was kept.
  if (stream.Damaged()) {
    // The file changed while it was read: nothing of it was kept.
    app.screen.CloseProgressWindow(ProgressWindowId, false);
    app.Message(UnreadableText(ShownFileName(path), kFileChangedWhileRead), MbIconWarning | MbOk);
    return;
  }
  FinishImport(app, end);
}

// Only the first character of the answer is the separator; ";" is proposed.
void ImportCsv(App& app, const std::string& path, std::int64_t size) {
  // A dismissed question is an empty answer here: it ends in the notice below.
  const std::string answer = app.screen.InputRequester(kSeparatorTitle, kSeparatorPrompt, ";").value_or("");
  if (answer.empty()) {
    app.Message(kNoSeparator, MbIconInformation | MbOk);
    return;
  }
  const char separator = answer[0];
  // The window opens before the warning. If the warning is cancelled, end stays
  // default-constructed and FinishImport still closes the window.
  app.screen.OpenProgressWindow("Daten-Import (CSV)", BarSteps(size));
  ImportEnd end;
  if (app.Message(kImportWarning, MbIconInformation | MbOkCancel) != ResultCancel) {
    const Expected<std::string, std::string> data = ReadWholeFile(path);
    if (!data) {
      app.screen.CloseProgressWindow(ProgressWindowId, false);
      // ReadWholeFile reports its error as UTF-8, and the message box takes Windows-1252.
      app.Message(UnreadableText(ShownFileName(path), Utf8ToCp1252(data.error())), MbIconWarning | MbOk);
      return;
    }
    const std::string& text = *data;
    // Steps are text bytes, matching the byte positions ImportCsv passes to GoOn.
    end = RunImport(app, path, static_cast<std::int64_t>(text.size()), [&](RecordImporter& importer) {
      importer.ImportCsv(text, separator);
      return true;
    });
  }
  FinishImport(app, end);
}

}  // namespace

void ExportRecords(App& app) {
  std::string path;
  BackupFormat format;
  for (;;) {
    const std::string typed = app.screen.SaveFileRequester(kExportTitle, kExportProposal, kExportFilter);
    // An empty name means the requester was dismissed.
    if (typed.empty()) return;
    path = typed;
    // The format may add an extension, so path can differ from what was typed.
    format = ExportFormatOf(path);
    // The requester asked about the name as typed; the extension added here
    // names another file, which must not be replaced unasked either. No: choose again.
    if (path == typed || !app.platform.FileExists(path) || app.screen.ConfirmReplace(kExportTitle, path)) break;
  }
  // The CSV warning comes before anything is written.
  if (format == BackupFormat::Csv) app.Message(kCsvExportWarning, MbIconWarning | MbOk);
  RunExport(app, path, [&](BackupObserver& observer) { return ExportAllRecords(app.db, path, format, observer); });
}

void ImportRecords(App& app) {
  const std::string path = app.screen.OpenFileRequester(kImportTitle, kImportProposal, kImportFilter);
  if (path.empty()) return;
  const BackupFormat format = ImportFormatOf(path);
  const std::int64_t size = app.platform.FileSize(path);
  // A negative size means the file cannot be read; -2 is reported as a folder.
  if (size < 0) {
    app.Message(UnreadableText(ShownFileName(path), size == -2 ? "Ordner" : ""), MbIconWarning | MbOk);
    return;
  }
  switch (format) {
    case BackupFormat::Lvx: ImportLvx(app, path); break;
    // CSV passes the size it already has so the bar can open before the file is read.
    case BackupFormat::Csv: ImportCsv(app, path, size); break;
    case BackupFormat::Unknown: app.Message(kUnknownImportFormat, MbIconWarning | MbOk); break;
  }
}

// One row, stored through a fresh importer outside any batch. A skipped row gives stop false and
// stored false.
ImportRowResult ImportRow(App& app, std::string_view text, char separator) {
  ScreenObserver observer(app, false);
  RecordImporter importer(app.db, app.clock, observer, app.state.settings.historyDepth);
  const RowOutcome outcome = importer.ImportRow(text, separator);
  return {outcome == RowOutcome::Stop, outcome == RowOutcome::Stored};
}

SafetyCopyStep MakeSafetyCopy(App& app, SafetyKind kind, bool ownWindow) {
  const char* const writing = "Sicherungskopie wird geschrieben...";
  ScreenObserver observer(app, ownWindow);
  observer.startText = writing;
  // Inside another's window the bar is left to that work, and the text is set now because Begin
  // will not show it.
  if (!ownWindow) {
    observer.LeaveBar();
    app.screen.SetProgressText(writing);
  }
  const SafetyCopyResult copy = WriteSafetyCopy(app.db, app.clock, app.state.programDir, kind, observer);
  // Only an owned window shows the notice; a shared window is left to its owner.
  if (copy.cancelled) {
    if (ownWindow) {
      app.screen.SetProgressText(kNothingChanged);
      app.screen.CloseProgressWindow(ProgressWindowId, true);
    }
    return SafetyCopyStep::Cancelled;
  }
  if (copy.ok) {
    // An empty name means no file was written, for example when there was nothing to copy.
    if (!copy.file.empty()) app.screen.SetProgressText("Sicherungskopie: " + ShownFileName(copy.file));
    if (ownWindow) app.screen.CloseProgressWindow(ProgressWindowId, false);
    return SafetyCopyStep::GoOn;
  }
  const std::string question = "Die Sicherungskopie im Ordner \"" + std::string(kSafetyFolder) +
                               "\" konnte nicht\r\ngeschrieben werden." +
                               (copy.error.empty() ? std::string() : "\r\n(" + copy.error + ")") +
                               "\r\n\r\nOhne Sicherungskopie fortfahren?";
  // Ok means go on without the copy; any other answer gives Stop.
  const bool goOn = app.Message(question, MbIconWarning | MbOkCancel) == ResultOk;
  if (ownWindow) app.screen.CloseProgressWindow(ProgressWindowId, false);
  return goOn ? SafetyCopyStep::GoOn : SafetyCopyStep::Stop;
}

}  // namespace lorvik
