#pragma once
// "@ID:" references inside texts: the token rule, the ID scan of the content
// text, and the way back (the records whose text refers to a given one).
#include <string>
#include <string_view>
#include <vector>

#include "shell/App.h"

namespace lorvik {

// A reference is these four characters (exactly, upper case) and the ID token
// after them: the bytes from 0x2D ("-") to 0x7F, up to the first other byte.
inline constexpr std::string_view kReferenceMark = "@ID:";

// Where the token that starts at `from` ends (one past its last byte).
size_t ReferenceTokenEnd(std::string_view text, size_t from);
// The IDs `text` refers to, in text order; "" where the mark has no token.
std::vector<std::string> ReferencedIds(std::string_view text);
// True when `text` holds a reference to exactly `id` (case-sensitive).
bool RefersTo(std::string_view text, std::string_view id);

// Lists the live records the gadget's text refers to, one row per reference.
void ScanReferences(App& app, int gadget);
// Lists the live records whose content text refers to `id`.
void ListReferencesTo(App& app, const std::string& id);

}  // namespace lorvik
