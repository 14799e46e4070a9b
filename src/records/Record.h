#pragma once
// A record is what the editor area shows: ID, keywords, title, authors, sources
// and the document text, with the time of its last save. Loading puts a stored
// record into the editor gadgets (or clears them for a new one); there is no
// record object between a load and a save.
#include <string>
#include <vector>

#include "context/App.h"

namespace lorvik {

// Date masks: "%yyyy", "%yy", "%mm", "%dd", "%hh", "%ii", "%ss" in any letter
// case; everything else is copied.
std::string FormatDateMask(const LocalTime& t, const std::string& mask);
// Now, as YYYYMMDD-hhmmss (local time).
std::string RecordTimestamp(Clock& clock);
// "20030620-143005" -> "20.06.2003 14:30:05"; missing parts stay empty.
std::string FormatTimestamp(const std::string& t);
// The query that reads one record whole; its one parameter is the ID.
std::string BuildRecordQuery();
// The ID that stands for "a new record" in ShowRecord.
inline const char* const kNewRecordId = "-1";

// kNewRecordId prepares a new record; any other text loads that record.
void ShowRecord(App& app, const std::string& id);
// Where `text` occurs in `content`, in the editor's own positions (a CR LF
// line break counts as one character).
std::vector<TextSpan> LinkSpans(const std::string& content, const std::string& text);
// Sets an editor's text with every "@ID:" in it marked, as loading does.
void SetMarkedText(App& app, int gadget, const std::string& text);
// Marks every occurrence of `text` in the editor as a link.
void MarkLinks(App& app, const std::string& text, int gadget);

}  // namespace lorvik
