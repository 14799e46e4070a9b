#include "snippet/Snippet.h"

namespace lorvik {

// Filled in with the snippet runner.
void RunSnippet(App&, const std::string&) {}

}  // namespace lorvik
