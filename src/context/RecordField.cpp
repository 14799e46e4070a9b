/*
 * Maps between search-combo captions and fields by walking kRecordFieldTable in order; a combo
 * index counts only rows with a caption, so Id is 0, Authors 1, Title 2, Content 3.
 */
#include "context/RecordField.h"

namespace lorvik {

std::optional<RecordField> FieldOfComboCaption(const std::string& caption) {
  for (const RecordFieldRow& f : kRecordFieldTable)
    if (f.comboCaption && caption == f.comboCaption) return f.field;
  return std::nullopt;
}

int ComboIndexOf(RecordField field) {
  int index = 0;
  for (const RecordFieldRow& f : kRecordFieldTable) {
    if (!f.comboCaption) continue;
    if (f.field == field) return index;
    ++index;
  }
  return -1;
}

}  // namespace lorvik
