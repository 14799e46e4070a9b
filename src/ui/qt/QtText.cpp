/*
 * Converts text between the program's Windows-1252 bytes with CR LF breaks and Qt's UTF-16 with
 * "\n", finds web addresses for the editor's link look, and turns Windows-style file patterns into
 * Qt filter strings. ToQt and FromQt mirror each other at line breaks: a CR LF pair becomes "\n"
 * on the way in and "\n" becomes CR LF on the way out.
 */
#include "ui/qt/QtText.h"

#include <QStringList>

#include "storage/Cp1252.h"

namespace lorvik::qt {

QString ToQt(std::string_view cp1252) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp1252.size()));
  for (size_t i = 0; i < cp1252.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp1252[i]);
    // Only a CR directly followed by LF is dropped; a lone CR is kept as a character.
    if (b == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n') continue;  // the LF follows
    if (b < 0x80) {
      out.append(QChar(b));
    } else {
      const char32_t cp = Cp1252ToUnicode(b);
      out.append(QChar(static_cast<char16_t>(cp)));  // Windows-1252 lies inside the BMP
    }
  }
  return out;
}

std::string FromQt(const QString& text, std::u32string* unstorable) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  // Works on whole code points, so a character outside the BMP, held as a surrogate pair, becomes
  // one '?' rather than two.
  const QList<uint> ucs4 = text.toUcs4();
  for (uint u : ucs4) {
    const char32_t cp = static_cast<char32_t>(u);
    if (cp == U'\n' || cp == 0x2029 || cp == 0x2028) {
      out += "\r\n";
      continue;
    }
    // Bytes below 0x80 map to themselves; for the rest a negative result from UnicodeToCp1252
    // means no byte holds the character.
    const int b = cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp1252(cp);
    if (b >= 0) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back('?');
      // The find keeps each character once: a text with the same unstorable character three times
      // records it a single time.
      if (unstorable && unstorable->find(cp) == std::u32string::npos) unstorable->push_back(cp);
    }
  }
  return out;
}

namespace {
bool StartsWithAt(const QString& text, int at, QLatin1StringView what) {
  // mid stops at the end of the text, so a prefix running past the end compares shorter and fails.
  return QStringView(text).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}
bool EndsAddress(QChar c) {
  return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c == u'\0' || c.unicode() < 0x20;
}
}  // namespace

std::vector<std::pair<int, int>> FindWebAddresses(const QString& text) {
  static constexpr QLatin1StringView kStarts[] = {QLatin1StringView("http://"), QLatin1StringView("https://"),
                                                  QLatin1StringView("ftp://"), QLatin1StringView("www."),
                                                  QLatin1StringView("mailto:")};
  std::vector<std::pair<int, int>> out;
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    // Every address begins with one of the letters h, f, w or m: the rest of
    // the text is passed over without comparing.
    const char16_t first = text[i].unicode() | 0x20;
    if (first != u'h' && first != u'f' && first != u'w' && first != u'm') {
      ++i;
      continue;
    }
    const bool boundary = i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'.' ||
                                      text[i - 1] == u'/' || text[i - 1] == u'@');
    int prefix = 0;
    if (boundary)
      for (QLatin1StringView s : kStarts)
        if (StartsWithAt(text, i, s)) {
          prefix = static_cast<int>(s.size());
          break;
        }
    if (prefix == 0) {
      ++i;
      continue;
    }
    int end = i + prefix;
    while (end < n && !EndsAddress(text[end])) ++end;
    // Punctuation that closes a sentence is not part of the address.
    int len = end - i;
    while (len > prefix) {
      const QChar c = text[i + len - 1];
      if (QStringLiteral(".,;:!?'").contains(c)) --len;
      else if (c == u')' && !text.mid(i, len).contains(u'(')) --len;
      else break;
    }
    if (len > prefix) out.emplace_back(i, len);
    i = end;
  }
  return out;
}

QString QtFileFilter(const std::string& pattern) {
  const QStringList parts = ToQt(pattern).split(u'|');
  QStringList filters;
  // Parts come in name/pattern pairs; an unpaired last part is ignored. "CSV
  // (*.csv)|*.csv|Alle|*.*" becomes "CSV (*.csv);;Alle (*)", since "*.*" is written "*" for Qt.
  for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
    QString name = parts[k].trimmed();
    QStringList pats = parts[k + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& p : pats) {
      p = p.trimmed();
      if (p == "*.*") p = "*";
    }
    // "CSV (*.csv)" already names its patterns: Qt reads them from the brackets.
    const qsizetype open = name.lastIndexOf(u'(');
    if (open > 0 && name.endsWith(u')')) name = name.left(open).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(name, pats.join(u' '));
  }
  // A non-empty pattern without a single pair is passed on as it stands.
  if (filters.isEmpty() && !pattern.empty()) filters << ToQt(pattern);
  return filters.join(QStringLiteral(";;"));
}

}  // namespace lorvik::qt
