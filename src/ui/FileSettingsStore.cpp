#include "ui/FileSettingsStore.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "files/ReplacingFile.h"
#include "storage/Cp1252.h"

namespace lorvik {
namespace {
std::string Escape(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

void MakePrivateDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
}

std::string DefaultConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/Lorvik";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/Lorvik";
}

FileSettingsStore::FileSettingsStore(std::string dir) : dir_(dir.empty() ? DefaultConfigDir() : std::move(dir)) {}

std::string FileSettingsStore::FileFor(const std::string& key) const {
  // Only the last part of the key names the file, and only safe characters of it.
  std::string name = key.substr(key.find_last_of('\\') == std::string::npos ? 0 : key.find_last_of('\\') + 1);
  std::string safe;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') safe.push_back(c);
  if (safe.empty()) safe = "default";
  return dir_ + "/" + safe + ".conf";
}

bool FileSettingsStore::Load(const std::string& key, std::map<std::string, std::string>& values) const {
  std::ifstream in(FileFor(key), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
  }
  return true;
}

std::string FileSettingsStore::ReadPath(const std::string& key, const std::string& name) {
  std::map<std::string, std::string> values;
  if (!Load(key, values)) return kOpenKeyError;
  auto it = values.find(Cp1252ToUtf8(name));
  if (it == values.end()) return kReadKeyError;
  // The store's read buffer holds 259 characters and the terminating zero.
  if (Utf8ToCp1252(it->second).size() >= 260) return kReadKeyError;
  return it->second;
}

// The error texts are plain ASCII and come through the conversion as they are.
std::string FileSettingsStore::ReadText(const std::string& key, const std::string& name) {
  return Utf8ToCp1252(ReadPath(key, name));
}

void FileSettingsStore::WriteText(const std::string& key, const std::string& name, const std::string& text) {
  std::map<std::string, std::string> values;
  Load(key, values);
  values[Cp1252ToUtf8(name)] = Cp1252ToUtf8(text);
  MakePrivateDirs(dir_);
  std::string file;
  for (const auto& [n, v] : values) file += n + '=' + Escape(v) + '\n';
  // The store's interface has no failure: a file that cannot be written keeps
  // its old values, which the next read gives back.
  WriteWholeFile(FileFor(key), file);
}

}  // namespace lorvik
