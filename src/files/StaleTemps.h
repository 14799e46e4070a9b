#pragma once
// Temporary files of whole-file writes carry a name of their own, so that the
// ones a killed process left behind can be told apart and removed later.
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lorvik {

inline constexpr std::string_view kTempFilePrefix = ".lorvik-tmp-";

// Removes this program's temporary files in `folder` that belong to this user,
// are older than `olderThan` and that no writer holds any more (a writer keeps
// a lock on its file while it lives). Errors are ignored: this only tidies up.
void RemoveStaleTempFiles(const std::string& folder, const timespec& olderThan);
// The same with the moment this process began.
void RemoveStaleTempFiles(const std::string& folder);

// The same for the temporary folders of whole-folder writes, each removed with
// all it holds, older than this process.
void RemoveStaleTempFolders(const std::string& folder);

// Removes this user's regular files in `folder` whose names begin with `prefix`
// and end with one of `suffixes`, last written before this process began: the
// ones an earlier run left behind. Errors are ignored here too.
void RemoveEarlierFiles(const std::string& folder, std::string_view prefix,
                        std::initializer_list<std::string_view> suffixes);

}  // namespace lorvik
