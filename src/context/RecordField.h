#pragma once
// The six fields of a record as the features name them. One row per field says
// where its text is stored, how the search combo and a search reach it and
// what its value list is called; searches, value lists, sheets and the
// dispatch take a RecordField, so no table or column name travels as text.
#include <array>
#include <optional>
#include <string>

#include "storage/Database.h"
#include "storage/Schema.h"

namespace lorvik {

enum class RecordField { Id, Keywords, Title, Authors, Sources, Content };

struct RecordFieldRow {
  RecordField field;
  const char* column;                  // the column holding the text: "AUTHOR"
  std::optional<LookupFamily> lookup;  // the lookup table holding it; none for the main table's own columns
  const char* comboCaption;            // its entry in the search combo; nullptr when the combo does not offer it
  const char* searchExpression;        // what a search compares in the list query; nullptr when not searchable
  const char* valueListTitle;          // the caption of its value list; nullptr when it has none
};

// The search combo offers the fields with a caption, in the order of this table.
inline constexpr std::array<RecordFieldRow, 6> kRecordFieldTable{{
    {RecordField::Id, "ID", std::nullopt, "ID", "ID", "ID-Liste"},
    {RecordField::Authors, "AUTHOR", LookupFamily::Author, "AUTHOR", "AUTHOR", "Autoren-Liste"},
    {RecordField::Title, "TITLE", std::nullopt, "TITLE", "TITLE", "Titel-Liste"},
    {RecordField::Content, "SYNOPSIS", std::nullopt, "SYNOPSIS", "SYNOPSIS", nullptr},
    // Keywords live in their lookup table, which the list query does not join.
    {RecordField::Keywords, "KEY", LookupFamily::Key, nullptr, "(SELECT KEY FROM KXDATA_KEY WHERE KID = KEY_ID)",
     "Schlagwort-Liste"},
    {RecordField::Sources, "SOURCE", LookupFamily::Source, nullptr, nullptr, "Quellen-Liste"},
}};

constexpr const RecordFieldRow& FieldRow(RecordField field) {
  for (const RecordFieldRow& f : kRecordFieldTable)
    if (f.field == field) return f;
  return kRecordFieldTable[0];
}

// The record query's first columns, in order (records/Record.h); the time of
// the last save follows them.
inline constexpr std::array<RecordField, 6> kRecordQueryFields{
    RecordField::Id,      RecordField::Keywords, RecordField::Title,
    RecordField::Authors, RecordField::Sources,  RecordField::Content,
};

// The field's column in the record query.
constexpr int RecordQueryColumn(RecordField field) {
  for (size_t c = 0; c < kRecordQueryFields.size(); ++c)
    if (kRecordQueryFields[c] == field) return static_cast<int>(c);
  return 0;
}

// The table a field's text is read from: its lookup table or the main table.
constexpr const char* FieldTable(RecordField field) {
  const RecordFieldRow& f = FieldRow(field);
  return f.lookup ? Lookup(*f.lookup).table : kTableBase;
}

// The field whose combo caption is `caption`; none for any other text.
std::optional<RecordField> FieldOfComboCaption(const std::string& caption);
// The combo's entry index of a field; -1 when the combo does not offer it.
int ComboIndexOf(RecordField field);

}  // namespace lorvik
