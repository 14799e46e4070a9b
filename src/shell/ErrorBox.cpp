#include "shell/ErrorBox.h"

#include <cstdio>

#include "storage/Cp1252.h"
#include "storage/Schema.h"

namespace lorvik {

bool ErrorBox::StatementFailed(const std::string& caption, const std::string& statement) {
  platform_.SetClipboardText(statement);
  if (screen_.DisplayMessage(caption, statement, MbIconWarning | MbOkCancel) != ResultCancel) return false;
  // The clipboard may not outlive the program on every desktop; the terminal
  // or the session log keeps the statement in any case.
  std::fprintf(stderr, "%s\n%s\n", Cp1252ToUtf8(caption).c_str(), Cp1252ToUtf8(statement).c_str());
  return true;
}

void ErrorBox::OpenFailed(const std::string& details) {
  screen_.DisplayMessage("Error", "Cannot open database" + details, MbIconWarning | MbOk);
}

void ErrorBox::ChangesNotKept() { screen_.DisplayMessage(kWindowTitle, kChangesNotKept, MbIconWarning | MbOk); }

}  // namespace lorvik
