#pragma once
// The platform with the toolkit's half: the clipboard (plain text) and the
// desktop's "open" for files and web addresses.
#include "ui/LinuxPlatform.h"

namespace lorvik {

class QtPlatform : public LinuxPlatform {
 public:
  bool SetClipboardText(const std::string& text) override;
  std::string ClipboardText() override;
  bool ShellOpen(const std::string& target, const std::string& workingDir) override;
};

}  // namespace lorvik
