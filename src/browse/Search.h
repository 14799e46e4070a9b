#pragma once
// The search: one field, one or several words, all or any of them.
#include <string>

#include "context/App.h"
#include "context/RecordField.h"

namespace lorvik {

// "&" and "+" become blanks, runs of blanks shrink to one, ends trimmed.
std::string NormaliseSearchText(const std::string& text);
// The condition for the list query (starting " AND (") and its bound values;
// empty when there is no word or the field cannot be searched.
std::string SearchCondition(App& app, RecordField field, const std::string& text, SqlParams& params);

}  // namespace lorvik
