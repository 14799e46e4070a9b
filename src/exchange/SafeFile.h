#pragma once
// Whole files: written through the program's one safe way (ReplacingFile),
// and read whole or with the reason why not.
#include <string>

#include "files/ReplacingFile.h"

namespace lorvik {

// The whole file; false with `error` (UTF-8) when it cannot be read completely.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error);

}  // namespace lorvik
