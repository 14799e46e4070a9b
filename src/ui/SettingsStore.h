#pragma once
// The per-user store of named text values, one of the platform's services: the
// program's settings and the registered build tool live there.
#include <string>

namespace lorvik {

inline const char* const kLorvikKey = "Software\\Lorvik";
inline const char* const kKavroKey = "Software\\Kavro";
// The value of kKavroKey that names the snippet tool's program.
inline const char* const kKavroToolValue = "EXE";

// Error texts a read gives instead of a value.
inline const char* const kOpenKeyError = "Openkey-Error";
inline const char* const kReadKeyError = "Readkey-Error";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, kOpenKeyError when the key does not exist, kReadKeyError
  // when the value is missing or 260 characters or longer.
  virtual std::string ReadText(const std::string& key, const std::string& name) = 0;
  // A file-system path as stored: the file system's bytes, never turned into
  // Windows-1252, so a name the system holds reaches it whole. The same error
  // texts and the same limit of characters as ReadText. A store that keeps its
  // values as given, without an encoding of its own, reads a path as its text.
  virtual std::string ReadPath(const std::string& key, const std::string& name) { return ReadText(key, name); }
  // Creates the key when needed; failures are not reported.
  virtual void WriteText(const std::string& key, const std::string& name, const std::string& text) = 0;

  // Leading spaces, optional sign, digits up to the first other character; else 0.
  long ReadNumber(const std::string& key, const std::string& name);
};

long ParseSettingNumber(const std::string& text);

}  // namespace lorvik
