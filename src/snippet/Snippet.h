#pragma once
// "PB Modus": hand the record text to the external build tool and run its result.
// The tool is registered as value "EXE" of the "Software\Kavro" store; it gets
// the source file's path as its one argument and leaves the program beside it.
#include <string>

#include "context/App.h"

namespace lorvik {

inline const char* const kSnippetSource = "PB_Run.pb";
// The tool's result: the source's base name, without an extension on Linux.
inline const char* const kSnippetProgram = "PB_Run";
inline constexpr size_t kSnippetLimit = 63999;
inline const char* const kBuildToolMissing = "Kavro nicht gefunden.";
inline const char* const kBuildFailed = "Compiler Error!\rExecutable konnte nicht erstellt werden";

void RunSnippet(App& app, const std::string& text);

}  // namespace lorvik
