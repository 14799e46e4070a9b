/*
 * Offers a field's stored values in a small window near the mouse and appends the chosen one to a
 * gadget. PickFromValueList reads all non-empty values of the field's column with one query sorted
 * by that column and cuts each to its first line. It places the window with ValueListPlacement
 * from the cursor and the desktop work area, then writes the joined text back, through
 * SetMarkedText when the target is the content editor.
 */
#include "browse/ValueList.h"

#include "browse/References.h"
#include "context/Window.h"
#include "records/Record.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {
// A stored value is listed, and taken, up to its first line break.
std::string FirstLine(std::string_view value) {
  // Only a carriage return directly before the first line feed is dropped as well: "ab\r\ncd"
  // gives "ab", "\ncd" gives "", and a value without a line feed is kept whole.
  const size_t lf = value.find('\n');
  if (lf == std::string_view::npos) return std::string(value);
  const size_t end = lf > 0 && value[lf - 1] == '\r' ? lf - 1 : lf;
  return std::string(value.substr(0, end));
}
}  // namespace

ScreenPoint ValueListPlacement(ScreenPoint cursor, ScreenRect area) {
  const int w = kValueListWidth, h = kValueListHeight;
  // The window's right edge starts 7 right of the cursor: cursor (500, 400) in a 1920 by 1040 area
  // gives (307, 388). It moves left only when the cursor is within 7 of the right edge. The left
  // and top checks come last, so they win when the area is too small.
  int x = cursor.x - w + 7;
  if (cursor.x + 7 > area.right) x = area.right - w - 10;
  if (x < area.left) x = area.left + 10;
  int y = cursor.y - 12;
  if (y + h > area.bottom) y = area.bottom - h - 10;
  if (y < area.top) y = area.top + 10;
  return {x, y};
}

std::string PickFromValueList(App& app, RecordField field, int targetGadget) {
  const RecordFieldRow& fieldRow = FieldRow(field);
  if (!fieldRow.valueListTitle) return {};
  Screen& s = app.screen;
  Database& db = app.db;
  const std::string f = fieldRow.column;
  std::vector<std::string> values;
  const int n = db.Query("SELECT " + f + " FROM " + FieldTable(field) + " WHERE " + f + " <> '' ORDER BY " + f);
  if (db.LastResultCode() == 0) {
    values.reserve(n);
    for (int row = 1; row <= n; ++row) values.push_back(FirstLine(db.CellView(row, 0)));
  }

  s.EnableWindow(MainWindowId, false);
  const ScreenPoint at = ValueListPlacement(s.CursorPosition(), s.DesktopWorkArea());
  const ValueListAnswer answer = s.RunValueListWindow(fieldRow.valueListTitle, values, at.x, at.y);
  std::string value;
  if (answer.accepted) {
    value = TrimBlanks(answer.entry);
    // A blank entry falls back to the highlighted row, but only when that index lies inside the
    // value list.
    if (value.empty() && answer.currentRow >= 0 && answer.currentRow < static_cast<int>(values.size()))
      value = values[answer.currentRow];
    if (field == RecordField::Id) value = std::string(kReferenceMark) + value;
  }
  // Also on cancel: the target then only loses its outer blanks.
  const std::string text = TrimBlanks(s.GetText(targetGadget) + " " + value);
  // The content ends marked as a load marks it: its references and the new one.
  if (targetGadget == ContentEditor)
    SetMarkedText(app, targetGadget, text);
  else
    s.SetText(targetGadget, text);
  s.CloseProgressWindow(ValueListWindowId, false);
  return value;
}

}  // namespace lorvik
