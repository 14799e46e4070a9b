#pragma once
// The reference syntax inside texts: "@ID:" (exactly, upper case) and the ID
// token after it, the bytes from 0x2D ("-") to 0x7F up to the first other byte.
// The rule reads ASCII only, so it finds the same tokens in Windows-1252 text
// and in the UTF-8 the file stores.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lorvik {

inline constexpr std::string_view kReferenceMark = "@ID:";

// Where the token that starts at `from` ends (one past its last byte).
size_t ReferenceTokenEnd(std::string_view text, size_t from);
// The IDs `text` refers to, in text order; "" where the mark has no token.
std::vector<std::string> ReferencedIds(std::string_view text);
// True when `text` holds a reference to exactly `id` (case-sensitive).
bool RefersTo(std::string_view text, std::string_view id);

// Old ID -> new ID of the records a renumbering moved.
using IdRenames = std::unordered_map<std::string, std::string>;
// How many references in `text` name a key of `renames`.
int CountRenamedReferences(std::string_view text, const IdRenames& renames);
// Points every reference that names a key of `renames` to its new ID, all at
// once (a record that took an old ID of another is not confused with it), and
// touches nothing else. Returns how many references changed.
int RenameReferences(std::string& text, const IdRenames& renames);

}  // namespace lorvik
