#include "exchange/Sheet.h"

#include <array>

#include "context/Window.h"
#include "exchange/SafeFile.h"
#include "records/Record.h"
#include "storage/Cp1252.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

const char kRightsNotice[] = "- (c) Lorvik-Team, Alle Rechte vorbehalten";

// The sheet's path is file-system bytes (UTF-8), while the opener reads its
// target as stored text (Windows-1252); as a file URL with every other byte
// percent-encoded the path is plain ASCII and means the same to both.
std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string JoinLines(std::initializer_list<std::string> lines, bool breakAfterLast) {
  std::string out;
  std::size_t i = 0;
  for (const std::string& line : lines) {
    out += line;
    if (++i < lines.size() || breakAfterLast) out += "\r\n";
  }
  return out;
}

// The placeholders in the order they are replaced, with the query column of each
// (column 0 stands for the ID as passed in).
constexpr std::array<std::pair<const char*, int>, 6> kPlaceholders{{
    {"%ID", 0}, {"%SW", 1}, {"%TI", 2}, {"%AU", 3}, {"%QU", 4}, {"%SY", 5},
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
          std::string("Lorvik Datenbank Ausdruck ") + kRightsNotice,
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
          std::string("\t<title>Tromka Datenbank Ausdruck ") + kRightsNotice + "</title>",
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
          "HTML-Format, in die Datei \"index.html\" gespeichert.",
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

std::string BuildRecordSheet(App& app, const std::string& id, int target) {
  const bool html = target == SheetToHtmlFile;
  std::string sheet = html ? HtmlSheetTemplate() : TextSheetTemplate();
  // The template's own line ends hide as form feeds while the field texts' CRs
  // become "<br>".
  if (html) sheet = ReplaceAll(sheet, "\r", "\f");
  Database& db = app.db;
  const int rows = db.Query(BuildRecordQuery(), {id});
  if (rows > 0 && db.LastResultCode() == 0) {
    std::array<std::string, 6> cells;
    cells[0] = id;
    for (int c = 1; c <= 5; ++c) cells[c] = db.Cell(1, c);
    if (html)
      for (std::string& cell : cells) cell = EscapeHtml(cell);
    for (const auto& [placeholder, column] : kPlaceholders) sheet = ReplaceAll(sheet, placeholder, cells[column]);
  }
  if (html) sheet = ReplaceAll(ReplaceAll(sheet, "\r", "<br>"), "\f", "\r");
  return sheet;
}

std::string TextSheetOf(const std::array<std::string, 6>& fields) {
  std::string sheet = TextSheetTemplate();
  for (const auto& [placeholder, column] : kPlaceholders) sheet = ReplaceAll(sheet, placeholder, fields[column]);
  return sheet;
}

std::string SheetFilePath(App& app, const std::string& id, int target) {
  // The name stays inside the temporary folder: no folder separator, no NUL.
  if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos) return {};
  return app.platform.TempDir() + kSheetFilePrefix + Cp1252ToUtf8(id) +
         (target == SheetToHtmlFile ? ".html" : ".txt");
}

void ShowRecordSheet(App& app, const std::string& requested, int target) {
  Screen& s = app.screen;
  const std::string id = requested.empty() ? s.GetText(IdField) : requested;
  const std::string sheet = BuildRecordSheet(app, id, target);
  switch (target) {
    case SheetToHtmlFile:
    case SheetToTextFile: {
      const std::string path = SheetFilePath(app, id, target);
      if (path.empty() || !WriteWholeFile(path, sheet)) return;
      if (target == SheetToHtmlFile && app.Warnings()) app.Message(BrowserHint(id), MbIconInformation | MbOk);
      app.platform.ShellOpen(FileUrl(path), app.platform.TempDir());
      break;
    }
    case SheetToClipboard:
      app.platform.SetClipboardText(sheet);
      app.Message("Datensatz " + id + " wurde in die Zwischenablage kopiert", MbIconInformation | MbOk);
      break;
    default:
      s.EnableWindow(MainWindowId, false);
      s.RunSheetViewer("Lorvik Viewer: " + id, sheet, app.state.settings.documentFont);
      s.CloseProgressWindow(ViewerWindowId, false);
      break;
  }
}

}  // namespace lorvik
