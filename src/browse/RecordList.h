#pragma once
// The record list of the browse area: its query, its rows, the three display
// modes, the column sort, finding a row by ID, and the structure view.
#include <string>
#include <string_view>

#include "context/App.h"
#include "context/RecordField.h"

namespace lorvik {

inline constexpr Rgb kAllBackground = MakeRgb(255, 255, 255), kAllText = MakeRgb(0, 0, 0);
inline constexpr Rgb kSearchBackground = MakeRgb(240, 240, 240), kSearchText = MakeRgb(0, 0, 175);
inline constexpr Rgb kReferenceBackground = MakeRgb(255, 255, 240), kReferenceText = MakeRgb(0, 175, 0);

// The list query; `condition` starts with a blank and may hold '?' whose
// values the caller binds.
std::string BuildListQuery(const std::string& condition);
// Appends row `row` (1-based) of the current list query result.
void AddListRow(App& app, int row, int number);
void SetListColours(App& app, Rgb background, Rgb text);
void SetBrowseTitle(App& app, const std::string& modeWord);
bool FindAndSelectRow(App& app, const std::string& text, int column);
// Makes the row of exactly this ID current (and highlighted); false when no
// row holds it.
bool MakeRecordCurrent(App& app, const std::string& id);
// Refills the list: all live records, or a search when field and text are
// given; without a field, `text` names the record to select.
void ListRecords(App& app, std::optional<RecordField> field, const std::string& text);
// The list as the features reach it through App::list.
RecordListAccess& ProgramRecordList();
// Byte-wise, a..z folded to upper case, at most 127 characters; scaled by direction.
int CompareRowTexts(std::string_view a, std::string_view b, int direction);
void SortListByColumn(App& app, int column);
void ShowStructureView(App& app);

}  // namespace lorvik
