#include "exchange/Sheet.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "context/RecordField.h"
#include "context/Window.h"
#include "exchange/SafeFile.h"
#include "files/StaleTemps.h"
#include "records/Record.h"
#include "storage/Cp1252.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// The first line of the text sheet, and the HTML page's title: both kinds of
// sheet name the same program.
const char kSheetHeading[] = "Lorvik Datenbank Ausdruck - (c) Lorvik-Team, Alle Rechte vorbehalten";

// The sheet's path is file-system bytes (UTF-8), while the opener reads its
// target as stored text (Windows-1252); as a file URL with every other byte
// percent-encoded the path is plain ASCII and means the same to both.
std::string FileUrl(const std::string& path) { return "file://" + PercentEncoded(path, "/"); }

std::string JoinLines(std::initializer_list<std::string> lines, bool breakAfterLast) {
  std::string out;
  std::size_t i = 0;
  for (const std::string& line : lines) {
    out += line;
    if (++i < lines.size() || breakAfterLast) out += "\r\n";
  }
  return out;
}

// The placeholders in the order they are replaced, with the field of each (the
// ID is the one passed in).
constexpr std::array<std::pair<const char*, RecordField>, 6> kPlaceholders{{
    {"%ID", RecordField::Id},
    {"%SW", RecordField::Keywords},
    {"%TI", RecordField::Title},
    {"%AU", RecordField::Authors},
    {"%QU", RecordField::Sources},
    {"%SY", RecordField::Content},
}};

// Field texts are text, not markup: a "<script>" or "<Daten>" in a record must
// show as written. The CR -> "<br>" rule runs afterwards and is not affected.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

const std::string& TextSheetTemplate() {
  static const std::string text = JoinLines(
      {
          kSheetHeading,
          std::string(55, '-'),
          "",
          " Datenblatt\t: %ID",
          " Titel\t\t: %TI",
          " Autoren\t: %AU",
          " Schlagworte\t: %SW",
          " Quellen\t: %QU",
          " " + std::string(54, '_'),
          "",
          " Zusammenfassung:",
          "",
          "",
          "%SY",
      },
      true);
  return text;
}

const std::string& HtmlSheetTemplate() {
  static const std::string text = JoinLines(
      {
          "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
          "<html>",
          "<head>",
          // Sheets are Windows-1252 bytes; without this a browser guesses and
          // may show umlauts and the euro sign wrongly.
          "\t<meta charset=\"windows-1252\">",
          std::string("\t<title>") + kSheetHeading + "</title>",
          "</head>",
          "",
          "<body>",
          "<table width=\"95%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\" align=\"center\">",
          "\t<tr><td><h1>Datenblatt: %ID</h1></td></tr>",
          "\t<tr><td><b>Titel:</b> %TI</td></tr>",
          "\t<tr><td><b>Autoren:</b> %AU</td></tr>",
          "\t<tr><td><b>Schlagworte:</b> %SW</td></tr>",
          "\t<tr><td><b>Quellen:</b> %QU</td></tr>",
          "\t<tr><td><b>Zusammenfassung:</b><br>%SY</td></tr>",
          "</table>",
          "</body>",
          "</html>",
      },
      true);
  return text;
}

std::string BrowserHint(const std::string& id) {
  return JoinLines(
      {
          "Der Datensatz mit der ID: [" + id + "] wurde im",
          // The file's real name, so the user can find it again in the folder.
          "HTML-Format, in die Datei \"" + std::string(kSheetFilePrefix) + id + ".html\" gespeichert.",
          "",
          "Nachfolgend wird nun der Standard-Browser",
          "gestartet um die Druck-Vorschau darzustellen.",
          "Bitte die Druck-Funktion im Browser verwenden",
          "um das Datenblatt auszudrucken.",
          "",
          "Wird die Datei nicht angezeigt, ist auf",
          "dem System m\xF6glicherweise keine Internet-",
          "Software installiert.",
      },
      false);
}

std::string BuildRecordSheet(App& app, const std::string& id, SheetTarget target) {
  const bool html = target == SheetTarget::HtmlFile;
  std::string sheet = html ? HtmlSheetTemplate() : TextSheetTemplate();
  // The template's own line ends hide as form feeds while the field texts' CRs
  // become "<br>".
  if (html) sheet = ReplaceAll(sheet, "\r", "\f");
  Database& db = app.db;
  const int rows = db.Query(BuildRecordQuery(), {id});
  if (rows > 0 && db.LastResultCode() == 0) {
    std::array<std::string, kPlaceholders.size()> cells;
    for (size_t i = 0; i < cells.size(); ++i) {
      const RecordField field = kPlaceholders[i].second;
      cells[i] = field == RecordField::Id ? id : db.Cell(1, RecordQueryColumn(field));
      if (html) cells[i] = EscapeHtml(cells[i]);
    }
    for (size_t i = 0; i < cells.size(); ++i) sheet = ReplaceAll(sheet, kPlaceholders[i].first, cells[i]);
  }
  if (html) sheet = ReplaceAll(ReplaceAll(sheet, "\r", "<br>"), "\f", "\r");
  return sheet;
}

std::string TextSheetOf(const std::array<std::string, 6>& fields) {
  std::string sheet = TextSheetTemplate();
  for (const auto& [placeholder, field] : kPlaceholders)
    sheet = ReplaceAll(sheet, placeholder, fields[static_cast<size_t>(RecordQueryColumn(field))]);
  return sheet;
}

std::string SheetFilePath(App& app, const std::string& id, SheetTarget target) {
  // The name stays inside the temporary folder: no folder separator, no NUL.
  if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos) return {};
  return app.platform.TempDir() + kSheetFilePrefix + Cp1252ToUtf8(id) +
         (target == SheetTarget::HtmlFile ? ".html" : ".txt");
}

void ShowRecordSheet(App& app, const std::string& requested, SheetTarget target) {
  Screen& s = app.screen;
  const std::string id = requested.empty() ? s.GetText(IdField) : requested;
  const std::string sheet = BuildRecordSheet(app, id, target);
  switch (target) {
    case SheetTarget::HtmlFile:
    case SheetTarget::TextFile: {
      const std::string path = SheetFilePath(app, id, target);
      if (path.empty() || !WriteWholeFile(path, sheet)) return;
      std::vector<std::string>& written = app.state.sheetFiles;
      if (std::find(written.begin(), written.end(), path) == written.end()) written.push_back(path);
      if (target == SheetTarget::HtmlFile && app.Warnings()) app.Message(BrowserHint(id), MbIconInformation | MbOk);
      app.platform.ShellOpen(FileUrl(path), app.platform.TempDir());
      break;
    }
    case SheetTarget::Clipboard:
      app.platform.SetClipboardText(sheet);
      app.Message("Datensatz " + id + " wurde in die Zwischenablage kopiert", MbIconInformation | MbOk);
      break;
    case SheetTarget::Viewer:
      s.EnableWindow(MainWindowId, false);
      s.RunSheetViewer("Lorvik Viewer: " + id, sheet, app.state.settings.documentFont);
      s.CloseProgressWindow(ViewerWindowId, false);
      break;
  }
}

void RemoveEarlierSheetFiles(App& app) {
  RemoveEarlierFiles(app.platform.TempDir(), kSheetFilePrefix, {".html", ".txt"});
}

void RemoveWrittenSheetFiles(App& app) {
  std::error_code ignored;
  for (const std::string& path : app.state.sheetFiles) std::filesystem::remove(path, ignored);
  app.state.sheetFiles.clear();
}

}  // namespace lorvik
