/*
 * Implements the in-memory settings store and the fake platform's file queries, which use the real
 * file system.
 */
#include "fakes/FakePlatform.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lorvik::test {

std::string MemorySettingsStore::ReadText(const std::string& key, const std::string& name) {
  reads.push_back(name);
  auto k = keys.find(key);
  if (k == keys.end()) return kOpenKeyError;
  auto v = k->second.find(name);
  // A missing name and a value of 260 bytes or more both give kReadKeyError; a missing key gives
  // kOpenKeyError.
  if (v == k->second.end() || v->second.size() >= 260) return kReadKeyError;
  return v->second;
}

void MemorySettingsStore::WriteText(const std::string& key, const std::string& name, const std::string& text) {
  writes.push_back(name + "=" + text);
  keys[key][name] = text;
}

int64_t FakePlatform::FileSize(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return -1;
  // Sizes are -1 when stat fails and -2 for a folder, so callers can tell both apart from an empty
  // file.
  if (S_ISDIR(st.st_mode)) return -2;
  return st.st_size;
}

bool FakePlatform::FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace lorvik::test
