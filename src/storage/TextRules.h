#pragma once
// The string rules every part of the program shares: replacing replaces every
// occurrence left to right without rescanning inserted text; trimming removes
// blanks (0x20) only.
#include <string>

namespace lorvik {

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);
std::string TrimBlanks(const std::string& text);

}  // namespace lorvik
