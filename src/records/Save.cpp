#include "records/Save.h"

namespace lorvik {

void SaveRecord(App&, const std::string&) {}
int StoreRecord(App&, const std::string&, const std::string&, const std::string&, const std::string&,
                const std::string&, const std::string&, const std::string&, const std::string&) {
  return 0;
}

}  // namespace lorvik
