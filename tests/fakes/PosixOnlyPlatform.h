#pragma once
// The POSIX half of the platform alone, for tests of files, locks and
// processes; clipboard and shell open belong to the toolkit.
#include <string>

#include "ui/LinuxPlatform.h"

namespace lorvik::test {

class PosixOnly : public LinuxPlatform {
 public:
  bool SetClipboardText(const std::string&) override { return false; }
  std::string ClipboardText() override { return {}; }
  bool ShellOpen(const std::string&, const std::string&) override { return false; }
};

}  // namespace lorvik::test
