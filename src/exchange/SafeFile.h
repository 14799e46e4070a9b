#pragma once
// Whole files: written through the program's one safe way (ReplacingFile),
// and read whole or with the reason why not.
#include <string>

#include "files/ReplacingFile.h"

namespace lorvik {

// The whole file, or why it cannot be read completely.
Expected<std::string, std::string> ReadWholeFile(const std::string& path);

}  // namespace lorvik
