#include "browse/References.h"

namespace lorvik {

// Filled in with the value lists and the reference scan.
void ScanReferences(App&, int) {}
void PickFromValueList(App&, const std::string&, const std::string&, const std::string&, int) {}

}  // namespace lorvik
