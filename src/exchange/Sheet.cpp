#include "exchange/Sheet.h"

namespace lorvik {

// Filled in with the record sheets.
void ShowRecordSheet(App&, const std::string&, int) {}

}  // namespace lorvik
