#pragma once
// Record sheets: one stored record filled into a fixed text or HTML template
// and delivered to the built-in viewer, a text file, an HTML file for the
// browser (the way to print a record) or the clipboard.
#include <array>
#include <string>

#include "context/App.h"

namespace lorvik {

inline const char* const kSheetFilePrefix = "~Lorvik_";

void ShowRecordSheet(App& app, const std::string& id, SheetTarget target);

// Sheet files in the temporary folder: the ones earlier runs left go at
// start-up, the ones this run wrote when it ends (a browser or editor that
// still shows one keeps its own copy).
void RemoveEarlierSheetFiles(App& app);
void RemoveWrittenSheetFiles(App& app);

// The pieces, for the tests.
const std::string& TextSheetTemplate();
const std::string& HtmlSheetTemplate();
// The filled sheet for a target, with no delivery; the bare template when the
// record does not exist.
std::string BuildRecordSheet(App& app, const std::string& id, SheetTarget target);
// The text sheet of record fields not read from the table (an earlier version),
// in the order of the record query: ID, keywords, title, authors, sources, text.
std::string TextSheetOf(const std::array<std::string, 6>& fields);
// The sheet file's full path in the temporary folder; empty when the ID cannot
// be part of a file name there (it would leave the folder).
std::string SheetFilePath(App& app, const std::string& id, SheetTarget target);
std::string BrowserHint(const std::string& id);

}  // namespace lorvik
