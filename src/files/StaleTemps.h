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

// Whether a file or folder last written at `when` is older than this process:
// then no part of this run can still be writing it.
bool WrittenBeforeThisProcess(const timespec& when);

// Removes this user's regular files in `folder` whose names begin with `prefix`
// and end with one of `suffixes`, last written before this process began: the
// ones an earlier run left behind. Errors are ignored here too.
void RemoveEarlierFiles(const std::string& folder, std::string_view prefix,
                        std::initializer_list<std::string_view> suffixes);

}  // namespace lorvik
