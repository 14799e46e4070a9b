#include "exchange/Backup.h"

namespace lorvik {

// Filled in with the backup formats.
void ExportRecords(App&) {}
void ImportRecords(App&) {}

}  // namespace lorvik
