#pragma once
// How storage tells the user that something failed without knowing about windows:
// the shell implements this (box, clipboard). When the user answers that the
// program must end, storage raises EndProgramRequested; the loop turn and
// start-up catch it, so the program always ends through its normal shutdown.
#include <string>

namespace lorvik {

struct EndProgramRequested {};

class ErrorReport {
 public:
  virtual ~ErrorReport() = default;
  // A statement failed. caption: the engine's message and result code;
  // statement: the statement as it ran. True when the user asked to end the program.
  virtual bool StatementFailed(const std::string& caption, const std::string& statement) = 0;
  // The database file cannot be used; details may be empty.
  virtual void OpenFailed(const std::string& details) = 0;
  // The engine took back a whole transaction after an error (disk full, I/O):
  // nothing the command did is in the file.
  virtual void ChangesNotKept() = 0;
};

}  // namespace lorvik
