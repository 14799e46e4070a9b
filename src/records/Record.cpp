#include "records/Record.h"

namespace lorvik {

std::string FormatDateMask(const LocalTime&, const std::string& mask) { return mask; }
std::string RecordTimestamp(Clock&) { return {}; }
std::string FormatTimestamp(const std::string&) { return {}; }
std::string BuildRecordQuery() { return {}; }
void ShowRecord(App&, const std::string&) {}
void MarkLinks(App&, const std::string&, int) {}

}  // namespace lorvik
