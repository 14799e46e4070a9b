#include "records/Delete.h"

namespace lorvik {

void MarkDeleted(App&, const std::string&) {}
void UndeleteAll(App&) {}
void MarkAllDeleted(App&) {}
void CompressDatabase(App&) {}
int PurgeOrphans(App&, const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&, int) {
  return 0;
}

}  // namespace lorvik
