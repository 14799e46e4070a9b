#pragma once
// The adapter's text edge: the program speaks Windows-1252 with CR LF line
// breaks, Qt speaks UTF-16 with "\n". Every text crosses here.
#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lorvik::qt {

// Windows-1252 bytes to a QString; CR LF becomes "\n".
QString ToQt(std::string_view cp1252);
// A QString to Windows-1252 bytes; "\n" (and the paragraph/line separators a
// text document uses) become CR LF. A character Windows-1252 cannot hold becomes
// '?' and is appended to `unstorable` once, when given.
std::string FromQt(const QString& text, std::u32string* unstorable = nullptr);

// Web addresses in a text (http://, https://, ftp://, www., mailto:), as
// (start, length) in the text's own positions.
std::vector<std::pair<int, int>> FindWebAddresses(const QString& text);

// A Windows-style file pattern "Name|*.ext|Name2|*.a;*.b" as a Qt filter list.
QString QtFileFilter(const std::string& pattern);

}  // namespace lorvik::qt
