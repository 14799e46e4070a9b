#pragma once
// Storage's failures as the user sees them: the SQL error box with the statement
// on the clipboard, the start-up failure box, and the notice that a command's
// changes were taken back.
#include "storage/ErrorReport.h"
#include "ui/Platform.h"
#include "ui/Screen.h"

namespace lorvik {

inline const char* const kChangesNotKept =
    "Die \xC4nderungen dieses Befehls wurden nicht gespeichert.\r\n"
    "Die Datenbank hat sie nach einem Fehler vollst\xE4ndig verworfen.";

class ErrorBox : public ErrorReport {
 public:
  ErrorBox(Screen& screen, Platform& platform) : screen_(screen), platform_(platform) {}
  bool StatementFailed(const std::string& caption, const std::string& statement) override;
  void OpenFailed(const std::string& details) override;
  void ChangesNotKept() override;

 private:
  Screen& screen_;
  Platform& platform_;
};

}  // namespace lorvik
