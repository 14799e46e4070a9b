#pragma once
// Start-up, the event loop's turn with its dispatch tables, and shutdown.
#include "context/App.h"
#include "ui/Event.h"

namespace lorvik {

inline const char* const kRestartNotice =
    "Damit die \xC4nderungen der Schriftart\r\nwirksam werden, muss Lorvik jetzt\r\nbeendet und neu gestartet werden.";
inline const char* const kAlreadyRunning = "Das Programm wurde bereits gestartet!";
inline const char* const kForeignLockFolder =
    "Der Ordner f\xFCr die Sperrdatei (/tmp/lorvik-<Benutzernummer>) geh\xF6rt einem\r\n"
    "anderen Benutzer oder ist f\xFCr andere zug\xE4nglich. Lorvik wird nicht gestartet.\r\n\r\n"
    "Bitte den Ordner entfernen oder XDG_RUNTIME_DIR setzen.";
inline const char* const kStructureFile = "KXDATA.STR";

// Everything up to the first event; false when the program must end at once
// (second instance, unusable database, the user ended it from an error box).
bool StartUp(App& app);
// One loop turn: the browse state before, the dispatch, the sheet target after.
void Turn(App& app, const Event& event);
// Saves the fonts when the loop ended through mode 1, closes the database.
void ShutDown(App& app);

// The adapter's view of the shell.
class Shell : public EventSink {
 public:
  explicit Shell(App& app);
  void Deliver(const Event& event) override { Turn(app_, event); }
  bool ExitRequested() const override { return app_.state.exitMode != ExitMode::Running; }

 private:
  App& app_;
};

}  // namespace lorvik
