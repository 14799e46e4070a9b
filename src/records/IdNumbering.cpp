#include "records/IdNumbering.h"

namespace lorvik {

std::string SplitIdNumber(const std::string&, IdPart) { return {}; }
std::string IncrementIdNumber(const std::string&) { return {}; }
void UpdateNextIdProposal(App&, const std::string&) {}
std::string ProposeNextId(App&, const std::string&) { return {}; }
void RunIdFormatting(App&) {}
void CheckIdField(App&) {}
void CompleteIdField(App&) {}

}  // namespace lorvik
