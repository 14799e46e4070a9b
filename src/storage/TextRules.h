#pragma once
// The string rules every part of the program shares: replacing replaces every
// occurrence left to right without rescanning inserted text; trimming removes
// blanks (0x20) only.
#include <string>
#include <string_view>

namespace lorvik {

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);
std::string TrimBlanks(const std::string& text);
// Every byte as "%XX" (upper-case hex) but letters, digits, "-._~" and those in
// `kept`: a path or name as plain ASCII that means the same in any encoding.
std::string PercentEncoded(std::string_view bytes, std::string_view kept = {});

}  // namespace lorvik
