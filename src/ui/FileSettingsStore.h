#pragma once
// Settings as per-user files: one file per key in the XDG config directory
// ("Software\Lorvik" -> $XDG_CONFIG_HOME/Lorvik/Lorvik.conf), one "name=value"
// line per value, UTF-8 with \\, \r and \n escaped (a path as the file
// system's bytes, which are UTF-8 text on Linux). A write replaces the whole
// file through the program's whole-file writer, so a crash never leaves half a
// file and a linked or private file stays so.
#include <map>
#include <string>

#include "ui/SettingsStore.h"

namespace lorvik {

class FileSettingsStore : public SettingsStore {
 public:
  // dir: the folder holding the files; empty: $XDG_CONFIG_HOME/Lorvik or
  // ~/.config/Lorvik.
  explicit FileSettingsStore(std::string dir = {});
  std::string ReadText(const std::string& key, const std::string& name) override;
  std::string ReadPath(const std::string& key, const std::string& name) override;
  void WriteText(const std::string& key, const std::string& name, const std::string& text) override;
  std::string FileFor(const std::string& key) const;

 private:
  bool Load(const std::string& key, std::map<std::string, std::string>& values) const;
  std::string dir_;
};

std::string DefaultConfigDir();
// Creates a folder and its missing parents, open to this user only.
void MakePrivateDirs(const std::string& path);

}  // namespace lorvik
